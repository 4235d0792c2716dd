// The file dialogs for an SFV file: Open SFV File and Make's save dialog.
// Each has a buffer of its own; the path it returns is taken only when this
// program can use it as it stands.
#pragma once

#include <windows.h>

#include <cstddef>

enum class SfvDialogKind { Open, Save };
enum class ChosenPath { Taken, Cancelled, Refused };

// Shows the dialog, proposing sfvPath's name, owned by owner. Taken: the path
// is in path (at most maxLength bytes) and its name begins at nameOffset.
// Refused: a box has told the user why the path cannot be used (longer than
// maxLength, or a character the code page cannot write exactly); nothing
// else changes.
ChosenPath AskForSfvPath(HWND owner, SfvDialogKind kind, char* path, std::size_t maxLength,
                         WORD& nameOffset);

// Open SFV File: the chosen path goes into the path box, which loads it.
void OnOpenSfvCommand(HWND owner);

// Writes text in the program's code page into out (room for capacity bytes,
// the terminator included); false when it does not fit or a character has no
// exact form there (a best-fit look-alike would name another file).
bool ToCodePageExactly(const wchar_t* text, int length, char* out, int capacity, int& written);
