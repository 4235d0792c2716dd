// The main window as a user meets it: first state, layout, commands,
// availability and the clock, driven with the messages a user's actions make.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "ListFixture.h"
#include "window/base/AppState_win.h"
#include "window/rules/Availability.h"
#include "window/base/Clock_win.h"
#include "window/main/MainWndProc_win.h"
#include "window/run/RunControl_win.h"
#include "window/list/FileList_win.h"
#include "core/sfv/SfvFormat.h"

#include <cstring>
#include <sstream>

using zavrik::ControlStates;
using zavrik::ListKind;

namespace {

// Gives each test a freshly opened main window and closes it afterwards. The watcher is a member,
// so it exists before SetUp opens the window and outlives TearDown, and boxes shown at either
// moment reach it too.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override { OpenMainWindow(); }
    void TearDown() override { CloseMainWindow(); }

    ControlStates StartUpStates() const { return Shows(ListKind::None); }
    void ExpectStates(const ControlStates& expected) {
        // Both sides are compared as descriptions, so a failure prints the states as text and not
        // just that two structures differ.
        const ControlStates actual = ReadControlStates();
        EXPECT_EQ(Describe(expected), Describe(actual));
    }
    // Loads a list of count files that do not exist, as the path box does.
    void LoadMissingEntries(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "file" + std::to_string(i) + ".bin 00000000\r\n";
        }
        // The list gets a folder of its own that holds none of the named files, which makes a
        // check report each entry as lost.
        const std::string list = WriteTestFile(MakeTestFolder("missing") + "\\list.sfv", text);
        SetWindowTextA(app.pathEdit, list.c_str());
        // Waits for the load to end, so callers find the rows in place. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(PumpUntil(JobsDone));
    }
    // Fills the list directly, without a file or a load. No load step runs, so a test that needs
    // Check and Make enabled, or a loaded path, has to set them itself, as the clear test does.
    void AppendEntries(int count) {
        for (int i = 0; i < count; ++i) {
            ListAppendEntry("file" + std::to_string(i) + ".bin", "");
        }
        app.entryCount = count;
    }

    DialogWatcher watcher;
};

// Splits at each line feed and keeps empty lines, so "a\n\nb" gives three. A line feed at the very
// end adds no further line, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, '\n');) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(MainWindow, StartsIdleWithItsFirstControlStates) {
    ExpectStates(StartUpStates());
    EXPECT_EQ("Zavrik v1.0", WindowText(app.mainWindow));
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ("", WindowText(app.pathEdit));
    // Summary is on from the start, which is why tests that want no box at the end of a check
    // switch it off first.
    EXPECT_EQ(BST_CHECKED, SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0));
    EXPECT_EQ("Check", WindowText(app.checkButton));
    for (UINT id : {IDM_ASSOCIATE, IDM_EXIT, IDM_ABOUT}) {
        EXPECT_TRUE(MenuItemEnabled(id)) << id;
    }
    EXPECT_TRUE(IsWindowEnabled(app.fileList));
    EXPECT_TRUE(IsWindowEnabled(app.summaryCheck));
    EXPECT_EQ(1, app.checkAll);
    EXPECT_EQ(100, app.percentScale);
    EXPECT_EQ(0, app.runActive);
}

