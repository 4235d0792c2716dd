// Whole journeys through the built zavrik.exe, started as a user starts it.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

#include <cstdio>

namespace {

// A folder whose name holds blanks, with files in it; removed afterwards.
class Folder {
  public:
    // The name becomes part of the path, so blanks in it reach the program's command line.
    // MakeTestFolder has created the folder and deleted any files left in it by the time Write is
    // called.
    explicit Folder(const char* name) : path(MakeTestFolder(name)) {}
    // Returns the full path, so a list can be written and handed to the program in one step.
    std::string Write(const char* name, const std::string& bytes) const {
        return WriteTestFile(path + "\\" + name, bytes);
    }
    std::string path;
};

} // namespace

TEST(Journey, QuotedArgumentWithBlanksLoadsAndExitEndsWithCodeZero) {
    Folder folder("zavrik e2e lists");
    folder.Write("check.txt", "123456789");
    const std::string list = folder.Write("my list.sfv", "check.txt CBF43926\r\n");

    // Both the folder's and the file's name hold blanks; the quotes keep the path a single
    // argument.
    RemoteProgram program("\"" + list + "\"");
    ASSERT_TRUE(program.Started()) << ProgramPath();
    EXPECT_EQ(list, program.ControlText(IDC_SFVPATH));
    ASSERT_TRUE(WaitUntil([&] { return program.ListRows() == 1; }));
    EXPECT_EQ("check.txt", program.ListText(0, 0));
    EXPECT_EQ("CBF43926", program.ListText(0, 1));

    EXPECT_EQ(0, program.Exit());
}

TEST(Journey, CloseBoxEndsWithCodeZeroAsExitDoes) {
    RemoteProgram program("");
    ASSERT_TRUE(program.Started()) << ProgramPath();
    // What a click on the title bar's close box sends.
    PostMessageA(program.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // The close message is only posted, so the exit code has to be waited for.
    EXPECT_EQ(0, program.WaitForExit());
}

TEST(Journey, CheckFromTheCommandLineShowsTheSummaryAndMarksTheList) {
    Folder folder("zavrik-e2e-check");
    folder.Write("good.txt", "123456789");
    folder.Write("bad.txt", "12345678");
    // CBF43926 is the CRC-32 of "123456789", so good.txt matches. bad.txt lacks the final 9 and
    // comes to 9AE0DAAF, and gone.txt is listed but never written: one entry for each outcome.
    const std::string list =
        folder.Write("set.sfv", "; checked end to end\r\ngood.txt CBF43926\r\nbad.txt CBF43926\r\n"
                                "gone.txt 00000000\r\n");

    RemoteProgram program(list);
    ASSERT_TRUE(program.Started()) << ProgramPath();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(program.Control(IDC_CHECK)); }));
    program.Command(IDM_CHECKSFV);

    const RemoteProgram::Box summary = program.AnswerBox();
    EXPECT_EQ("Summary", summary.caption);
    EXPECT_EQ("  1 file(s) Good\n  1 file(s) Bad\n  1 file(s) Lost", summary.text);
    EXPECT_TRUE(summary.ownedByMainWindow);
    // The button reads "Abort" during a run, so its return to "Check" marks the end; the rows are
    // compared only after that.
    ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Check"; }));

    // Columns are name, listed CRC, computed CRC and status. gone.txt shows 00000000 in both CRC
    // columns and must still be "lost": equal values alone do not make an entry good.
    const char* expected[3][4] = {{"good.txt", "CBF43926", "CBF43926", "good"},
                                  {"bad.txt", "CBF43926", "9AE0DAAF", "bad!"},
                                  {"gone.txt", "00000000", "00000000", "lost"}};
    ASSERT_EQ(3, program.ListRows());
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(expected[row][column], program.ListText(row, column)) << row << "," << column;
        }
    }
    EXPECT_EQ(0, program.Exit());
}

TEST(Journey, ExitOrTheCloseBoxDuringARunAbortsItAndEndsWithCodeZero) {
    // A sparse file far larger than a run reads in the test's time holds the
    // run in its reads; only an abort lets the program end in time.
    Folder folder("zavrik-e2e-exit");
    // 256 << 30 is 274,877,906,944 bytes (256 GiB); the shift needs the 64-bit type, as the result
    // does not fit in 32 bits.
    WriteSparseFile(folder.path + "\\huge.bin", uint64_t{256} << 30);
    const std::string list = folder.Write("huge.sfv", "huge.bin 00000000\r\n");
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Exit");
        RemoteProgram program(list);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(program.Control(IDC_CHECK)); }));
        program.Command(IDM_CHECKSFV);
        // Waiting for "Abort" proves the run has begun; without it the program could end before
        // there was anything to abort.
        ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Abort"; }));
        if (closeBox) {
            PostMessageA(program.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_EQ(0, program.WaitForExit());
        } else {
            EXPECT_EQ(0, program.Exit());
        }
    }
    DeleteFileA((folder.path + "\\huge.bin").c_str());
}

TEST(Journey, OverLongArgumentStartsAnUsableEmptyWindow) {
    // 3 + 297 makes 300 characters, beyond MAX_PATH (260). The path box is expected to stay empty
    // rather than show a shortened path.
    RemoteProgram program("C:\\" + std::string(297, 'x'));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ("", program.ControlText(IDC_SFVPATH));
    EXPECT_EQ(0, program.ListRows());
    EXPECT_TRUE(IsWindowEnabled(program.Control(IDC_SFVPATH)));
    EXPECT_EQ(0, program.Exit());
}

TEST(Journey, FileHeldOpenForWritingByAnotherProgramIsLost) {
    Folder folder("zavrik-e2e-held");
    const std::string held = folder.Write("held.txt", "123456789");
    const std::string list = folder.Write("set.sfv", "held.txt CBF43926\r\n");
    // This test process is the other program: it keeps write access open.
    HANDLE writer = CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The writer shares reading and writing, yet an open that does not itself grant
    // FILE_SHARE_WRITE fails while this handle lives. Without the handle the file would simply
    // check good.
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);

    RemoteProgram program(list);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(program.Control(IDC_CHECK)); }));
    program.Command(IDM_CHECKSFV);
    EXPECT_EQ("Summary", program.AnswerBox().caption);
    ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Check"; }));
    EXPECT_EQ("lost", program.ListText(0, 3));
    CloseHandle(writer);

    program.Command(IDM_CHECKSFV); // released, the same file checks good
    EXPECT_EQ("Summary", program.AnswerBox().caption);
    // The row still says "lost" from the first run, so only the second run can satisfy this wait;
    // the button's "Check" could be left from the first.
    ASSERT_TRUE(WaitUntil([&] { return program.ListText(0, 3) == "good"; }));
    EXPECT_EQ(0, program.Exit());
}
