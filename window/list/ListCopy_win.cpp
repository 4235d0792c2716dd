#include "window/list/ListCopy_win.h"

#include "window/base/AppState_win.h"
#include "window/list/FileList_win.h"

#include <cstring>

namespace {

constexpr int kColumns = 4;

// The next selected row after row (-1 to start), or -1 when there is none.
int NextSelectedRow(int row) {
    return static_cast<int>(
        SendMessageA(app.fileList, LVM_GETNEXTITEM, row, MAKELPARAM(LVNI_SELECTED, 0)));
}

// Reads one cell; a name holds at most 255 bytes, the other columns fewer.
int CellText(int row, int column, char (&text)[256]) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    text[0] = '\0';
    SendMessageA(app.fileList, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(strnlen(text, sizeof text));
}

// Writes the rows' text into out (when given) and returns its length. The
// caller measures first, so the block is taken once at its exact size.
std::size_t FormatSelectedRows(char* out) {
    std::size_t length = 0;
    auto put = [&](const char* bytes, std::size_t n) {
        if (out != nullptr) {
            std::memcpy(out + length, bytes, n);
        }
        length += n;
    };
    char text[256];
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
        if (length > 0) {
            put("\r\n", 2);
        }
        for (int column = 0; column < kColumns; ++column) {
            if (column > 0) {
                put("\t", 1);
            }
            put(text, static_cast<std::size_t>(CellText(row, column, text)));
        }
    }
    return length;
}

HGLOBAL SelectedRowsAsText() {
    const std::size_t length = FormatSelectedRows(nullptr);
    if (length == 0) {
        return nullptr; // no row selected: every selected row has its tabs
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (block == nullptr) {
        return nullptr;
    }
    auto* text = static_cast<char*>(GlobalLock(block));
    FormatSelectedRows(text);
    text[length] = '\0';
    GlobalUnlock(block);
    return block;
}

// The same text in UTF-16, read in the program's code page, so that programs
// which paste Unicode get the names as the list shows them.
HGLOBAL WidenedText(HGLOBAL ansi) {
    const auto* text = static_cast<const char*>(GlobalLock(ansi));
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    HGLOBAL block =
        wideLength > 0 ? GlobalAlloc(GMEM_MOVEABLE, wideLength * sizeof(wchar_t)) : nullptr;
    if (block != nullptr) {
        MultiByteToWideChar(CP_ACP, 0, text, -1, static_cast<wchar_t*>(GlobalLock(block)),
                            wideLength);
        GlobalUnlock(block);
    }
    GlobalUnlock(ansi);
    return block;
}

bool ControlHeldAlone() {
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
}

} // namespace

void OnFileListKeyDown(const NMLVKEYDOWN& key) {
    if (!ControlHeldAlone()) {
        return;
    }
    if (key.wVKey == 'A') {
        SelectAllRows();
    } else if (key.wVKey == 'C') {
        CopySelectedRows();
    }
}

void SelectAllRows() {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageA(app.fileList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&state)); // -1: every row
}

bool CopySelectedRows() {
    HGLOBAL ansi = SelectedRowsAsText();
    if (ansi == nullptr) {
        return false;
    }
    HGLOBAL wide = WidenedText(ansi);
    if (wide == nullptr || !OpenClipboard(app.mainWindow)) {
        GlobalFree(ansi);
        if (wide != nullptr) {
            GlobalFree(wide);
        }
        return false;
    }
    EmptyClipboard();
    // The clipboard owns each block it takes; a block it refuses stays ours.
    const bool copied = SetClipboardData(CF_UNICODETEXT, wide) != nullptr;
    if (!copied) {
        GlobalFree(wide);
    }
    if (SetClipboardData(CF_TEXT, ansi) == nullptr) {
        GlobalFree(ansi);
    }
    CloseClipboard();
    return copied;
}