TEST_F(MainWindow, ListHasFourColumnsWithCaptionsWidthsAndAlignment) {
    struct Column {
        const char* caption;
        int width;
        int format;
    };
    const Column expected[] = {{"File", 109, LVCFMT_LEFT},
                               {"Listed CRC", 80, LVCFMT_CENTER},
                               {"Actual CRC", 80, LVCFMT_CENTER},
                               {"Status", 50, LVCFMT_CENTER}};
    for (int i = 0; i < 4; ++i) {
        char caption[64] = "";
        // Only the fields named in the mask are filled in. The caption also needs the buffer and
        // its size set beforehand, which is why both are renewed for each column.
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = caption;
        column.cchTextMax = sizeof caption;
        ASSERT_TRUE(
            SendMessageA(app.fileList, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        SCOPED_TRACE(i);
        EXPECT_STREQ(expected[i].caption, caption);
        EXPECT_EQ(expected[i].width, column.cx);
        // The format can carry other bits beside the alignment, so these are masked off before
        // comparing.
        EXPECT_EQ(expected[i].format, column.fmt & LVCFMT_JUSTIFYMASK);
    }
    LVCOLUMNA none{};
    none.mask = LVCF_WIDTH;
    // Asking for a fifth column must fail, which proves there are exactly four. Only the width is
    // requested, so no text buffer is needed.
    EXPECT_FALSE(SendMessageA(app.fileList, LVM_GETCOLUMNA, 4, reinterpret_cast<LPARAM>(&none)));
}

TEST_F(MainWindow, StatusBarHasThreePartsReadingIdle) {
    INT edges[4] = {};
    // The message returns the number of parts in the bar, not the number copied. Room for four
    // edges would let a fourth part show up.
    ASSERT_EQ(3, SendMessageA(app.statusBar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)));
    // These are right edges, not widths: the first part is 280 wide and the second 315 - 280 = 35.
    // An edge of -1 stretches the last part to the window's end.
    EXPECT_EQ(280, edges[0]);
    EXPECT_EQ(315, edges[1]);
    EXPECT_EQ(-1, edges[2]);
    EXPECT_EQ("Idle", StatusText(0));
    EXPECT_EQ("", StatusText(1));
    EXPECT_EQ("", StatusText(2));
    EXPECT_EQ(IDC_STATUSBAR, GetDlgCtrlID(app.statusBar));
}

TEST_F(MainWindow, TabVisitsTheEnabledControlsInTemplateOrder) {
    auto tabOrder = [] {
        std::vector<int> ids;
        // Each walk starts from the file list, the last stop in the order, so the first Tab wraps
        // round to the path box.
        SetFocus(app.fileList);
        for (int step = 0; step < 7; ++step) {
            // The key press is built by hand and given to the dialog code directly, so the result
            // does not depend on the real keyboard or on which window is in front.
            MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
            IsDialogMessageA(app.mainWindow, &msg);
            PumpFor(0);
            ids.push_back(GetDlgCtrlID(GetFocus()));
        }
        return ids;
    };
    // Check and Make are still disabled and are skipped. That leaves four stops, so seven steps go
    // round once and three further. With both enabled below there are six stops, and the seventh
    // step is back at the path box.
    EXPECT_EQ((std::vector<int>{IDC_SFVPATH, IDC_BROWSE, IDC_SUMMARY, IDC_FILELIST, IDC_SFVPATH,
                                IDC_BROWSE, IDC_SUMMARY}),
              tabOrder());
    SendEnableControl(app.checkButton, TRUE);
    SendEnableControl(app.makeButton, TRUE);
    EXPECT_EQ((std::vector<int>{IDC_SFVPATH, IDC_BROWSE, IDC_SUMMARY, IDC_CHECK, IDC_MAKE,
                                IDC_FILELIST, IDC_SFVPATH}),
              tabOrder());
}

TEST_F(MainWindow, AboutShowsNineLinesWithTheSharedWebAddress) {
    // The answer has to be queued before the command is sent: the box is modal, so SendMessage
    // returns only once it has been closed.
    watcher.Queue({});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ABOUT, 0);
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog about = watcher.Seen()[0];
    EXPECT_EQ("About", about.caption);
    EXPECT_TRUE(about.hasOwner);
    // System icons loaded this way are shared, so loading the same one again gives an equal
    // handle.
    EXPECT_EQ(LoadIconA(nullptr, IDI_INFORMATION), about.icon);
    const auto lines = Lines(about.text);
    // Stops the test if the number differs, since the checks below index the lines directly.
    ASSERT_EQ(9u, lines.size()) << about.text;
    EXPECT_EQ("Zavrik v1.0", lines[0]);
    EXPECT_EQ("Calculates 32-bit checksums.", lines[1]);
    EXPECT_EQ("", lines[2]);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line begins with this text.
    EXPECT_EQ(0u, lines[4].rfind("Author: ", 0)) << lines[4];
    EXPECT_NE(std::string::npos, lines[5].find('@')) << lines[5];
    EXPECT_EQ(zavrik::kWebAddress, lines[6]);
    EXPECT_EQ("", lines[7]);
    EXPECT_EQ("Please email bugs/suggestions.", lines[8]);
}

