// Copying results out of the built zavrik.exe with the keyboard, as a user
// does: a click into the list, Ctrl+A, Ctrl+C, then paste elsewhere.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"
#include "tests/window/Clipboard.h"

#include <commctrl.h>

namespace {

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys) {
    for (const auto& [key, down] : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof input);
    }
}

void PressWithControl(WORD key) {
    SendKeys({{VK_CONTROL, true}, {key, true}, {key, false}, {VK_CONTROL, false}});
}

// Where typed keys go: the focus of the thread whose window is in front.
HWND KeyboardFocus() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(0, &info) ? info.hwndFocus : nullptr;
}

std::string WriteFileIn(const std::string& folder, const char* name, const std::string& bytes) {
    return WriteTestFile(folder + "\\" + name, bytes);
}

} // namespace

TEST(ListCopyJourney, CtrlAThenCtrlCInTheListPutsEveryRowOnTheClipboard) {
    const std::string folder = MakeTestFolder("e2e-copy");
    WriteFileIn(folder, "good.txt", "123456789");
    WriteFileIn(folder, "bad.txt", "12345678");
    const std::string list = WriteFileIn(
        folder, "set.sfv", "good.txt CBF43926\r\nbad.txt CBF43926\r\ngone.txt 00000000\r\n");

    RemoteProgram program(list);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil(
        [&] { return program.ListRows() == 3 && IsWindowEnabled(program.Control(IDC_CHECK)); }));
    program.Command(IDM_CHECKSFV);
    EXPECT_EQ("Summary", program.AnswerBox().caption);
    ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Check"; }));

    EmptyTheClipboard();
    SetForegroundWindow(program.Window());
    const HWND rows = program.Control(IDC_FILELIST);
    RECT rect{};
    GetWindowRect(rows, &rect);
    const POINT firstRow{rect.left + 30, rect.top + 30}; // below the header
    // The click reaches the list once the window is in front, takes input
    // and nothing of its own (a closing box) covers that point.
    ASSERT_TRUE(WaitUntil([&] {
        return GetForegroundWindow() == program.Window() && IsWindowEnabled(program.Window()) &&
               WindowFromPoint(firstRow) == rows;
    })) << "the list never came to the front under the pointer";
    ClickAt(firstRow);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(rows, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }))
        << "the click did not select a row";
    ASSERT_TRUE(WaitUntil([&] { return KeyboardFocus() == rows; }))
        << "the click left the keyboard elsewhere";
    PressWithControl('A');
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(rows, LVM_GETSELECTEDCOUNT, 0, 0) == 3; }));
    PressWithControl('C');
    ASSERT_TRUE(WaitUntil([] { return ClipboardText() != "<no text>"; }));
    EXPECT_EQ("good.txt\tCBF43926\tCBF43926\tgood\r\n"
              "bad.txt\tCBF43926\t9AE0DAAF\tbad!\r\n"
              "gone.txt\t00000000\t00000000\tlost",
              ClipboardText());
    EXPECT_EQ(0, program.Exit());
}
