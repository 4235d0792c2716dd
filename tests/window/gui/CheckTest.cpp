// Loading SFV files into the list and checking the files they list, through
// the real window: the path box, the Check button and the boxes shown.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/run/RunControl_win.h"

#include <cstdio>
#include <string>
#include <vector>

// Drives the real main window through its path box and Check button, then compares the list's
// rows, the control states and the recorded boxes with what the written files should give. A test
// writes its files into the fixture's folder, loads an SFV file that names them and mostly goes on
// to a check. Loads and checks run on worker threads, so results are read after WaitForWorker,
// which goes by app.threadId. Tests that act in mid-run list a ReadGate's file: wait until it is
// reached, act, release it, then wait for the worker.
TEST_F(LoadAndCheck, LoadListsEntriesInFileOrderAndSumsTheSizesOfThoseThatOpen) {
    File("a.bin", std::string(100, 'a'));
    File("c.bin", std::string(50, 'c'));
    const std::string sfv =
        File("set.sfv", "; comment\r\n\r\n \ta.bin 11111111\r\nb.bin 22222222\r\n"
                        "c.bin 33333333 ignored ; rest\r\n");
    // The listed names are relative, so without this the load would look for a.bin and c.bin in
    // another folder and their 100 + 50 bytes would not be summed.
    SetCurrentDirectoryA(folder.c_str());
    Load(sfv);
    EXPECT_EQ((Rows{"a.bin", "b.bin", "c.bin"}), Column(0));
    EXPECT_EQ((Rows{"11111111", "22222222", "33333333"}), Column(1));
    EXPECT_EQ((Rows{"", "", ""}), Column(2));
    EXPECT_EQ((Rows{"", "", ""}), Column(3));
    EXPECT_EQ(3, app.entryCount);
    EXPECT_EQ(150u, app.totalBytes); // b.bin is missing and not counted
    EXPECT_EQ(0x00FF0000u, ListTextColour());
    EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
    EXPECT_EQ("Idle", StatusText(0));
    EXPECT_TRUE(watcher.Seen().empty());
}

// zavrik.exe's header is no row of buttons, and the list keeps its file's
// order even when told of a click on a column (as LVN_COLUMNCLICK).
TEST_F(LoadAndCheck, HeaderClicksLeaveTheRowsInFileOrder) {
    const auto header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(0, GetWindowLongA(header, GWL_STYLE) & HDS_BUTTONS);
    // The order suits no ascending sort: by name the rows would become a, b, c and by checksum c,
    // a, b. Columns 2 and 3 are still empty here, so the first two carry the proof.
    Load(File("set.sfv", "b.bin 22222222\r\na.bin 11111111\r\nc.bin 00000000\r\n"));
    // The notification is also sent by hand, since a header without buttons does not report clicks
    // itself. This tests the window's handler apart from the header's style.
    NMLISTVIEW click{};
    click.hdr = {app.fileList, IDC_FILELIST, LVN_COLUMNCLICK};
    for (int column = 0; column < 4; ++column) {
        ClickColumnHeader(column);
        click.iSubItem = column;
        SendMessageA(app.mainWindow, WM_NOTIFY, IDC_FILELIST, reinterpret_cast<LPARAM>(&click));
        EXPECT_EQ((Rows{"b.bin", "a.bin", "c.bin"}), Column(0)) << "column " << column;
    }
    EXPECT_EQ((Rows{"", "", "", ""}), SortArrows());
}

// Two files share one name but not one size, so the total tells which was opened: 7 for the
// current directory, 10 for the list's own folder. Only loading works this way; a check run goes
// to the list's folder first.
TEST_F(LoadAndCheck, RelativeNamesResolveAgainstTheCurrentDirectoryAtLoadTime) {
    File("here.bin", std::string(10, 'x'));
    const std::string sfv = File("set.sfv", "here.bin 00000000\r\n");
    const std::string elsewhere = MakeTestFolder("elsewhere");
    WriteTestFile(elsewhere + "\\here.bin", std::string(7, 'y'));
    SetCurrentDirectoryA(elsewhere.c_str());
    Load(sfv);
    EXPECT_EQ(7u, app.totalBytes);
    EXPECT_EQ(elsewhere, CurrentDirectory()); // the load changes nothing
}

