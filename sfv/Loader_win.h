// Loading an SFV file into the list: the start on the interface thread at
// every update of the path box, and the worker that reads and parses.
#pragma once

#include <windows.h>

// The longest path the path box's text may hold for a load.
inline constexpr int kMaxPathBoxText = 254;

// Reads the path box into sfvPath; when the path opens, starts LoadSfvThread.
void StartSfvLoad(HWND window);

DWORD WINAPI LoadSfvThread(LPVOID job);
