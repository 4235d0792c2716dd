// Rows out of the file list through the keyboard: Ctrl+A selects every row,
// Ctrl+C copies the selected rows to the clipboard as tab-separated lines.
#include "ListFixture.h"

#include "window/list/ListCopy_win.h"

#include <cstring>
#include <string>

namespace {

// Presses key, with Ctrl held when withControl, as the keyboard would: the
// input goes through the message loop to the window that has the focus.
void Press(WORD key, bool withControl) {
    INPUT inputs[4] = {};
    int count = 0;
    auto add = [&](WORD vk, DWORD flags) {
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count].ki.wVk = vk;
        inputs[count].ki.dwFlags = flags;
        ++count;
    };
    if (withControl) {
        add(VK_CONTROL, 0);
    }
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (withControl) {
        add(VK_CONTROL, KEYEVENTF_KEYUP);
    }
    SendInput(count, inputs, sizeof(INPUT));
}

int SelectedRows() {
    return static_cast<int>(SendMessageA(app.fileList, LVM_GETSELECTEDCOUNT, 0, 0));
}

} // namespace

class ListCopy : public LoadAndCheck {
  protected:
    // A checked list whose rows show each status, with every column filled.
    void LoadCheckedList() {
        File("good.txt", "123456789");
        File("bad.txt", "12345678");
        Load(File("set.sfv", "good.txt CBF43926\r\nbad.txt CBF43926\r\ngone.txt 00000000\r\n"));
        Check();
        ASSERT_TRUE(watcher.WaitForDialogs(1)); // the summary
        ASSERT_EQ((Rows{"good", "bad!", "lost"}), Column(3));
        SetForegroundWindow(app.mainWindow);
        SetFocus(app.fileList);
        ASSERT_EQ(app.fileList, GetFocus());
    }
};

TEST_F(ListCopy, CtrlASelectsEveryRowAndCtrlCCopiesTheSelectedRowsAsTabSeparatedLines) {
    LoadCheckedList();
    PutOnClipboard("before");
    Press('A', true);
    EXPECT_TRUE(PumpUntil([] { return SelectedRows() == 3; }, 3000)) << SelectedRows();

    Select(0, false); // the failed entries alone, as a user would report them
    Press('C', true);
    const std::string expected = "bad.txt\tCBF43926\t9AE0DAAF\tbad!\r\n"
                                 "gone.txt\t00000000\t00000000\tlost";
    PumpUntil([&] { return ClipboardText() != "before"; }, 3000);
    EXPECT_EQ(expected, ClipboardText());
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), ClipboardWideText());
}

TEST_F(ListCopy, RowsWithEmptyColumnsKeepTheirTabs) {
    File("a.txt", "");
    Load(File("set.sfv", "a.txt 00000000\r\nb.txt 11111111\r\n"));
    SetForegroundWindow(app.mainWindow);
    SetFocus(app.fileList);
    PutOnClipboard("before");
    Press('A', true);
    Press('C', true);
    PumpUntil([&] { return ClipboardText() != "before"; }, 3000);
    EXPECT_EQ("a.txt\t00000000\t\t\r\nb.txt\t11111111\t\t", ClipboardText());
}

TEST_F(ListCopy, KeysWithoutCtrlOrWithNothingSelectedLeaveSelectionAndClipboardAlone) {
    LoadCheckedList();
    PutOnClipboard("before");
    Press('A', false);
    Press('C', false);
    PumpFor(300);
    EXPECT_EQ(0, SelectedRows());
    Press('C', true); // nothing selected: nothing to copy
    PumpFor(300);
    EXPECT_EQ("before", ClipboardText());
}
