// Times the built zavrik.exe from outside, through its window, as a user runs
// it: a whole check run (from the Check command to the Summary box), a make
// run (from the save dialog's OK to the last entry marked "done") and a load
// (from the path typed into the box to Check becoming available, with peak
// memory); and, in this process, the bare loops that are the floor for them:
// CreateFileA, ReadFile in 10,240-byte blocks and CloseHandle over the listed
// files, and CreateFileA, GetFileSize and CloseHandle for the load.
//   run_driver check SFV | make SFV | load SFV | bareloop SFV | opensize SFV
//              | readloop SFV | costs SFV
#include "tests/window/e2e/RemoteProgram.h"

#include "window/base/AppState_win.h"
#include "window/checksum/FileCrc_win.h"
#include "core/sfv/SfvFormat.h"

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLongWaitMs = 30 * 60 * 1000; // big lists under Wine take minutes

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Polls every millisecond: the runs timed here last a second or so. Each look
// must be cheap: it is a request to the one wineserver that the timed
// program's own file calls wait for, so a look that walks the windows, or
// sends to the program, slows what it times.
template <class Done> bool WaitClosely(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string DialogText(HWND dialog) {
    char text[300] = "";
    GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
    return text;
}

void Quit(RemoteProgram& program) {
    program.Command(IDM_EXIT);
    program.WaitForExit();
}

std::vector<std::string> ListedNames(const std::string& sfv) {
    std::vector<std::string> names;
    const std::string text = ReadTestFile(sfv);
    zavrik::ParseSfvText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                         [&](const zavrik::SfvEntry& entry) { names.emplace_back(entry.name); });
    return names;
}

// Whether the load has ended with every entry listed.
bool Loaded(const RemoteProgram& program, int entries) {
    return IsWindowEnabled(program.Control(IDC_CHECK)) != 0 && program.ListRows() == entries;
}

// Whether the program started on a list and loaded all of it; says which failed.
bool StartedAndLoaded(const RemoteProgram& program, int entries) {
    if (!program.Started()) {
        std::printf("error: zavrik.exe did not start\n");
        return false;
    }
    if (!WaitClosely([&] { return Loaded(program, entries); }, kLongWaitMs)) {
        std::printf("error: the list did not load\n");
        return false;
    }
    return true;
}

int TimeCheckRun(const std::string& sfv) {
    const int entries = static_cast<int>(ListedNames(sfv).size());
    const double startUp = Now();
    RemoteProgram program("\"" + sfv + "\"");
    if (!StartedAndLoaded(program, entries)) {
        return 1;
    }
    std::printf("loaded %d entries in %.3f s (with start-up)\n", program.ListRows(),
                Now() - startUp);
    const double start = Now();
    program.Command(IDM_CHECKSFV);
    // The Summary box is modal: its owner, the main window, is disabled while it shows.
    HWND summary = nullptr;
    const auto summaryShown = [&] {
        return IsWindowEnabled(program.Window()) == 0 &&
               (summary = program.FindDialog()) != nullptr;
    };
    if (!WaitClosely(summaryShown, kLongWaitMs)) {
        std::printf("error: no Summary box\n");
        return 1;
    }
    const double seconds = Now() - start;
    const std::string counts = DialogText(summary);
    PostMessageA(summary, WM_COMMAND, IDOK, 0);
    WaitClosely([&] { return program.FindDialog() == nullptr; }, 15000);
    Quit(program);
    std::printf("check run: %.3f s\n%s\n", seconds, counts.c_str());
    // A benchmark of a run that found bad or lost files would measure the wrong thing.
    const bool allGood = counts.find("  0 file(s) Bad") != std::string::npos &&
                         counts.find("  0 file(s) Lost") != std::string::npos;
    std::printf("seconds=%.6f\n", seconds);
    return allGood ? 0 : 1;
}

