#include "window/base/PaintThrottle_win.h"

#include "window/base/AppState_win.h"
#include "window/base/StatusBar_win.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kPaintInterval = 100;
constexpr int kNoEntry = -1;

struct HeldPaint {
    bool held = false;
    DWORD lastPaint = 0;
    int entryToShow = kNoEntry;
    const char* statusFormat = nullptr;
    const std::atomic<const char*>* nameInHand = nullptr;
    void (*catchUp)() = nullptr;
};

HeldPaint paint; // touched on the interface thread only

void ShowPendingEntry() {
    if (paint.entryToShow != kNoEntry) {
        SendMessageA(app.fileList, LVM_ENSUREVISIBLE, paint.entryToShow, 0);
        paint.entryToShow = kNoEntry;
    }
}

// The status bar is repainted only when the text changes: many small files
// go by between two paints, a large one lasts many.
void ShowFollowedStatus() {
    const char* name = paint.nameInHand != nullptr ? paint.nameInHand->load() : nullptr;
    if (paint.statusFormat == nullptr || name == nullptr) {
        return;
    }
    char text[sizeof app.statusText];
    std::snprintf(text, sizeof text, paint.statusFormat, name);
    if (std::strcmp(text, app.statusText) != 0) {
        std::memcpy(app.statusText, text, sizeof text);
        SetStatusText(kStatusActivityPart, app.statusText);
    }
}

// The entry is scrolled into view before the list paints again: scrolling a
// list that paints would draw it twice. With now false, the list paints when
// the next message loop comes to it.
void PaintNow(bool now = true) {
    if (paint.catchUp != nullptr) {
        paint.catchUp();
    }
    ShowPendingEntry();
    SendMessageA(app.fileList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(app.fileList, nullptr, TRUE);
    if (now) {
        UpdateWindow(app.fileList);
    }
    ShowFollowedStatus();
    paint.lastPaint = GetTickCount();
}

} // namespace

void PaintIfDue() {
    if (paint.held && GetTickCount() - paint.lastPaint >= kPaintInterval) {
        PaintNow();
        SendMessageA(app.fileList, WM_SETREDRAW, FALSE, 0);
    }
}

void HoldPainting(bool hold) {
    if (hold && !paint.held) {
        SendMessageA(app.fileList, WM_SETREDRAW, FALSE, 0);
        paint.held = true;
        paint.lastPaint = GetTickCount();
    } else if (!hold && paint.held) {
        paint.held = false;
        PaintNow();
    }
}

void ResumePaintingBehindBox() {
    if (paint.held) {
        paint.held = false;
        PaintNow(false);
    }
}

void ShowEntry(int index) {
    paint.entryToShow = index;
    if (!paint.held) {
        ShowPendingEntry();
    }
}

void FollowRunStatus(const char* format, const std::atomic<const char*>* name) {
    paint.statusFormat = format;
    paint.nameInHand = format != nullptr ? name : nullptr;
    app.statusText[0] = '\0'; // the first paint shows the text whatever it was before
}

void CatchUpBeforePaint(void (*catchUp)()) {
    paint.catchUp = catchUp;
}
