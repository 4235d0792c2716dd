/*
 * Runs a program in another process and works its windows from outside. The constructor takes the
 * process handle and finds the main window; later calls post commands to that window, answer its
 * dialogs and read its controls. Where a message carries a pointer that Windows does not marshal,
 * the buffer is allocated inside the target process and copied back. Waiting is mostly done by
 * WaitUntil, which consults the list of live RemoteProgram objects through AnyCrashed, so a crash
 * of one ends the waits on the others too.
 */
#include "RemoteProgram.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Travels by address through the LPARAM of EnumWindows: pid and className are the question, found
// is the answer.
struct Search {
    DWORD pid;
    const char* className;
    HWND found;
};

// Matches process, class (ignoring case) and visibility together, so a window that exists but is
// not shown yet is passed over. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindWindowOf(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (pid == search->pid && lstrcmpiA(cls, search->className) == 0 && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(DWORD pid, const char* className) {
    Search search{pid, className, nullptr};
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// For exe C:\z.exe and arguments "a.sfv" the line is "C:\z.exe" "a.sfv"; the quotes keep a path
// with spaces in one piece. The line is copied to a vector because CreateProcess takes a writable
// buffer. The caller owns the returned process handle, which a RemoteProgram closes once it is
// given it.
HANDLE RemoteProgram::Launch(const std::string& exe, const std::string& arguments,
                             const char* folder) {
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                        &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

HANDLE RemoteProgram::LaunchWide(const std::wstring& commandLine) {
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

RemoteProgram::RemoteProgram(const std::string& arguments, const char* folder)
    : RemoteProgram(Launch(ProgramPath(), arguments, folder)) {}

namespace {

// Every RemoteProgram alive, so that any wait can see a crash of any of them.
std::vector<const RemoteProgram*> drivenPrograms;

} // namespace

// Registration comes before the first wait, so that a crash during start-up already ends that
// wait. A null handle leaves window_ null, and Started() then reports the failed launch.
RemoteProgram::RemoteProgram(HANDLE process) : process_(process) {
    drivenPrograms.push_back(this);
    if (process_ != nullptr) {
        const DWORD pid = GetProcessId(process_);
        // Ended() stops the wait for a program that exits normally without showing a window;
        // AnyCrashed would not notice that.
        WaitUntil([&] { return (window_ = FindTopLevel(pid, "DLGCLASS")) != nullptr || Ended(); });
        ReportCrash();
    }
}

// The object is certain to be in the list, since the constructor put it there and copying is
// deleted. A program still running is ended by force with exit code 1, which does not count as a
// crash.
RemoteProgram::~RemoteProgram() {
    drivenPrograms.erase(std::find(drivenPrograms.begin(), drivenPrograms.end(), this));
    if (process_ != nullptr) {
        if (!Ended()) {
            TerminateProcess(process_, 1);
            // TerminateProcess returns before the process is gone, so this waits up to five
            // seconds for it to let go of its files.
            WaitForSingleObject(process_, 5000);
        } else {
            ReportCrash(); // a crash that no wait of the test saw
        }
        CloseHandle(process_);
    }
}

// A wait of zero milliseconds is just a poll. A null handle counts as ended, so loops that test
// this do not run on for a program that failed to start.
bool RemoteProgram::Ended() const {
    return process_ == nullptr || WaitForSingleObject(process_, 0) != WAIT_TIMEOUT;
}

namespace {

// The exit code of a process that an exception ended: an NTSTATUS of warning
// or error severity (0x8..., 0xC...), as an access violation's 0xC0000005.
bool IsExceptionCode(DWORD code) {
    // The top four bits decide: 0xC0000005 gives 0xC and is a crash, exit code 1 gives 0, and an
    // exit code of -1 (0xFFFFFFFF) gives 0xF, so neither of those is one.
    const DWORD severity = code >> 28;
    return severity == 0x8 || severity == 0xC;
}

} // namespace

bool RemoteProgram::Crashed() const {
    DWORD code = 0;
    return Ended() && process_ != nullptr && GetExitCodeProcess(process_, &code) &&
           IsExceptionCode(code);
}

// A crashed program keeps this true until its RemoteProgram is destroyed, and meanwhile a
// WaitUntil whose condition does not hold at once returns false.
bool RemoteProgram::AnyCrashed() {
    return std::any_of(drivenPrograms.begin(), drivenPrograms.end(),
                       [](const RemoteProgram* program) { return program->Crashed(); });
}

void RemoteProgram::ReportCrash() {
    if (crashReported_ || !Crashed()) {
        return;
    }
    // Set before reporting because the constructor, WaitForExit and the destructor may each come
    // here for the same crash. ADD_FAILURE marks the test as failed but lets it run on.
    crashReported_ = true;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lX", code);
    ADD_FAILURE() << "zavrik.exe crashed with exception " << text
                  << "; Wine's report of it is in the test's output";
}

RemoteProgram::Box RemoteProgram::AnswerBox() const {
    HWND dialog = nullptr;
    char text[512] = "";
    // A dialog window can be found before its text is set, so the wait asks for both. The lookup
    // is repeated on each poll and picks up whichever dialog is showing then.
    WaitUntil([&] {
        dialog = FindDialog();
        return (dialog != nullptr && GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text) > 0) ||
               Ended();
    });
    if (dialog == nullptr || Ended()) {
        return {"<no box>", "<no box>", false};
    }
    char caption[128] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    // Caption, text and owner are read before OK is pressed, as the dialog handle is of no use
    // once the box closes.
    const Box box{caption, text, GetWindow(dialog, GW_OWNER) == window_};
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    // Until the box is gone the main window is disabled and a click or a key
    // meant for it is lost, and a next wait for a box would find this one.
    WaitUntil([&] { return !IsWindow(dialog) || Ended(); });
    return box;
}

long RemoteProgram::Exit() {
    Command(40004); // Exit
    return WaitForExit();
}

// A text beyond 1023 characters comes back cut to fit the buffer.
std::string RemoteProgram::ControlText(int id) const {
    char text[1024] = "";
    // WM_GETTEXT is marshalled between processes.
    SendMessageA(Control(id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// The count is the message's plain return value, so no memory in the program is needed here,
// unlike for ListText.
int RemoteProgram::ListRows() const {
    return static_cast<int>(SendMessageA(Control(1008), LVM_GETITEMCOUNT, 0, 0));
}

std::string RemoteProgram::ListText(int row, int column) const {
    // List-view records are not marshalled: build one in the program's memory.
    struct Remote {
        LVITEMA item;
        char text[512];
    };
    auto* remote = static_cast<Remote*>(
        VirtualAllocEx(process_, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE));
    if (remote == nullptr) {
        return "<no memory>";
    }
    Remote local{};
    local.item.iSubItem = column;
    // This must be an address in the program's memory, as the list view writes the text there.
    // Here remote->text is only computed, not read; text comes back with the second copy.
    local.item.pszText = remote->text;
    local.item.cchTextMax = sizeof local.text;
    WriteProcessMemory(process_, remote, &local, sizeof local, nullptr);
    SendMessageA(Control(1008), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&remote->item));
    ReadProcessMemory(process_, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    local.text[sizeof local.text - 1] = '\0';
    return local.text;
}

std::wstring RemoteProgram::ListTextWide(int row, int column) const {
    struct Remote {
        LVITEMW item;
        wchar_t text[512];
    };
    auto* remote = static_cast<Remote*>(
        VirtualAllocEx(process_, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE));
    if (remote == nullptr) {
        return L"<no memory>";
    }
    Remote local{};
    local.item.iSubItem = column;
    local.item.pszText = remote->text;
    // Counted in characters, not bytes: sizeof would give 1024 here and let the list view write
    // past the array.
    local.item.cchTextMax = 512;
    WriteProcessMemory(process_, remote, &local, sizeof local, nullptr);
    SendMessageW(Control(1008), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&remote->item));
    ReadProcessMemory(process_, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    local.text[511] = L'\0';
    return local.text;
}

void RemoteProgram::Command(UINT id) const {
    PostMessageA(window_, WM_COMMAND, id, 0);
}

// Message boxes and file dialogs share this class, so callers tell them apart by the controls
// inside.
HWND RemoteProgram::FindDialog() const {
    return FindTopLevel(GetProcessId(process_), "#32770");
}

namespace {

// Wine keeps the file-name box in a ComboBoxEx32 -> ComboBox -> Edit, all id 0x47c.
HWND FileNameEdit(HWND dialog) {
    HWND combo = GetDlgItem(dialog, 0x47c);
    if (combo == nullptr) {
        return nullptr;
    }
    HWND inner = FindWindowExA(combo, nullptr, "ComboBox", nullptr);
    // Without an inner ComboBox the Edit is looked for directly under the control found first.
    return FindWindowExA(inner ? inner : combo, nullptr, "Edit", nullptr);
}

// Texts are typed in UTF-16, which WM_SETTEXT carries between processes
// unchanged; this process's own texts are widened from its code page.
void TypeAndPressOk(HWND dialog, HWND edit, const std::wstring& text) {
    // The text is sent, so it is in place before the OK posted next is handled. OK is posted
    // because handling it may open another dialog or start a long run, which a sent message would
    // wait for.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

std::wstring Widened(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    // The length is passed explicitly, so n counts no terminator: "abc" gets a buffer of 4, n is 3
    // and the result has 3 characters. An empty text makes the call return 0 and gives an empty
    // result.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') {
        path.pop_back();
    }
    return path;
}

} // namespace

// Callers must test the returned handle and not edit: when the second wait times out, edit is set
// but the result is nullptr.
HWND RemoteProgram::WaitForFileDialog(HWND& edit) const {
    HWND dialog = nullptr;
    edit = nullptr;
    WaitUntil([&] {
        dialog = FindDialog();
        edit = dialog ? FileNameEdit(dialog) : nullptr;
        return edit != nullptr || Ended();
    });
    if (edit == nullptr) {
        return nullptr;
    }
    // The dialog is set up once it shows a folder.
    return WaitUntil([&] { return !FolderShownIn(dialog).empty(); }) ? dialog : nullptr;
}

bool RemoteProgram::AnswerFileDialog(const std::string& text) const {
    return AnswerFileDialog(Widened(text));
}

bool RemoteProgram::AnswerFileDialog(const std::wstring& text) const {
    HWND edit = nullptr;
    HWND dialog = WaitForFileDialog(edit);
    if (dialog == nullptr) {
        return false;
    }
    TypeAndPressOk(dialog, edit, text);
    return true;
}

std::wstring RemoteProgram::FolderShownIn(HWND dialog) const {
    const bool wide = IsWindowUnicode(dialog) != 0;
    // Room for MAX_PATH characters of the dialog's own kind: 520 bytes for a UTF-16 dialog, 260
    // for an ANSI one.
    const std::size_t size = MAX_PATH * (wide ? sizeof(wchar_t) : 1);
    void* remote = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    if (remote == nullptr) {
        return L"<no memory>";
    }
    wchar_t text[MAX_PATH] = L"";
    // Clears the remote buffer, so a dialog that does not answer yet reads back as an empty
    // string, which is what WaitForFileDialog polls on.
    WriteProcessMemory(process_, remote, text, size, nullptr);
    if (wide) {
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process_, remote, text, size, nullptr);
        text[MAX_PATH - 1] = L'\0';
        VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
        return text;
    }
    char bytes[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process_, remote, bytes, sizeof bytes, nullptr);
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    bytes[sizeof bytes - 1] = '\0';
    return Widened(bytes);
}

bool RemoteProgram::PickFiles(const std::string& folder,
                              const std::vector<std::string>& names) const {
    std::vector<std::wstring> wideNames;
    for (const std::string& name : names) {
        wideNames.push_back(Widened(name));
    }
    return PickFiles(Widened(folder), wideNames);
}

// Presses OK twice in the same dialog: a folder as the file name makes it go there and stay open,
// then the names are given relative to that folder. The folder should be a full path, since it is
// compared with the one the dialog reports.
bool RemoteProgram::PickFiles(const std::wstring& folder,
                              const std::vector<std::wstring>& names) const {
    HWND edit = nullptr;
    HWND dialog = WaitForFileDialog(edit);
    if (dialog == nullptr) {
        return false;
    }
    TypeAndPressOk(dialog, edit, folder);
    const std::wstring wanted = WithoutTrailingBackslash(folder);
    // Typing the names before the dialog has changed folder would look them up in the old one. The
    // comparison ignores case.
    if (!WaitUntil([&] {
            return lstrcmpiW(WithoutTrailingBackslash(FolderShownIn(dialog)).c_str(),
                             wanted.c_str()) == 0;
        })) {
        return false;
    }
    std::wstring quoted;
    for (const std::wstring& name : names) {
        // Names a.txt and b.txt become "a.txt" "b.txt", the form in which the dialog takes several
        // files.
        quoted += (quoted.empty() ? L"\"" : L" \"") + name + L"\"";
    }
    TypeAndPressOk(dialog, edit, quoted);
    return true;
}

long RemoteProgram::WaitForExit(DWORD timeoutMs) {
    // Anything but a normal end gives -1, a null handle included. An exit code of 0xFFFFFFFF also
    // reads as -1 after the cast.
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        return -1;
    }
    ReportCrash();
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<long>(code);
}

// Three events go out in order: a move without a button, the press and the release.
void ClickAt(POINT point) {
    const DWORD buttons[] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    INPUT inputs[3] = {};
    for (int i = 0; i < 3; ++i) {
        inputs[i].type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen. On one 1920 pixels
        // wide, x 0 stays 0, 960 becomes 32785 and the last pixel, 1919, becomes 65535, hence the
        // division by the width less one.
        inputs[i].mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        inputs[i].mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons[i];
    }
    // One call inserts all three events as a block, so no other input can come between press and
    // release.
    SendInput(3, inputs, sizeof(INPUT));
}
