#include "window/list/ListSort_win.h"

#include "window/base/AppState_win.h"
#include "window/flavour/Flavour.h"
#include "window/list/FileList_win.h"
#include "window/run/RunControl_win.h"

#include <vector>

// The arrows of a header item; version 6 of the common controls draws them.
#ifndef HDF_SORTUP
#define HDF_SORTUP 0x0400
#endif
#ifndef HDF_SORTDOWN
#define HDF_SORTDOWN 0x0200
#endif

namespace {

LRESULT SendToList(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(app.fileList, message, wParam, lParam);
}

void SetRowState(int row, UINT state, UINT mask) {
    LVITEMA item{};
    item.stateMask = mask;
    item.state = state;
    SendToList(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int NextRow(int after, UINT flags) {
    return static_cast<int>(SendToList(LVM_GETNEXTITEM, static_cast<WPARAM>(after), flags));
}

// The list view keeps the selection, the focus and the selection mark by
// row: they move from the rows they were on to where the model has put those
// rows' entries (before: each row's index before the model moved it).
void FollowEntries(const std::vector<int>& before) {
    const int count = static_cast<int>(before.size());
    if (count != ListCount()) {
        return;
    }
    std::vector<int> now(before.size());
    for (int row = 0; row < count; ++row) {
        now[static_cast<std::size_t>(before[static_cast<std::size_t>(row)])] = row;
    }
    const auto moved = [&](int row) { return now[static_cast<std::size_t>(row)]; };
    const int focused = NextRow(-1, LVNI_FOCUSED);
    const int mark = static_cast<int>(SendToList(LVM_GETSELECTIONMARK, 0, 0));
    const int selectedCount = ListSelectedCount();
    // With none or every row selected, the selection stays as it is.
    if (selectedCount > 0 && selectedCount < count) {
        std::vector<int> selected;
        selected.reserve(static_cast<std::size_t>(selectedCount));
        for (int row = NextRow(-1, LVNI_SELECTED); row >= 0 && row < count;
             row = NextRow(row, LVNI_SELECTED)) {
            selected.push_back(row);
        }
        SetRowState(-1, 0, LVIS_SELECTED);
        for (const int row : selected) {
            SetRowState(moved(row), LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    if (focused >= 0 && focused < count) {
        SetRowState(moved(focused), LVIS_FOCUSED, LVIS_FOCUSED);
    }
    if (mark >= 0 && mark < count) {
        SendToList(LVM_SETSELECTIONMARK, 0, moved(mark));
    }
}

// The arrow on the header item of the column the rows are sorted by, up for
// ascending and down for descending; none on the others.
void ShowSortArrows() {
    const zavrik::EntryTable& entries = WindowEntries();
    const auto header = reinterpret_cast<HWND>(SendToList(LVM_GETHEADER, 0, 0));
    const auto sorted = entries.SortedBy();
    for (int column = 0; column < 4; ++column) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        if (!SendMessageA(header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item))) {
            continue;
        }
        int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (sorted && static_cast<int>(*sorted) == column) {
            format |= entries.SortedDescending() ? HDF_SORTDOWN : HDF_SORTUP;
        }
        if (format != item.fmt) {
            item.fmt = format;
            SendMessageA(header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
        }
    }
}

} // namespace

void OnListColumnClick(int column) {
    if (!TheFlavour().sortsColumns || column < 0 || column > 3 || FillInProgress() ||
        RunInProgress()) {
        return;
    }
    zavrik::EntryTable& entries = WindowEntries();
    const auto by = static_cast<zavrik::EntryColumn>(column);
    const bool descending = entries.SortedBy() == by && !entries.SortedDescending();
    FollowEntries(entries.SortBy(by, descending));
    ShowSortArrows();
    ListRedrawAll();
}

void ListShowFileOrder() {
    if (!TheFlavour().sortsColumns) {
        return;
    }
    zavrik::EntryTable& entries = WindowEntries();
    if (entries.SortedBy()) {
        FollowEntries(entries.SortInAppendOrder());
        ListRedrawAll();
    }
    ShowSortArrows();
}