// A list without entries is accepted, not refused: no box appears and the controls end up as after
// any other load. The second text mixes comments, a line of blanks and a bare semicolon that ends
// in a lone line feed.
TEST_F(LoadAndCheck, EmptyAndCommentOnlyFilesGiveAnEmptyListWithCheckAndMakeOn) {
    for (const char* text : {"", "; only comments\r\n\r\n \t \r\n;\n"}) {
        SCOPED_TRACE(text);
        OpenMainWindow();
        Load(File("empty.sfv", text));
        EXPECT_EQ(0, ListRows());
        EXPECT_EQ(0, app.entryCount);
        EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
    }
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(LoadAndCheck, RefusedFileAfterAnAcceptedOneEmptiesTheListAndKeepsTheRest) {
    Load(File("good.sfv", "one.bin 11111111\r\ntwo.bin 22222222\r\n"));
    ASSERT_EQ(2, ListRows());
    // One bad line refuses the whole file: three.bin is well formed, but the four-digit checksum
    // after it leaves no row at all.
    Load(File("bad.sfv", "three.bin 33333333\r\nfour.bin 1234"));
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog box = watcher.Seen()[0];
    EXPECT_EQ("Error", box.caption);
    EXPECT_EQ("Invalid SFV Format!", box.text);
    EXPECT_TRUE(box.hasOwner) << "in front of the main window";
    EXPECT_EQ(nullptr, box.icon);
    EXPECT_EQ(0, ListRows());
    // The count is still that of good.sfv, so after a refusal entryCount (2) and the number of
    // rows (0) differ. Code that walks the list cannot take one for the other.
    EXPECT_EQ(2, app.entryCount);
    EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
    EXPECT_EQ("Idle", StatusText(0));
}

TEST_F(LoadAndCheck, TypingOnFromOneListToAnotherEndsWithOnlyTheLastOnesEntries) {
    std::string big;
    for (int i = 0; i < 400; ++i) {
        // The longest line, such as "big399.bin 00000000" with its line end, is 21 characters and
        // a terminator, so 32 bytes are enough.
        char line[32];
        std::snprintf(line, sizeof line, "big%03d.bin 00000000\r\n", i);
        big += line;
    }
    File("list.sfv", big);
    const std::string last = File("list.sfv.sfv", "x.bin 11111111\r\ny.bin 22222222\r\n");
    // Taken before the first load, so that any handle a superseded load leaves open shows up as a
    // higher count at the end.
    const DWORD handlesBefore = [] {
        DWORD count = 0;
        GetProcessHandleCount(GetCurrentProcess(), &count);
        return count;
    }();
    std::vector<DWORD> workers;
    for (std::size_t length = 1; length <= last.size(); ++length) {
        // Cleared before each keystroke, so a value other than 0 afterwards means that this very
        // update started a worker. Most prefixes name no file; list.sfv does, and its 400 entries
        // must not mix with those of the longer name.
        app.threadId = 0;
        SetWindowTextA(app.pathEdit, last.substr(0, length).c_str()); // one update a keystroke
        if (app.threadId != 0) {
            workers.push_back(app.threadId);
        }
    }
    EXPECT_GE(workers.size(), 2u); // list.sfv and list.sfv.sfv opened, at least
    for (DWORD id : workers) {
        // WaitForWorker waits for the thread in app.threadId, which held only the latest one, so
        // each saved id is put back in turn.
        app.threadId = id;
        WaitForWorker();
    }
    EXPECT_EQ((Rows{"x.bin", "y.bin"}), Column(0));
    EXPECT_EQ((Rows{"11111111", "22222222"}), Column(1));
    EXPECT_EQ(2, app.entryCount);
    DWORD handlesAfter = 0;
    // Polled rather than read once, so handles that are closed a moment after the workers end do
    // not fail the test.
    PumpUntil(
        [&] {
            GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
            return handlesAfter <= handlesBefore;
        },
        3000);
    EXPECT_LE(handlesAfter, handlesBefore);
}

TEST_F(LoadAndCheck, CheckStartedWhileALoadFillsTheListWaitsForItAndChecksItAll) {
    File("empty.dat", "");
    Load(File("first.sfv", "empty.dat 00000000\r\n")); // Check is on from here
    const std::string second = File("second.sfv", ManyEntries("empty.dat", 1000));
    // There is no wait after this, on purpose: the click below has to arrive while the load may
    // still be adding rows. The loader's id is saved at once because the check's worker replaces
    // it in app.threadId.
    SetWindowTextA(app.pathEdit, second.c_str());
    const DWORD loader = app.threadId;
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    const DWORD checker = app.threadId;
    ASSERT_NE(loader, checker);
    WaitForWorker();
    ASSERT_EQ(1000, ListRows());
    EXPECT_EQ(Rows(1000, "good"), Column(3));
    // Tallies of four digits are shown in full.
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "1000 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"}}));
}

