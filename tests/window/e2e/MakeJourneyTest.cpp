// Making an SFV file with the built zavrik.exe: Add Files, Make, the file on
// disk, and the exit code.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"
#include "core/sfv/SfvFormat.h"

#include <regex>

namespace {

// Writes the file and gives it this creation (and last-write) time in UTC.
void WriteStampedFile(const std::string& path, const std::string& bytes, SYSTEMTIME utc) {
    StampTestFile(WriteTestFile(path, bytes), utc);
}

} // namespace

TEST(MakeJourney, AddTwoFilesMakeTheirSfvFileAndExitWithCodeZero) {
    const std::string folder = MakeTestFolder("e2e make");
    WriteStampedFile(folder + "\\check.txt", "123456789", {2003, 6, 0, 2, 7, 30, 0, 0});
    WriteStampedFile(folder + "\\empty.dat", "", {2002, 12, 0, 31, 23, 31, 15, 0});
    const std::string made = folder + "\\made.sfv";
    DeleteFileA(made.c_str());

    RemoteProgram program("");
    ASSERT_TRUE(program.Started()) << ProgramPath();
    program.Command(IDM_ADDFILES);
    ASSERT_TRUE(program.PickFiles(folder, {"check.txt", "empty.dat"}));
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 2 && IsWindowEnabled(program.Control(IDC_MAKE));
    })) << "rows "
        << program.ListRows();
    EXPECT_EQ("check.txt", program.ListText(0, 0));
    EXPECT_EQ("empty.dat", program.ListText(1, 0));

    program.Command(IDM_MAKESFV);
    ASSERT_TRUE(program.AnswerFileDialog(made));
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListText(1, 3) == "done" && IsWindowEnabled(program.Control(IDC_MAKE));
    })) << "status of the last entry: "
        << program.ListText(1, 3);
    EXPECT_EQ(nullptr, program.FindDialog()) << "a box at the run's end";

    // The first line holds the local date and time; every other byte is fixed.
    const std::string bytes = ReadTestFile(made);
    const std::size_t firstEnd = bytes.find("\r\n");
    ASSERT_NE(std::string::npos, firstEnd) << bytes;
    const std::regex header(R"(;32-bit CRC calculated by Zavrik v1\.0 on )"
                            R"(\d{1,2}/\d{1,2}/\d{4} at \d{1,2}:\d{2}:\d{2} [AP]M)");
    EXPECT_TRUE(std::regex_match(bytes.substr(0, firstEnd), header)) << bytes;
    EXPECT_EQ("\r\n;Get Zavrik at " + std::string(zavrik::kWebAddress) +
                  "\r\n;\r\n"
                  ";            9  7:30:00 AM  6/2/2003 check.txt\r\n"
                  ";            0  11:31:15 PM 12/31/2002 empty.dat\r\n"
                  "check.txt CBF43926\r\n"
                  "empty.dat 00000000\r\n",
              bytes.substr(firstEnd));

    program.Command(IDM_EXIT);
    EXPECT_EQ(0, program.WaitForExit());
}
