// The four-column file list: an owner-data list view that shows the window's
// model of the entries. The list view keeps the selection, focus and scroll
// position; every text it shows, and every text another program reads from it
// with LVM_GETITEMTEXT, comes from the model when asked. Both are touched on
// the interface thread only; workers reach them through their job's messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string_view>

#include "window/model/EntryTable.h"

inline constexpr COLORREF kListBlue = 0x00FF0000;
inline constexpr COLORREF kListRed = 0x000000FF;

// The entries the window holds.
zavrik::EntryTable& WindowEntries();

void InitFileListColumns();

// No entries, no rows.
void ListDeleteAll();
void ListSetTextColor(COLORREF colour);
// The list shows as many rows as the model holds.
void ListShowCount();
// Appends an entry and shows it; for a caller that adds one at a time.
int ListAppendEntry(std::string_view name, std::string_view listed, uint64_t size = 0);
// A run's result for entry index, and its row drawn again.
void ListShowResult(int index, std::string_view listed, std::string_view actual,
                    zavrik::EntryStatus status);
void ListSetResult(int index, std::string_view actual, zavrik::EntryStatus status, DWORD error = 0);
void ListRedrawAll();
int ListCount();
int ListSelectedCount();
// Whether row index is selected now; false when there is no such row.
bool ListRowSelected(int index);

// The list's LVN_GETDISPINFO, in either character set: the text of a cell
// from the model.
void OnListDispInfo(NMLVDISPINFOA& info);
void OnListDispInfo(NMLVDISPINFOW& info);
// The list's LVN_ODFINDITEM (typing a name's first letters): the row whose
// name begins with the text typed, from the row given on, or -1.
LRESULT OnListFindItem(const NMLVFINDITEMA& find);
LRESULT OnListFindItem(const NMLVFINDITEMW& find);

// Entries of a fill (a load or Add Files) on their way to the model. They
// travel a batch at a time: a cross-thread message costs more than the rows
// it carries. The interface thread appends them only while the fill's job
// has not been aborted, so no entry of a superseded fill can follow a newer
// fill's start or a Clear List.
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
    uint64_t sizes[kFillBatchSize];
    uint16_t lists[kFillBatchSize]; // the list each entry came from, with listed checksums
    uint32_t lines[kFillBatchSize];
};

struct FillBatch {
    const Job* job;
    int first; // index of the batch's first entry in the list
    int count;
    bool withListedCrc; // false: the File text only
    char names[kFillBatchSize][256];
    char listedCrcs[kFillBatchSize][9];
    uint64_t sizes[kFillBatchSize];
    uint16_t lists[kFillBatchSize];
    uint32_t lines[kFillBatchSize]; // with listed checksums: each entry's line in its list
    FillSlot slots[2];              // taken in turn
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
// Interface thread: the slot a fill's message names, or nullptr when it names
// no slot of a fill the owner holds; and the UM_FILLENTRY handler.
FillSlot* NamedFillSlot(WPARAM id, LPARAM slot);
LRESULT OnFillEntry(FillSlot& slot);
