// Single entries that decide a run's outcome on their own: one selected entry,
// a missing file listed as 00000000, a name of code page bytes above 0x7F, and
// a make run whose missing file is followed by one that is there.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/list/FileList_win.h"

#include <string>

namespace {

const char kMissingFilesWarning[] = "Could not find at least 1 of the files...\n\n"
                                    "Make sure you saved the sfv in the same\n"
                                    "directory that contains your files.";

using EntryCases = LoadAndCheck;

TEST_F(EntryCases, OneSelectedEntryOfSeveralIsCheckedAlone) {
    File("a.txt", "123456789");
    File("b.txt", "123456789");
    File("c.txt", "123456789");
    Load(File("set.sfv", "a.txt CBF43926\r\nb.txt CBF43926\r\nc.txt CBF43926\r\n"));
    Select(1, true);
    Check();
    EXPECT_EQ((Rows{"", "good", ""}), Column(3));
    EXPECT_EQ((Rows{"", "CBF43926", ""}), Column(2));
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"}}));
}

TEST_F(EntryCases, MissingFileListedAsZeroIsLostNeverGood) {
    File("empty.dat", "");
    Load(File("set.sfv", "gone.bin 00000000\r\nempty.dat 00000000\r\n"));
    Check();
    EXPECT_EQ((Rows{"lost", "good"}), Column(3));
    EXPECT_EQ((Rows{"00000000", "00000000"}), Column(2));
    EXPECT_EQ(kListRed, ListTextColour());
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  1 file(s) Good\n  0 file(s) Bad\n  1 file(s) Lost"}}));
}

// "café-€ŸÉÿ.txt" in Windows-1252: the lowest and highest bytes of the upper
// half, which a signed or an end-of-file comparison of chars would take apart.
TEST_F(EntryCases, NameWithBytesAbove0x7FLoadsUnchangedAndChecksGood) {
    const std::string name = "caf\xE9-\x80\x9F\xC9\xFF.txt";
    File(name.c_str(), "123456789");
    Load(File("set.sfv", name + " CBF43926\r\n"));
    EXPECT_EQ((Rows{name}), Column(0));
    Check();
    EXPECT_EQ((Rows{"good"}), Column(3));
    EXPECT_EQ((Rows{"CBF43926"}), Column(2));
}

TEST_F(EntryCases, MakeWhoseFirstFileIsMissingAndLastPresentStillWarns) {
    File("last.txt", "123456789");
    Load(File("set.sfv", "first.txt 11111111\r\nlast.txt 22222222\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    const std::string made = folder + "\\made.sfv";
    watcher.Queue({DialogWatcher::Answer::FileName, made, {}});
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    WaitForWorker();

    EXPECT_EQ((Rows{"00000000", "CBF43926"}), Column(2));
    const std::string bytes = ReadTestFile(made);
    const std::string lines = "first.txt 00000000\r\nlast.txt CBF43926\r\n";
    ASSERT_GE(bytes.size(), lines.size());
    EXPECT_EQ(lines, bytes.substr(bytes.size() - lines.size()));
    EXPECT_TRUE(watcher.BoxesSince(0, {{"Error", kMissingFilesWarning}}));
}

} // namespace
