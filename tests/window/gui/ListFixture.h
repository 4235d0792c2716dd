// Shared by the window tests of loads and runs: a fixture with its own
// folder, waits for the worker a command started, and a pipe that holds a run
// at a fixed moment.
#pragma once

#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "window/base/AppState_win.h"
#include "window/rules/Availability.h"
#include "window/run/RunControl_win.h"
#include "window/jobs/Maker_win.h"

#include <cstdio>
#include <string>
#include <vector>

using zavrik::ListKind;
using Rows = std::vector<std::string>;

// Waits, pumping, until every job has ended and every worker has returned,
// boxes a worker shows after its job's end included.
inline void WaitForWorker() {
    EXPECT_TRUE(PumpUntil([] { return JobsDone(); }, 60000));
}

inline COLORREF ListTextColour() {
    return static_cast<COLORREF>(SendMessageA(app.fileList, LVM_GETTEXTCOLOR, 0, 0));
}

inline void Select(int row, bool selected) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = selected ? LVIS_SELECTED : 0;
    SendMessageA(app.fileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

// Clicks the header item of a column with the mouse, as a user does: the
// header tells the list, which tells the main window (LVN_COLUMNCLICK), when
// its items are buttons.
inline void ClickColumnHeader(int column) {
    const auto header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    RECT item{};
    SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
}

// The sort arrow each header item shows (HDF_SORTUP, HDF_SORTDOWN): "up",
// "down" or "".
inline std::vector<std::string> SortArrows() {
    const auto header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    std::vector<std::string> arrows;
    for (int column = 0; column < 4; ++column) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        SendMessageA(header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
        arrows.push_back(std::string((item.fmt & 0x0400) != 0 ? "up" : "") +
                         ((item.fmt & 0x0200) != 0 ? "down" : ""));
    }
    return arrows;
}

// The text of an SFV file that lists name count times, each with checksum 0.
inline std::string ManyEntries(const char* name, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(name) + " 00000000\r\n";
    }
    return text;
}

// A file listed by its full path whose first read waits until the test lets
// it go, which makes "during the run" a fixed moment. This test program's
// import table slot of ReadFile, through which the program's code reads,
// holds a stand-in while the gate lives; the load only sizes listed files,
// so the first read of the file is a run's. One gate at a time.
// A symbolic link named link in folder to target, made as on the desktop:
// Wine reports such links as reparse points, as Windows does its own.
// A link to a file is waited for until it leads to its file.
inline bool MakeLink(const std::string& folder, const char* target, const char* link,
                     bool toFolder = true) {
    std::string command = std::string("Z:\\bin\\ln -sfn ") + target + " " + link;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix program's handle does not tell when it has ended: wait for the link.
    const std::string path = folder + "\\" + link;
    return PumpUntil(
        [&] {
            const DWORD attributes = GetFileAttributesA(path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES &&
                   (!toFolder || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
        },
        10000);
}

class ReadGate {
  public:
    explicit ReadGate(const char* tag) {
        name = WriteTestFile(TempPath() + "zavrik-gate-" + std::string(tag) + "-" +
                                 std::to_string(GetCurrentProcessId()) + ".bin",
                             "0123456789");
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        GetFileInformationByHandle(file, &identity_);
        CloseHandle(file);
        reached_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        active_ = this;
        realRead_ = reinterpret_cast<ReadFn>(Swap(reinterpret_cast<void*>(&Read)));
    }
    ~ReadGate() {
        Release();
        Swap(reinterpret_cast<void*>(realRead_));
        PumpUntil([&] { return inside_ == 0; }, 5000); // a read let go leaves the stand-in
        active_ = nullptr;
        CloseHandle(reached_);
        CloseHandle(release_);
        DeleteFileA(name.c_str());
    }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;
    bool WaitUntilReached() {
        return PumpUntil([&] { return WaitForSingleObject(reached_, 0) == WAIT_OBJECT_0; });
    }
    // Whether a run has read the file, without waiting.
    bool Reached() const { return WaitForSingleObject(reached_, 0) == WAIT_OBJECT_0; }
    void Release() { SetEvent(release_); }
    std::string name;

  private:
    using ReadFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    static void* Swap(void* routine) {
        return SwapImport(ImportSlot("kernel32.dll", "ReadFile"), routine);
    }
    bool Is(HANDLE file) const {
        BY_HANDLE_FILE_INFORMATION info{};
        return GetFileInformationByHandle(file, &info) &&
               info.dwVolumeSerialNumber == identity_.dwVolumeSerialNumber &&
               info.nFileIndexHigh == identity_.nFileIndexHigh &&
               info.nFileIndexLow == identity_.nFileIndexLow;
    }
    static BOOL WINAPI Read(HANDLE file, LPVOID into, DWORD size, LPDWORD got,
                            LPOVERLAPPED overlapped) {
        ReadGate* gate = active_;
        InterlockedIncrement(&inside_);
        if (gate != nullptr && gate->Is(file)) {
            SetEvent(gate->reached_);
            WaitForSingleObject(gate->release_, 30000);
        }
        const BOOL read = realRead_(file, into, size, got, overlapped);
        InterlockedDecrement(&inside_);
        return read;
    }
    static inline ReadGate* volatile active_ = nullptr;
    static inline ReadFn realRead_ = nullptr;
    static inline volatile LONG inside_ = 0;
    BY_HANDLE_FILE_INFORMATION identity_{};
    HANDLE reached_, release_;
};

class LoadAndCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        startDirectory = CurrentDirectory();
        folder = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        OpenMainWindow();
    }
    void TearDown() override {
        CloseMainWindow();
        SetCurrentDirectoryA(startDirectory.c_str());
    }
    std::string File(const char* name, const std::string& bytes) {
        return WriteTestFile(folder + "\\" + name, bytes);
    }
    // Types the path into the path box and waits for the load it starts.
    void Load(const std::string& path) {
        app.threadId = 0;
        SetWindowTextA(app.pathEdit, path.c_str());
        WaitForWorker();
    }
    void Check() {
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        WaitForWorker();
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < ListRows(); ++row) {
            texts.push_back(ListText(row, column));
        }
        return texts;
    }
    zavrik::ControlStates Listed() const { return Shows(ListKind::Loaded); }

    DialogWatcher watcher;
    std::string folder;
    std::string startDirectory;
};
