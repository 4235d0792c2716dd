// The verification run: every listed file, or the selected ones, checked
// against its listed checksum.
#pragma once

#include <windows.h>

DWORD WINAPI CheckThread(LPVOID);

// Interface thread: the list work before one entry's checksum (UM_CHECKBEGIN)
// and after it (UM_CHECKEND, lParam the status word).
LRESULT OnCheckEntryBegin(WPARAM index);
LRESULT OnCheckEntryEnd(WPARAM index, LPARAM status);

// Makes the folder part of path (the text before its last backslash) current.
void ChangeToSfvFolder(const char* path);
