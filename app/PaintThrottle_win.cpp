/*
 * Turns the list's redrawing off while many rows change and lets a paint through at intervals.
 * Scroll and status requests wait in one shared record, where a newer request replaces an older
 * one. Without a hold they show at once; during one they wait until PaintIfDue finds the interval
 * over or HoldPainting(false) ends the hold.
 */
#include "app/PaintThrottle_win.h"

#include "app/AppState_win.h"
#include "app/StatusBar_win.h"

#include <cstdio>

namespace {

constexpr DWORD kPaintInterval = 100;
constexpr int kNoEntry = -1;

struct HeldPaint {
    bool held = false;
    DWORD lastPaint = 0;
    int entryToShow = kNoEntry;
    bool statusPending = false;
    char status[sizeof AppState::statusText] = "";
};

HeldPaint paint; // touched on the interface thread only

void ShowPendingEntry() {
    if (paint.entryToShow != kNoEntry) {
        SendMessageA(app.fileList, LVM_ENSUREVISIBLE, paint.entryToShow, 0);
        paint.entryToShow = kNoEntry;
    }
}

void ShowPendingStatus() {
    if (paint.statusPending) {
        SetStatusText(kStatusActivityPart, paint.status);
        paint.statusPending = false;
    }
}

void PaintNow() {
    // Redraw must be on again before the scroll and the repaint, or the list would not show them.
    SendMessageA(app.fileList, WM_SETREDRAW, TRUE, 0);
    ShowPendingEntry();
    InvalidateRect(app.fileList, nullptr, TRUE);
    UpdateWindow(app.fileList);
    ShowPendingStatus();
    paint.lastPaint = GetTickCount();
}

} // namespace

void PaintIfDue() {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x00000054 gives
    // 100, so a paint is due.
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

void ShowEntry(int index) {
    paint.entryToShow = index;
    if (!paint.held) {
        ShowPendingEntry();
    }
}

void ShowRunStatus(const char* text) {
    // Copied because the text is shown later; anything past 299 characters is cut.
    std::snprintf(paint.status, sizeof paint.status, "%s", text);
    paint.statusPending = true;
    if (!paint.held) {
        ShowPendingStatus();
    }
}
