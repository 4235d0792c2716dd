// Helpers for window tests: the real main window in this process, a bounded
// message pump, reads of control states, and a watcher that answers the
// message boxes and file dialogs the program shows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/rules/Availability.h"
#include "tests/window/Clipboard.h"
#include "tests/window/TestFiles.h"

// Pumps this thread's messages until done() holds or timeoutMs passes.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000);
// Pumps for a fixed time, for waits whose end shows as nothing happening.
void PumpFor(DWORD ms);

// No job in progress and no worker left, on the interface thread.
bool JobsDone();
// What the Make command does once its save dialog has returned path; the
// current folder stays. False when the run's worker could not be made.
bool StartMakeRun(const std::string& path);
// Enables or disables a control as UM_ENABLECONTROL does.
void SendEnableControl(HWND control, BOOL enable);

// Creates the main window as the program does, with this command line.
HWND OpenMainWindow(const char* commandLine = "zavrik.exe");
// Destroys it and swallows the quit message, so the next test starts clean.
void CloseMainWindow();

std::string WindowText(HWND window);
std::string StatusText(int part);
std::string ListText(int index, int column);
int ListRows();
bool MenuItemEnabled(UINT id);
zavrik::ControlStates ReadControlStates();
std::string Describe(const zavrik::ControlStates& states);
// What the controls show while the window holds a list of this kind, with or
// without a run in progress.
inline zavrik::ControlStates Shows(zavrik::ListKind list, bool running = false) {
    return zavrik::AvailabilityOf({list, running});
}

// Lets a test act on the interface thread right after a window has carried
// out a message, as a user pressing a button at that instant would. One hook
// per window at a time.
class WindowHook {
  public:
    // Returns true once it has acted; it is then not called again.
    using Action = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;
    WindowHook(HWND window, Action act);
    ~WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    WNDPROC original_;
    Action action_;
};

// The same on the file list, for the changes a fill or a run makes to its
// rows: more rows shown (row: the new count), or one row drawn again after
// its texts changed (row: its index).
enum class ListChange { RowsShown, RowRedrawn };

class ListHook {
  public:
    using Action = std::function<bool(ListChange change, int row)>;
    explicit ListHook(Action act);

  private:
    WindowHook hook_;
};

// Message recorders in the manner of Wine's own control tests: what the
// program's windows were sent, in order, for comparison with an expected
// sequence.
struct RecordedMessage {
    const char* function; // the user32 function called, or "" for a message received
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick;
    long detail = 0; // what the filter read from the message while it was valid
};
// Sees every message first; true records it, detail as the filter left it.
using MessageFilter = std::function<bool(RecordedMessage& message)>;

// The messages a few windows receive, from any thread, as their window
// procedure gets them.
class MessageRecorder {
  public:
    MessageRecorder(std::vector<HWND> windows, MessageFilter keep);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<RecordedMessage>& Messages() const { return messages_; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    struct Subclass {
        HWND window;
        WNDPROC original;
    };
    std::vector<Subclass> subclasses_;
    MessageFilter keep_;
    std::vector<RecordedMessage> messages_;
};

// The slot in this test program's import table through which it calls
// function of dll, or nullptr. The program's code is linked into the test
// program, so a stand-in put there receives every call it makes, on any thread.
void** ImportSlot(const char* dll, const char* function);
// Puts routine into an import slot (nothing when slot is nullptr) and returns
// what the slot held.
void* SwapImport(void** slot, void* routine);

// What threads other than the recorder's ask of the main window and its
// controls, of the clock's timer and of the menu, through the user32
// functions that reach them (SendMessageA, PostMessageA, SetWindowTextA,
// SetDlgItemTextA, EnableWindow, InvalidateRect, UpdateWindow, SetTimer,
// KillTimer, EnableMenuItem, DrawMenuBar, and MessageBoxA with the main
// window as owner). It patches this test program's
// import table, through which the program's code calls them. One at a time.
class WorkerCallRecorder {
  public:
    explicit WorkerCallRecorder(MessageFilter keep = [](RecordedMessage&) { return true; });
    ~WorkerCallRecorder();
    WorkerCallRecorder(const WorkerCallRecorder&) = delete;
    WorkerCallRecorder& operator=(const WorkerCallRecorder&) = delete;
    std::vector<RecordedMessage> Messages();
    // Calls of the function on any thread, the recorder's own included.
    int CallsOnAnyThread(const std::string& function);
};

// Puts routine in place of a user32 function for the program's calls while it
// lives, through this test program's import table.
class UserCallPatch {
  public:
    template <typename Fn>
    UserCallPatch(const char* function, Fn routine)
        : UserCallPatch(function, reinterpret_cast<void*>(routine)) {}
    UserCallPatch(const char* function, void* routine);
    ~UserCallPatch();
    UserCallPatch(const UserCallPatch&) = delete;
    UserCallPatch& operator=(const UserCallPatch&) = delete;

