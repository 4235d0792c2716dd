// Messages that another program sends to the window in the ranges where the
// program keeps its private ones: none may crash it or change what it shows.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

#include <string>
#include <vector>

namespace {

// What a careless or hostile sender puts in a message's parameters: nothing,
// small counts, and addresses that lead nowhere.
const LPARAM kValues[] = {0, 1, 2, 3, 7, 64, 0x10, 0x7FFFFFFF, static_cast<LPARAM>(0xDEADBEEF)};

// Sends every message of the two private ranges with each value in both
// parameters; false once the program stops answering.
bool SendForeignMessages(HWND window) {
    for (UINT base : {static_cast<UINT>(WM_USER), static_cast<UINT>(WM_APP)}) {
        for (UINT message = base + 100; message <= base + 120; ++message) {
            for (LPARAM value : kValues) {
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutA(window, message, static_cast<WPARAM>(value), value,
                                         SMTO_ABORTIFHUNG, 5000, &result)) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

TEST(ForeignMessages, InThePrivateRangesNeitherCrashTheProgramNorChangeItsList) {
    const std::string folder = MakeTestFolder("zavrik-e2e-foreign");
    WriteTestFile(folder + "\\one.txt", "123456789");
    const std::string list = WriteTestFile(folder + "\\one.sfv", "one.txt CBF43926\r\n");

    RemoteProgram program(list);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(program.Control(IDC_CHECK)); }));
    ASSERT_TRUE(SendForeignMessages(program.Window())) << "the program stopped answering";
    ASSERT_FALSE(program.Ended()) << "the program ended under foreign messages";
    EXPECT_EQ(1, program.ListRows());
    EXPECT_EQ("one.txt", program.ListText(0, 0));
    EXPECT_EQ("", program.ListText(0, 3));
    EXPECT_EQ(nullptr, program.FindDialog()) << "a foreign message brought up a box";

    // The window still works as before: a check, its summary, then Exit.
    program.Command(IDM_CHECKSFV);
    EXPECT_EQ("Summary", program.AnswerBox().caption);
    ASSERT_TRUE(WaitUntil([&] { return program.ListText(0, 3) == "good"; }));
    ASSERT_TRUE(SendForeignMessages(program.Window()));
    EXPECT_EQ("good", program.ListText(0, 3));
    EXPECT_EQ(0, program.Exit());
}
