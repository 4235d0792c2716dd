/*
 * Builds the status bar, writes its parts and shows the last system error in a message box.
 */
#include "window/base/StatusBar_win.h"

#include "window/base/AppState_win.h"

void CreateMainStatusBar(HWND window) {
    app.statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Idle", window, IDC_STATUSBAR);
    // Right edges in pixels: parts 280 and 35 wide, then -1 runs to the window's edge.
    static const INT rightEdges[3] = {280, 315, -1};
    if (SendMessageA(app.statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rightEdges)) == 0) {
        ShowLastError();
    }
}

void SetStatusText(int part, const char* text) {
    SendMessageA(app.statusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text));
}

void ShowLastError() {
    // Read first, before another call can overwrite it.
    DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   app.errorText, sizeof app.errorText, nullptr);
    MessageBoxA(nullptr, app.errorText, "ERROR!", MB_OK);
}
