#include "window/list/FileList_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"

#include <cstring>

namespace {

struct ColumnSpec {
    const char* caption;
    int width;
    int format;
};

constexpr ColumnSpec kColumns[4] = {
    {"File", 109, LVCFMT_LEFT},
    {"Listed CRC", 80, LVCFMT_CENTER},
    {"Actual CRC", 80, LVCFMT_CENTER},
    {"Status", 50, LVCFMT_CENTER},
};

LRESULT SendToList(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(app.fileList, message, wParam, lParam);
}

LPARAM SharedRecord() {
    return reinterpret_cast<LPARAM>(&app.itemInfo);
}

} // namespace

void InitFileListColumns() {
    app.fileList = GetDlgItem(app.mainWindow, IDC_FILELIST);
    app.columnInfo.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    for (int index = 0; index < 4; ++index) {
        app.columnInfo.fmt = kColumns[index].format;
        app.columnInfo.cx = kColumns[index].width;
        app.columnInfo.pszText = const_cast<char*>(kColumns[index].caption);
        SendToList(LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&app.columnInfo));
    }
}

void ListDeleteAll() {
    SendToList(LVM_DELETEALLITEMS, 0, 0);
}

void ListSetTextColor(COLORREF colour) {
    SendToList(LVM_SETTEXTCOLOR, 0, colour);
}

void ListAppendName(LVITEMA& record, int index, char* name) {
    record.mask = LVIF_TEXT;
    record.iItem = index;
    record.iSubItem = 0;
    record.pszText = name;
    SendToList(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&record));
}

void ListSetText(int index, int column, const char* text) {
    app.itemInfo.mask = LVIF_TEXT;
    app.itemInfo.iItem = index;
    app.itemInfo.iSubItem = column;
    app.itemInfo.pszText = const_cast<char*>(text);
    SendToList(LVM_SETITEMA, 0, SharedRecord());
}

namespace {

BOOL ReadName(int index, UINT mask) {
    app.itemInfo.mask = mask;
    app.itemInfo.iItem = index;
    app.itemInfo.iSubItem = kColumnFile;
    app.itemInfo.pszText = app.itemName;
    app.itemInfo.cchTextMax = sizeof app.itemName;
    return static_cast<BOOL>(SendToList(LVM_GETITEMA, 0, SharedRecord()));
}

} // namespace

BOOL ListGetName(int index) {
    return ReadName(index, LVIF_TEXT);
}

BOOL ListGetNameAndState(int index) {
    return ReadName(index, LVIF_TEXT | LVIF_STATE);
}

BOOL ListGetListedCrc(int index) {
    app.itemInfo.iItem = index;
    app.itemInfo.iSubItem = kColumnListedCrc;
    app.itemInfo.pszText = app.listedCrc;
    app.itemInfo.cchTextMax = sizeof app.listedCrc;
    return static_cast<BOOL>(SendToList(LVM_GETITEMA, 0, SharedRecord()));
}

BOOL ListGetText(int index, int column, char* text, int capacity) {
    app.itemInfo.mask = LVIF_TEXT;
    app.itemInfo.iItem = index;
    app.itemInfo.iSubItem = column;
    app.itemInfo.pszText = text;
    app.itemInfo.cchTextMax = capacity;
    return static_cast<BOOL>(SendToList(LVM_GETITEMA, 0, SharedRecord()));
}

void ListRedrawAll() {
    SendToList(LVM_REDRAWITEMS, 0, app.entryCount);
}

void ListEnsureVisible(int index) {
    SendToList(LVM_ENSUREVISIBLE, index, 0);
}

int ListCount() {
    return static_cast<int>(SendToList(LVM_GETITEMCOUNT, 0, 0));
}

int ListSelectedCount() {
    return static_cast<int>(SendToList(LVM_GETSELECTEDCOUNT, 0, 0));
}

namespace {

// Waits until the interface thread is done with the slot. A window that is
// gone will never be: its messages are dropped with it.
void WaitUntilAppended(FillSlot& slot) {
    if (slot.appended == nullptr) {
        return;
    }
    while (WaitForSingleObject(slot.appended, 100) == WAIT_TIMEOUT) {
        if (!IsWindow(app.mainWindow)) {
            return;
        }
    }
}

// A slot to hand the next batch in, once the interface thread is done with it.
FillSlot* FreeSlot(FillBatch& batch) {
    FillSlot& slot = batch.slots[batch.nextSlot];
    if (slot.appended == nullptr) {
        slot.appended = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        if (slot.appended == nullptr) {
            return nullptr;
        }
    }
    WaitUntilAppended(slot);
    batch.nextSlot ^= 1;
    return &slot;
}

} // namespace

bool FillAppend(FillBatch& batch) {
    if (batch.count == 0) {
        return batch.job->aborted == 0;
    }
    FillSlot* slot = FreeSlot(batch);
    if (slot == nullptr) {
        return false;
    }
    slot->job = batch.job;
    slot->first = batch.first;
    slot->count = batch.count;
    slot->withListedCrc = batch.withListedCrc;
    std::memcpy(slot->names, batch.names, sizeof batch.names[0] * batch.count);
    std::memcpy(slot->listedCrcs, batch.listedCrcs, sizeof batch.listedCrcs[0] * batch.count);
    ResetEvent(slot->appended);
    // Posted, so the worker goes on at once; the batches arrive in the order
    // posted, and FillFinish holds the job's last message back until all have.
    batch.job->fillSlots = batch.slots; // the slots its messages may name
    if (!PostMessageA(app.mainWindow, UM_FILLENTRY, static_cast<WPARAM>(batch.job->id),
                      reinterpret_cast<LPARAM>(slot))) {
        SetEvent(slot->appended);
    }
    batch.first += batch.count;
    batch.count = 0;
    return batch.job->aborted == 0;
}

void FillFinish(FillBatch& batch) {
    for (FillSlot& slot : batch.slots) {
        WaitUntilAppended(slot);
        if (slot.appended != nullptr) {
            CloseHandle(slot.appended);
            slot.appended = nullptr;
        }
    }
}

LRESULT OnFillEntry(FillSlot& slot) {
    for (int i = 0; i < slot.count; ++i) {
        // Checked per row: a Clear List met while listing stops the batch there.
        if (slot.job->aborted != 0) {
            break;
        }
        LVITEMA record{};
        ListAppendName(record, slot.first + i, slot.names[i]);
        if (slot.withListedCrc) {
            record.iSubItem = kColumnListedCrc;
            record.pszText = slot.listedCrcs[i];
            SendMessageA(app.fileList, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&record));
        }
    }
    SetEvent(slot.appended); // the worker may fill the slot again while the list paints
    PaintIfDue();
    return 0;
}
