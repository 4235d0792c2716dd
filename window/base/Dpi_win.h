// Lays the main window out for the DPI of the monitor it shows on, in the
// flavours that scale with it (TheFlavour().scalesWithDpi): the controls'
// places and font, the list's column widths, the status bar's parts and the
// window's icons. The classic flavour keeps its layout as it has always been.
#pragma once

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0 // Windows 8.1 and later: wParam the new DPI, lParam the rectangle
#endif

// The DPI the window shows at: GetDpiForWindow where the system has it
// (Windows 10), the screen's logical pixels per inch before.
UINT WindowDpi(HWND window);

// Once the main window's controls have their first state: records the layout
// the dialog template made and fits it to the window's DPI.
void FitMainWindowToDpi(HWND window);

// WM_DPICHANGED: moves the window to the system's suggested rectangle and
// lays it out again for the new DPI; default processing where nothing scales.
LRESULT OnDpiChanged(HWND window, WPARAM wParam, LPARAM lParam);
