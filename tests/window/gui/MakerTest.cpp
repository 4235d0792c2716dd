// Making SFV files through the real window: Add Files picks the files, Make
// asks for the output path and writes it. The dialogs are answered by the
// watcher; the written bytes are compared exactly, the header's date and time
// by pattern.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "window/base/AppState_win.h"
#include "window/rules/Availability.h"
#include "window/run/RunControl_win.h"
#include "window/checksum/FileCrc_win.h"
#include "window/list/FileList_win.h"
#include "window/jobs/Maker_win.h"
#include "core/sfv/SfvFormat.h"

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using zavrik::ControlStates;
using zavrik::ListKind;
using Answer = DialogWatcher::Answer;

namespace {

// Holds a creation time in the order it is written in the tests. The hour is expected back
// unshifted in a made file's summary line: {2003, 6, 2, 7, 30, 0} reads there as 7:30:00 AM
// 6/2/2003.
struct Utc {
    WORD year, month, day, hour, minute, second;
};

// The braces follow the field order of a SYSTEMTIME, so the zero between month and day is the day
// of the week and the last zero the milliseconds.
void SetFileTimes(const std::string& path, Utc t) {
    StampTestFile(path, {t.year, t.month, 0, t.day, t.hour, t.minute, t.second, 0});
}

// Minutes from midnight of a header's "h:mm:ss AM" time.
int MinuteOfDay(const std::string& hour, const std::string& minute, const std::string& half) {
    // The remainder turns hour 12 into 0 before the afternoon's 12 hours are added: 12:05 AM gives
    // 5, 12:05 PM gives 725 and 11:31 PM gives 1411.
    return (std::stoi(hour) % 12 + (half == "PM" ? 12 : 0)) * 60 + std::stoi(minute);
}

// The made file: its first line by pattern (it holds the local date and time
// of the run, within two minutes of now), the rest of the header and every
// other line byte for byte.
void ExpectMadeFile(const std::string& path, const std::vector<std::string>& body) {
    const std::string bytes = ReadTestFile(path);
    const std::size_t firstEnd = bytes.find("\r\n");
    // Without a line end there is no first line to cut out, so the check stops here and prints the
    // bytes it got.
    ASSERT_NE(std::string::npos, firstEnd) << bytes;
    const std::string first = bytes.substr(0, firstEnd);
    static const std::regex header(
        R"(;32-bit CRC calculated by Zavrik v1\.0 on )"
        R"((\d{1,2})/(\d{1,2})/(\d{4}) at (\d{1,2}):(\d{2}):\d{2} ([AP])M)");
    std::smatch date;
    // regex_match accepts the line only as a whole, so stray text before or after the pattern
    // fails too.
    ASSERT_TRUE(std::regex_match(first, date, header)) << first;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    // to_string writes no leading zeros, so a header dated 06/02/2003 fails here although the
    // pattern lets two digits through.
    EXPECT_EQ(std::to_string(today.wMonth) + "/" + std::to_string(today.wDay) + "/" +
                  std::to_string(today.wYear),
              date[1].str() + "/" + date[2].str() + "/" + date[3].str());
    // The last group captures only the A or P, so the M is put back for the comparison with "PM".
    const int minutes = MinuteOfDay(date[4].str(), date[5].str(), date[6].str() + "M");
    const int now = today.wHour * 60 + today.wMinute;
    // Counts the minutes since the header's time around midnight: written at 23:59 and read at
    // 0:01 gives (1 - 1439 + 1440) % 1440 = 2. A header one minute ahead of the clock gives 1439
    // and fails.
    const int apart = (now - minutes + 24 * 60) % (24 * 60);
    EXPECT_LE(apart, 2) << first << ": not the local time";
    // The first line has been checked by pattern, so it is taken over as found; from here on the
    // text is fixed.
    std::string expected =
        first + "\r\n;Get Zavrik at " + std::string(zavrik::kWebAddress) + "\r\n;\r\n";
    for (const std::string& line : body) {
        expected += line + "\r\n";
    }
    // Comparing the whole file also catches extra lines, a missing last line end and bare
    // newlines.
    EXPECT_EQ(expected, bytes);
}

// Gives each test a freshly opened main window and a dialog watcher. The helpers drive the window
// by messages and then pump until the global app state shows that the work has ended, because
// listing, loading and making go on after the triggering message has returned.
class Maker : public ::testing::Test {
  protected:
    void SetUp() override { OpenMainWindow(); }
    void TearDown() override { CloseMainWindow(); }

