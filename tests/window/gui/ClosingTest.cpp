// Exit and the close box while a run reads: the run is aborted after the
// block in hand, ends with its end steps, and only then does the window go.
#include "ListFixture.h"

#include <string>

namespace {

class Closing : public LoadAndCheck {};

} // namespace

TEST_F(Closing, ExitOrTheCloseBoxDuringARunAbortsItAndTheWindowGoesOnceItHasEnded) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"Exit", WM_COMMAND, IDM_EXIT},
        {"the close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    File("after.txt", "123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseMainWindow();
        OpenMainWindow();
        ReadGate gate("closing");
        Load(File("set.sfv", gate.name + " 00000000\r\nafter.txt CBF43926\r\n"));
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(gate.WaitUntilReached());
        const std::size_t boxes = watcher.Mark();

        SendMessageA(app.mainWindow, c.message, c.wParam, 0);
        EXPECT_EQ(0, app.runActive) << "the run was not aborted";
        EXPECT_TRUE(IsWindow(app.mainWindow)) << "the window went while its run was reading";
        EXPECT_FALSE(IsWindowEnabled(app.mainWindow)) << "a closing window takes input";
        MSG quit;
        EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

        gate.Release();
        ASSERT_TRUE(PumpUntil([] { return !IsWindow(app.mainWindow); }))
            << "the window stayed after its run ended";
        EXPECT_TRUE(PumpUntil(JobsDone)) << "the run's worker did not finish";
        EXPECT_TRUE(watcher.BoxesSince(boxes, {})) << "a closing window asked for an answer";
    }
}
