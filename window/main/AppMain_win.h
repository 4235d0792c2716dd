// Start-up: the window class, the main window and its controls, the loop.
#pragma once

#include <windows.h>

// Registers the class, creates and shows the main window and gives its controls
// their first state; commandLine's last argument goes into the path box.
// Apart from the loop so that tests create the real window in their own process.
// nullptr, after the system's reason has been shown, when there is no window.
HWND CreateMainWindow(HINSTANCE instance, char* commandLine);

// Looks up the controls and sets their first state.
void InitControls();

// Copies the last command-line argument into sfvPath; returns its length, 0 for none.
DWORD GetLastArgument();

// Runs the message loop until the quit message arrives.
void RunMessageLoop();

// The program: window, loop, and exit code 0; 1 when the window could not be made.
[[noreturn]] void AppMain();
