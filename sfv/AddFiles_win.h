// Add Files: a multiple-selection open dialog whose names replace the list.
#pragma once

#include <windows.h>

inline constexpr DWORD kSelectionBufferSize = 25600;

struct Job;

// Interface thread: the command, and the job's window work at its turn and end.
void OnAddFilesCommand(HWND window);
void OnAddFilesBegins(Job& job);
void OnAddFilesEnds(Job& job);

DWORD WINAPI AddFilesThread(LPVOID selection);

// Makes the folder part of a path that a file dialog returned (the text before
// its name offset) the current directory. Windows' dialogs leave it there; Wine's
// leave it at the folder they last showed, which differs when a full path was typed.
void ChangeToDialogFolder(const char* path, WORD nameOffset);
