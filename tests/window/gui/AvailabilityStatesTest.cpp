// The controls follow what the window holds, whatever led there: a run of any
// list can be aborted from the window, and a list of names without checksums
// is never checked, by button, menu or command.
#include "ListFixture.h"

#include "tests/window/ForeignNames.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

class Availability : public LoadAndCheck {
  protected:
    void DropFile(const std::string& path) {
        SendMessageA(app.mainWindow, WM_DROPFILES,
                     reinterpret_cast<WPARAM>(MakeDrop({Widened(path)})), 0);
        WaitForWorker();
    }
    void ExpectShows(ListKind list, bool running = false) {
        EXPECT_EQ(Describe(Shows(list, running)), Describe(ReadControlStates()));
    }
};

} // namespace

TEST_F(Availability, AMakeRunOfAnAddedListCanBeAbortedAndTheListIsNeverChecked) {
    File("one.txt", "123456789");
    const std::string loaded = File("one.sfv", "one.txt CBF43926\r\n");
    // Beside the dropped gate: a make run opens names relative to its output.
    const std::string made =
        TempPath() + "zavrik-made-" + std::to_string(GetCurrentProcessId()) + ".sfv";
    for (const bool afterALoad : {false, true}) {
        SCOPED_TRACE(afterALoad ? "files dropped after a load" : "files dropped at start-up");
        CloseMainWindow();
        OpenMainWindow();
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
        if (afterALoad) {
            Load(loaded);
            ExpectShows(ListKind::Loaded);
        }
        ReadGate gate(afterALoad ? "added-after-load" : "added");
        DropFile(gate.name);
        ASSERT_EQ(1, ListRows());
        ExpectShows(ListKind::Added);

        DeleteFileA(made.c_str());
        watcher.Queue({Answer::FileName, made, {}});
        SendMessageA(app.makeButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(gate.WaitUntilReached());
        ExpectShows(ListKind::Added, true);
        EXPECT_EQ("Abort", WindowText(app.checkButton));
        EXPECT_TRUE(IsWindowEnabled(app.checkButton)) << "Abort cannot be pressed";
        SendMessageA(app.checkButton, BM_CLICK, 0, 0); // Abort, as a user presses it
        EXPECT_EQ(0, app.runActive) << "the Abort button did not reach the run";
        gate.Release();
        WaitForWorker();
        EXPECT_EQ("", ListText(0, 3)) << "the aborted entry keeps its texts";
        ExpectShows(ListKind::Added);
        EXPECT_FALSE(IsWindowEnabled(app.checkButton));
        EXPECT_FALSE(MenuItemEnabled(IDM_CHECKSFV));

        // Neither the menu's command nor the button checks names without checksums.
        const std::size_t boxes = watcher.Mark();
        SendMessageA(app.mainWindow, WM_COMMAND, IDM_CHECKSFV, 0);
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        EXPECT_TRUE(JobsDone()) << "a check of an added list was started";
        WaitForWorker();
        EXPECT_EQ("", ListText(0, 3));
        EXPECT_TRUE(watcher.BoxesSince(boxes, {}));
    }
    DeleteFileA(made.c_str());
}

TEST_F(Availability, ClearListAndANewLoadEachShowWhatTheListNowHolds) {
    File("one.txt", "123456789");
    const std::string loaded = File("one.sfv", "one.txt CBF43926\r\n");
    DropFile(folder + "\\one.txt");
    ExpectShows(ListKind::Added);
    Load(loaded);
    ExpectShows(ListKind::Loaded);
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
    WaitForWorker();
    ExpectShows(ListKind::None);
    // Make of no list is off too, and its command does nothing.
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_MAKESFV, 0);
    EXPECT_TRUE(watcher.Seen().empty()) << "the save dialog came up for no list";
}
