// Add Files: a multiple-selection open dialog whose names replace the list.
#pragma once

#include <windows.h>

inline constexpr DWORD kSelectionBufferSize = 25600;

void OnAddFilesCommand(HWND window);

DWORD WINAPI AddFilesThread(LPVOID selection);
