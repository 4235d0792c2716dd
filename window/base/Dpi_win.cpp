#include "window/base/Dpi_win.h"

#include "window/base/AppState_win.h"
#include "window/flavour/Flavour.h"

namespace {

// The layout's own units: the template's font is 8 points (res/zavrik.rc),
// the column widths and status bar edges are pixels at 96 DPI.
constexpr int kDialogFontPoints = 8;
constexpr UINT kDesignDpi = 96;
constexpr int kMaxChildren = 32;

// Windows 10's per-window DPI functions, looked up at run time: the program
// is built for and runs on systems without them.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

template <class Function> Function User32Function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

struct DpiLayout {
    HWND window;
    UINT layoutDpi; // the DPI the dialog manager laid the template out for
    UINT dpi;       // the DPI the window is laid out for now
    int childCount;
    HWND children[kMaxChildren];
    RECT childRects[kMaxChildren]; // client coordinates at layoutDpi
    SIZE clientSize;               // at layoutDpi
    LOGFONTA dialogFont;           // at layoutDpi
    HFONT templateFont;            // the dialog manager's; never deleted here
    LOGFONTA statusFont;           // at layoutDpi
    HFONT statusTemplateFont;
    HFONT madeFonts[2]; // made for dpi when it is not layoutDpi: dialog, status bar
    HICON icons[2];     // big and small, loaded for dpi
};

DpiLayout layout;

UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

int Scaled(int value, UINT to, UINT from) {
    return MulDiv(value, static_cast<int>(to), static_cast<int>(from));
}

int SystemMetricForDpi(int index, UINT dpi) {
    static const auto forDpi = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (forDpi != nullptr) {
        return forDpi(index, dpi);
    }
    return Scaled(GetSystemMetrics(index), dpi, ScreenDpi());
}

LOGFONTA FontOf(HWND control) {
    LOGFONTA font{};
    HFONT handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (handle == nullptr) {
        handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    GetObjectA(handle, sizeof font, &font);
    return font;
}

// The template was laid out at the system DPI, or at the window's where the
// system makes dialogs for their monitor: the one whose 8-point font it has.
UINT TemplateDpi(UINT windowDpi) {
    const LONG height =
        layout.dialogFont.lfHeight < 0 ? -layout.dialogFont.lfHeight : layout.dialogFont.lfHeight;
    if (height == MulDiv(kDialogFontPoints, static_cast<int>(windowDpi), 72)) {
        return windowDpi;
    }
    return ScreenDpi();
}

void RecordTemplateLayout(HWND window) {
    layout.window = window;
    layout.childCount = 0;
    for (HWND child = GetWindow(window, GW_CHILD);
         child != nullptr && layout.childCount < kMaxChildren;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == app.statusBar) {
            continue; // it places itself along the bottom
        }
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        layout.children[layout.childCount] = child;
        layout.childRects[layout.childCount] = rect;
        ++layout.childCount;
    }
    RECT client;
    GetClientRect(window, &client);
    layout.clientSize = {client.right, client.bottom};
    HWND first = layout.childCount > 0 ? layout.children[0] : window;
    layout.templateFont = reinterpret_cast<HFONT>(SendMessageA(first, WM_GETFONT, 0, 0));
    layout.dialogFont = FontOf(first);
    layout.statusTemplateFont =
        reinterpret_cast<HFONT>(SendMessageA(app.statusBar, WM_GETFONT, 0, 0));
    layout.statusFont = FontOf(app.statusBar);
}

// The font for dpi: the template's own at its DPI, else one made for dpi
// (kept in made until the next change).
HFONT FontForDpi(const LOGFONTA& atLayout, HFONT templateFont, HFONT& made, UINT dpi) {
    if (dpi == layout.layoutDpi) {
        return templateFont;
    }
    LOGFONTA scaled = atLayout;
    scaled.lfHeight = Scaled(atLayout.lfHeight, dpi, layout.layoutDpi);
    made = CreateFontIndirectA(&scaled);
    return made != nullptr ? made : templateFont;
}

// The controls and the status bar take the font for dpi; the fonts made for
// the DPI before go once nothing uses them.

void PlaceChildren(UINT dpi) {
    HFONT oldDialog = layout.madeFonts[0];
    layout.madeFonts[0] = nullptr;
    HFONT dialogFont = FontForDpi(layout.dialogFont, layout.templateFont, layout.madeFonts[0], dpi);
    HDWP moves = BeginDeferWindowPos(layout.childCount);
    for (int i = 0; i < layout.childCount; ++i) {
        const RECT& at = layout.childRects[i];
        const int left = Scaled(at.left, dpi, layout.layoutDpi);
        const int top = Scaled(at.top, dpi, layout.layoutDpi);
        const int width = Scaled(at.right, dpi, layout.layoutDpi) - left;
        const int height = Scaled(at.bottom, dpi, layout.layoutDpi) - top;
        SendMessageA(layout.children[i], WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
        if (moves != nullptr) {
            moves = DeferWindowPos(moves, layout.children[i], nullptr, left, top, width, height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (moves != nullptr) {
        EndDeferWindowPos(moves);
    }
    if (oldDialog != nullptr) {
        DeleteObject(oldDialog);
    }
    HFONT oldStatus = layout.madeFonts[1];
    layout.madeFonts[1] = nullptr;
    HFONT statusFont =
        FontForDpi(layout.statusFont, layout.statusTemplateFont, layout.madeFonts[1], dpi);
    SendMessageA(app.statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont), FALSE);
    if (oldStatus != nullptr) {
        DeleteObject(oldStatus);
    }
}

void ScaleColumnsAndParts(UINT to, UINT from) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.fileList, LVM_GETHEADER, 0, 0));
    const int columns =
        header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < columns; ++i) {
        const int width = static_cast<int>(SendMessageA(app.fileList, LVM_GETCOLUMNWIDTH, i, 0));
        SendMessageA(app.fileList, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(Scaled(width, to, from), 0));
    }
    INT edges[8];
    const int parts = static_cast<int>(
        SendMessageA(app.statusBar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)));
    for (int i = 0; i < parts; ++i) {
        if (edges[i] >= 0) {
            edges[i] = Scaled(edges[i], to, from);
        }
    }
    if (parts > 0) {
        SendMessageA(app.statusBar, SB_SETPARTS, parts, reinterpret_cast<LPARAM>(edges));
    }
    SendMessageA(app.statusBar, WM_SIZE, 0, 0); // its height follows its font
}

