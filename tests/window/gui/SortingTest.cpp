// Sorting the list by a column in the modern build: a click on a column's
// header sorts the rows by it, a second click reverses them, and the header's
// arrow shows which. Whatever reads the rows afterwards (the selection, a
// check, Make) finds each entry where it is shown.
#include "ListFixture.h"

#include "window/list/ListCopy_win.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

// One entry per column, empty where the header shows no arrow; comparing all four at once makes a
// stray arrow on any column fail the test.
const Rows kNoArrows{"", "", "", ""};

// The search starts from -1, before the first row, so row 0 can be found too. The result is -1
// when no row has the focus.
int FocusedRow() {
    return static_cast<int>(SendMessageA(app.fileList, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
}

// The mask names only the focus bit, so moving the focus leaves every row's selection as it was.
void Focus(int row) {
    LVITEMA state{};
    state.stateMask = LVIS_FOCUSED;
    state.state = LVIS_FOCUSED;
    SendMessageA(app.fileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

// Rows are read from top to bottom, so the names come in the order shown: the same two selected
// entries give b.txt, missing.txt before a reversal and missing.txt, b.txt after it.
Rows SelectedNames() {
    Rows names;
    for (int row = 0; row < ListRows(); ++row) {
        if (SendMessageA(app.fileList, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) {
            names.push_back(ListText(row, 0));
        }
    }
    return names;
}

} // namespace

class Sorting : public LoadAndCheck {
  protected:
    // Four entries whose order differs by every column: b.txt good, C.txt
    // bad!, a.txt good and missing.txt lost once checked.
    std::string FourEntries() {
        // The CRC-32 of "123456789" is CBF43926 and that of an empty file is 00000000. So b.txt
        // and a.txt match their lines below, C.txt does not, and missing.txt is never created.
        File("b.txt", "123456789");
        File("C.txt", "123456789");
        File("a.txt", "");
        SetCurrentDirectoryA(folder.c_str());
        return File("four.sfv", "b.txt CBF43926\r\nC.txt 00000000\r\na.txt 00000000\r\n"
                                "missing.txt 12345678\r\n");
    }
    // Must match the lines of four.sfv. It differs from each sorted order the tests expect, so a
    // list left unsorted cannot pass for a sorted one.
    const Rows fileOrder{"b.txt", "C.txt", "a.txt", "missing.txt"};
};

TEST_F(Sorting, HeaderClicksSortByTheColumnReverseOnTheSecondAndShowTheArrow) {
    const auto header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    EXPECT_NE(0, GetWindowLongA(header, GWL_STYLE) & HDS_BUTTONS) << "the header is not clickable";
    Load(FourEntries());
    ASSERT_EQ(fileOrder, Column(0));
    EXPECT_EQ(kNoArrows, SortArrows());

    // The clicks build on one another, so their order matters: a repeated click on a column
    // reverses it, and a click on another column starts upwards again. Names compare without
    // regard to case, or C.txt would come before a.txt. Reversing does not mirror the rows: C.txt
    // and a.txt, both 00000000, stay in that order in either direction.
    const struct {
        int column;
        Rows names;
        Rows listed; // the rows move whole
        Rows arrows;
    } clicks[] = {
        {0,
         {"a.txt", "b.txt", "C.txt", "missing.txt"},
         {"00000000", "CBF43926", "00000000", "12345678"},
         {"up", "", "", ""}},
        {0,
         {"missing.txt", "C.txt", "b.txt", "a.txt"},
         {"12345678", "00000000", "CBF43926", "00000000"},
         {"down", "", "", ""}},
        // Alike listed checksums keep the file's order.
        {1,
         {"C.txt", "a.txt", "missing.txt", "b.txt"},
         {"00000000", "00000000", "12345678", "CBF43926"},
         {"", "up", "", ""}},
        {1,
         {"b.txt", "missing.txt", "C.txt", "a.txt"},
         {"CBF43926", "12345678", "00000000", "00000000"},
         {"", "down", "", ""}},
        {1,
         {"C.txt", "a.txt", "missing.txt", "b.txt"},
         {"00000000", "00000000", "12345678", "CBF43926"},
         {"", "up", "", ""}},
    };
    for (const auto& click : clicks) {
        ClickColumnHeader(click.column);
        EXPECT_EQ(click.names, Column(0)) << "column " << click.column;
        EXPECT_EQ(click.listed, Column(1)) << "column " << click.column;
        EXPECT_EQ(click.arrows, SortArrows()) << "column " << click.column;
    }
}

TEST_F(Sorting, CheckAfterSortingShowsEachResultOnItsOwnRowAndStatusSortsByWord) {
    Load(FourEntries());
    ClickColumnHeader(0);
    // The second click puts missing.txt, the file's last entry, in row 0. A result placed by its
    // entry's position in the file would now land on the wrong row.
    ClickColumnHeader(0);
    ASSERT_EQ((Rows{"missing.txt", "C.txt", "b.txt", "a.txt"}), Column(0));
    Check();
    EXPECT_EQ((Rows{"00000000", "CBF43926", "CBF43926", "00000000"}), Column(2));
    EXPECT_EQ((Rows{"lost", "bad!", "good", "good"}), Column(3));

    ClickColumnHeader(3);
    EXPECT_EQ((Rows{"C.txt", "b.txt", "a.txt", "missing.txt"}), Column(0));
    EXPECT_EQ((Rows{"bad!", "good", "good", "lost"}), Column(3));
    // Just before this click C.txt stands above b.txt. Both have CBF43926, and b.txt comes out
    // first, so ties go by the file's order and not by the rows' previous one.
    ClickColumnHeader(2); // alike checksums in the file's order
    EXPECT_EQ((Rows{"a.txt", "missing.txt", "b.txt", "C.txt"}), Column(0));
    EXPECT_EQ((Rows{"00000000", "00000000", "CBF43926", "CBF43926"}), Column(2));
    EXPECT_EQ((Rows{"", "", "up", ""}), SortArrows());
}

TEST_F(Sorting, SelectionAndFocusFollowTheirEntriesAndASelectedCheckChecksThoseEntries) {
    Load(FourEntries());
    Select(0, true); // b.txt
    Select(3, true); // missing.txt
    // The focus goes to an entry that is not selected, so the test follows it apart from the
    // selection: C.txt moves from row 1 to 2, then back to 1 when the order is reversed.
    Focus(1);        // C.txt
    ClickColumnHeader(0);
    ASSERT_EQ((Rows{"a.txt", "b.txt", "C.txt", "missing.txt"}), Column(0));
    EXPECT_EQ((Rows{"b.txt", "missing.txt"}), SelectedNames());
    EXPECT_EQ(2, FocusedRow());
    ClickColumnHeader(0);
    EXPECT_EQ((Rows{"missing.txt", "b.txt"}), SelectedNames());
    EXPECT_EQ(1, FocusedRow());

    Check(); // the selected entries only
    EXPECT_EQ((Rows{"missing.txt", "C.txt", "b.txt", "a.txt"}), Column(0));
    // The blanks belong to C.txt and a.txt, which were not selected. Had the check used the row
    // numbers first selected, 0 and 3, a.txt would have a result and b.txt none.
    EXPECT_EQ((Rows{"lost", "", "good", ""}), Column(3));

    // Every row selected stays so.
    SelectAllRows();
    ClickColumnHeader(1);
    EXPECT_EQ(4u, SelectedNames().size());
}

TEST_F(Sorting, HeaderClickDuringARunOrALoadChangesNothing) {
    {
        ReadGate gate("sort-run");
        File("one.txt", "123456789");
        File("two.txt", "");
        Load(File("set.sfv",
                  "two.txt 00000000\r\n" + gate.name + " A684C7C6\r\none.txt 00000000\r\n"));
        // two.txt stands above one.txt here, so a sort by name in either direction would have to
        // move rows or show an arrow.
        const Rows shown = Column(0);
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
        // The button is clicked directly because the test has to act while the worker is held at
        // the gate's file; the tests that call Check() read finished results right after it.
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(gate.WaitUntilReached());
        ClickColumnHeader(0);
        EXPECT_EQ(shown, Column(0));
        EXPECT_EQ(kNoArrows, SortArrows());
        gate.Release();
        WaitForWorker();
        EXPECT_EQ(shown, Column(0));
        EXPECT_EQ((Rows{"good", "good", "bad!"}), Column(3));
        // A single click gives "up", so the click ignored during the run was not remembered as a
        // first one, which would have made this "down".
        ClickColumnHeader(0); // and once the run has ended, it sorts
        EXPECT_EQ((Rows{"up", "", "", ""}), SortArrows());
    }
    {
        // The gate's file as the list being loaded: the load waits on its first read.
        ReadGate gate("sort-load");
        WriteTestFile(gate.name, "one.txt 00000000\r\ntwo.txt 00000000\r\n");
        app.threadId = 0;
        // The new path in the edit box is what starts the load. FillInProgress() then confirms
        // that the click below falls within it.
        SetWindowTextA(app.pathEdit, gate.name.c_str());
        ASSERT_TRUE(gate.WaitUntilReached());
        ASSERT_TRUE(FillInProgress());
        ClickColumnHeader(0);
        EXPECT_EQ(kNoArrows, SortArrows());
        gate.Release();
        WaitForWorker();
        // The loaded names are in ascending order already, so the missing arrow is what tells an
        // ignored click from a sort.
        EXPECT_EQ((Rows{"one.txt", "two.txt"}), Column(0));
        EXPECT_EQ(kNoArrows, SortArrows());
    }
}

TEST_F(Sorting, NewLoadOrAddFilesShowsTheFilesOrderWithoutAnArrow) {
    const std::string list = FourEntries();
    Load(list);
    ClickColumnHeader(0);
    ASSERT_EQ((Rows{"up", "", "", ""}), SortArrows());
    Load(list);
    EXPECT_EQ(fileOrder, Column(0));
    EXPECT_EQ(kNoArrows, SortArrows());

    ClickColumnHeader(1);
    ClickColumnHeader(1);
    ASSERT_EQ((Rows{"", "down", "", ""}), SortArrows());
    watcher.Queue({Answer::Files, folder, {"C.txt", "a.txt", "b.txt"}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    // The list held four entries until now, so a count of 3 can only come from the added files;
    // the Make button must be enabled as well before the rows are read.
    ASSERT_TRUE(PumpUntil([] { return app.entryCount == 3 && IsWindowEnabled(app.makeButton); }))
        << "rows " << ListRows();
    EXPECT_EQ((Rows{"C.txt", "a.txt", "b.txt"}), Column(0));
    EXPECT_EQ(kNoArrows, SortArrows());
}

TEST_F(Sorting, MakeWritesTheLinesInTheOrderShown) {
    // Called for the files it creates; the list it writes is not loaded.
    FourEntries();
    watcher.Queue({Answer::Files, folder, {"C.txt", "a.txt", "b.txt"}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    ASSERT_TRUE(PumpUntil([] { return app.entryCount == 3 && IsWindowEnabled(app.makeButton); }))
        << "rows " << ListRows();
    ClickColumnHeader(0);
    ASSERT_EQ((Rows{"a.txt", "b.txt", "C.txt"}), Column(0));

    const std::string made = folder + "\\made.sfv";
    DeleteFileA(made.c_str());
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    watcher.Queue({Answer::FileName, made, {}});
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return app.runActive == 0 && StatusText(0) == "Idle"; }));
    const std::string bytes = ReadTestFile(made);
    // The comment header ends with a line holding a lone semicolon. The text searched for is 5
    // characters long, so header + 5 is the start of the first entry line, and comparing from
    // there to the end also catches extra lines.
    const std::size_t header = bytes.find("\r\n;\r\n");
    ASSERT_NE(std::string::npos, header) << bytes;
    EXPECT_EQ("a.txt 00000000\r\nb.txt CBF43926\r\nC.txt CBF43926\r\n", bytes.substr(header + 5));
    EXPECT_EQ((Rows{"00000000", "CBF43926", "CBF43926"}), Column(2));
}