// Uses no fixture, because each case has to open its own window with its own command line and
// close it before the next.
TEST(MainWindowStart, LastCommandLineArgumentReachesThePathBox) {
    struct Case {
        const char* commandLine;
        const char* pathBox;
    };
    // The cases fix the details: the program's own path is never taken for an argument, quotes
    // round a path are removed, a blank after an unquoted path stays in the text, and an empty
    // quoted argument counts as none.
    const Case cases[] = {
        {"zavrik.exe", ""},
        {"\"C:\\Program Files\\Apps\\zavrik.exe\" ", ""},
        {"\"C:\\Program Files\\Apps\\zavrik.exe\" \"D:\\my lists\\a b.sfv\"",
         "D:\\my lists\\a b.sfv"},
        {"zavrik.exe D:\\lists\\a.sfv ", "D:\\lists\\a.sfv "},
        {"zavrik.exe \"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        OpenMainWindow(c.commandLine);
        EXPECT_EQ(c.pathBox, WindowText(app.pathEdit));
        const LRESULT limit = SendMessageA(app.pathEdit, EM_GETLIMITTEXT, 0, 0);
        // The 256-character limit comes with a path from the command line. Without one the box
        // must still have some other limit.
        if (*c.pathBox != '\0') {
            EXPECT_EQ(256, limit);
        } else {
            EXPECT_NE(256, limit);
        }
        EXPECT_EQ(0, ListRows()); // none of these paths opens, so nothing loads
        CloseMainWindow();
    }
}

TEST_F(MainWindow, ClearListEmptiesTheListAndDisablesCheckAndMake) {
    // Builds the state of a loaded list by hand: rows, enabled buttons and menu items, and a path.
    // Each of these can then be seen to change or to stay.
    AppendEntries(3);
    SendEnableControl(app.checkButton, TRUE);
    SendEnableControl(app.makeButton, TRUE);
    EnableMenuItem(app.mainMenu, IDM_CHECKSFV, MF_ENABLED);
    EnableMenuItem(app.mainMenu, IDM_MAKESFV, MF_ENABLED);
    std::snprintf(app.sfvPath, sizeof app.sfvPath, "%s", "C:\\lists\\set.sfv");

    EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0));
    PumpFor(300);
    EXPECT_EQ(0, ListRows());
    ExpectStates(Shows(ListKind::None));
    // The box is left with a single blank, not with empty text.
    EXPECT_EQ(" ", WindowText(app.pathEdit));
    // The blank went through the load step and opened nothing, so the path of
    // the list last loaded stays.
    EXPECT_STREQ("C:\\lists\\set.sfv", app.sfvPath);
    // The count keeps its old value although the list is now empty, so after a clear it must not
    // be taken for the number of rows.
    EXPECT_EQ(3, app.entryCount);
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ("Idle", StatusText(0));
}

TEST_F(MainWindow, IncludeSummaryClickOnlyTogglesItsCheckMark) {
    const ControlStates before = ReadControlStates();
    // Clicked twice in this test, so both directions of the toggle are seen while the other
    // controls keep their states.
    SendMessageA(app.summaryCheck, BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0));
    ExpectStates(before);
    SendMessageA(app.summaryCheck, BM_CLICK, 0, 0);
    EXPECT_EQ(BST_CHECKED, SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0));
}

TEST_F(MainWindow, OpenSfvFileCancelledChangesNothing) {
    // The loaded path and the typed path differ on purpose: the name the dialog proposes then
    // shows which of the two it was taken from.
    std::snprintf(app.sfvPath, sizeof app.sfvPath, "%s", "C:\\lists\\loaded.sfv");
    SetWindowTextA(app.pathEdit, "C:\\nowhere\\old.sfv"); // typed; it opens nothing
    // No answer is queued, so the watcher cancels the dialog. The command returns only after it
    // has closed, and the checks can follow without pumping.
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_OPENSFV, 0);
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog dialog = watcher.Seen()[0];
    EXPECT_TRUE(dialog.fileDialog);
    EXPECT_TRUE(dialog.hasOwner);
    EXPECT_EQ("loaded.sfv", dialog.text); // sfvPath, the list's own file, is proposed

    EXPECT_EQ("C:\\nowhere\\old.sfv", WindowText(app.pathEdit));
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ(76u, app.openFileName.lStructSize);
    // The dialog may add its own bits on return (OFN_ENABLESIZING under Wine).
    EXPECT_EQ(0x00081804u, app.openFileName.Flags & ~static_cast<DWORD>(0x00800000));
    EXPECT_NE(app.sfvPath, app.openFileName.lpstrFile) << "each dialog has a buffer of its own";
    EXPECT_EQ(app.mainWindow, app.openFileName.hwndOwner);
    const char filter[] = "SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";
    ASSERT_NE(nullptr, app.openFileName.lpstrFilter);
    // Compared as raw memory, because the filter holds NULs between its parts and a string
    // comparison would stop at the first. The size includes the array's own final NUL, so the
    // double NUL that ends the list is covered too.
    EXPECT_EQ(0, std::memcmp(filter, app.openFileName.lpstrFilter, sizeof filter));
}

