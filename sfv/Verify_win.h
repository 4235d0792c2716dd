// The verification run: every listed file, or the selected ones, checked
// against its listed checksum.
#pragma once

#include <windows.h>

DWORD WINAPI CheckThread(LPVOID);

// Makes the folder part of path (the text before its last backslash) current.
void ChangeToSfvFolder(const char* path);
