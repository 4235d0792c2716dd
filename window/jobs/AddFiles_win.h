// Add Files: a multiple-selection open dialog whose names replace the list.
// Files dropped from the shell come as an Add Files job of their own.
#pragma once

#include <windows.h>

#include <cstddef>

#include "window/rules/DropNames.h"

// Room for the dialog's selection, in UTF-16 units: any number of files that
// one dialog can return. It is reserved, not touched, until the dialog fills it.
inline constexpr DWORD kSelectionChars = 4u << 20;

// Interface thread: the commands of the Make menu that replace the list:
// Add Files, and Clear List, which supersedes the fill in progress.
void OnAddFilesCommand(HWND window);
void OnClearListCommand(HWND window);

// Interface thread: the window work of every job that replaces the list with
// added files (the open dialog's, a drop's), at its turn and at its end.
void BeginAddedList();
void EndAddedList(int count);

// Makes the folder part of a path that a file dialog returned (the text before
// its name offset) the current directory. Windows' dialogs leave it there; Wine's
// leave it at the folder they last showed, which differs when a full path was typed.
void ChangeToDialogFolder(const char* path, WORD nameOffset);

// Receives each picked name that a list entry can hold, in the program's code
// page; returns false to stop.
using PickedNameSink = bool (*)(void* context, const char* name);

// Worker: the names of an open dialog's selection as the dialog returns it in
// UTF-16 (chars units in all; the folder, or one file's full path, before
// nameOffset). A name the code page cannot write exactly, longer than an
// entry's 255 bytes, or whose full path the file calls cannot take, is left
// out and counted, never cut. Returns false when the sink stopped it.
bool FormPickedNames(const wchar_t* selection, std::size_t chars, std::size_t nameOffset,
                     PickedNameSink sink, void* context, zavrik::LeftOutCounts& leftOut);
