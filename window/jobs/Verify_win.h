// The verification run: every listed file, or the selected ones, checked
// against its listed checksum.
#pragma once

#include <windows.h>

// Interface thread: Check SFV File; aborts the run in progress, or starts one
// (of the selected entries when any is selected).
void OnCheckCommand();

// Interface thread: whether the check run that ended last went on to its end
// rather than being aborted.
bool LastCheckFinished();

// Interface thread: a selected-only run reads the entry at index, if selected
// (UM_CHECKBEGIN).
LRESULT OnCheckEntryBegin(int index);
// Interface thread: the run's loop is over (UM_CHECKSUMMARY); shows the
// summary box, owned by the main window, if wanted.
LRESULT OnCheckSummary();

// Makes the folder of path current (see FolderOfPath); a path without one changes nothing.
void ChangeToSfvFolder(const char* path);
