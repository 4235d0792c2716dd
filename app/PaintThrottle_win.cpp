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
    SendMessageA(app.fileList, WM_SETREDRAW, TRUE, 0);
    ShowPendingEntry();
    InvalidateRect(app.fileList, nullptr, TRUE);
    UpdateWindow(app.fileList);
    ShowPendingStatus();
    paint.lastPaint = GetTickCount();
}

} // namespace

void HoldPainting(bool hold) {
    SendMessageA(app.mainWindow, UM_HOLDPAINT, hold ? 1 : 0, 0);
}

void ShowEntry(int index) {
    SendMessageA(app.mainWindow, UM_SHOWENTRY, index, 0);
}

void ShowRunStatus(const char* text) {
    SendMessageA(app.mainWindow, UM_RUNSTATUS, 0, reinterpret_cast<LPARAM>(text));
}

void PaintIfDue() {
    if (paint.held && GetTickCount() - paint.lastPaint >= kPaintInterval) {
        PaintNow();
        SendMessageA(app.fileList, WM_SETREDRAW, FALSE, 0);
    }
}

LRESULT OnHoldPainting(WPARAM hold) {
    if (hold && !paint.held) {
        SendMessageA(app.fileList, WM_SETREDRAW, FALSE, 0);
        paint.held = true;
        paint.lastPaint = GetTickCount();
    } else if (!hold && paint.held) {
        paint.held = false;
        PaintNow();
    }
    return 0;
}

LRESULT OnShowEntry(WPARAM index) {
    paint.entryToShow = static_cast<int>(index);
    if (!paint.held) {
        ShowPendingEntry();
    }
    return 0;
}

LRESULT OnRunStatus(LPARAM text) {
    std::snprintf(paint.status, sizeof paint.status, "%s", reinterpret_cast<const char*>(text));
    paint.statusPending = true;
    if (!paint.held) {
        ShowPendingStatus();
    }
    return 0;
}
