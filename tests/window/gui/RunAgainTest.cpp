// A second run in the same window: what each run sets back when it starts.
// Users check twice, or make after a check, so nothing a run leaves behind may
// leak into the next one: the tallies, the list's colour, the overall
// progress and the clock.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/base/StatusBar_win.h"
#include "window/list/FileList_win.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Records, in order, every text set in one part of the status bar.
class StatusPartRecorder {
  public:
    explicit StatusPartRecorder(int part) {
        part_ = part;
        texts.clear();
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    ~StatusPartRecorder() {
        if (IsWindow(app.statusBar)) {
            SetWindowLongPtrA(app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        }
    }
    static inline std::vector<std::string> texts;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == SB_SETTEXTA && static_cast<int>(LOBYTE(wParam)) == part_) {
            texts.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        }
        return CallWindowProcA(original_, window, message, wParam, lParam);
    }
    static inline WNDPROC original_ = nullptr;
    static inline int part_ = 0;
};

class RunAgain : public LoadAndCheck {
  protected:
    // Presses Make, saves as path and waits for the run and any box at its end.
    void Make(const std::string& path) {
        DeleteFileA(path.c_str());
        watcher.Queue({DialogWatcher::Answer::FileName, path, {}});
        SendMessageA(app.makeButton, BM_CLICK, 0, 0);
        WaitForWorker();
    }
    std::vector<std::string> SummaryTexts() {
        std::vector<std::string> texts;
        for (const SeenDialog& box : watcher.Seen()) {
            if (box.caption == "Summary") {
                texts.push_back(box.text);
            }
        }
        return texts;
    }
};

TEST_F(RunAgain, CheckAfterTheBadFileIsFixedIsBlueAndCountsOnlyItself) {
    File("good.txt", "123456789");
    File("bad.txt", "123456780");
    SetCurrentDirectoryA(folder.c_str()); // the load sums the sizes from here
    Load(File("set.sfv", "good.txt CBF43926\r\nbad.txt CBF43926\r\n"));
    Check();
    ASSERT_EQ((Rows{"good", "bad!"}), Column(3));
    ASSERT_EQ(kListRed, ListTextColour());

    File("bad.txt", "123456789"); // fixed, and of the same size as before
    Check();
    EXPECT_EQ((Rows{"good", "good"}), Column(3));
    EXPECT_EQ(kListBlue, ListTextColour());
    EXPECT_EQ((Rows{"  1 file(s) Good\n  1 file(s) Bad\n  0 file(s) Lost",
                    "  2 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"}),
              SummaryTexts());
    EXPECT_EQ(100, app.overallPercent.load());
}

TEST_F(RunAgain, MakeAfterACheckEndsItsOverallProgressAt100) {
    File("one.txt", "123456789");
    File("two.bin", std::string(30000, 't'));
    SetCurrentDirectoryA(folder.c_str());
    Load(File("set.sfv", "one.txt CBF43926\r\ntwo.bin 00000000\r\n"));
    Check();
    ASSERT_EQ(100, app.overallPercent.load());

    Make(folder + "\\made.sfv");
    EXPECT_EQ((Rows{"done", "done"}), Column(3));
    EXPECT_EQ(100, app.overallPercent.load());
}

// Counters as a long run leaves them; the next run's clock starts at nothing.
TEST_F(RunAgain, RunStartedWithTheClockLeftOverShowsTenthOfASecondFirst) {
    File("one.txt", "123456789");
    const std::string list = File("set.sfv", "one.txt CBF43926\r\n");
    SetCurrentDirectoryA(folder.c_str());
    Load(list);
    struct Case {
        const char* run;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"check", [&] { Check(); }},
        {"make", [&] { Make(folder + "\\made.sfv"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        KillTimer(app.mainWindow, IDT_CLOCK); // as the last run's last tick does
        app.clockMinutes = 2;
        app.clockSeconds = 30;
        app.clockTenths = 5;
        StatusPartRecorder clock(kStatusClockPart);
        c.start();
        ASSERT_TRUE(PumpUntil([] { return !StatusPartRecorder::texts.empty(); }))
            << "the clock never ticked";
        EXPECT_EQ(" 0:00.1", StatusPartRecorder::texts.front());
    }
}

} // namespace
