// The main window's procedure: dispatches every message to a short handler.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The About box's text: nine lines joined by line feeds.
extern const char kAboutText[];
