/*
 * Starts the program as a separate process and drives it through window messages. The constructor
 * launches it and polls for its main window; the other methods rely on the process and window
 * handles stored then, so a caller checks for a successful start first. The destructor ends a
 * program that is still running.
 */
#include "RemoteProgram.h"

#include <commctrl.h>

#include <cstdlib>
#include <vector>

// Wine maps drive Z: to the Unix root by default, so /tmp/a becomes Z:\tmp\a.
std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string ProgramPath() {
    const char* unixPath = std::getenv("ZAVRIK_EXE");
    return unixPath ? WindowsPath(unixPath) : "zavrik.exe";
}

namespace {

// EnumWindows passes its callback a single value, so the criteria and the result travel together
// behind one pointer.
struct Search {
    DWORD pid;
    const char* className;
    HWND found;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (pid == search->pid && lstrcmpiA(cls, search->className) == 0 && IsWindowVisible(window)) {
        search->found = window;
        // FALSE stops the enumeration, so the first match is kept.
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

RemoteProgram::RemoteProgram(const std::string& arguments, const char* folder) {
    std::string line = "\"" + ProgramPath() + "\"" + (arguments.empty() ? "" : " " + arguments);
    // CreateProcessA takes a non-const command line, hence the writable copy. The iterators leave
    // out the terminator, which is added by hand.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                        &startup, &process_)) {
        return;
    }
    WaitUntil(
        [&] { return (window_ = FindTopLevel(process_.dwProcessId, "DLGCLASS")) != nullptr; });
}

RemoteProgram::~RemoteProgram() {
    if (process_.hProcess != nullptr) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            // Termination is asynchronous, so a bounded wait follows before the handles are
            // closed.
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
}

std::string RemoteProgram::ControlText(int id) const {
    char text[1024] = "";
    // WM_GETTEXT is marshalled between processes.
    SendMessageA(Control(id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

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
        VirtualAllocEx(process_.hProcess, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE));
    if (remote == nullptr) {
        return "<no memory>";
    }
    Remote local{};
    local.item.iSubItem = column;
    // An address in the other process: it may be computed here but not dereferenced.
    local.item.pszText = remote->text;
    local.item.cchTextMax = sizeof local.text;
    WriteProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
    // SendMessageA returns after the program has handled the request, so the text is in place
    // before it is read back.
    SendMessageA(Control(1008), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&remote->item));
    ReadProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    local.text[sizeof local.text - 1] = '\0';
    return local.text;
}

void RemoteProgram::Command(UINT id) const {
    // Posted, not sent, so a command that opens a modal dialog does not block the test.
    PostMessageA(window_, WM_COMMAND, id, 0);
}

HWND RemoteProgram::FindDialog() const {
    // #32770 is the system's window class for dialog boxes.
    return FindTopLevel(process_.dwProcessId, "#32770");
}

long RemoteProgram::WaitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
}