void LoadIconsForDpi(HWND window, UINT dpi) {
    const int sizes[2] = {SystemMetricForDpi(SM_CXICON, dpi), SystemMetricForDpi(SM_CXSMICON, dpi)};
    const WPARAM kinds[2] = {ICON_BIG, ICON_SMALL};
    for (int i = 0; i < 2; ++i) {
        HICON icon = static_cast<HICON>(LoadImageA(app.instance, MAKEINTRESOURCEA(IDI_MAIN),
                                                   IMAGE_ICON, sizes[i], sizes[i], 0));
        if (icon == nullptr) {
            continue;
        }
        SendMessageA(window, WM_SETICON, kinds[i], reinterpret_cast<LPARAM>(icon));
        if (layout.icons[i] != nullptr) {
            DestroyIcon(layout.icons[i]);
        }
        layout.icons[i] = icon;
    }
}

void ForgetLayout() {
    for (HFONT& font : layout.madeFonts) {
        if (font != nullptr) {
            DeleteObject(font);
        }
    }
    for (HICON& icon : layout.icons) {
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
    }
    layout = DpiLayout{};
}

} // namespace

UINT WindowDpi(HWND window) {
    static const auto forWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    const UINT dpi = forWindow != nullptr ? forWindow(window) : 0;
    return dpi != 0 ? dpi : ScreenDpi();
}

void FitMainWindowToDpi(HWND window) {
    if (!TheFlavour().scalesWithDpi) {
        return;
    }
    ForgetLayout();
    RecordTemplateLayout(window);
    const UINT dpi = WindowDpi(window);
    layout.layoutDpi = TemplateDpi(dpi);
    layout.dpi = dpi;
    ScaleColumnsAndParts(dpi, kDesignDpi);
    LoadIconsForDpi(window, dpi);
    if (dpi == layout.layoutDpi) {
        return;
    }
    // Laid out at the system DPI on a monitor of another: the window too.
    RECT frame{0, 0, Scaled(layout.clientSize.cx, dpi, layout.layoutDpi),
               Scaled(layout.clientSize.cy, dpi, layout.layoutDpi)};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    static const auto adjust =
        User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&frame, style, TRUE, exStyle, dpi)) {
        AdjustWindowRectEx(&frame, style, TRUE, exStyle);
    }
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceChildren(dpi);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT OnDpiChanged(HWND window, WPARAM wParam, LPARAM lParam) {
    const UINT dpi = LOWORD(wParam);
    if (!TheFlavour().scalesWithDpi || window != layout.window || dpi == 0 || lParam == 0) {
        return DefWindowProcA(window, WM_DPICHANGED, wParam, lParam);
    }
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceChildren(dpi);
    ScaleColumnsAndParts(dpi, layout.dpi);
    LoadIconsForDpi(window, dpi);
    layout.dpi = dpi;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
}