  private:
    const char* function_;
    void* original_;
};

// One message of an expected sequence, sent with SendMessageA unless another
// function is named; wParam and detail are compared unless kAny.
inline constexpr long kAny = -1;
struct ExpectedMessage {
    HWND window;
    UINT message;
    long wParam = kAny;
    long detail = kAny;
    const char* function = "SendMessageA";
};

// Compares the recorded messages with the expected sequence, as Wine's
// ok_sequence does, naming the first difference.
::testing::AssertionResult SequenceIs(const std::vector<RecordedMessage>& recorded,
                                      const std::vector<ExpectedMessage>& expected);

// A dialog the watcher found, with what it read before answering.
struct SeenDialog {
    std::string caption;
    std::string text; // message box text, or the file dialog's initial name
    bool fileDialog = false;
    bool hasOwner = false;
    HICON icon = nullptr; // the message box's icon, if any
    HWND window = nullptr;
};

class DialogWatcher {
  public:
    // How the next dialog is answered; without one queued, boxes get OK and
    // file dialogs Cancel. Yes presses Yes (the save dialog's overwrite
    // prompt); Files picks names in the folder given as fileName; Leave
    // leaves the box up until the test closes it (Close).
    struct Answer {
        enum Kind { Ok, Cancel, FileName, Yes, Files, Leave, WideFileName } kind = Ok;
        std::string fileName;
        std::vector<std::string> names;
        int fileType = 0; // FileName: the save dialog's type to pick first (1-based), 0: as shown
    };

    DialogWatcher();
    ~DialogWatcher();
    void Queue(Answer answer);
    // Types name into the next file dialog in UTF-16, as a user can type any
    // character, and presses OK.
    void QueueWideName(std::wstring name);
    // Waits (pumping) until n dialogs have been seen in all.
    bool WaitForDialogs(std::size_t n, DWORD timeoutMs = 15000);
    std::vector<SeenDialog> Seen();
    // A mark in what has been seen, for BoxesSince.
    std::size_t Mark() { return Seen().size(); }
    // The message boxes seen since the mark, file dialogs left out, are
    // exactly these, in this order.
    struct Box {
        std::string caption;
        std::string text;
    };
    ::testing::AssertionResult BoxesSince(std::size_t mark, const std::vector<Box>& expected);
    // Presses OK in a box left up.
    static void Close(const SeenDialog& box);

  private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Watch();
    void Handle(HWND dialog);
    void PickFiles(HWND dialog, HWND edit, const Answer& answer);

    CRITICAL_SECTION lock_;
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
    std::vector<Answer> answers_;
    std::vector<std::wstring> wideNames_; // for the WideFileName answers, in turn
    std::vector<SeenDialog> seen_;
    std::vector<HWND> handled_;
};

// An HDROP as the shell hands one over: a DROPFILES block with these paths in
// UTF-16 (so names beyond the code page can be dropped), or in the code page
// with '?' for what it cannot write, as an older shell's are. Whoever
// receives it in WM_DROPFILES frees it with DragFinish.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths, bool wide = true);
