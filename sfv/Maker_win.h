// The SFV maker: the save dialog and the worker that writes the new file.
#pragma once

#include <windows.h>

// Shows the save dialog for the SFV file to write; true when a path was chosen.
bool AskForOutputPath(HWND owner);

DWORD WINAPI MakeSfvThread(LPVOID);

// One comment line per entry with the file's size and creation time.
void WriteSummaryLines();

// systemTime into timeText and dateText, at most 19 characters each.
void FormatTimeAndDate();
