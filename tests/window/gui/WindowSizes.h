// The main window's sizes that follow the DPI, read from the window in the
// test's own process, for the tests of the layout at 96 and 144 DPI.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <vector>

#include "window/base/AppState_win.h"
#include "window/base/Dpi_win.h"

struct WindowSizes {
    std::vector<int> columns;     // the list's column widths
    std::vector<int> statusEdges; // the status bar's parts' right edges, -1 the last
    LONG fontHeight = 0;          // of the controls' font, in pixels
    int windowWidth = 0;
    int windowHeight = 0;
    std::vector<int> list; // the list's place in the client area: left, top, right, bottom
    int bigIcon = 0;       // the width of the window's own big icon, 0 for none
    bool operator==(const WindowSizes&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const WindowSizes& sizes) {
    out << "columns";
    for (int width : sizes.columns) {
        out << " " << width;
    }
    out << "; status edges";
    for (int edge : sizes.statusEdges) {
        out << " " << edge;
    }
    out << "; font " << sizes.fontHeight << "; window " << sizes.windowWidth << "x"
        << sizes.windowHeight << "; list";
    for (int side : sizes.list) {
        out << " " << side;
    }
    return out << "; big icon " << sizes.bigIcon;
}

inline WindowSizes MeasureMainWindow() {
    WindowSizes sizes;
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < columns; ++i) {
        sizes.columns.push_back(
            static_cast<int>(SendMessageA(app.fileList, LVM_GETCOLUMNWIDTH, i, 0)));
    }
    INT edges[8] = {};
    const int parts = static_cast<int>(
        SendMessageA(app.statusBar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)));
    sizes.statusEdges.assign(edges, edges + parts);
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(app.checkButton, WM_GETFONT, 0, 0)),
               sizeof font, &font);
    sizes.fontHeight = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    RECT frame{};
    GetWindowRect(app.mainWindow, &frame);
    sizes.windowWidth = frame.right - frame.left;
    sizes.windowHeight = frame.bottom - frame.top;
    RECT list{};
    GetWindowRect(app.fileList, &list);
    MapWindowPoints(nullptr, app.mainWindow, reinterpret_cast<POINT*>(&list), 2);
    sizes.list = {list.left, list.top, list.right, list.bottom};
    HICON icon = reinterpret_cast<HICON>(SendMessageA(app.mainWindow, WM_GETICON, ICON_BIG, 0));
    ICONINFO info{};
    if (icon != nullptr && GetIconInfo(icon, &info)) {
        BITMAP bitmap{};
        GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        sizes.bigIcon = bitmap.bmWidth;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    return sizes;
}

// The system's message when the window moves to a monitor of another DPI:
// the new DPI and the rectangle it suggests, the window's scaled by to/from
// about its top left corner.
inline RECT SendDpiChange(UINT to, UINT from) {
    RECT frame{};
    GetWindowRect(app.mainWindow, &frame);
    RECT suggested{
        frame.left, frame.top,
        frame.left + MulDiv(frame.right - frame.left, static_cast<int>(to), static_cast<int>(from)),
        frame.top + MulDiv(frame.bottom - frame.top, static_cast<int>(to), static_cast<int>(from))};
    SendMessageA(app.mainWindow, WM_DPICHANGED, MAKEWPARAM(to, to),
                 reinterpret_cast<LPARAM>(&suggested));
    return suggested;
}
