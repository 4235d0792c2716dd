// Add Files: a multiple-selection open dialog whose names replace the list.
#pragma once

#include <windows.h>

inline constexpr DWORD kSelectionBufferSize = 25600;

void OnAddFilesCommand(HWND window);

DWORD WINAPI AddFilesThread(LPVOID selection);

// Makes the folder part of a path that a file dialog returned (the text before
// its name offset) the current directory. Windows' dialogs leave it there; Wine's
// leave it at the folder they last showed, which differs when a full path was typed.
void ChangeToDialogFolder(const char* path, WORD nameOffset);
