// Sorting the file list by a column, in the program whose flavour sorts
// columns: a click on a column's header orders the rows by it, a second click
// on the same column orders them the other way, and the header's arrow shows
// which. The model's rows move (EntryTable::SortBy), so whatever reads them
// by index afterwards (a check, Make, Ctrl+C) takes them in the order shown.
#pragma once

// The list's LVN_COLUMNCLICK. Does nothing while a fill or a run is in
// progress: they address the rows by index.
void OnListColumnClick(int column);
// The rows back in their file's order, and no arrow in the header.
void ListShowFileOrder();
