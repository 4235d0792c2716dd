// Files dropped on the main window from the shell: one more command of the
// window's owner. One SFV file goes into the path box, as Open SFV File puts
// it there, and loads; anything else is an Add Files job with the dropped
// files, folders walked with all their subfolders. While a run is in progress,
// or the commands a drop stands for are unavailable, a drop changes nothing.
#pragma once

#include <windows.h>
#include <shellapi.h>

// Interface thread: the WM_DROPFILES handler; finishes the drop.
void OnDropFiles(HWND window, HDROP drop);
