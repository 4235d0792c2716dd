// Sorting the list of the built programs with the mouse, as a user does: a
// click on a column's header sorts zavrik-modern.exe's rows by that column
// and a second click on it reverses them; zavrik.exe's header takes no clicks.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

Rows Column(const RemoteProgram& program, int column) {
    Rows texts;
    for (int row = 0; row < program.ListRows(); ++row) {
        texts.push_back(program.ListText(row, column));
    }
    return texts;
}

// Clicks the middle of a column's header item once the window is in front
// and the header is under the pointer there; a click on the spot of the one
// before comes after the double-click time.
::testing::AssertionResult ClickHeader(const RemoteProgram& program, int column) {
    const HWND list = program.Control(IDC_FILELIST);
    const auto header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT rect{};
    GetWindowRect(header, &rect);
    int left = rect.left;
    for (int before = 0; before < column; ++before) {
        left += static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, before, 0));
    }
    const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
    const POINT at{left + width / 2, (rect.top + rect.bottom) / 2};
    SetForegroundWindow(program.Window());
    if (!WaitUntil([&] {
            return GetForegroundWindow() == program.Window() && IsWindowEnabled(program.Window()) &&
                   WindowFromPoint(at) == header;
        })) {
        return ::testing::AssertionFailure() << "the header never came under the pointer";
    }
    Sleep(GetDoubleClickTime() + 100); // two clicks, not a double click, as a user pauses
    ClickAt(at);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SortingJourney, HeaderClicksSortTheModernProgramsRowsAndLeaveTheClassicOnesAlone) {
    const std::string folder = MakeTestFolder("e2e-sorting");
    WriteTestFile(folder + "\\b.txt", "123456789");
    WriteTestFile(folder + "\\C.txt", "12345678");
    WriteTestFile(folder + "\\a.txt", "");
    const std::string list = WriteTestFile(
        folder + "\\set.sfv", "b.txt CBF43926\r\nC.txt CBF43926\r\na.txt 00000000\r\n");
    const Rows fileOrder{"b.txt", "C.txt", "a.txt"};
    const struct {
        const char* program;
        Rows byName, byStatus, byStatusReversed; // alike ones in the file's order
    } cases[] = {
        {"ZAVRIK_MODERN_EXE",
         {"a.txt", "b.txt", "C.txt"},
         {"C.txt", "b.txt", "a.txt"},
         {"b.txt", "a.txt", "C.txt"}},
        {"ZAVRIK_EXE", fileOrder, fileOrder, fileOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        RemoteProgram program(RemoteProgram::Launch(ProgramPath(c.program), "\"" + list + "\""));
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitUntil([&] {
            return program.ListRows() == 3 && IsWindowEnabled(program.Control(IDC_CHECK));
        }));
        program.Command(IDM_CHECKSFV);
        EXPECT_EQ("Summary", program.AnswerBox().caption);
        ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Check"; }));
        ASSERT_EQ(fileOrder, Column(program, 0));

        // A sort shows at once; give the classic program time to show none.
        const auto rowsAfter = [&](const Rows& expected) {
            WaitUntil([&] { return Column(program, 0) == expected; }, 1500);
            return Column(program, 0);
        };
        ASSERT_TRUE(ClickHeader(program, 0));
        EXPECT_EQ(c.byName, rowsAfter(c.byName));
        ASSERT_TRUE(ClickHeader(program, 3));
        EXPECT_EQ(c.byStatus, rowsAfter(c.byStatus));
        ASSERT_TRUE(ClickHeader(program, 3));
        EXPECT_EQ(c.byStatusReversed, rowsAfter(c.byStatusReversed));
        // The results moved with their rows.
        Rows statuses;
        for (const std::string& name : Column(program, 0)) {
            statuses.push_back(name == "C.txt" ? "bad!" : "good");
        }
        EXPECT_EQ(statuses, Column(program, 3));
        EXPECT_EQ(0, program.Exit());
    }
}
