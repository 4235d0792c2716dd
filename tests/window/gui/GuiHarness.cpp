/*
 * Drives the program's real window from the test's own thread and records what the window, its
 * workers and its dialogs do. Since test and window share a thread, each wait has to go through
 * PumpUntil, or posted messages would never be handled. A dialog runs a message loop of its own
 * inside that thread, so DialogWatcher answers it from a second one. Hooks and recorders replace
 * window procedures, while the call patches replace slots in the executable's import table. Both
 * put back what they found, so those laid over each other must be taken down in reverse order.
 */
#include "GuiHarness.h"

#include "window/main/AppMain_win.h"
#include "window/base/AppState_win.h"
#include "window/run/RunControl_win.h"
#include "window/jobs/Maker_win.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The condition is tested after the queue has been emptied, so even a condition that is true from
// the start lets queued messages through first. False means that the time ran out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message would end an ordinary message loop; it is dropped here so that the
            // test can go on pumping.
            if (msg.message == WM_QUIT) {
                continue;
            }
            // Gives the main window the keyboard handling of a dialog, such as Tab. A message that
            // IsDialogMessageA has handled must not be dispatched a second time.
            if (app.mainWindow == nullptr || !IsDialogMessageA(app.mainWindow, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (done()) {
            return true;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        // Sleeps until a message comes, but for 5 ms at most, because the condition may depend on
        // another thread that posts nothing here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// The timeout lies a second beyond the condition, so the condition ends the wait. PumpFor(0) makes
// a single pass: it dispatches what is queued and returns.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

bool JobsDone() {
    return !JobsInProgress() && LiveWorkers() == 0;
}

// Starts a make run without the button or the file dialog, going straight to the job. False means
// that no job was accepted.
bool StartMakeRun(const std::string& path) {
    std::snprintf(app.sfvPath, sizeof app.sfvPath, "%s", path.c_str());
    MakeWork* work = NewMakeWork(path.c_str(), 0);
    Job* job = work != nullptr ? NewMakeJob(work) : nullptr;
    if (job == nullptr) {
        // Without a job nothing else has taken over the work block, so it is freed here. If
        // NewMakeWork failed, the handle is null and there is nothing to free.
        GlobalFree(work);
        return false;
    }
    AcceptJob(job);
    return true;
}

// The request is sent, not posted, so the window has handled it when this returns.
void SendEnableControl(HWND control, BOOL enable) {
    SendMessageA(app.mainWindow, UM_ENABLECONTROL, reinterpret_cast<WPARAM>(control), enable);
}

HWND OpenMainWindow(const char* commandLine) {
    ResetAppState();
    // Static, so that the pointer handed to CreateMainWindow stays valid after this function
    // returns; the next call overwrites the text.
    static char line[1024];
    std::snprintf(line, sizeof line, "%s", commandLine);
    HWND window = CreateMainWindow(GetModuleHandleA(nullptr), line);
    PumpFor(0);
    return window;
}

void CloseMainWindow() {
    // A test may have destroyed the window itself while its handle is still stored, hence the
    // second condition.
    if (app.mainWindow != nullptr && IsWindow(app.mainWindow)) {
        // Let every job end before the window goes away.
        PumpUntil(JobsDone, 30000);
        DestroyWindow(app.mainWindow);
    }
    PumpFor(0);
    MSG msg;
    // Takes out a quit message that is still pending. Left in the thread, it could end the loop of
    // the next message box before anyone has answered it.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // PumpUntil tests this handle before it uses it, so it must not keep naming a destroyed
    // window.
    app.mainWindow = nullptr;
}

// Text beyond 1023 bytes is cut. The watcher's thread calls this too; within one process the text
// is then fetched by a message, which the thread that owns the window has to answer.
std::string WindowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string StatusText(int part) {
    char text[512] = "";
    const LRESULT length = SendMessageA(app.statusBar, SB_GETTEXTLENGTHA, part, 0);
    // SB_GETTEXTA takes no buffer size, so the length is asked for first. It leaves out the
    // closing NUL: 511 bytes still fit, 512 do not.
    if (LOWORD(length) >= sizeof text) {
        return "<too long>";
    }
    SendMessageA(app.statusBar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

// A row or column the list does not have leaves the buffer empty, so a test sees "" rather than an
// error.
std::string ListText(int index, int column) {
    char text[512] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(app.fileList, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

int ListRows() {
    return static_cast<int>(SendMessageA(app.fileList, LVM_GETITEMCOUNT, 0, 0));
}

// GetMenuState answers -1 for an item the menu lacks, which counts as disabled here.
bool MenuItemEnabled(UINT id) {
    const UINT state = GetMenuState(app.mainMenu, id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// Reads the state from the real controls and menu rather than from what the program believes it
// has set, so that tests can compare it with the expected table.
zavrik::ControlStates ReadControlStates() {
    using zavrik::Control;
    zavrik::ControlStates states;
    auto set = [&](Control c, bool on) { states.enabled[static_cast<std::size_t>(c)] = on; };
    set(Control::CheckButton, IsWindowEnabled(app.checkButton));
    set(Control::MakeButton, IsWindowEnabled(app.makeButton));
    set(Control::BrowseButton, IsWindowEnabled(app.browseButton));
    set(Control::PathEdit, IsWindowEnabled(app.pathEdit));
    set(Control::CheckSfvItem, MenuItemEnabled(IDM_CHECKSFV));
    set(Control::MakeSfvItem, MenuItemEnabled(IDM_MAKESFV));
    set(Control::OpenSfvItem, MenuItemEnabled(IDM_OPENSFV));
    set(Control::AddFilesItem, MenuItemEnabled(IDM_ADDFILES));
    set(Control::ClearListItem, MenuItemEnabled(IDM_CLEARLIST));
    set(Control::SaveResultsItem, MenuItemEnabled(IDM_SAVERESULTS)); // off where there is none
    const std::string caption = WindowText(app.checkButton);
    // Any text other than "Abort" is taken for Check.
    states.checkCaption = caption == "Abort" ? zavrik::Caption::Abort : zavrik::Caption::Check;
    return states;
}

// Turns the states into one line of text, so that a failed comparison prints which control
// differs. The names stand in the order of the Control values that index them.
std::string Describe(const zavrik::ControlStates& states) {
    static const char* names[] = {"CheckButton", "MakeButton", "Browse",  "PathEdit",
                                  "CheckSfv",    "MakeSfv",    "OpenSfv", "AddFiles",
                                  "ClearList",   "SaveResults"};
    // Catches a control added without a name here, though not two names in the wrong order.
    static_assert(std::size(names) == zavrik::kControlCount);
    std::string out;
    for (std::size_t i = 0; i < zavrik::kControlCount; ++i) {
        out += std::string(names[i]) + (states.enabled[i] ? "=on " : "=off ");
    }
    out += states.checkCaption == zavrik::Caption::Abort ? "caption=Abort" : "caption=Check";
    return out;
}

// ---- Hooks

namespace {
// Window procedures get no pointer to an object, so the hook is stored as a property of the
// window. The recorder uses another name, which lets both sit on one window.
const char kHookProperty[] = "zavrik-test-hook";
}

WindowHook::WindowHook(HWND window, Action act) : window_(window), action_(std::move(act)) {
    // Set before the procedure is swapped, because Proc looks up the hook on the first message it
    // gets.
    SetPropA(window_, kHookProperty, this);
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
}

WindowHook::~WindowHook() {
    if (IsWindow(window_)) {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        RemovePropA(window_, kHookProperty);
    }
}

LRESULT CALLBACK WindowHook::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<WindowHook*>(GetPropA(window, kHookProperty));
    // The window handles the message first, so the action sees its effect, for example a list that
    // already has its new row count.
    const LRESULT result = CallWindowProcA(self->original_, window, message, wParam, lParam);
    if (self->action_) {
        Action act = self->action_; // the action may not be cleared while it runs
        // True from the action ends it; the hook then just passes messages on until it is
        // destroyed.
        if (act(message, wParam, lParam)) {
            self->action_ = nullptr;
        }
    }
    return result;
}

// The list must exist by now, as its handle is taken here, so a test opens the window first and
// makes the hook afterwards.
ListHook::ListHook(Action act)
    : hook_(app.fileList, [act = std::move(act)](UINT message, WPARAM wParam, LPARAM lParam) {
          // For LVM_SETITEMCOUNT this is the new number of rows, for LVM_REDRAWITEMS the first row
          // of the range.
          const int row = static_cast<int>(wParam);
          if (message == LVM_SETITEMCOUNT) {
              return act(ListChange::RowsShown, row);
          }
          // Reports a redraw whose first and last row are the same. A redraw of rows 3 to 5 is
          // passed over.
          return message == LVM_REDRAWITEMS && wParam == static_cast<WPARAM>(lParam) &&
                 act(ListChange::RowRedrawn, row);
      }) {}

// ---- Message recorders

namespace {

const char kRecorderProperty[] = "zavrik-test-recorder";

} // namespace

MessageRecorder::MessageRecorder(std::vector<HWND> windows, MessageFilter keep)
    : keep_(std::move(keep)) {
    for (HWND window : windows) {
        // A window holds one property of this name, so two recorders must not watch the same
        // window at the same time.
        SetPropA(window, kRecorderProperty, this);
        const auto original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
        // The windows may have had different procedures, so each is kept with its window for Proc
        // to find again.
        subclasses_.push_back({window, original});
    }
}

MessageRecorder::~MessageRecorder() {
    for (const Subclass& subclass : subclasses_) {
        if (IsWindow(subclass.window)) {
            SetWindowLongPtrA(subclass.window, GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(subclass.original));
            RemovePropA(subclass.window, kRecorderProperty);
        }
    }
}

LRESULT CALLBACK MessageRecorder::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<MessageRecorder*>(GetPropA(window, kRecorderProperty));
    WNDPROC original = nullptr;
    for (const Subclass& subclass : self->subclasses_) {
        original = subclass.window == window ? subclass.original : original;
    }
    // The function name stays empty, because this message was seen arriving at a window and not in
    // a call that was noted.
    RecordedMessage seen{"", window, message, wParam, lParam, GetTickCount()};
    if (self->keep_(seen)) {
        self->messages_.push_back(seen);
    }
    // Passed on after it has been recorded, so messages that the window sends itself while
    // handling this one come later in the record.
    return CallWindowProcA(original, window, message, wParam, lParam);
}

namespace {

// Recorded and expected messages share this format, so the two halves of a failure text can be
// compared by eye.
std::string DescribeMessage(const char* function, HWND window, UINT message, long wParam,
                            long detail) {
    char text[128];
    std::snprintf(text, sizeof text, "%s window %p message 0x%04X wParam %ld detail %ld", function,
                  static_cast<void*>(window), message, wParam, detail);
    return text;
}

std::string DescribeRecorded(const RecordedMessage& m) {
    return DescribeMessage(m.function, m.window, m.message, static_cast<long>(m.wParam), m.detail);
}

std::string DescribeExpected(const ExpectedMessage& m) {
    return DescribeMessage(m.function, m.window, m.message, m.wParam, m.detail);
}

} // namespace

::testing::AssertionResult SequenceIs(const std::vector<RecordedMessage>& recorded,
                                      const std::vector<ExpectedMessage>& expected) {
    // Runs to the end of the longer list. With three recorded and two expected, the first two are
    // compared and the third is reported as extra; an earlier mismatch is reported first.
    for (std::size_t i = 0; i < recorded.size() || i < expected.size(); ++i) {
        if (i == recorded.size() || i == expected.size()) {
            return ::testing::AssertionFailure()
                   << recorded.size() << " messages where " << expected.size()
                   << " were expected; the first extra or missing one is "
                   << (i < recorded.size() ? DescribeRecorded(recorded[i])
                                           : DescribeExpected(expected[i]));
        }
        const RecordedMessage& got = recorded[i];
        const ExpectedMessage& want = expected[i];
        // Function, window and message must agree, while kAny in wParam or detail accepts whatever
        // came. The recorded wParam is compared as a long, which on Windows means its low 32 bits.
        if (std::strcmp(got.function, want.function) != 0 || got.window != want.window ||
            got.message != want.message ||
            (want.wParam != kAny && want.wParam != static_cast<long>(got.wParam)) ||
            (want.detail != kAny && want.detail != got.detail)) {
            return ::testing::AssertionFailure() << "message " << i << ": " << DescribeRecorded(got)
                                                 << ", expected " << DescribeExpected(want);
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- Import table

void* SwapImport(void** slot, void* routine) {
    DWORD protection = 0;
    // The import table is usually write-protected, so the slot is made writable just for the swap.
    // Null tells the caller that nothing was changed.
    if (slot == nullptr || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return nullptr;
    }
    void* previous = *slot;
    *slot = routine;
    // VirtualProtect fails without somewhere to put the old protection, so the same variable
    // serves as input and output.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return previous;
}

// Finds where the executable keeps the address of an imported function, by walking the import
// directory of its loaded image. Calls that other DLLs make go through tables of their own and are
// not affected by a swap here.
void** ImportSlot(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) {
            continue;
        }
        // Two parallel tables: the first still holds the names, the second the addresses the
        // loader has filled in. They are walked in step, so the position of a name gives its slot.
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            // The letter case counts here, unlike for the DLL's name above.
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&slot->u1.Function);
            }
        }
    }
    return nullptr;
}

namespace {

// What the noting routines share. They are plain functions without an object pointer, so this has
// to be global, and one WorkerCallRecorder can be active at a time.
struct WorkerCalls {
    CRITICAL_SECTION lock;
    DWORD thread = 0; // the recorder's
    MessageFilter keep;
    std::vector<RecordedMessage> messages;
    // Names of calls from any thread, the recorder's included and before any filtering; messages
    // holds the narrower choice.
    std::vector<std::string> everyCall;
};

WorkerCalls workerCalls;

// A window of the program: the main window or one of its controls.
bool ProgramWindow(HWND window) {
    // IsChild also finds controls nested deeper than one level.
    return window != nullptr && (window == app.mainWindow || IsChild(app.mainWindow, window));
}

// Adds the function's name to everyCall in any case, but keeps a full record only for calls from
// other threads that concern the program's windows. With anyWindow the window does not matter, as
// for a timer set without one.
void NoteCall(const char* function, HWND window, UINT message = 0, WPARAM wParam = 0,
              LPARAM lParam = 0, bool anyWindow = false) {
    EnterCriticalSection(&workerCalls.lock);
    workerCalls.everyCall.push_back(function);
    if (GetCurrentThreadId() != workerCalls.thread && (anyWindow || ProgramWindow(window))) {
        RecordedMessage call{function, window, message, wParam, lParam, GetTickCount()};
        // The filter runs inside the lock, so it must judge by the record alone and not wait for
        // another thread.
        if (workerCalls.keep(call)) {
            workerCalls.messages.push_back(call);
        }
    }
    LeaveCriticalSection(&workerCalls.lock);
}

// The real addresses, filled in by PatchAll. They stay set after the patches are gone, so a
// routine still running in a worker can finish its call.
decltype(&SendMessageA) originalSendMessage;
decltype(&PostMessageA) originalPostMessage;
decltype(&SetWindowTextA) originalSetWindowText;
decltype(&SetDlgItemTextA) originalSetDlgItemText;
decltype(&EnableWindow) originalEnableWindow;
decltype(&InvalidateRect) originalInvalidateRect;
decltype(&UpdateWindow) originalUpdateWindow;
decltype(&SetTimer) originalSetTimer;
decltype(&KillTimer) originalKillTimer;
decltype(&EnableMenuItem) originalEnableMenuItem;
decltype(&DrawMenuBar) originalDrawMenuBar;
decltype(&MessageBoxA) originalMessageBox;

LRESULT WINAPI NotedSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // NoteCall has released the lock before the real call is made. A worker's send waits for the
    // window's thread, which may need that lock for a call of its own.
    NoteCall("SendMessageA", window, message, wParam, lParam);
    return originalSendMessage(window, message, wParam, lParam);
}
BOOL WINAPI NotedPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NoteCall("PostMessageA", window, message, wParam, lParam);
    return originalPostMessage(window, message, wParam, lParam);
}
BOOL WINAPI NotedSetWindowText(HWND window, LPCSTR text) {
    NoteCall("SetWindowTextA", window);
    return originalSetWindowText(window, text);
}
BOOL WINAPI NotedSetDlgItemText(HWND window, int id, LPCSTR text) {
    // The control's id travels in wParam, so that a filter or an expected sequence can tell the
    // controls apart.
    NoteCall("SetDlgItemTextA", window, 0, id);
    return originalSetDlgItemText(window, id, text);
}
BOOL WINAPI NotedEnableWindow(HWND window, BOOL enable) {
    NoteCall("EnableWindow", window, 0, enable);
    return originalEnableWindow(window, enable);
}
BOOL WINAPI NotedInvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    NoteCall("InvalidateRect", window);
    return originalInvalidateRect(window, rect, erase);
}
BOOL WINAPI NotedUpdateWindow(HWND window) {
    NoteCall("UpdateWindow", window);
    return originalUpdateWindow(window);
}
UINT_PTR WINAPI NotedSetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC routine) {
    NoteCall("SetTimer", window, 0, id, 0, true);
    return originalSetTimer(window, id, ms, routine);
}
BOOL WINAPI NotedKillTimer(HWND window, UINT_PTR id) {
    NoteCall("KillTimer", window, 0, id, 0, true);
    return originalKillTimer(window, id);
}
BOOL WINAPI NotedEnableMenuItem(HMENU menu, UINT item, UINT flags) {
    // A menu call names no window, so the item goes into the message field and its flags into
    // wParam.
    NoteCall("EnableMenuItem", nullptr, item, flags, 0, true);
    return originalEnableMenuItem(menu, item, flags);
}
BOOL WINAPI NotedDrawMenuBar(HWND window) {
    NoteCall("DrawMenuBar", window, 0, 0, 0, true);
    return originalDrawMenuBar(window);
}

int WINAPI NotedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A worker's box without an owner is not a call on a program window, so it appears in
    // everyCall alone.
    NoteCall("MessageBoxA", owner);
    return originalMessageBox(owner, text, caption, type);
}

// Puts routine in the slot of function and returns what the slot held.
template <typename Fn> Fn Patch(const char* function, Fn routine) {
    void** slot = ImportSlot("user32.dll", function);
    // The failure is reported in the running test, and null tells the caller that there is nothing
    // to put back.
    if (slot == nullptr) {
        ADD_FAILURE() << function << " is not imported from user32.dll";
        return nullptr;
    }
    return reinterpret_cast<Fn>(SwapImport(slot, reinterpret_cast<void*>(routine)));
}

void PatchAll(bool noted) {
    // Each pair: the noting routine, or the original put back.
    auto swap = [noted](const char* function, auto& original, auto routine) {
        if (noted) {
            original = Patch(function, routine);
        } else if (original != nullptr) {
            // A function that could not be patched has no original and is skipped.
            Patch(function, original);
        }
    };
    // The saved pointer is passed by reference: the noting pass fills it and the closing pass
    // reads it.
    swap("SendMessageA", originalSendMessage, &NotedSendMessage);
    swap("PostMessageA", originalPostMessage, &NotedPostMessage);
    swap("SetWindowTextA", originalSetWindowText, &NotedSetWindowText);
    swap("SetDlgItemTextA", originalSetDlgItemText, &NotedSetDlgItemText);
    swap("EnableWindow", originalEnableWindow, &NotedEnableWindow);
    swap("InvalidateRect", originalInvalidateRect, &NotedInvalidateRect);
    swap("UpdateWindow", originalUpdateWindow, &NotedUpdateWindow);
    swap("SetTimer", originalSetTimer, &NotedSetTimer);
    swap("KillTimer", originalKillTimer, &NotedKillTimer);
    swap("EnableMenuItem", originalEnableMenuItem, &NotedEnableMenuItem);
    swap("DrawMenuBar", originalDrawMenuBar, &NotedDrawMenuBar);
    swap("MessageBoxA", originalMessageBox, &NotedMessageBox);
}

} // namespace

