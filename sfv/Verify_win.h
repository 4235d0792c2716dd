// The verification run: every listed file, or the selected ones, checked
// against its listed checksum.
#pragma once

#include <windows.h>

struct Job;

DWORD WINAPI CheckThread(LPVOID job);

// Interface thread: the run's window work at its turn, and at its end.
void OnCheckBegins(Job& job);
void OnCheckEnds(Job& job);

// Interface thread: the list work before one entry's checksum (UM_CHECKBEGIN)
// and after it (UM_CHECKEND, with the entry's status word).
LRESULT OnCheckEntryBegin(int index);
LRESULT OnCheckEntryEnd(int index, const char* status);
// Interface thread: the run's loop is over (UM_CHECKSUMMARY); shows the
// summary box, owned by the main window, if wanted.
LRESULT OnCheckSummary();

// Makes the folder of path current (see FolderOfPath); a path without one changes nothing.
void ChangeToSfvFolder(const char* path);
