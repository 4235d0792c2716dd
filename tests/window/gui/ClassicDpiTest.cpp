// zavrik.exe keeps its layout whatever the DPI: the window it has always had.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "WindowSizes.h"

TEST(ClassicDpi, MoveToAMonitorOf144DpiLeavesEverySizeAsItWas) {
    ASSERT_NE(nullptr, OpenMainWindow());
    const WindowSizes before = MeasureMainWindow();
    EXPECT_EQ(0, before.bigIcon) << "the window shows its class's icon";
    SendDpiChange(144, 96);
    EXPECT_EQ(before, MeasureMainWindow());
    CloseMainWindow();
}
