// The clipboard as a paste elsewhere sees it, for the window tests and the
// end-to-end tests alike.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

// The clipboard's CF_TEXT and CF_UNICODETEXT texts, "<no text>" when it has none.
inline std::string ClipboardText() {
    std::string text = "<no text>";
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return text;
}

inline std::wstring ClipboardWideText() {
    std::wstring text = L"<no text>";
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return text;
}

// Puts text on the clipboard as CF_TEXT, replacing whatever it held.
inline void PutOnClipboard(const char* text) {
    if (!OpenClipboard(nullptr)) {
        return;
    }
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

inline void EmptyTheClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}
