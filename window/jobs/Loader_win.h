// Loading an SFV file into the list: the start on the interface thread at
// every update of the path box, and the worker that reads and parses.
#pragma once

#include <windows.h>

// The longest path the path box's text may hold for a load.
inline constexpr int kMaxPathBoxText = 254;
// Where several lists may be loaded at once, the longest text of their quoted
// paths the path box takes.
inline constexpr int kMaxListsText = 32767;

// Interface thread: when the path box's text opens a file, that path becomes
// sfvPath and a load job is accepted; a text that opens nothing changes
// nothing, and one that names a device is never opened. A path on a network
// share is opened on a thread of its own, so the window never waits for a host.
void StartSfvLoad(HWND window);

// Interface thread: the UM_PATHOPENED handler: a path on a network share,
// opened on a thread of its own, is loaded unless something newer replaced
// the list meanwhile.
LRESULT OnPathOpened(LPARAM id);
