// Several items dropped at once are added as Add Files adds them, SFV files
// among them included: only one SFV file dropped alone is opened.
#include "ListFixture.h"

#include "tests/window/ForeignNames.h"

#include <string>
#include <vector>

using DropSeveral = LoadAndCheck;

TEST_F(DropSeveral, SeveralDroppedItemsWithSfvFilesAmongThemAreAddedNotOpened) {
    File("a.txt", "123");
    const std::string list = File("list.sfv", "a.txt 00000000\r\n");
    const std::string other = File("other.sfv", "a.txt 00000000\r\nb.txt 00000000\r\n");
    struct Case {
        std::vector<std::string> paths;
        Rows names;
    };
    const Case cases[] = {
        {{list, folder + "\\a.txt"}, {"list.sfv", "a.txt"}}, // the list first
        {{list, other}, {"list.sfv", "other.sfv"}},          // two lists
    };
    const std::string old = File("old.sfv", "old.txt 00000000\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[1]);
        CloseMainWindow();
        OpenMainWindow();
        Load(old);
        std::vector<std::wstring> wide;
        for (const std::string& path : c.paths) {
            wide.push_back(Widened(path));
        }
        app.threadId = 0;
        PostMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(wide)), 0);
        PumpUntil([] { return app.threadId != 0; }, 1000);
        WaitForWorker();
        EXPECT_EQ(c.names, Column(0));
        EXPECT_EQ(Rows(c.names.size(), ""), Column(1)) << "a list was loaded";
        EXPECT_EQ(old, WindowText(app.pathEdit));
        EXPECT_EQ(Describe(Shows(ListKind::Added)), Describe(ReadControlStates()));
    }
}
