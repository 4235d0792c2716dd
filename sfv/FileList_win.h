// The four-column file list: the program's only store of entries. Every
// operation is one SendMessageA, so workers use it like the interface thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

inline constexpr int kColumnFile = 0;
inline constexpr int kColumnListedCrc = 1;
inline constexpr int kColumnActualCrc = 2;
inline constexpr int kColumnStatus = 3;

inline constexpr COLORREF kListBlue = 0x00FF0000;
inline constexpr COLORREF kListRed = 0x000000FF;

void InitFileListColumns();

void ListDeleteAll();
void ListSetTextColor(COLORREF colour);
// Appends an entry whose File text is name, through the caller's own record.
void ListAppendName(LVITEMA& record, int index, char* name);
// Sets column 1, 2 or 3 of entry index through the shared record.
void ListSetText(int index, int column, const char* text);
// Reads entry index's File text into itemName (mask LVIF_TEXT).
BOOL ListGetName(int index);
// Reads entry index's File text and selection state; FALSE when there is no such entry.
BOOL ListGetNameAndState(int index);
// Reads entry index's Listed CRC text into listedCrc with the mask left by the last read.
BOOL ListGetListedCrc(int index);
void ListRedrawAll();
void ListEnsureVisible(int index);
int ListCount();
int ListSelectedCount();

// Fills of the list (loads and Add Files) are held apart: each fill takes the
// fill lock for its whole run, so fills and runs follow one another, and a
// newer fill or Clear List supersedes an older one, which then stops
// appending. The check happens on the interface thread, together with the
// append, so no entry of a superseded fill can follow a newer fill's start.
struct FillEntry {
    int index;
    char* name;
    char* listedCrc; // nullptr: the File text only
};

// Interface thread: starts a new fill generation; earlier fills are superseded.
LONG BeginListFill();
bool IsCurrentFill(LONG generation);
void EnterFillLock();
void LeaveFillLock();
// Worker: appends an entry through the interface thread; false once superseded.
bool FillAppend(LONG generation, FillEntry& entry);
// Interface thread: the UM_FILLENTRY handler.
LRESULT OnFillEntry(WPARAM generation, LPARAM entry);
