// A run accepted while a load fills waits behind it; once the load has ended
// and the run runs, the run is the window's run in progress: its controls are
// shown, and the next press of the Check button aborts it.
#include <gtest/gtest.h>

#include "ListFixture.h"

#include <functional>
#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

class RunBehindFill : public LoadAndCheck {
  protected:
    int SummaryBoxesSince(std::size_t mark) {
        int count = 0;
        const std::vector<SeenDialog> seen = watcher.Seen();
        for (std::size_t i = mark; i < seen.size(); ++i) {
            count += seen[i].caption == "Summary" ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(RunBehindFill, RunThatWaitedForTheLoadShowsRunningAndOnePressEndsIt) {
    File("empty.dat", "");
    const std::string first = File("first.sfv", "empty.dat 00000000\r\n");
    const std::string made = folder + "\\made.sfv";
    struct Case {
        const char* run;
        bool summary; // the check's Summary box; a make's summary lines would open the gate first
        std::function<void()> press;
    };
    const Case cases[] = {
        {"check", true, [] { SendMessageA(app.checkButton, BM_CLICK, 0, 0); }},
        {"make", false,
         [&] {
             watcher.Queue({Answer::FileName, made, {}});
             SendMessageA(app.makeButton, BM_CLICK, 0, 0);
         }},
    };
    const std::string running = Describe(Shows(ListKind::Loaded, true));
    const std::string idle = Describe(Shows(ListKind::Loaded));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        CloseMainWindow();
        OpenMainWindow();
        Load(first); // Check and Make are on from here
        SendMessageA(app.summaryCheck, BM_SETCHECK, c.summary ? BST_CHECKED : BST_UNCHECKED, 0);
        DeleteFileA(made.c_str());
        ReadGate gate(c.run); // the new list's first file holds the run there
        const std::string second =
            File("second.sfv", gate.name + " 00000000\r\n" + ManyEntries("empty.dat", 300));
        const std::size_t boxes = watcher.Mark();
        {
            // Once: the save dialog's own loop carries more of the fill's inserts.
            bool pressed = false;
            ListHook press([&](ListChange change, int) {
                if (change != ListChange::RowsShown || pressed) {
                    return false;
                }
                pressed = true;
                c.press(); // accepted while the load fills: the run waits behind it
                return true;
            });
            SetWindowTextA(app.pathEdit, second.c_str());
            ASSERT_TRUE(gate.WaitUntilReached()) << "the run never began";
        }
        EXPECT_EQ(301, ListRows()) << "the run began before the load had ended";
        EXPECT_EQ(running, Describe(ReadControlStates())) << "the running run's controls";
        EXPECT_EQ("Abort", WindowText(app.checkButton));

        SendMessageA(app.checkButton, BM_CLICK, 0, 0); // Abort: ends this run
        gate.Release();
        WaitForWorker();
        EXPECT_EQ(Rows(301, ""), Column(3)) << "the run went on, or a second one ran";
        EXPECT_LE(SummaryBoxesSince(boxes), 1);
        EXPECT_EQ(idle, Describe(ReadControlStates()));
        EXPECT_EQ("Idle", StatusText(0));
    }
}
