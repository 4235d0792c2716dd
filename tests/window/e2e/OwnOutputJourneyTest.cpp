// A make run with the built zavrik.exe whose list names the file it writes:
// that entry gets no line, its row says so, and nothing is left beside it.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

// The list holds two entries, and the second, x.sfv, is also the name the make run is told to
// write. Rows and columns count from 0, so row 1 is that entry, and column 3 is where its status
// is read.
TEST(OwnOutputJourney, MakeGivesTheFileItWritesNoLineOfItsOwn) {
    const std::string folder = MakeTestFolder("e2e own output");
    WriteTestFile(folder + "\\a.txt", "abc");
    const std::string list =
        WriteTestFile(folder + "\\list.sfv", "a.txt 00000000\r\nx.sfv 00000000\r\n");
    const std::string made = folder + "\\x.sfv";
    // With no file of this name beforehand, the bytes read below can only come from this run.
    DeleteFileA(made.c_str());

    RemoteProgram program("\"" + list + "\"");
    ASSERT_TRUE(program.Started()) << ProgramPath();
    // The command goes out once both entries are listed and the make button is enabled.
    ASSERT_TRUE(WaitUntil(
        [&] { return program.ListRows() == 2 && IsWindowEnabled(program.Control(IDC_MAKE)); }));
    program.Command(IDM_MAKESFV);
    ASSERT_TRUE(program.AnswerFileDialog(made));
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListText(1, 3) == "output" && IsWindowEnabled(program.Control(IDC_MAKE));
    })) << "status of its own entry: "
        << program.ListText(1, 3);
    EXPECT_EQ("done", program.ListText(0, 3));
    EXPECT_EQ(nullptr, program.FindDialog()) << "a box at the run's end";

    const std::string bytes = ReadTestFile(made);
    // 352441C2 is the CRC-32 of "abc", so the zeros given in the list were replaced by a computed
    // sum.
    EXPECT_NE(std::string::npos, bytes.find("\r\na.txt 352441C2\r\n")) << bytes;
    EXPECT_EQ(std::string::npos, bytes.find("x.sfv")) << bytes;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << "left beside it: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
    EXPECT_EQ(0, program.Exit());
}
