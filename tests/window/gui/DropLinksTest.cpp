// Folder links in a drop: the walk never enters a link or junction, so a link
// back up the tree lists nothing twice, and the left-out box counts them.
#include "ListFixture.h"

#include "tests/window/ForeignNames.h"

#include <string>
#include <vector>

namespace {

class DropLinks : public LoadAndCheck {
  protected:
    void Drop(const std::vector<std::string>& paths) {
        std::vector<std::wstring> wide;
        for (const std::string& path : paths) {
            wide.push_back(Widened(path));
        }
        SendMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(wide)), 0);
        WaitForWorker();
    }
};

} // namespace

TEST_F(DropLinks, FolderLinksAreNeverEnteredAndTheBoxCountsThem) {
    const std::string top = folder + "\\top";
    const std::string sub = top + "\\sub";
    CreateDirectoryA(top.c_str(), nullptr);
    CreateDirectoryA(sub.c_str(), nullptr);
    WriteTestFile(top + "\\a.txt", "1");
    WriteTestFile(sub + "\\b.txt", "22");
    // Two links back up the tree: followed, they would list the files over and over.
    ASSERT_TRUE(MakeLink(sub, "..", "up"));
    ASSERT_TRUE(MakeLink(sub, "../../top", "again"));

    struct Case {
        const char* name;
        std::vector<std::string> dropped;
        Rows listed;
        int links;
    };
    const Case cases[] = {
        {"a folder holding links", {top}, {"top\\a.txt", "top\\sub\\b.txt"}, 2},
        {"a link dropped with a file", {sub + "\\up", sub + "\\b.txt"}, {"b.txt"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = watcher.Mark();
        Drop(c.dropped);
        EXPECT_EQ(c.listed, Column(0));
        const std::string n = std::to_string(c.links);
        EXPECT_TRUE(watcher.BoxesSince(
            boxes, {{"Dropped Files", n +
                                          " dropped file(s) or folder(s) were left out of the "
                                          "list:\n\n  " +
                                          n +
                                          " with a folder link or junction, which is not "
                                          "followed"}}));
    }
}
