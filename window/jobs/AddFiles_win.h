// Add Files: a multiple-selection open dialog whose names replace the list.
// Files dropped from the shell come as an Add Files job of their own.
#pragma once

#include <windows.h>

inline constexpr DWORD kSelectionBufferSize = 25600;

struct Job;

// What every Add Files job holds, whichever gave its files (the open dialog,
// a drop): the record of each begins with it, and it is the Job's work.
struct AddedFiles {
    // At the job's turn: makes the folder its names are relative to current.
    void (*changeFolder)(const AddedFiles& added);
    int count;  // the names listed, set by the worker
    bool ended; // the job's end was shown: the list holds all its names
};

// Interface thread: the command, and the job's window work at its turn and end.
void OnAddFilesCommand(HWND window);
void OnAddFilesBegins(Job& job);
void OnAddFilesEnds(Job& job);

DWORD WINAPI AddFilesThread(LPVOID selection);

// Makes the folder part of a path that a file dialog returned (the text before
// its name offset) the current directory. Windows' dialogs leave it there; Wine's
// leave it at the folder they last showed, which differs when a full path was typed.
void ChangeToDialogFolder(const char* path, WORD nameOffset);