TEST_F(MainWindow, FileButtonOpensTheChosenSfvFileIntoTheList) {
    const std::string folder = MakeTestFolder("open");
    const std::string path = WriteTestFile(
        folder + "\\chosen.sfv", "; made by hand\r\none.txt CBF43926\r\ntwo.dat 00000000\r\n");
    // Queued before the click, since the click does not return while the dialog is open.
    watcher.Queue({DialogWatcher::Answer::FileName, path, {}});

    SendMessageA(app.browseButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return app.entryCount == 2 && StatusText(0) == "Idle"; }));
    EXPECT_EQ(path, WindowText(app.pathEdit));
    // The file has three lines but gives two rows: the one that begins with a semicolon is a
    // comment.
    ASSERT_EQ(2, ListRows());
    EXPECT_EQ("one.txt", ListText(0, 0));
    EXPECT_EQ("CBF43926", ListText(0, 1));
    EXPECT_EQ("two.dat", ListText(1, 0));
    // The actual checksum stays empty after a load; only a run fills it in.
    EXPECT_EQ("", ListText(1, 2));
    ExpectStates(Shows(ListKind::Loaded));
    EXPECT_EQ("Idle", StatusText(0));
}

TEST_F(MainWindow, UmEnableControlEnablesAndDisablesTheGivenControl) {
    // The message carries the control's window handle in its first parameter and the wanted state,
    // 1 or 0, in its second.
    const WPARAM check = reinterpret_cast<WPARAM>(app.checkButton);
    EXPECT_EQ(0, SendMessageA(app.mainWindow, UM_ENABLECONTROL, check, 1));
    EXPECT_TRUE(IsWindowEnabled(app.checkButton));
    EXPECT_EQ(0, SendMessageA(app.mainWindow, UM_ENABLECONTROL, check, 0));
    EXPECT_FALSE(IsWindowEnabled(app.checkButton));
}

TEST_F(MainWindow, CheckAndMakeCommandsAbortARunningRun) {
    const std::string folder = MakeTestFolder("abort-commands");
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    for (UINT command : {IDM_CHECKSFV, IDM_MAKESFV}) {
        SCOPED_TRACE(command);
        // The gate holds the run at its first read, so the command surely arrives while a run is
        // active. The tag differs in each round, which gives each gate a file of its own.
        ReadGate gate(command == IDM_CHECKSFV ? "check-command" : "make-command");
        const std::string list = WriteTestFile(folder + "\\gate.sfv", gate.name + " 00000000\r\n");
        SetWindowTextA(app.pathEdit, list.c_str());
        ASSERT_TRUE(PumpUntil(JobsDone));
        // Both rounds start a check run, so the make command too is tried against a run that it
        // did not start.
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(gate.WaitUntilReached());
        const ControlStates running = ReadControlStates();
        EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_COMMAND, command, 0));
        // The abort clears the flag at once, although the worker is still held in its read. The
        // worker goes on, and the controls switch back, only after the gate is released.
        EXPECT_EQ(0, app.runActive);
        ExpectStates(running); // the command only aborts; the run's end switches back
        gate.Release();
        ASSERT_TRUE(PumpUntil(JobsDone));
        EXPECT_EQ("", ListText(0, 3)); // the file in hand keeps its texts
        EXPECT_EQ("Check", WindowText(app.checkButton));
        EXPECT_TRUE(watcher.Seen().empty()); // no save dialog, no second run
    }
}

TEST_F(MainWindow, CancelledSaveDialogLeavesNoRunActive) {
    LoadMissingEntries(2);
    // Set to a wrong value on purpose, so that the 2 found afterwards can only have been counted
    // anew from the list.
    app.entryCount = 0;
    const ControlStates before = ReadControlStates();
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_MAKESFV, 0);
    ASSERT_EQ(1u, watcher.Seen().size());
    EXPECT_TRUE(watcher.Seen()[0].fileDialog);
    EXPECT_EQ(0, app.runActive);
    EXPECT_EQ(2, app.entryCount); // recorded from the list before the dialog
    ExpectStates(before);
}

