// A make run after a run that missed a file: what the first run missed is
// not the second's to warn about.
#include <gtest/gtest.h>

#include "ListFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const char kMissingWarning[] = "Could not find at least 1 of the files...\n\n"
                               "Make sure you saved the sfv in the same\n"
                               "directory that contains your files.";

class RunAfterMissing : public LoadAndCheck {
  protected:
    // Deleting the old file first means that whatever is read from this path afterwards was
    // written by this run, not by an earlier case.
    void Make(const std::string& path) {
        DeleteFileA(path.c_str());
        // The answer must be queued before the click: SendMessageA returns only after the click is
        // handled, and the save dialog runs inside that handling.
        watcher.Queue({DialogWatcher::Answer::FileName, path, {}});
        SendMessageA(app.makeButton, BM_CLICK, 0, 0);
        WaitForWorker();
    }
};

} // namespace

TEST_F(RunAfterMissing, MakeOfFilesThatAllExistWarnsOfNothing) {
    const std::string made = folder + "\\made.sfv";
    struct Case {
        const char* first;
        std::vector<DialogWatcher::Box> firstBoxes;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a check whose last entry is lost",
         {{"Summary", "  1 file(s) Good\n  0 file(s) Bad\n  1 file(s) Lost"}},
         [&] { Check(); }},
        {"a make whose last file is missing", {{"Error", kMissingWarning}}, [&] { Make(made); }},
    };
    for (const Case& c : cases) {
        // Each case gets a new window, so the only earlier run it can remember is the case's own
        // first one.
        SCOPED_TRACE(c.first);
        CloseMainWindow();
        OpenMainWindow();
        File("here.txt", "123456789");
        const std::string late = folder + "\\late.txt";
        // The previous case ends with this file written; left in place, the first run here would
        // miss nothing.
        DeleteFileA(late.c_str());
        Load(File("set.sfv", "here.txt CBF43926\r\nlate.txt CBF43926\r\n"));
        std::size_t mark = watcher.Mark();
        c.run();
        // Fatal, because without a miss in the first run the second run's silence would prove
        // nothing.
        ASSERT_TRUE(watcher.BoxesSince(mark, c.firstBoxes)) << "the first run missed no file";

        WriteTestFile(late, "123456789"); // every listed file is there now
        // A fresh mark keeps the first run's box out of the next count.
        mark = watcher.Mark();
        Make(made);
        EXPECT_TRUE(watcher.BoxesSince(mark, {})) << "a warning of a file the make never missed";
        EXPECT_EQ((Rows{"done", "done"}), Column(3));
        const std::string bytes = ReadTestFile(made);
        EXPECT_NE(std::string::npos, bytes.find("late.txt CBF43926\r\n")) << bytes;
    }
}
