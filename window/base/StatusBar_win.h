// The three-part status bar along the bottom of the main window.
#pragma once

#include <windows.h>

inline constexpr int kStatusActivityPart = 0;
inline constexpr int kStatusPercentPart = 1;
inline constexpr int kStatusClockPart = 2;

// Creates the status bar as a child of the window being created and divides
// it into its parts; reports a failure with the system's error text.
void CreateMainStatusBar(HWND window);

// Sets the text of one part (default drawing style).
void SetStatusText(int part, const char* text);

// Shows the system's text for the calling thread's last error.
void ShowLastError();