    // The two files of the worked example, with its contents and creation times.
    std::string ExampleFolder(const char* name) {
        // The contents have known CRC-32 values: "123456789" gives CBF43926 and no bytes at all
        // give 00000000. Together the files hold 9 bytes, which the size checks rely on.
        const std::string folder = MakeTestFolder(name);
        SetFileTimes(WriteTestFile(folder + "\\check.txt", "123456789"), {2003, 6, 2, 7, 30, 0});
        SetFileTimes(WriteTestFile(folder + "\\empty.dat", ""), {2002, 12, 31, 23, 31, 15});
        return folder;
    }

    // One name is typed as a full path, several are picked in their folder.
    void AddFiles(const std::string& folder, const std::vector<std::string>& names) {
        // The answer has to be queued before the command is sent, because SendMessage does not
        // return until the modal dialog has been closed.
        if (names.size() == 1) {
            watcher.Queue({Answer::FileName, folder + "\\" + names[0], {}});
        } else {
            watcher.Queue({Answer::Files, folder, names});
        }
        const std::size_t seen = watcher.Seen().size();
        // No listing ends with -1 entries, so the wait below cannot be met by an old count, as it
        // could when the same two files are added twice in a row.
        app.entryCount = -1;
        EXPECT_EQ(0, SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_EQ(seen + 1, watcher.Seen().size());
        const int count = static_cast<int>(names.size());
        ASSERT_TRUE(PumpUntil([&] {
            return app.entryCount == count && IsWindowEnabled(app.makeButton) &&
                   MenuItemEnabled(IDM_MAKESFV);
        })) << "entryCount "
            << app.entryCount << ", rows " << ListRows();
    }

    // Loads a list by putting its path into the edit field, whose change starts the load; setting
    // the same path again loads it again. The count is first set to -1 so that an earlier load of
    // equal length does not end the wait at once.
    void Load(const std::string& path, int entries) {
        app.entryCount = -1;
        SetWindowTextA(app.pathEdit, path.c_str());
        ASSERT_TRUE(PumpUntil([&] {
            return app.entryCount == entries && MenuItemEnabled(IDM_MAKESFV) &&
                   StatusText(0) == "Idle";
        })) << "entryCount "
            << app.entryCount;
    }

    // Presses Make and saves as path; returns when the run has ended.
    void Make(const std::string& path, bool overwrite = false) {
        // Answers are used in the order they are queued: first the file name, then Yes for the
        // overwrite prompt that the name brings up.
        watcher.Queue({Answer::FileName, path, {}});
        if (overwrite) {
            watcher.Queue({Answer::Yes, "", {}});
        } else {
            // Test folders can outlive a run; an earlier output would raise the prompt.
            DeleteFileA(path.c_str());
            // A name typed without an extension is saved with ".sfv" added, so both spellings are
            // removed.
            DeleteFileA((path + ".sfv").c_str());
        }
        const std::size_t seen = watcher.Seen().size();
        SendMessageA(app.makeButton, BM_CLICK, 0, 0);
        // The click returns after the dialogs are closed, so the count is final here: one save
        // dialog, plus the prompt when overwriting.
        ASSERT_EQ(seen + (overwrite ? 2 : 1), watcher.Seen().size());
        // The button's label is waited for as well, because the same button serves as Abort during
        // a run and a later click must start a check.
        ASSERT_TRUE(PumpUntil([] {
            return app.runActive == 0 && StatusText(0) == "Idle" &&
                   WindowText(app.checkButton) == "Check";
        })) << "runActive "
            << app.runActive << ", status " << StatusText(0);
    }

    // Compares all four columns of every row: name, checksum from the list, computed checksum and
    // state. A finished make run leaves a single space in the second column. Each expected row
    // must hold four strings; the row count is asserted first because it bounds the index into
    // them.
    void ExpectEntries(const std::vector<std::vector<std::string>>& rows) {
        ASSERT_EQ(static_cast<int>(rows.size()), ListRows());
        for (int row = 0; row < ListRows(); ++row) {
            for (int column = 0; column < 4; ++column) {
                EXPECT_EQ(rows[row][column], ListText(row, column))
                    << "row " << row << ", column " << column;
            }
        }
    }

    void ExpectStates(const ControlStates& expected) {
        // Both sides are turned into text so that a failure shows which controls differ.
        EXPECT_EQ(Describe(expected), Describe(ReadControlStates()));
    }

    ControlStates StartUpStates() const { return Shows(ListKind::None); }

    // As a member it exists before SetUp opens the window and outlives TearDown. Seen() grows
    // through the whole test, so expected counts include the dialogs of earlier steps.
    DialogWatcher watcher;
};

TEST_F(Maker, AddFilesListsOneFileByItsBareNameAndMakesItsFolderCurrent) {
    const std::string folder = ExampleFolder("add-one");
    // Starts from another folder, so the current directory checked below can only come from adding
    // the file.
    SetCurrentDirectoryA(MakeTestFolder("elsewhere").c_str());

    AddFiles(folder, {"check.txt"});
    ExpectEntries({{"check.txt", "", "", ""}});
    EXPECT_EQ(9u, app.totalBytes);
    // Compared without regard to case, as Windows treats paths.
    EXPECT_EQ(0, lstrcmpiA(folder.c_str(), CurrentDirectory().c_str())) << CurrentDirectory();
    EXPECT_EQ(kListBlue, static_cast<COLORREF>(SendMessageA(app.fileList, LVM_GETTEXTCOLOR, 0, 0)));
    ExpectStates(Shows(ListKind::Added));

    EXPECT_EQ(76u, app.openFileName.lStructSize);
    EXPECT_EQ(app.mainWindow, app.openFileName.hwndOwner);
    EXPECT_EQ(app.instance, app.openFileName.hInstance);
    EXPECT_EQ(nullptr, app.openFileName.lpstrFilter);
    // The dialog may add its own bits on return (OFN_ENABLESIZING under Wine).
    EXPECT_EQ(0x81A04u, app.openFileName.Flags & ~static_cast<DWORD>(OFN_ENABLESIZING));
}

TEST_F(Maker, AddFilesListsSeveralFilesInTheDialogsOrderAndSumsSizesIn64Bits) {
    const std::string folder = MakeTestFolder("add-several");
    WriteTestFile(folder + "\\c.bin", "12345");
    WriteTestFile(folder + "\\a.txt", "");
    // With the 5 bytes of c.bin the sum is 4294967308; a total kept in 32 bits would come out as
    // 12.
    const uint64_t bigSize = (uint64_t{1} << 32) + 7; // 4 GiB and more counts in full
    WriteSparseFile(folder + "\\b.dat", bigSize);
    // What an earlier load left behind is replaced; names without checksums
    // cannot be checked.
    const std::string list =
        WriteTestFile(folder + "\\old.sfv", "old1.txt 00000000\r\nold2.txt 11111111\r\n");
    Load(list, 2);

    // This order is neither alphabetical nor the order in which the files were created, so sorting
    // or reading the folder would show.
    AddFiles(folder, {"c.bin", "b.dat", "a.txt"});
    ExpectEntries({{"c.bin", "", "", ""}, {"b.dat", "", "", ""}, {"a.txt", "", "", ""}});
    EXPECT_EQ(3, app.entryCount);
    EXPECT_EQ(bigSize + 5, app.totalBytes);
    EXPECT_EQ(0, lstrcmpiA(folder.c_str(), CurrentDirectory().c_str())) << CurrentDirectory();
    ExpectStates(Shows(ListKind::Added));
    // Adding files replaces the entries but leaves the path of the loaded list in the edit field.
    EXPECT_EQ(list, WindowText(app.pathEdit));
}

TEST_F(Maker, AddFilesCancelledChangesNothing) {
    const std::string folder = ExampleFolder("add-cancel");
    AddFiles(folder, {"check.txt", "empty.dat"});
    const ControlStates before = ReadControlStates();

    watcher.Queue({Answer::Cancel, "", {}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    ASSERT_EQ(2u, watcher.Seen().size());
    // A cancelled dialog gives nothing to wait for, so time is allowed for a wrongly started
    // listing to show itself.
    PumpFor(200);
    ExpectEntries({{"check.txt", "", "", ""}, {"empty.dat", "", "", ""}});
    EXPECT_EQ(2, app.entryCount);
    EXPECT_EQ(9u, app.totalBytes);
    ExpectStates(before);
}

TEST_F(Maker, MakeAfterAddFilesWritesEveryLineWithAndWithoutTheSummary) {
    struct Case {
        bool summary;
        std::vector<std::string> body;
    };
    // All summary lines come before the first entry line. The size is right-aligned in the 13
    // places after the semicolon, and 23:31:15 is written as 11:31:15 PM.
    const Case cases[] = {
        {true,
         {";            9  7:30:00 AM  6/2/2003 check.txt",
          ";            0  11:31:15 PM 12/31/2002 empty.dat", "check.txt CBF43926",
          "empty.dat 00000000"}},
        {false, {"check.txt CBF43926", "empty.dat 00000000"}},
    };
    const std::string folder = ExampleFolder("make-added");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary ? "with summary" : "without summary");
        SendMessageA(app.summaryCheck, BM_SETCHECK, c.summary ? BST_CHECKED : BST_UNCHECKED, 0);
        // Listing the files again clears the checksums and states of the previous case, so each
        // pass has to compute its own.
        AddFiles(folder, {"check.txt", "empty.dat"});
        const std::string made = folder + (c.summary ? "\\with" : "\\without");

        // Empties the clock's part of the status bar, otherwise the text left by the first case
        // would satisfy the clock check of the second.
        SendMessageA(app.statusBar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(""));
        Make(made); // typed without an extension, so the dialog adds ".sfv"
        ExpectMadeFile(made + ".sfv", c.body);
        EXPECT_FALSE(FileExists(made));
        EXPECT_EQ(made + ".sfv", app.sfvPath);
        ExpectEntries(
            {{"check.txt", " ", "CBF43926", "done"}, {"empty.dat", " ", "00000000", "done"}});
        ExpectStates(Shows(ListKind::Added));
        EXPECT_EQ("", WindowText(app.pathEdit)); // no load follows
        EXPECT_EQ(nullptr, app.crcTable);
        // rfind with position 0 tests only the start of the text, so the last digit of the seconds
        // may be anything.
        EXPECT_TRUE(PumpUntil([] { return StatusText(2).rfind(" 0:0", 0) == 0; }))
            << "the clock never ran: " << StatusText(2);
    }
    // Each of the two cases shows one Add Files dialog and one save dialog.
    EXPECT_EQ(2u * 2u, watcher.Seen().size()) << "a box besides the dialogs";

    EXPECT_EQ(76u, app.openFileName.lStructSize);
    EXPECT_EQ(app.mainWindow, app.openFileName.hwndOwner);
    EXPECT_NE(app.sfvPath, app.openFileName.lpstrFile) << "each dialog has a buffer of its own";
    EXPECT_EQ(0x80006u, app.openFileName.Flags & ~static_cast<DWORD>(OFN_ENABLESIZING));
    const char filter[] = "SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";
    ASSERT_NE(nullptr, app.openFileName.lpstrFilter);
    // The filter holds zero bytes between its parts, where a string comparison would stop. sizeof
    // also counts the closing zero of the literal, so the double zero that ends the list is
    // compared too.
    EXPECT_EQ(0, std::memcmp(filter, app.openFileName.lpstrFilter, sizeof filter));
    // The default extension stays for the dialogs shown later.
    watcher.Queue({Answer::Cancel, "", {}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    ASSERT_NE(nullptr, app.openFileName.lpstrDefExt);
    EXPECT_STREQ("sfv", app.openFileName.lpstrDefExt);
}

TEST_F(Maker, MakeAfterALoadReplacesTheLoadedFileWithComputedChecksums) {
    const std::string folder = ExampleFolder("make-loaded");
    // One checksum is wrong and the other in lower case, so the output shows that values are
    // computed and written in capitals, not copied. The entries stand in reverse alphabetical
    // order, which the made file has to keep.
    const std::string list = WriteTestFile(folder + "\\list.sfv",
                                           "; old\r\nempty.dat DEADBEEF\r\ncheck.txt cbf43926\r\n");
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Load(list, 2);

    Make(list, true); // over the loaded file: the dialog asks first
    const std::vector<SeenDialog> seen = watcher.Seen();
    ASSERT_EQ(2u, seen.size());
    EXPECT_FALSE(seen[1].fileDialog);
    EXPECT_TRUE(seen[1].hasOwner) << "the overwrite prompt belongs to the dialog";
    ExpectMadeFile(list, {"empty.dat 00000000", "check.txt CBF43926"});
    ExpectEntries({{"empty.dat", " ", "00000000", "done"}, {"check.txt", " ", "CBF43926", "done"}});
    EXPECT_EQ(list, WindowText(app.pathEdit));
}

// More entries than one batch of the run's reads and results: the summary
// lines and the entry lines name every entry in list order with its own
// file's figures, and every row ends done with its checksum.
TEST_F(Maker, ManyEntriesWriteEveryLineInListOrder) {
    const std::string folder = ExampleFolder("make-many");
    const char* const names[2] = {"check.txt", "empty.dat"};
    const char* const crcs[2] = {"CBF43926", "00000000"};
    const char* const summaries[2] = {";            9  7:30:00 AM  6/2/2003 check.txt",
                                      ";            0  11:31:15 PM 12/31/2002 empty.dat"};
    // The two files alternate, 515 times each, so a result shifted by one entry lands on the wrong
    // name. The listed 11111111 fits neither file.
    constexpr int kEntries = 1030;
    std::string list;
    std::vector<std::string> body, entryLines;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kEntries; ++i) {
        list += std::string(names[i % 2]) + " 11111111\r\n";
        body.push_back(summaries[i % 2]);
        entryLines.push_back(std::string(names[i % 2]) + " " + crcs[i % 2]);
        rows.push_back({names[i % 2], " ", crcs[i % 2], "done"});
    }
    // The body becomes 1030 summary lines followed by 1030 entry lines, not pairs.
    body.insert(body.end(), entryLines.begin(), entryLines.end());
    Load(WriteTestFile(folder + "\\many.sfv", list), kEntries);
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED, 0);
    const std::string made = folder + "\\made.sfv";
    Make(made);
    ExpectMadeFile(made, body);
    ExpectEntries(rows);
}

TEST_F(Maker, EmptyListWritesTheThreeHeaderLinesOnly) {
    const std::string folder = MakeTestFolder("make-empty");
    // A comment and a blank line give no entries, yet Make has to be enabled after the load.
    const std::string list = WriteTestFile(folder + "\\none.sfv", "; nothing listed\r\n\r\n");
    for (const bool summary : {true, false}) {
        SCOPED_TRACE(summary ? "with summary" : "without summary");
        SendMessageA(app.summaryCheck, BM_SETCHECK, summary ? BST_CHECKED : BST_UNCHECKED, 0);
        Load(list, 0);
        const std::string made = folder + (summary ? "\\with.sfv" : "\\without.sfv");
        Make(made);
        ExpectMadeFile(made, {});
    }
    EXPECT_EQ(2u, watcher.Seen().size()) << "only the two save dialogs";
}

TEST_F(Maker, SavedAwayFromTheFilesEveryEntryIsZeroAndDoneAndTheWarningShows) {
    const std::string folder = ExampleFolder("make-away-files");
    AddFiles(folder, {"check.txt", "empty.dat"});
    // Adding made the files' folder current, but saving moves to the output's folder. The bare
    // names are looked up there and not found.
    const std::string made = MakeTestFolder("make-away-output") + "\\away.sfv";

    Make(made);
    // The third dialog, after Add Files and the save dialog, is the warning; it may come after the
    // run has gone idle.
    ASSERT_TRUE(watcher.WaitForDialogs(3));
    // A file that cannot be opened keeps its summary line, with "?" in fields
    // that have no source.
    ExpectMadeFile(made, {";            ?           ?         ? check.txt",
                          ";            ?           ?         ? empty.dat", "check.txt 00000000",
                          "empty.dat 00000000"});
    // An entry that was not found looks like an empty file here, zero and done; only the warning
    // tells them apart.
    ExpectEntries({{"check.txt", " ", "00000000", "done"}, {"empty.dat", " ", "00000000", "done"}});
    const SeenDialog warning = watcher.Seen()[2];
    EXPECT_EQ("Error", warning.caption);
    EXPECT_EQ("Could not find at least 1 of the files...\n\n"
              "Make sure you saved the sfv in the same\n"
              "directory that contains your files.",
              warning.text);
    EXPECT_TRUE(warning.hasOwner) << "in front of the main window";
    // LoadIcon returns a shared handle for a system icon, so equal handles mean the same icon.
    EXPECT_EQ(LoadIconA(nullptr, IDI_WARNING), warning.icon);
}

// Presses Abort at a chosen moment of the run by hooking the window or the list, then checks that
// the file is complete up to that point, that it is closed and that unreached rows are untouched.
TEST_F(Maker, AbortKeepsAClosedFileWithEveryLineFinishedBeforeIt) {
    struct Case {
        const char* when;
        bool inList; // the moment is a change of the list's, not a message of the run's
        std::function<bool(UINT, WPARAM, LPARAM)> abortAfter;
        std::vector<std::string> entryLines;
        bool inFirstBlock; // the file in hand had read its first block only
    };
    const Case cases[] = {
        // The output is open: the header and summary lines come next.
        {"during the summary lines",
         false,
         [](UINT message, WPARAM, LPARAM) { return message == UM_MAKESTARTS; },
         {},
         true},
        // The first entry shows "done" at the first paint, while the 4 GiB file is read.
        {"after the first entry",
         true,
         [](UINT message, WPARAM first, LPARAM last) {
             // Matches a redraw of the first row alone, the one that finishes the first entry.
             return message == LVM_REDRAWITEMS && first == 0 && last == 0;
         },
         {"a.bin 6693BF41"},
         false},
    };
    const std::string folder = MakeTestFolder("make-abort");
    const std::string a = WriteTestFile(folder + "\\a.bin", std::string(30000, 'a'));
    SetFileTimes(a, {2003, 6, 2, 7, 30, 0});
    const std::string big = folder + "\\big.bin";
    // The file is sparse, so it needs little disk space, yet reading more than 4 GiB takes long
    // enough for the abort to fall inside it.
    WriteSparseFile(big, (uint64_t{1} << 32) + 5);
    SetFileTimes(big, {2002, 12, 31, 23, 31, 15});
    const std::string list = WriteTestFile(
        folder + "\\list.sfv", "a.bin 11111111\r\nbig.bin 22222222\r\nc.txt 33333333\r\n");
    // Both cases expect all three lines: an abort stops the reading of files but does not cut the
    // summary short. c.txt is never created, hence its question marks.
    const std::vector<std::string> summary = {
        ";        30000  7:30:00 AM  6/2/2003 a.bin",
        ";   4294967301  11:31:15 PM 12/31/2002 big.bin",
        ";            ?           ?         ? c.txt",
    };
    std::size_t saveDialogs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Load(list, 3);
        const std::string made = folder + "\\made.sfv";
        {
            // Check stays enabled from the load, so its Abort can be pressed.
            WindowHook abort(c.inList ? app.fileList : app.mainWindow,
                             [&](UINT message, WPARAM wParam, LPARAM lParam) {
                                 if (!c.abortAfter(message, wParam, lParam)) {
                                     return false;
                                 }
                                 // The click is sent, not posted, so the abort is handled within
                                 // the hooked message and before the run's next one.
                                 SendMessageA(app.checkButton, BM_CLICK, 0, 0);
                                 return true;
                             });
            Make(made);
        }
        std::vector<std::string> body = summary;
        body.insert(body.end(), c.entryLines.begin(), c.entryLines.end());
        ExpectMadeFile(made, body);
        // The file in hand at the abort stopped after the block in which it was seen.
        if (c.inFirstBlock) {
            // Exactly one block was read from a.bin, whose 30000 bytes must therefore hold at
            // least one full block.
            EXPECT_EQ(kReadBlockSize, app.fileBytesDone);
        } else {
            EXPECT_LT(app.fileBytesDone, (uint64_t{1} << 32) + 5);
        }
        const std::size_t done = c.entryLines.size();
        // Rows from the first unfinished one on keep the checksum from the list, 11111111 for row
        // 0 up to 33333333 for row 2, and have no state.
        for (int row = static_cast<int>(done); row < 3; ++row) {
            EXPECT_EQ("", ListText(row, 3)) << "row " << row;
            EXPECT_EQ(std::string(8, static_cast<char>('1' + row)), ListText(row, 1));
        }
        // Share mode 0 makes this open fail while another handle to the file exists, which turns a
        // forgotten handle into a test failure.
        HANDLE closed = CreateFileA(made.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, closed) << "the made file is still open";
        CloseHandle(closed);
        // c.txt was never reached, so nothing counted as missing.
        EXPECT_EQ(++saveDialogs, watcher.Seen().size()) << "a box besides the save dialogs";
    }
}

TEST_F(Maker, MadeFileLoadsBackAndChecksGood) {
    const std::string folder = ExampleFolder("make-roundtrip");
    WriteTestFile(folder + "\\third.bin", std::string(25000, '\x5a'));
    AddFiles(folder, {"check.txt", "empty.dat", "third.bin"});
    const std::string made = folder + "\\round.sfv";
    // The save dialog, not Add Files, decides the folder the names resolve in.
    SetCurrentDirectoryA(MakeTestFolder("elsewhere").c_str());
    Make(made);
    EXPECT_EQ(0, lstrcmpiA(folder.c_str(), CurrentDirectory().c_str())) << CurrentDirectory();
    // A third dialog would be the warning about missing files, shown if the names had been looked
    // up in the other folder.
    ASSERT_EQ(2u, watcher.Seen().size()) << "the make run missed files";

    Load(made, 3);
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(watcher.WaitForDialogs(3)); // the check's summary box
    // The summary box can appear before the run has fully ended, so the states are read only after
    // going idle.
    ASSERT_TRUE(PumpUntil([] { return app.runActive == 0 && StatusText(0) == "Idle"; }));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ("good", ListText(row, 3)) << ListText(row, 0);
    }
    EXPECT_EQ("  3 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost", watcher.Seen()[2].text);
}