// Replaces one user32 function with a test's own routine for as long as the object lives. The
// routine must have the same signature and calling convention, which the void pointer cannot
// check.
UserCallPatch::UserCallPatch(const char* function, void* routine)
    : function_(function), original_(Patch(function, routine)) {}

UserCallPatch::~UserCallPatch() {
    if (original_ != nullptr) {
        Patch(function_, original_);
    }
}

// Must be made on the test's thread, since the calls of the thread that creates it are the ones
// left out of Messages.
WorkerCallRecorder::WorkerCallRecorder(MessageFilter keep) {
    InitializeCriticalSection(&workerCalls.lock);
    workerCalls.thread = GetCurrentThreadId();
    workerCalls.keep = std::move(keep);
    // Comes last: a worker may enter a noting routine at once and needs the lock and the filter
    // ready.
    PatchAll(true);
}

WorkerCallRecorder::~WorkerCallRecorder() {
    // Comes first, so that no new call reaches the shared lists while they are emptied. No worker
    // may still be in NoteCall when the lock is deleted.
    PatchAll(false);
    workerCalls.messages.clear();
    workerCalls.everyCall.clear();
    workerCalls.keep = nullptr;
    DeleteCriticalSection(&workerCalls.lock);
}

std::vector<RecordedMessage> WorkerCallRecorder::Messages() {
    EnterCriticalSection(&workerCalls.lock);
    // Copied under the lock, because workers may go on adding to the list while the test reads it.
    auto copy = workerCalls.messages;
    LeaveCriticalSection(&workerCalls.lock);
    return copy;
}

