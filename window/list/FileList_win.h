// The four-column file list: the program's only store of entries. It is read
// and written on the interface thread only; workers reach it through the
// private messages of their job.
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
// Reads the text of column of entry index into text; FALSE when there is no such entry.
BOOL ListGetText(int index, int column, char* text, int capacity);
// Reads entry index's Listed CRC text into listedCrc with the mask left by the last read.
BOOL ListGetListedCrc(int index);
void ListRedrawAll();
void ListEnsureVisible(int index);
int ListCount();
int ListSelectedCount();

// Entries of a fill (a load or Add Files) on their way to the list. They
// travel a batch at a time: a cross-thread message costs more than the rows
// it carries. The interface thread appends them only while the fill's job
// has not been aborted, and tests that per row, so no entry of a superseded
// fill can follow a newer fill's start or a Clear List.
inline constexpr int kFillBatchSize = 64;

struct Job;

// A batch handed to the interface thread. The worker does not wait while it
// is appended and painted: it goes on with the next batch in the other slot.
struct FillSlot {
    const Job* job;
    int first; // index of the slot's first entry in the list
    int count;
    bool withListedCrc;
    HANDLE appended; // set by the interface thread once it is done with the slot
    char names[kFillBatchSize][256];
    char listedCrcs[kFillBatchSize][9];
};

struct FillBatch {
    const Job* job;
    int first; // index of the batch's first entry in the list
    int count;
    bool withListedCrc; // false: the File text only
    char names[kFillBatchSize][256];
    char listedCrcs[kFillBatchSize][9];
    FillSlot slots[2]; // taken in turn
    int nextSlot;
};

// Worker: hands the batch's entries to the interface thread, which appends
// them in the order handed, and starts the next batch after them; false once
// the fill has been aborted.
bool FillAppend(FillBatch& batch);
// Worker, before its job's last message, whatever became of the fill: waits
// until every batch handed has been appended (or the window is gone), so that
// the job's end follows its last entry and the slots outlive their messages.
void FillFinish(FillBatch& batch);
// Interface thread: the UM_FILLENTRY handler.
LRESULT OnFillEntry(FillSlot& slot);
