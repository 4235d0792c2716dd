// What a job's worker sends to the interface thread, in order, and what it
// leaves alone: a run's round trips, a batch of entries at a time, the entries
// of each fill message, and painting held to ten times a second.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/list/FileList_win.h"
#include "tests/window/ForeignNames.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

class WorkerMessages : public LoadAndCheck {
  protected:
    // What a worker asks of the windows; a fill message's detail is the
    // entries it carries.
    static bool FromWorker(RecordedMessage& message) {
        if (message.message == UM_FILLENTRY) {
            message.detail = reinterpret_cast<const FillSlot*>(message.lParam)->count;
        }
        return true;
    }
    void MakeWithTheDialog(const std::string& path) {
        DeleteFileA(path.c_str());
        watcher.Queue({Answer::FileName, path, {}});
        SendMessageA(app.makeButton, BM_CLICK, 0, 0);
        WaitForWorker();
    }
};

TEST_F(WorkerMessages, ARunCostsAFewRoundTripsABatchAndAFillMessageCarriesABatch) {
    File("empty.dat", "");
    const HWND main = app.mainWindow;
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    {
        // 130 entries: two full batches and the rest, posted.
        WorkerCallRecorder fill(FromWorker);
        Load(File("fill.sfv", ManyEntries("empty.dat", 130)));
        const char* posted = "PostMessageA";
        EXPECT_TRUE(SequenceIs(fill.Messages(), {{main, UM_FILLENTRY, kAny, kFillBatchSize, posted},
                                                 {main, UM_FILLENTRY, kAny, kFillBatchSize, posted},
                                                 {main, UM_FILLENTRY, kAny, 2, posted},
                                                 {main, UM_JOBDONE}}));
    }
    Load(File("three.sfv", ManyEntries("empty.dat", 3)));
    {
        WorkerCallRecorder check(FromWorker);
        Check();
        // The names and listed checksums in one batch, the results in another.
        EXPECT_TRUE(SequenceIs(check.Messages(), {{main, UM_READENTRIES, 0},
                                                  {main, UM_RUNRESULTS},
                                                  {main, UM_CHECKSUMMARY},
                                                  {main, UM_JOBDONE}}))
            << "a check of every entry";
    }
    {
        // Only the second entry is selected: each entry's state is read when
        // the run reaches it.
        Select(1, true);
        WorkerCallRecorder check(FromWorker);
        Check();
        EXPECT_TRUE(SequenceIs(check.Messages(), {{main, UM_CHECKBEGIN, 0},
                                                  {main, UM_CHECKBEGIN, 1},
                                                  {main, UM_RUNRESULTS},
                                                  {main, UM_CHECKSUMMARY},
                                                  {main, UM_JOBDONE}}))
            << "a check of the selected entry";
        Select(1, false);
    }
    {
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED, 0);
        WorkerCallRecorder make(FromWorker);
        MakeWithTheDialog(folder + "\\made.sfv");
        // The names are read once, for the summary lines, and serve the entry lines too.
        EXPECT_TRUE(SequenceIs(make.Messages(), {{main, UM_MAKESTARTS},
                                                 {main, UM_READENTRIES, 0},
                                                 {main, UM_STARTCLOCK},
                                                 {main, UM_RUNRESULTS},
                                                 {main, UM_JOBDONE}}))
            << "a make run with summary lines";
    }
}

TEST_F(WorkerMessages, WorkersSendOnlyToTheMainWindowAndNeverSetTimersOrTheMenu) {
    File("one.bin", "1");
    File("two.bin", "2");
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED,
                 0); // the summary box, owned by the window
    WorkerCallRecorder calls([](RecordedMessage& m) {
        // Everything but the jobs' private messages to the main window (a fill's posted).
        const std::string function = m.function;
        const bool privateMessage =
            function == "SendMessageA" || (function == "PostMessageA" && m.message == UM_FILLENTRY);
        return !(privateMessage && m.window == app.mainWindow && m.message >= UM_FILLENTRY);
    });

    Load(File("set.sfv", "one.bin 00000000\r\ntwo.bin 00000000\r\n"));
    Check();
    watcher.Queue({Answer::Files, folder, {"one.bin", "two.bin"}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    WaitForWorker();
    const HGLOBAL drop = MakeDrop({Widened(folder + "\\one.bin"), Widened(folder + "\\two.bin")});
    SendMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    WaitForWorker();
    MakeWithTheDialog(folder + "\\made.sfv");

    EXPECT_EQ(2, ListRows());
    EXPECT_EQ((Rows{"done", "done"}), Column(3)) << "the jobs did not all run";
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  0 file(s) Good\n  2 file(s) Bad\n  0 file(s) Lost"}}));
    EXPECT_TRUE(SequenceIs(calls.Messages(), {})) << "a worker touched a window, timer or menu";
    EXPECT_EQ(2, calls.CallsOnAnyThread("SetTimer")) << "each run starts the clock";
}

TEST_F(WorkerMessages, ARunPaintsTheListAndItsActivityAtMostTenTimesASecond) {
    constexpr int kEntries = 3000;
    File("empty.dat", "");
    Load(File("many.sfv", ManyEntries("empty.dat", kEntries)));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    // The program's paints (painting let go), the list's own, and the activity texts.
    MessageRecorder paints({app.fileList, app.statusBar}, [](RecordedMessage& m) {
        return (m.window == app.fileList &&
                ((m.message == WM_SETREDRAW && m.wParam == TRUE) || m.message == WM_PAINT)) ||
               (m.window == app.statusBar && m.message == SB_SETTEXTA && m.wParam == 0);
    });
    Check();
    ASSERT_EQ(Rows(kEntries, "good"), Column(3));

    std::vector<DWORD> letGo;
    int listPaints = 0;
    int activityTexts = 0;
    for (const RecordedMessage& m : paints.Messages()) {
        if (m.message == WM_SETREDRAW) {
            letGo.push_back(m.tick);
        }
        listPaints += m.message == WM_PAINT ? 1 : 0;
        activityTexts += m.message == SB_SETTEXTA ? 1 : 0;
    }
    EXPECT_FALSE(letGo.empty()) << "the run's end paints the list";
    // Every paint but the run's last comes 100 ms or more after the one before.
    for (std::size_t i = 1; i + 1 < letGo.size(); ++i) {
        EXPECT_GE(letGo[i] - letGo[i - 1], 100u) << "paint " << i;
    }
    EXPECT_LT(listPaints, kEntries / 10) << "the list painted itself entry by entry";
    // The activity text changes with the paints only: "Building CRC Table...",
    // at most one file name per paint, then "Idle".
    EXPECT_LE(activityTexts, static_cast<int>(letGo.size()) + 2);
}

} // namespace
