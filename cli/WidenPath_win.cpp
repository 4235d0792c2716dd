/*
 * Converts names between bytes and UTF-16, calling the API twice each time: once for the length,
 * once to fill a string of that size.
 */
#include "cli/WidenPath_win.h"

#include <windows.h>

namespace zavrik::cli {

std::wstring WidenPath(const std::string& path) {
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    const int bytes = static_cast<int>(path.size());
    int length = MultiByteToWideChar(codePage, flags, path.data(), bytes, nullptr, 0);
    // The strict flag makes invalid UTF-8 fail: a name ending in a lone byte E9 is then read in
    // the ANSI code page. An empty path gives 0 both times and returns empty.
    if (length <= 0) {
        codePage = CP_ACP;
        flags = 0;
        length = MultiByteToWideChar(codePage, flags, path.data(), bytes, nullptr, 0);
    }
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, path.data(), bytes, wide.data(), length);
    return wide;
}

std::string NarrowToUtf8(const std::wstring& text) {
    // An explicit length means no terminating null is counted or written.
    const int chars = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), chars, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), chars, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace zavrik::cli
