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

// Interface thread: a make run's job for work, to accept; nullptr when it
// cannot be made, and work is the caller's still.
Job* NewMakeJob(MakeWork* work);
// Interface thread: Make SFV File; aborts the run in progress, or asks for
// the file to write and starts a make run of the list.
void OnMakeCommand(HWND window);

// Interface thread: the handlers of the make run's messages. UM_MAKESTARTS:
// the output is open.
LRESULT OnMakeStarts();

// systemTime into timeText and dateText, at most 19 characters each.
void FormatTimeAndDate();
