#include "window/list/FileList_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/list/ListSort_win.h"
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

zavrik::EntryTable entries;

LRESULT SendToList(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(app.fileList, message, wParam, lParam);
}

// The text of a cell, or nothing for a row or column the model has not.
std::string_view CellText(int row, int column) {
    if (!entries.Has(row) || column < 0 || column > 3) {
        return {};
    }
    return entries.ColumnText(row, static_cast<zavrik::EntryColumn>(column));
}

void RedrawRow(int index) {
    SendToList(LVM_REDRAWITEMS, index, index);
}

} // namespace

zavrik::EntryTable& WindowEntries() {
    return entries;
}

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
    entries.Clear();
    SendToList(LVM_DELETEALLITEMS, 0, 0);
    ListShowFileOrder(); // a new list shows its file's order
}

void ListSetTextColor(COLORREF colour) {
    SendToList(LVM_SETTEXTCOLOR, 0, colour);
}

void ListShowCount() {
    // The rows already shown keep their selection and scroll position.
    SendToList(LVM_SETITEMCOUNT, entries.Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

int ListAppendEntry(std::string_view name, std::string_view listed, uint64_t size) {
    const int index = entries.Append(name, listed, size);
    ListShowCount();
    return index;
}

void ListShowResult(int index, std::string_view listed, std::string_view actual,
                    zavrik::EntryStatus status) {
    if (!entries.Has(index)) {
        return;
    }
    entries.SetListed(index, listed);
    ListSetResult(index, actual, status);
}

void ListSetResult(int index, std::string_view actual, zavrik::EntryStatus status, DWORD error) {
    if (!entries.Has(index)) {
        return;
    }
    entries.SetResult(index, actual, status, error);
    RedrawRow(index);
}

void ListRedrawAll() {
    SendToList(LVM_REDRAWITEMS, 0, entries.Count());
}

int ListCount() {
    return static_cast<int>(SendToList(LVM_GETITEMCOUNT, 0, 0));
}

int ListSelectedCount() {
    return static_cast<int>(SendToList(LVM_GETSELECTEDCOUNT, 0, 0));
}

bool ListRowSelected(int index) {
    return entries.Has(index) && index < ListCount() &&
           (SendToList(LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void OnListDispInfo(NMLVDISPINFOA& info) {
    LVITEMA& item = info.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) {
        return;
    }
    const std::string_view text = CellText(item.iItem, item.iSubItem);
    const std::size_t room = static_cast<std::size_t>(item.cchTextMax) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(item.pszText, text.data(), n);
    item.pszText[n] = '\0';
}

void OnListDispInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) {
        return;
    }
    const std::string_view text = CellText(item.iItem, item.iSubItem);
    int n = text.empty()
                ? 0
                : MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      item.pszText, item.cchTextMax - 1);
    item.pszText[n > 0 ? n : 0] = L'\0';
}

namespace {

// Whether name begins with (or, unless partial, is) text, in either letter case.
bool NameMatches(std::string_view name, const char* text, bool partial) {
    const std::size_t length = std::strlen(text);
    if (name.size() < length || (!partial && name.size() != length)) {
        return false;
    }
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.data(),
                          static_cast<int>(length), text, static_cast<int>(length)) == CSTR_EQUAL;
}

} // namespace

LRESULT OnListFindItem(const NMLVFINDITEMA& find) {
    const LVFINDINFOA& info = find.lvfi;
    const int count = entries.Count();
    if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr || count == 0) {
        return -1;
    }
    const bool partial = (info.flags & LVFI_PARTIAL) != 0;
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    // From the start row to the end, then, when asked, on from the top.
    const int steps = (info.flags & LVFI_WRAP) != 0 ? count : count - start;
    for (int step = 0; step < steps; ++step) {
        const int row = (start + step) % count;
        if (NameMatches(entries.Name(row), info.psz, partial)) {
            return row;
        }
    }
    return -1;
}

LRESULT OnListFindItem(const NMLVFINDITEMW& find) {
    char text[1024];
    NMLVFINDITEMA narrow{};
    narrow.iStart = find.iStart;
    narrow.lvfi.flags = find.lvfi.flags;
    if (find.lvfi.psz != nullptr && WideCharToMultiByte(CP_ACP, 0, find.lvfi.psz, -1, text,
                                                        sizeof text, nullptr, nullptr) > 0) {
        narrow.lvfi.psz = text;
    }
    return OnListFindItem(narrow);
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
    std::memcpy(slot->sizes, batch.sizes, sizeof batch.sizes[0] * batch.count);
    std::memcpy(slot->lists, batch.lists, sizeof batch.lists[0] * batch.count);
    ResetEvent(slot->appended);
    std::memcpy(slot->lines, batch.lines, sizeof batch.lines[0] * batch.count);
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

FillSlot* NamedFillSlot(WPARAM id, LPARAM slot) {
    const Job* job = NamedFill(id);
    const FillSlot* slots = job != nullptr ? job->fillSlots.load() : nullptr;
    const auto* named = reinterpret_cast<const FillSlot*>(slot);
    if (slots == nullptr || named == nullptr || (named != &slots[0] && named != &slots[1])) {
        return nullptr;
    }
    return const_cast<FillSlot*>(named);
}

LRESULT OnFillEntry(FillSlot& slot) {
    // A fill that a newer one or Clear List superseded adds nothing more.
    if (slot.job->aborted == 0) {
        if (entries.SortedBy()) {
            ListShowFileOrder(); // a fill's entries follow those of their file, in its order
        }
        for (int i = 0; i < slot.count; ++i) {
            entries.Append(slot.names[i], slot.withListedCrc ? slot.listedCrcs[i] : "",
                           slot.sizes[i], slot.withListedCrc ? slot.lists[i] : zavrik::kNoList,
                           slot.withListedCrc ? slot.lines[i] : 0);
        }
        ListShowCount();
    }
    SetEvent(slot.appended); // the worker may fill the slot again while the list paints
    PaintIfDue();
    return 0;
}
