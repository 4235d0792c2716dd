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

// Operations on the list's entries (loads, Add Files, check and make runs)
// are held apart: each takes a turn on the interface thread when it is
// started, and its worker waits until every operation started before it has
// ended, so a run never reads a half-filled list and two fills never mix.
// A newer fill or Clear List also supersedes an older fill, which then stops
// appending; that check happens on the interface thread together with the
// append, so no entry of a superseded fill can follow a newer fill's start.
// Entries of a fill on their way to the list. They travel a batch at a
// time: a cross-thread message costs more than the rows it carries.
inline constexpr int kFillBatchSize = 64;

struct FillBatch {
    LONG generation;
    int first; // index of the batch's first entry in the list
    int count;
    bool withListedCrc; // false: the File text only
    char names[kFillBatchSize][256];
    char listedCrcs[kFillBatchSize][9];
};

// Interface thread: the turn of an operation being started.
LONG TakeListTurn();
// Worker: waits until the operations started before this turn have ended.
void WaitForListTurn(LONG turn);
// Worker at its end, or the interface thread when no worker could be started.
void EndListTurn(LONG turn);

// Interface thread: starts a new fill generation; earlier fills are superseded.
LONG BeginListFill();
bool IsCurrentFill(LONG generation);
// Worker: appends the batch's entries through the interface thread and starts
// the next batch after them; false once a newer fill has superseded this one.
bool FillAppend(FillBatch& batch);
// Interface thread: the UM_FILLENTRY handler.
LRESULT OnFillEntry(LPARAM batch);
