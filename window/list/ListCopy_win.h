// Rows out of the file list: Ctrl+A selects every row, Ctrl+C copies the
// selected rows to the clipboard as text, so users can paste results (the
// failed entries, say) into mail or a bug report.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The list's LVN_KEYDOWN: acts on Ctrl+A and Ctrl+C, ignores every other key.
void OnFileListKeyDown(const NMLVKEYDOWN& key);

void SelectAllRows();
// One line per selected row, its four columns separated by tabs, CR LF
// between lines; nothing is copied when no row is selected. Returns whether
// the clipboard now holds the rows.
bool CopySelectedRows();