TEST_F(LoadAndCheck, CheckMarksEveryEntryAndSumsThemUpInTheSummary) {
    File("good.txt", "123456789");
    File("lower.txt", "123456789");
    File("mixed.txt", "123456789");
    File("bad.txt", "123456789");
    File("empty.dat", "");
    // CBF43926 is the CRC-32 of "123456789", so the three spellings of it must match whatever
    // their case, while CBF43927 differs in the last digit only.
    const std::string sfv =
        File("set.sfv", "good.txt CBF43926\r\nlower.txt cbf43926\r\nmixed.txt CbF43926\r\n"
                        "bad.txt CBF43927\r\nempty.dat 00000000\r\nlost.bin CBF43926\r\n");
    Load(sfv);
    SetCurrentDirectoryA(startDirectory.c_str()); // the run itself goes to the list's folder
    Check();
    EXPECT_EQ((Rows{"good", "good", "good", "bad!", "good", "lost"}), Column(3));
    // An empty file and a lost one both show 00000000; only the status column tells them apart.
    EXPECT_EQ((Rows{"CBF43926", "CBF43926", "CBF43926", "CBF43926", "00000000", "00000000"}),
              Column(2));
    EXPECT_EQ(0x000000FFu, ListTextColour()); // one failure turns the whole list red
    EXPECT_EQ(folder, CurrentDirectory());
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog summary = watcher.Seen()[0];
    EXPECT_EQ("Summary", summary.caption);
    EXPECT_EQ("  4 file(s) Good\n  1 file(s) Bad\n  1 file(s) Lost", summary.text);
    EXPECT_TRUE(summary.hasOwner);
    EXPECT_EQ(LoadIconA(nullptr, IDI_INFORMATION), summary.icon);
    EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
    EXPECT_EQ("Idle", StatusText(0));
    EXPECT_EQ(0, app.runActive);
    EXPECT_EQ(nullptr, app.crcTable);
}

