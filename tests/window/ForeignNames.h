// File names beyond any one code page, for the tests of the UTF-8 build and of
// how the standard build reads the same bytes: each name as UTF-8 bytes and as
// the UTF-16 name the file system holds, with contents of a known checksum,
// and the files and their SFV list written under the names a build should open.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

struct ForeignName {
    const char* utf8;
    const wchar_t* wide;
    const char* contents;
    const char* crc;
};

// Accented Latin, Greek, CJK and an emoji (a UTF-16 surrogate pair).
inline const ForeignName kForeignNames[] = {
    {"\xC3\xA9t\xC3\xA9.txt", L"\u00E9t\u00E9.txt", "123456789", "CBF43926"},
    {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.txt", L"\u03A9\u03BC\u03AD\u03B3\u03B1.txt", "a",
     "E8B7BE43"},
    {"\xE6\xBC\xA2\xE5\xAD\x97.txt", L"\u6F22\u5B57.txt", "abc", "352441C2"},
    {"\xF0\x9F\x98\x80.txt", L"\U0001F600.txt", "", "00000000"},
};

// An SFV file's name in Greek and CJK, so the path itself is beyond the code page.
inline const char kForeignListUtf8[] = "\xCE\xBB\xCE\xAF\xCF\x83\xCF\x84\xCE\xB1-\xE8\xA1\xA8.sfv";
inline const wchar_t kForeignListWide[] = L"\u03BB\u03AF\u03C3\u03C4\u03B1-\u8868.sfv";

// The SFV text that lists every name above as UTF-8.
inline std::string ForeignSfvText() {
    std::string text = "; names in UTF-8\r\n";
    for (const ForeignName& name : kForeignNames) {
        text += std::string(name.utf8) + " " + name.crc + "\r\n";
    }
    return text;
}

// The UTF-16 text of these bytes read in a code page: what the standard build
// makes of UTF-8 bytes under Windows-1252.
inline std::wstring DecodedAs(UINT codePage, const std::string& bytes) {
    std::wstring wide(bytes.size() + 1, L'\0');
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

// Writes a file by its UTF-16 name, so the test never depends on the code page.
inline bool WriteWideNamedFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

inline std::wstring Widened(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Writes every foreign file under the UTF-16 name that its UTF-8 bytes decode
// to in codePage, and the SFV list under its own name; returns the list's path.
inline std::wstring WriteListedFiles(const std::wstring& folder, UINT codePage) {
    for (const ForeignName& name : kForeignNames) {
        EXPECT_TRUE(
            WriteWideNamedFile(folder + L"\\" + DecodedAs(codePage, name.utf8), name.contents))
            << name.utf8;
    }
    const std::wstring list = folder + L"\\" + DecodedAs(codePage, kForeignListUtf8);
    EXPECT_TRUE(WriteWideNamedFile(list, ForeignSfvText()));
    return list;
}
