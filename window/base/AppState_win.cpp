#include "window/base/AppState_win.h"

#include <cstring>
#include <type_traits>

AppState app;

static_assert(std::is_standard_layout_v<AppState>);
static_assert(sizeof(std::atomic<int32_t>) == 4 && alignof(std::atomic<int32_t>) == 4);

void ResetAppState() {
    // The atomics are trivially zeroable 32-bit values; everything else is plain data.
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    app.checkAll = 1;
    app.percentScale = 100;
}
