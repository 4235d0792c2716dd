// Files and folders for tests, shared by every Windows test layer: fresh
// folders under the system's temporary folder, files written and read whole,
// sparse files, and the paths of the built programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The system's temporary folder, with its closing backslash.
inline std::string TempPath() {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return temp;
}

// A fresh empty folder for one test, under the system's temporary folder.
inline std::string MakeTestFolder(const char* name) {
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%szavrik-%lu-%s", TempPath().c_str(),
                  GetCurrentProcessId(), name);
    CreateDirectoryA(folder, nullptr);
    // Process ids come round again: empty what an earlier run left here.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                const std::string file = std::string(folder) + "\\" + found.cFileName;
                SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(file.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

// Writes a file with these bytes; returns its path.
inline std::string WriteTestFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

// The whole file's bytes through a handle it closes; empty when the file could
// not be opened.
inline std::string ReadAndClose(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) {
        return "";
    }
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadTestFile(const std::string& path) {
    return ReadAndClose(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The same by its UTF-16 name, so the test never depends on the code page.
inline std::string ReadTestFile(const std::wstring& path) {
    return ReadAndClose(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A file of this size whose bytes are never written: holes cost no disk.
inline std::string WriteSparseFile(const std::string& path, uint64_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    return path;
}

// Gives the file behind a handle it closes this creation and last-write time
// in UTC: Wine on Linux reports the last-write time as the creation time,
// Windows keeps both.
inline void StampAndClose(HANDLE file, const SYSTEMTIME& utc) {
    FILETIME stamp{};
    SystemTimeToFileTime(&utc, &stamp);
    SetFileTime(file, &stamp, nullptr, &stamp);
    CloseHandle(file);
}

inline void StampTestFile(const std::string& path, const SYSTEMTIME& utc) {
    StampAndClose(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  utc);
}

inline void StampTestFile(const std::wstring& path, const SYSTEMTIME& utc) {
    StampAndClose(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  utc);
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A Linux path as Wine sees it: drive Z: maps the root.
inline std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

// The Windows path of a built program, from the Linux path in the variable
// the test is given; empty without it.
inline std::string ProgramPath(const char* variable = "ZAVRIK_EXE") {
    const char* unixPath = std::getenv(variable);
    return unixPath != nullptr ? WindowsPath(unixPath) : "";
}

inline std::string CurrentDirectory() {
    char path[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof path, path);
    return path;
}