// Counts by name alone, whatever the thread, the window or the filter.
int WorkerCallRecorder::CallsOnAnyThread(const std::string& function) {
    EnterCriticalSection(&workerCalls.lock);
    const auto count =
        std::count(workerCalls.everyCall.begin(), workerCalls.everyCall.end(), function);
    LeaveCriticalSection(&workerCalls.lock);
    return static_cast<int>(count);
}

// ---- DialogWatcher

DialogWatcher::DialogWatcher() {
    // The lock must exist before the thread starts, as the thread uses it for the first dialog it
    // finds.
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

DialogWatcher::~DialogWatcher() {
    // The flag ends the loop in Watch at its next turn. The lock is deleted last, after the wait
    // for the thread that uses it.
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
}

// Answers are used up in the order in which dialogs appear, one for each, so they have to be
// queued before the dialogs open.
void DialogWatcher::Queue(Answer answer) {
    EnterCriticalSection(&lock_);
    answers_.push_back(answer);
    LeaveCriticalSection(&lock_);
}

void DialogWatcher::QueueWideName(std::wstring name) {
    EnterCriticalSection(&lock_);
    Answer answer;
    answer.kind = Answer::WideFileName;
    answers_.push_back(answer);
    // The name has a list of its own because the answer's file name is a narrow string. Both
    // entries are added under one lock, so the first wide answer meets the first wide name.
    wideNames_.push_back(std::move(name));
    LeaveCriticalSection(&lock_);
}

std::vector<SeenDialog> DialogWatcher::Seen() {
    EnterCriticalSection(&lock_);
    auto copy = seen_;
    LeaveCriticalSection(&lock_);
    return copy;
}

::testing::AssertionResult DialogWatcher::BoxesSince(std::size_t mark,
                                                     const std::vector<Box>& expected) {
    const std::vector<SeenDialog> seen = Seen();
    std::vector<Box> boxes;
    // File dialogs are left out, so a test lists just the message boxes it expects. Nothing is
    // waited for here; the run must have ended before.
    for (std::size_t i = mark; i < seen.size(); ++i) {
        if (!seen[i].fileDialog) {
            boxes.push_back({seen[i].caption, seen[i].text});
        }
    }
    for (std::size_t i = 0; i < boxes.size() || i < expected.size(); ++i) {
        if (i == boxes.size()) {
            return ::testing::AssertionFailure()
                   << "no box \"" << expected[i].caption << "\": \"" << expected[i].text << "\"";
        }
        // A surplus box fails as well as a differing one. Caption and text have to match exactly.
        if (i == expected.size() || boxes[i].caption != expected[i].caption ||
            boxes[i].text != expected[i].text) {
            auto failure = ::testing::AssertionFailure();
            failure << "box " << i << " \"" << boxes[i].caption << "\": \"" << boxes[i].text
                    << "\"";
            if (i < expected.size()) {
                failure << ", expected \"" << expected[i].caption << "\": \"" << expected[i].text
                        << "\"";
            }
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// The number counts from the watcher's start, so a test that has seen dialogs before adds its
// mark. It pumps while waiting, without which a box of this thread might never open.
bool DialogWatcher::WaitForDialogs(std::size_t n, DWORD timeoutMs) {
    return PumpUntil([&] { return Seen().size() >= n; }, timeoutMs);
}

// Presses OK in a box that was answered with Leave. The press is posted, so this returns before
// the box has gone.
void DialogWatcher::Close(const SeenDialog& box) {
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
}

DWORD WINAPI DialogWatcher::ThreadMain(LPVOID self) {
    static_cast<DialogWatcher*>(self)->Watch();
    return 0;
}

namespace {

struct Found {
    std::vector<HWND> dialogs;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM lParam) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    // The system gives its message boxes and file dialogs the class #32770. Hidden windows and
    // those of other processes are passed over.
    if (pid == GetCurrentProcessId() && IsWindowVisible(window) && std::string(cls) == "#32770") {
        reinterpret_cast<Found*>(lParam)->dialogs.push_back(window);
    }
    // Keeps the enumeration going to the last window.
    return TRUE;
}

// Finds the box for the file name. Null means that the dialog has none, which Handle takes as the
// mark of a message box.
HWND FileNameEdit(HWND dialog) {
    HWND combo = GetDlgItem(dialog, 0x47c);
    if (combo == nullptr) {
        return GetDlgItem(dialog, 0x480);
    }
    char cls[32] = "";
    GetClassNameA(combo, cls, sizeof cls);
    if (std::string(cls) == "Edit") {
        return combo;
    }
    // The edit control may lie directly in the combo box or one level deeper, in a ComboBox inside
    // it.
    HWND inner = FindWindowExA(combo, nullptr, "ComboBox", nullptr);
    HWND edit = FindWindowExA(inner ? inner : combo, nullptr, "Edit", nullptr);
    return edit;
}

} // namespace

void DialogWatcher::Watch() {
    // Exchanging 0 for 0 changes nothing; it is a way to read the flag atomically.
    while (InterlockedCompareExchange(&stop_, 0, 0) == 0) {
        Found found;
        EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&found));
        for (HWND dialog : found.dialogs) {
            // The list of handled dialogs belongs to this thread alone and needs no lock. A dialog
            // left open stays in it, so it is not answered on the next turn.
            if (std::find(handled_.begin(), handled_.end(), dialog) == handled_.end()) {
                Sleep(150); // let the dialog finish setting itself up
                handled_.push_back(dialog);
                Handle(dialog);
            }
        }
        // Forget dialogs that have gone, so a reused handle is seen afresh.
        handled_.erase(
            std::remove_if(handled_.begin(), handled_.end(), [](HWND w) { return !IsWindow(w); }),
            handled_.end());
        Sleep(20);
    }
}

namespace {

// Picks the type in a file dialog's type box as a user does, who chooses it
// from the list: the dialog hears of the choice as it ends.
void PickFileType(HWND dialog, int type) {
    constexpr int kTypeBox = 0x470; // cmb1 of <dlgs.h>
    HWND box = GetDlgItem(dialog, kTypeBox);
    // Types count from 1 and the box's entries from 0: type 2 selects entry 1. Setting the
    // selection from code sends the dialog no notice, so the two notices follow by hand.
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTypeBox, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTypeBox, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(box));
}

} // namespace