TEST_F(MainWindow, CheckCommandChecksTheSelectedEntriesOrAll) {
    LoadMissingEntries(3);
    LVITEMA select{};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    // The first and last rows are selected and the middle one is left out, so a run that took a
    // continuous range would be noticed.
    SendMessageA(app.fileList, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    SendMessageA(app.fileList, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));

    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    // Two rows are selected, so the click records a count of 2 and turns the check-all flag off.
    // With no selection further down, the same click records all 3 rows and sets the flag.
    EXPECT_EQ(2, app.checkCount);
    EXPECT_EQ(0, app.checkAll);
    ASSERT_TRUE(watcher.WaitForDialogs(1)); // the summary at the run's end
    // The summary box alone does not show that the button has changed back. A click while it still
    // reads Abort would stop this run instead of starting the next.
    ASSERT_TRUE(
        PumpUntil([] { return app.runActive == 0 && WindowText(app.checkButton) == "Check"; }));
    EXPECT_EQ("lost", ListText(0, 3));
    EXPECT_EQ("", ListText(1, 3));
    EXPECT_EQ("lost", ListText(2, 3));

    SendMessageA(app.fileList, LVM_SETITEMSTATE, -1, reinterpret_cast<LPARAM>(&(select = {})));
    // The state is zero and the mask now names the selection, so sending this for row -1, which
    // stands for all rows, deselects the whole list.
    select.stateMask = LVIS_SELECTED;
    SendMessageA(app.fileList, LVM_SETITEMSTATE, -1, reinterpret_cast<LPARAM>(&select));
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    EXPECT_EQ(3, app.checkCount);
    EXPECT_EQ(1, app.checkAll);
    // The watcher counts boxes from the start of the test, so the second run's summary is number
    // two.
    ASSERT_TRUE(watcher.WaitForDialogs(2));
    ASSERT_TRUE(
        PumpUntil([] { return app.runActive == 0 && WindowText(app.checkButton) == "Check"; }));
    EXPECT_EQ("lost", ListText(1, 3));
}

TEST_F(MainWindow, ClockTickShowsTheFiguresAndStopsOnceNoRunIsActive) {
    app.filePercent = 12;
    // Out of range on purpose: the progress bar must stop at 100. Further down, -5 must likewise
    // show as 0.
    app.overallPercent = 150;
    app.runActive = 0; // the run ended within its first 100 ms
    StartRunClock();
    ASSERT_TRUE(PumpUntil([] { return StatusText(2) != ""; }));
    // One tick has passed, and each tick counts a tenth of a second. The figures are shown even
    // though the run has already ended, so a very short run still leaves its time and percentages
    // behind.
    EXPECT_EQ(" 0:00.1", StatusText(2));
    EXPECT_EQ(" 12%", StatusText(1));
    EXPECT_EQ(100, SendMessageA(app.progressBar, PBM_GETPOS, 0, 0));
    // KillTimer fails when no such timer exists, which shows that the tick itself removed it.
    EXPECT_FALSE(KillTimer(app.mainWindow, IDT_CLOCK)); // the tick killed it already

    app.overallPercent = -5;
    app.runActive = 1;
    StartRunClock();
    // Lets the counter get clearly past its start, so that the restart is visible as a drop from
    // at least 3 to 0.
    ASSERT_TRUE(PumpUntil([] { return app.clockTenths >= 3; }));
    StartRunClock(); // a new run while the timer still runs restarts the counters
    EXPECT_EQ(0, app.clockTenths);
    ASSERT_TRUE(PumpUntil([] { return app.clockTenths == 1; }));
    EXPECT_EQ(" 0:00.1", StatusText(2));
    EXPECT_EQ(0, SendMessageA(app.progressBar, PBM_GETPOS, 0, 0));
    app.runActive = 0;
    // After the run ends, one more tick still moves the counter, for example from 1 to 2, and then
    // removes the timer. Waiting for that change makes the check below independent of timing.
    const int32_t lastShown = app.clockTenths;
    ASSERT_TRUE(PumpUntil([&] { return app.clockTenths != lastShown; }));
    EXPECT_FALSE(KillTimer(app.mainWindow, IDT_CLOCK));
}

TEST_F(MainWindow, OtherTimersAndUnknownCommandsChangeNothing) {
    // A marker value: a foreign timer message that was taken for a clock tick would raise it and
    // write a time into the status bar.
    app.clockTenths = 4;
    const ControlStates before = ReadControlStates();
    EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_TIMER, 1034, 0));
    EXPECT_EQ(4, app.clockTenths);
    EXPECT_EQ("", StatusText(2));
    EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_COMMAND, 40001, 0));
    EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_COMMAND, 40010, 0));
    PumpFor(100);
    ExpectStates(before);
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(MainWindow, ExitDestroysTheWindowAndPostsQuit) {
    // The handle is copied first, so the check below asks about the window that was destroyed,
    // whatever app.mainWindow holds by then.
    HWND window = app.mainWindow;
    SendMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    // Finding the message proves that the quit was posted. Taking it out of the queue matters as
    // well, because the tests share this thread and a quit left behind would reach the next one
    // that pumps messages.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
}
