#include "cli/platform/UncachedFile.h"
#include "cli/platform/Platform_win.h"

#include <windows.h>

namespace zavrik::cli {
namespace {

HANDLE OpenForReading(const std::wstring& path, DWORD flags) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr);
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

OpenStatus UncachedFile::Open(const std::string& path, std::string& error, bool preferDirect) {
    Close();
    const std::wstring wide = WidePath(path);
    // A folder cannot be opened as a file; say what it is, as the plain reader does.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "Is a folder";
        return OpenStatus::Failed;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    if (preferDirect) {
        file = OpenForReading(wide, FILE_FLAG_NO_BUFFERING);
        bypass_ = CacheBypass::Direct;
    }
    // Some redirectors refuse unbuffered reads; Windows has no way to drop
    // one file's cached pages, so such a file is read through the cache.
    if (file == INVALID_HANDLE_VALUE &&
        (!preferDirect || GetLastError() == ERROR_INVALID_PARAMETER)) {
        file = OpenForReading(wide, 0);
        bypass_ = CacheBypass::None;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        error = SystemErrorText(cause);
        return cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND ? OpenStatus::Missing
                                                                              : OpenStatus::Failed;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        error = "Not a regular file";
        return OpenStatus::Failed;
    }
    LARGE_INTEGER length{};
    size_ = GetFileSizeEx(file, &length) ? static_cast<std::uint64_t>(length.QuadPart) : 0;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    atEnd_ = false;
    return OpenStatus::Opened;
}

std::int64_t UncachedFile::Read(std::span<std::uint8_t> buffer, std::string& error) {
    // After a short unbuffered read the position is no longer on a sector, where
    // a further unbuffered read fails: that read was the end of the file.
    if (atEnd_)
        return 0;
    DWORD count = 0;
    if (!ReadFile(AsHandle(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &count,
                  nullptr)) {
        const DWORD cause = GetLastError();
        if (cause == ERROR_HANDLE_EOF)
            return 0;
        error = SystemErrorText(cause);
        return -1;
    }
    if (bypass_ == CacheBypass::Direct && count < buffer.size())
        atEnd_ = true;
    return count;
}

void UncachedFile::Close() {
    if (handle_ != -1)
        CloseHandle(AsHandle(handle_));
    handle_ = -1;
}

} // namespace zavrik::cli