// Records the dialog first and answers it afterwards, so that a test which goes on once the box
// has closed finds it in Seen.
void DialogWatcher::Handle(HWND dialog) {
    SeenDialog seen;
    seen.window = dialog;
    seen.caption = WindowText(dialog);
    seen.hasOwner = GetWindow(dialog, GW_OWNER) != nullptr;
    HWND edit = FileNameEdit(dialog);
    seen.fileDialog = edit != nullptr;
    if (seen.fileDialog) {
        seen.text = WindowText(edit);
    } else {
        char text[2048] = "";
        GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
        seen.text = text;
        HWND iconControl = GetDlgItem(dialog, 0x440);
        if (iconControl != nullptr) {
            seen.icon = reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0));
        }
    }
    Answer answer;
    // Used when no answer is queued: a file dialog is cancelled and a message box gets OK.
    answer.kind = seen.fileDialog ? Answer::Cancel : Answer::Ok;
    EnterCriticalSection(&lock_);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.erase(answers_.begin());
    }
    seen_.push_back(seen);
    LeaveCriticalSection(&lock_);

    if (answer.kind == Answer::Leave) {
        // The dialog stays open until the test closes it, for example with Close.
        return;
    }
    // An answer meant for a file dialog that meets a message box instead falls through to the last
    // branch, which presses OK; the answer is used up all the same.
    if (answer.kind == Answer::Files && edit != nullptr) {
        PickFiles(dialog, edit, answer);
    } else if (answer.kind == Answer::WideFileName && edit != nullptr) {
        EnterCriticalSection(&lock_);
        const std::wstring name = wideNames_.empty() ? L"" : wideNames_.front();
        if (!wideNames_.empty()) {
            wideNames_.erase(wideNames_.begin());
        }
        LeaveCriticalSection(&lock_);
        // Sent through the wide function, so the name reaches the dialog without passing through
        // the code page.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Posted, not sent: the press may open a further box, and this thread must be free to
        // answer that one.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    } else if (answer.kind == Answer::FileName && edit != nullptr) {
        if (answer.fileType > 0) {
            // The type is picked before the name is typed, so nothing the dialog does to its name
            // box on a change of type can touch the name.
            PickFileType(dialog, answer.fileType);
        }
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.fileName.c_str()));
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    } else {
        const int id = answer.kind == Answer::Cancel ? IDCANCEL
                       : answer.kind == Answer::Yes  ? IDYES
                                                     : IDOK;
        HWND button = GetDlgItem(dialog, id);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

namespace {

// Returns before the dialog has acted on the press, which is why PickFiles has to wait after
// typing the folder.
void TypeAndPressOk(HWND dialog, HWND edit, const std::string& text) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

bool ShowsFolder(HWND dialog, const std::string& folder) {
    char shown[MAX_PATH] = "";
    if (IsWindowUnicode(dialog)) {
        // A UTF-16 dialog answers in UTF-16, whichever function asks.
        wchar_t wide[MAX_PATH] = L"";
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(wide));
        WideCharToMultiByte(CP_ACP, 0, wide, -1, shown, sizeof shown, nullptr, nullptr);
    } else {
        SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof shown, reinterpret_cast<LPARAM>(shown));
    }
    std::string want = folder;
    // A final backslash is taken off both sides, so "C:\dir\" and "C:\dir" count as the same
    // folder.
    if (!want.empty() && want.back() == '\\') {
        want.pop_back();
    }
    std::string have = shown;
    if (!have.empty() && have.back() == '\\') {
        have.pop_back();
    }
    return lstrcmpiA(want.c_str(), have.c_str()) == 0;
}

} // namespace