// Makes an SFV file of the loaded list in the listed files' folder, so every
// name resolves; the Include Summary lines are left out (unchecked) unless
// asked for, since they open every file a second time before the timed part.
int TimeMakeRun(const std::string& sfv, bool withSummary) {
    const int entries = static_cast<int>(ListedNames(sfv).size());
    RemoteProgram program("\"" + sfv + "\"");
    if (!StartedAndLoaded(program, entries)) {
        return 1;
    }
    if (!withSummary) {
        SendMessageA(program.Control(IDC_SUMMARY), BM_SETCHECK, BST_UNCHECKED, 0);
    }
    const std::string made = FolderOf(sfv) + "\\bench-made.sfv";
    DeleteFileA(made.c_str());
    program.Command(IDM_MAKESFV);
    if (!program.AnswerFileDialog(made)) {
        std::printf("error: no save dialog\n");
        return 1;
    }
    const double start = Now();
    // The Make button is off while the run lasts; the list is read only once it is back on.
    const bool ended = WaitClosely(
        [&] {
            return IsWindowEnabled(program.Control(IDC_MAKE)) != 0 &&
                   program.ListText(entries - 1, 3) == "done";
        },
        kLongWaitMs);
    const double seconds = Now() - start;
    const HWND box = program.FindDialog();
    Quit(program);
    if (!ended || box != nullptr) {
        std::printf("error: the make run did not end cleanly%s\n",
                    box != nullptr ? " (a box showed: a file was missing?)" : "");
        return 1;
    }
    DeleteFileA(made.c_str());
    std::printf("make run: %.3f s\nseconds=%.6f\n", seconds, seconds);
    return 0;
}

// Private memory is PagefileUsage from GetProcessMemoryInfo, the process's
// commit charge: the bytes committed to it alone (its heap, stacks and the
// pages it has written), not the system's DLLs it shares, so it grows with
// what a list holds. Windows gives the same figure as PrivateUsage too, which
// Wine leaves at 0. Compare builds under the same Wine with each other, not
// with Windows.
double PrintMemory(const char* when, HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        return 0;
    }
    std::printf("%s: working set %.1f MB (peak %.1f MB), private %.1f MB (peak %.1f MB)\n", when,
                counters.WorkingSetSize / 1e6, counters.PeakWorkingSetSize / 1e6,
                counters.PagefileUsage / 1e6, counters.PeakPagefileUsage / 1e6);
    return counters.PagefileUsage / 1e6;
}

