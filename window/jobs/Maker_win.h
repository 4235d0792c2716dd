// The SFV maker: the save dialog and the worker that writes the new file.
#pragma once

#include <windows.h>

struct Job;
struct MakeWork;

// Interface thread: shows the save dialog for the SFV file to write; the make
// run's record when a path was chosen, nullptr when the dialog was cancelled.
MakeWork* AskForOutputPath(HWND owner);
// A make run's record for the SFV file path; the folder before nameOffset
// becomes current when the run begins (0: the current folder stays).
MakeWork* NewMakeWork(const char* path, WORD nameOffset);

// Interface thread: the run's window work at its turn, and at its end.
void OnMakeBegins(Job& job);
void OnMakeEnds(Job& job);

// Interface thread: the handlers of the make run's messages. UM_MAKESTARTS:
// the output is open.
LRESULT OnMakeStarts();

DWORD WINAPI MakeSfvThread(LPVOID job);

// systemTime into timeText and dateText, at most 19 characters each.
void FormatTimeAndDate();