TEST_F(Maker, BadOutputPathsTouchNothingGoBackToIdleAndSayWhy) {
    const std::string folder = ExampleFolder("make-bad");
    // A read-only file left by an interrupted earlier run could not be written again. If there is
    // none, the call fails without effect.
    SetFileAttributesA((folder + "\\locked.sfv").c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string readOnly = WriteTestFile(folder + "\\locked.sfv", "keep me\r\n");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string nowhere = folder + "\\no such folder\\new.sfv";
    AddFiles(folder, {"check.txt", "empty.dat"});

    std::size_t boxes = watcher.Seen().size();
    // Three ways for creating the output to fail: the path is a folder, the file is read-only, the
    // parent folder does not exist.
    for (const std::string& path : {folder, readOnly, nowhere}) {
        SCOPED_TRACE(path);
        // Started directly, without a save dialog, so each pass adds one box only, the error. The
        // start itself succeeds; the failure comes up within the run.
        ASSERT_TRUE(StartMakeRun(path));
        EXPECT_TRUE(PumpUntil(JobsDone)) << "the run did not end";
        PumpFor(250); // time for a clock tick, had the clock been started
        EXPECT_EQ(0, app.runActive);
        EXPECT_EQ("Idle", StatusText(0));
        EXPECT_EQ("", StatusText(2)) << "the clock started";
        ExpectStates(Shows(ListKind::Added));
        // The second column is still empty, not the single space of a processed row, so no entry
        // was touched.
        ExpectEntries({{"check.txt", "", "", ""}, {"empty.dat", "", "", ""}});
        // The user learns that nothing was written, and the system's reason.
        ASSERT_EQ(++boxes, watcher.Seen().size());
        const SeenDialog failure = watcher.Seen().back();
        EXPECT_EQ("Error", failure.caption);
        EXPECT_EQ(0u, failure.text.rfind("Could not create the SFV file.\n\n", 0)) << failure.text;
        EXPECT_GT(failure.text.size(), std::strlen("Could not create the SFV file.\n\n"))
            << "no reason given";
        EXPECT_TRUE(failure.hasOwner) << "in front of the main window";
    }
    EXPECT_EQ("keep me\r\n", ReadTestFile(readOnly));
    EXPECT_NE(0u, GetFileAttributesA(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(FileExists(folder + "\\no such folder"));
    // Lifts the attribute so that later runs can replace or delete the file.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// While three names are being listed, a load or Clear List takes over from inside a hook.
// Afterwards only the later action's rows may be there, with Make enabled to match.
TEST_F(Maker, LoadOrClearListWhileAddFilesListsSupersedesIt) {
    const std::string folder = ExampleFolder("add-superseded");
    WriteTestFile(folder + "\\third.bin", "3");
    const std::string list =
        WriteTestFile(folder + "\\other.sfv", "x.txt 0000000A\r\ny.txt 0000000B\r\n");
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::vector<std::string>> rows;
        bool makeOn;
    };
    const Case cases[] = {
        {"a load",
         [&] { SetWindowTextA(app.pathEdit, list.c_str()); },
         {{"x.txt", "0000000A", "", ""}, {"y.txt", "0000000B", "", ""}},
         true},
        {"Clear List",
         [] { SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0); },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE adding = nullptr;
        {
            // The user acts right after the first name has been listed.
            ListHook act([&](ListChange change, int) {
                if (change != ListChange::RowsShown) {
                    return false;
                }
                c.act();
                return true;
            });
            watcher.Queue({Answer::Files, folder, {"check.txt", "empty.dat", "third.bin"}});
            SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
            // Opened before pumping starts; an open handle stays valid for waiting even after the
            // thread has ended.
            adding = OpenThread(SYNCHRONIZE, FALSE, app.threadId);
            ASSERT_NE(nullptr, adding);
            // Polls with a zero timeout while pumping, because blocking here would stop the window
            // from handling the messages that listing relies on. Once the thread has ended, it can
            // no longer add rows behind the final check.
            EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(adding, 0) != WAIT_TIMEOUT; }));
            CloseHandle(adding);
        }
        ASSERT_TRUE(PumpUntil([&] {
            return StatusText(0) == "Idle" && ListRows() == static_cast<int>(c.rows.size());
        })) << "rows "
            << ListRows();
        ExpectEntries(c.rows);
        // IsWindowEnabled returns a BOOL whose true value may be any nonzero number, so it is
        // turned into a bool before comparing.
        EXPECT_EQ(c.makeOn, IsWindowEnabled(app.makeButton) != FALSE);
        EXPECT_EQ(c.makeOn, MenuItemEnabled(IDM_MAKESFV));
    }
}

} // namespace
