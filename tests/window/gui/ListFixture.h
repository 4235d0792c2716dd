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

using zavrik::Apply;
using zavrik::UiEvent;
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

// The text of an SFV file that lists name count times, each with checksum 0.
inline std::string ManyEntries(const char* name, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(name) + " 00000000\r\n";
    }
    return text;
}

// A named pipe listed as a file: a run that reaches it waits in its first read
// until the test lets it go, which makes "during the run" a fixed moment. The
// load opens every listed file once for its size; that first client is let go.
class PipeGate {
  public:
    explicit PipeGate(const char* tag) {
        name = "\\\\.\\pipe\\zavrik-gate-" + std::string(tag) + "-" +
               std::to_string(GetCurrentProcessId());
        pipe_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 65536,
                                 65536, 0, nullptr);
        connected_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    }
    ~PipeGate() {
        Release();
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        CloseHandle(connected_);
        CloseHandle(release_);
    }
    bool WaitUntilReached() {
        return PumpUntil([&] { return WaitForSingleObject(connected_, 0) == WAIT_OBJECT_0; });
    }
    // Whether a run has opened the file, without waiting.
    bool Reached() const { return WaitForSingleObject(connected_, 0) == WAIT_OBJECT_0; }
    void Release() { SetEvent(release_); }
    std::string name;

  private:
    static DWORD WINAPI Serve(LPVOID self) {
        auto* gate = static_cast<PipeGate*>(self);
        ConnectNamedPipe(gate->pipe_, nullptr); // the load's look at the size
        DisconnectNamedPipe(gate->pipe_);
        ConnectNamedPipe(gate->pipe_, nullptr); // the run's read
        SetEvent(gate->connected_);
        WaitForSingleObject(gate->release_, 30000);
        DWORD written = 0;
        WriteFile(gate->pipe_, "0123456789", 10, &written, nullptr);
        CloseHandle(gate->pipe_);
        return 0;
    }
    HANDLE pipe_, connected_, release_, thread_;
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
    zavrik::ControlStates Listed() const {
        return Apply(Apply(zavrik::InitialControlStates(), UiEvent::StartUp), UiEvent::SfvListed);
    }

    DialogWatcher watcher;
    std::string folder;
    std::string startDirectory;
};