TEST_F(LoadAndCheck, AllGoodLeavesTheListBlueAndNoBoxWithoutTheSummaryOption) {
    File("good.txt", "123456789");
    Load(File("set.sfv", "good.txt CBF43926\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Check();
    EXPECT_EQ("good", ListText(0, 3));
    EXPECT_EQ(0x00FF0000u, ListTextColour());
    // The absence of a box can only be seen by giving it time to appear.
    PumpFor(200);
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(LoadAndCheck, SelectedOnlyRunEndsAtTheListsEndWhenASelectionGoesDuringTheRun) {
    ReadGate gate("selection");
    File("x1.txt", "1");
    File("x2.txt", "2");
    File("x3.txt", "3");
    Load(File("set.sfv", gate.name + " 00000000\r\nx1.txt 00000000\r\nx2.txt 00000000\r\n"
                                     "x3.txt 00000000\r\n"));
    Select(0, true);
    Select(2, true);
    Select(3, true);
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    // Counted at the start from rows 0, 2 and 3. Row 3 is deselected later, so the run must end
    // when no selected row is left, not when it has done three; it does two.
    EXPECT_EQ(3, app.checkCount);
    ASSERT_TRUE(gate.WaitUntilReached());
    EXPECT_EQ("Abort", WindowText(app.checkButton));
    const std::string activity = "Checking file " + gate.name + "...";
    EXPECT_TRUE(PumpUntil([&] { return StatusText(0) == activity; })) << StatusText(0);
    Select(3, false); // the user changes the selection further down
    gate.Release();
    WaitForWorker();
    EXPECT_EQ((Rows{"bad!", "", "bad!", ""}), Column(3));
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  0 file(s) Good\n  2 file(s) Bad\n  0 file(s) Lost"}}));
}

TEST_F(LoadAndCheck, AbortStopsAfterTheBlockInHandAndSummarisesWhatWasDone) {
    ReadGate gate("abort");
    File("first.txt", "123456789");
    File("after.txt", "123456789");
    Load(File("set.sfv",
              "first.txt CBF43926\r\n" + gate.name + " 00000000\r\nafter.txt CBF43926\r\n"));
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(gate.WaitUntilReached());
    // The click clears runActive before SendMessage returns, while the read is still held.
    // Releasing the gate first could let its file be finished and marked, and the run go on to
    // after.txt.
    SendMessageA(app.checkButton, BM_CLICK, 0, 0); // "Abort"
    EXPECT_EQ(0, app.runActive);
    gate.Release();
    WaitForWorker();
    EXPECT_EQ((Rows{"good", "", ""}), Column(3));
    EXPECT_EQ((Rows{"CBF43926", "", ""}), Column(2));
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"}}));
    EXPECT_EQ("Check", WindowText(app.checkButton));
    EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
}

// More entries than one batch of the run's reads and results, and a file that
// holds the run at the end: while it is read, the entries before it show
// their results, the activity text names it, and every row ends with its own
// file's checksum in list order, the last one scrolled into view.
TEST_F(LoadAndCheck, ManyEntriesShowTheirOwnResultsWhileALongFileIsRead) {
    ReadGate gate("many");
    struct Listed {
        const char* name;
        const char* crc;
    };
    const Listed files[3] = {
        {"g0.txt", "E8B7BE43"}, {"g1.txt", "352441C2"}, {"g2.txt", "CBF43926"}};
    File("g0.txt", "a");
    File("g1.txt", "abc");
    File("g2.txt", "123456789");
    // Six entries, 1024 to 1029, follow the batch boundary, and the gate's file becomes row 1030.
    // Neighbouring rows use files with different checksums, so a result stored one row off is
    // noticed.
    constexpr int kEntries = 1030;
    std::string text;
    Rows actual, status;
    for (int i = 0; i < kEntries; ++i) {
        const Listed& file = files[i % 3];
        if (i == 1023) { // the last of a batch: listed wrong
            text += std::string(file.name) + " 00000000\r\n";
            actual.push_back(file.crc);
            status.push_back("bad!");
        } else if (i == 1024) { // the first of the next batch: not there
            text += std::string("missing.txt ") + file.crc + "\r\n";
            actual.push_back("00000000");
            status.push_back("lost");
        } else {
            text += std::string(file.name) + " " + file.crc + "\r\n";
            actual.push_back(file.crc);
            status.push_back("good");
        }
    }
    Load(File("many.sfv", text + gate.name + " 00000000\r\n"));
    ASSERT_EQ(kEntries + 1, ListRows());
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(gate.WaitUntilReached());
    const std::string activity = "Checking file " + gate.name + "...";
    EXPECT_TRUE(PumpUntil([&] {
        return StatusText(0) == activity && ListText(kEntries - 1, 3) == "good";
    })) << StatusText(0)
        << ", last row before the gate: " << ListText(kEntries - 1, 3);
    gate.Release();
    WaitForWorker();
    Rows shown = Column(3);
    EXPECT_EQ("bad!", shown.back()); // the gate's bytes are not 00000000
    shown.pop_back();
    EXPECT_EQ(status, shown);
    Rows shownCrcs = Column(2);
    shownCrcs.pop_back();
    EXPECT_EQ(actual, shownCrcs);
    const int top = static_cast<int>(SendMessageA(app.fileList, LVM_GETTOPINDEX, 0, 0));
    const int perPage = static_cast<int>(SendMessageA(app.fileList, LVM_GETCOUNTPERPAGE, 0, 0));
    // The visible rows run from top to top + perPage - 1. With 20 rows a page, row 1030 is in view
    // from top 1011 on, as 1030 < 1031.
    EXPECT_TRUE(top <= kEntries && kEntries < top + perPage) << "top " << top << ", " << perPage;
    // Of 1031 rows, entry 1023 and the gate's file are bad and entry 1024 is lost, which leaves
    // 1028 good.
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "1028 file(s) Good\n  2 file(s) Bad\n  1 file(s) Lost"}}));
}

TEST_F(LoadAndCheck, SelectedOnlyRunChecksAnEntrySelectedDuringTheRun) {
    ReadGate gate("select-on");
    File("x1.txt", "1");
    File("x2.txt", "2");
    File("x3.txt", "3");
    Load(File("set.sfv", gate.name + " 00000000\r\nx1.txt 00000000\r\nx2.txt 00000000\r\n"
                                     "x3.txt 00000000\r\n"));
    Select(0, true);
    Select(3, true);
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    EXPECT_EQ(2, app.checkCount);
    ASSERT_TRUE(gate.WaitUntilReached());
    Select(1, true); // the user moves the selection further down
    Select(3, false);
    gate.Release();
    WaitForWorker();
    // The selection is read as the run moves on, not copied at its start; a copy would have marked
    // rows 0 and 3. The summary would be the same two bad files either way, so only this column
    // shows the difference.
    EXPECT_EQ((Rows{"bad!", "bad!", "", ""}), Column(3));
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  0 file(s) Good\n  2 file(s) Bad\n  0 file(s) Lost"}}));
}
