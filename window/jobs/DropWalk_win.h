// The items of a drop: their paths, taken from the shell's HDROP on the
// interface thread, and the walk that turns them into list names on a worker.
// Paths are handled in UTF-16, as the shell and the file system hold them;
// each name is written in the program's code page only for the list, and a
// name that the code page cannot write is left out, never guessed at.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "window/rules/DropNames.h"

// The dropped paths, NUL after each, in the order the shell gave them.
struct DroppedItems {
    DWORD count;
    DWORD folderChars; // of the folder names are relative to, its backslash included; 0: none
    wchar_t paths[1];  // the record is allocated longer
};

// Interface thread: copies the drop's paths into a block the caller frees
// with GlobalFree; nullptr when the drop holds none or no memory is left.
// Leaves the HDROP to the caller (DragFinish).
DroppedItems* TakeDroppedItems(HDROP drop);

// The first path in the program's code page, into out (room for maxLength
// bytes and the terminator); otherwise why it cannot be had: longer than
// maxLength, or a character the code page cannot write.
zavrik::LeftOutReason FirstDroppedPath(const DroppedItems& items, char* out, std::size_t maxLength);
// The same for any one of the dropped paths.
zavrik::LeftOutReason DroppedPathText(const wchar_t* path, char* out, std::size_t maxLength);

// Makes the drop's folder the current directory.
void ChangeToDropFolder(const DroppedItems& items);

// Receives each listable file: its name relative to the folder, in the
// program's code page, and its size; returns false to stop the walk.
using DroppedFileSink = bool (*)(void* context, const char* name, uint64_t size);

// Worker: the dropped files, and the files in the dropped folders and all
// their subfolders (named "sub\name"), each folder's entries in list order.
// Names a list entry cannot hold are counted in leftOut (a folder once, and
// never entered). Returns false when the sink stopped it.
bool WalkDroppedItems(const DroppedItems& items, DroppedFileSink sink, void* context,
                      zavrik::LeftOutCounts& leftOut);