// Several files are picked as a user does: go to their folder first, then
// give the quoted names, which the dialog takes relative to that folder.
void DialogWatcher::PickFiles(HWND dialog, HWND edit, const Answer& answer) {
    TypeAndPressOk(dialog, edit, answer.fileName);
    // Waits up to 500 times 20 ms, about ten seconds, and stops early if the dialog closes. Names
    // typed too soon would be looked up in the old folder.
    for (int wait = 0; wait < 500 && IsWindow(dialog) && !ShowsFolder(dialog, answer.fileName);
         ++wait) {
        Sleep(20);
    }
    std::string quoted;
    for (const std::string& name : answer.names) {
        // The names a.txt and b.txt become "a.txt" "b.txt"; the quotes keep names with spaces
        // whole.
        quoted += (quoted.empty() ? "\"" : " \"") + name + "\"";
    }
    TypeAndPressOk(dialog, edit, quoted);
}

// ---- Drops

HGLOBAL MakeDrop(const std::vector<std::wstring>& paths, bool wide) {
    std::string text; // the paths, NUL after each and one more at the end
    for (const std::wstring& path : paths) {
        if (wide) {
            // The wide characters are copied as raw bytes, with one character more than the path's
            // length to take its NUL along.
            text.append(reinterpret_cast<const char*>(path.c_str()),
                        (path.size() + 1) * sizeof(wchar_t));
            continue;
        }
        // As the shell writes them: '?' for what the code page cannot write,
        // never a look-alike (which Wine's conversion makes, and reports).
        for (wchar_t c : path) {
            char bytes[4];
            BOOL replaced = FALSE;
            // Converted one character at a time, so that a character the code page lacks costs
            // just itself and the rest of the path stays readable.
            const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &c, 1, bytes,
                                              sizeof bytes, nullptr, &replaced);
            text.append(replaced || n <= 0 ? "?" : std::string(bytes, static_cast<std::size_t>(n)));
        }
        text += '\0';
    }
    // The empty string that ends the list is as wide as the characters before it: two bytes for
    // UTF-16, one for the code page.
    text.append(wide ? sizeof(wchar_t) : 1, '\0');
    // Zeroed memory leaves the drop point at 0,0. A movable block has to be locked before its
    // contents can be written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + text.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // The offset from the start of the block to the first path, which follows the header directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = wide;
    std::memcpy(drop + 1, text.data(), text.size());
    GlobalUnlock(block);
    // Unlocked and handed to the caller, who passes it on as the wParam of WM_DROPFILES.
    return block;
}