int TimeLoad(const std::string& sfv) {
    const int entries = static_cast<int>(ListedNames(sfv).size());
    RemoteProgram program("", FolderOf(sfv).c_str());
    if (!program.Started()) {
        std::printf("error: zavrik.exe did not start\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(program.Window(), &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PrintMemory("before the load", process);
    const double start = Now();
    // WM_SETTEXT is marshalled; the box's update starts the load.
    SendMessageA(program.Control(IDC_SFVPATH), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(sfv.c_str()));
    const bool loaded = WaitClosely([&] { return Loaded(program, entries); }, kLongWaitMs);
    const double seconds = Now() - start;
    const int rows = program.ListRows();
    const double privateAfter = PrintMemory("after the load", process);
    CloseHandle(process);
    Quit(program);
    std::printf("load: %d entries in %.3f s (%.1f us per entry)\nseconds=%.6f\n", rows, seconds,
                rows > 0 ? seconds * 1e6 / rows : 0.0, seconds);
    std::printf("private_after_mb=%.1f\n", privateAfter);
    return loaded ? 0 : 1;
}

double BareReadLoop(const std::vector<std::string>& names) {
    static BYTE block[kReadBlockSize];
    const double start = Now();
    for (const std::string& name : names) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD got = 0;
        while (file != INVALID_HANDLE_VALUE && ReadFile(file, block, sizeof block, &got, nullptr) &&
               got != 0) {
        }
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    return Now() - start;
}

double ComputeFileCrcLoop(const std::vector<std::string>& names) {
    ResetAppState();
    BuildCrcTable();
    app.runActive = 1;
    const double start = Now();
    for (const std::string& name : names) {
        std::snprintf(app.itemName, sizeof app.itemName, "%s", name.c_str());
        ComputeFileCrc();
    }
    const double seconds = Now() - start;
    FreeCrcTable();
    return seconds;
}

int TimeReadLoops(const std::string& sfv) {
    const std::vector<std::string> names = ListedNames(sfv);
    SetCurrentDirectoryA(FolderOf(sfv).c_str());
    if (names.empty()) {
        std::printf("error: no entries in %s\n", sfv.c_str());
        return 1;
    }
    // Alternate the two, best of three each, so both see the same caches.
    double bare = 1e9, crc = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double b = BareReadLoop(names);
        const double c = ComputeFileCrcLoop(names);
        bare = b < bare ? b : bare;
        crc = c < crc ? c : crc;
    }
    const double n = static_cast<double>(names.size());
    std::printf("%zu files: bare open/read/close %.1f us per file; ComputeFileCrc %.1f us per "
                "file\n",
                names.size(), bare * 1e6 / n, crc * 1e6 / n);
    return 0;
}

// The loader's per-entry file cost: open, size, close, as it sums the sizes.
double OpenSizeCloseLoop(const std::vector<std::string>& names);

// One bare loop over the listed files, timed after the list has been read.
int TimeBareLoop(const std::string& sfv, double (*loop)(const std::vector<std::string>&)) {
    const std::vector<std::string> names = ListedNames(sfv);
    SetCurrentDirectoryA(FolderOf(sfv).c_str());
    if (names.empty()) {
        std::printf("error: no entries in %s\n", sfv.c_str());
        return 1;
    }
    const double seconds = loop(names);
    std::printf("%zu files: %.1f us per file\nseconds=%.6f\n", names.size(),
                seconds * 1e6 / static_cast<double>(names.size()), seconds);
    return 0;
}

double OpenSizeCloseLoop(const std::vector<std::string>& names) {
    const double start = Now();
    for (const std::string& name : names) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            GetFileSize(file, nullptr);
            CloseHandle(file);
        }
    }
    return Now() - start;
}

// A window on a thread of its own, pumping, like the program's interface thread.
DWORD WINAPI PumpThread(LPVOID parameter) {
    *static_cast<HWND*>(parameter) =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}

// What one SendMessageA to another thread's window costs, as the workers pay
// for every list, status-bar and button operation.
double CrossThreadSendCost(int count) {
    HWND target = nullptr;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, PumpThread, &target, 0, &threadId);
    WaitClosely([&] { return target != nullptr; }, 15000);
    const double start = Now();
    for (int k = 0; k < count; ++k) {
        SendMessageA(target, WM_NULL, 0, 0);
    }
    const double seconds = Now() - start;
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    return seconds / count;
}

int TimeCosts(const std::string& sfv) {
    const std::vector<std::string> names = ListedNames(sfv);
    SetCurrentDirectoryA(FolderOf(sfv).c_str());
    const double open = OpenSizeCloseLoop(names);
    std::printf("%zu names: open, size, close %.1f us per name\n", names.size(),
                names.empty() ? 0.0 : open * 1e6 / static_cast<double>(names.size()));
    std::printf("cross-thread SendMessageA: %.1f us per call\n", CrossThreadSendCost(20000) * 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf(
            "usage: run_driver check|make|makesummary|load|bareloop|opensize|readloop|costs "
            "SFV-PATH\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string sfv = argv[2];
    if (mode == "check") {
        return TimeCheckRun(sfv);
    }
    if (mode == "make" || mode == "makesummary") {
        return TimeMakeRun(sfv, mode == "makesummary");
    }
    if (mode == "bareloop") {
        return TimeBareLoop(sfv, BareReadLoop);
    }
    if (mode == "opensize") {
        return TimeBareLoop(sfv, OpenSizeCloseLoop);
    }
    if (mode == "load") {
        return TimeLoad(sfv);
    }
    if (mode == "costs") {
        return TimeCosts(sfv);
    }
    if (mode == "readloop") {
        return TimeReadLoops(sfv);
    }
    std::printf("unknown mode %s\n", mode.c_str());
    return 2;
}
