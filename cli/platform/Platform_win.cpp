// The platform layer on Windows: wide-character file calls for names that are
// UTF-8 and ANSI ones for the rest, the window's own time and date calls, the
// console and Ctrl+C.
#include "cli/platform/Platform.h"
#include "cli/platform/Platform_win.h"

#include "core/sfv/PathText.h"
#include "core/text/TextBytes.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zavrik::cli {

namespace {

// Paths arrive as byte strings with either slash and are converted to wide text just before each
// Win32 call; paths handed back are UTF-8 with forward slashes. Failures travel as values: a Win32
// error code becomes a Failure with a kind and a readable text, and a default Failure means
// success. A list is replaced in steps: Create opens a temporary file beside the target, Write
// fills it, and Commit flushes it and renames it over the target, while Discard undoes an
// unfinished one. The temporary path is also kept in a global buffer guarded by an atomic flag,
// because the console control handler runs on a thread of its own and may have to delete the file.
// Output errors on standard output are remembered and reported once by FinishStdout.
constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000LL; // 1970-01-01 as a FILETIME

std::wstring Widen(std::string_view bytes, UINT codePage) {
    if (bytes.empty()) {
        // MultiByteToWideChar treats a length of zero as an error, so empty input is answered
        // here.
        return {};
    }
    // The first call only measures, the second fills. The byte count is passed explicitly, so no
    // terminator is counted: the two UTF-8 bytes of "é" give a length of 1. With flags 0, bytes
    // that are invalid in the code page are replaced instead of failing the call.
    const int length =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        length);
    return wide;
}

} // namespace

// Each name of the path in UTF-8 when it is valid UTF-8, else in the ANSI
// code page, so names from lists written on either kind of system open.
std::wstring WidePath(const std::string& path) {
    std::wstring wide;
    std::size_t pos = 0;
    // The bound is <= so that an empty last part is still visited and the loop ends by pos
    // stepping past the size. For "a/b", pos 0 yields "a" and a backslash, pos 2 yields "b" with
    // end 3, and pos 4 stops the loop. Either slash comes out as a backslash, and doubled
    // separators stay doubled.
    while (pos <= path.size()) {
        std::size_t end = path.find_first_of("/\\", pos);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view part(path.data() + pos, end - pos);
        // The encoding is chosen for each part separately, so one path may mix a UTF-8 folder with
        // an ANSI file name.
        wide += Widen(part, IsValidUtf8(part) ? CP_UTF8 : CP_ACP);
        if (end < path.size()) {
            wide += L'\\';
        }
        pos = end + 1;
    }
    return wide;
}

namespace {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

} // namespace

// Turns a Win32 error code into one line that can be placed inside a longer message. The system's
// texts end in a full stop and a line break, which are stripped. When FormatMessageA has no text
// it returns 0, the message is empty, and the number is given instead, as in "system error 1234".
std::string SystemErrorText(DWORD error) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "system error " + std::to_string(error);
    }
    return message;
}

namespace {

// Both a missing file and a missing folder on the way count as NotFound; other codes become Other.
// Callers must fetch GetLastError before any further system call, since that call may overwrite
// it.
Failure FailureFromError(DWORD error) {
    Failure failure;
    failure.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? FailureKind::NotFound
                       : FailureKind::Other;
    failure.text = SystemErrorText(error);
    return failure;
}

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t NoHandle() {
    return reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

// Opens a path for reading and writes handle and size only on success, so a failed open leaves the
// caller's fields as they were. A pipe passes only when pipesToo is set, and its size is reported
// as 0 because it has no length to ask for.
Failure OpenChecked(const std::string& path, bool pipesToo, std::intptr_t& handle,
                    std::uint64_t& size) {
    const std::wstring wide = WidePath(path);
    // Asked before opening, because CreateFileW without backup semantics refuses a folder with an
    // access error, which would hide the real reason.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure{FailureKind::Folder, "Is a folder"};
    }
    // Sharing is for reading only: while this handle is open nobody else can open the file for
    // writing, and the open itself fails if someone already has it open that way.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FailureFromError(GetLastError());
    }
    // The name alone does not tell a device from a file, so the opened handle is asked. The handle
    // has to be closed here on refusal, as the caller never receives it.
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK && !(pipesToo && type == FILE_TYPE_PIPE)) {
        CloseHandle(file);
        return Failure{FailureKind::NotRegular, "Not a regular file"};
    }
    LARGE_INTEGER length{};
    size = type == FILE_TYPE_DISK && GetFileSizeEx(file, &length)
               ? static_cast<std::uint64_t>(length.QuadPart)
               : 0;
    handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

// Standard input as a list: a file or a pipe; a console would wait for typing.
Failure OpenStdin(std::intptr_t& handle, std::uint64_t& size, bool& pipe) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type =
        in == nullptr || in == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(in);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return Failure{FailureKind::Other, type == FILE_TYPE_CHAR
                                               ? "standard input is a console; give the list "
                                                 "through a pipe or '< LIST.sfv'"
                                               : "standard input is not a file or a pipe"};
    }
    // A handle of its own, so closing the list leaves standard input open.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return FailureFromError(GetLastError());
    }
    LARGE_INTEGER length{};
    size = type == FILE_TYPE_DISK && GetFileSizeEx(own, &length)
               ? static_cast<std::uint64_t>(length.QuadPart)
               : 0;
    pipe = type == FILE_TYPE_PIPE;
    handle = reinterpret_cast<std::intptr_t>(own);
    return {};
}

// FILETIME counts 100 ns ticks from 1601, so the epoch offset is taken off before dividing by ten
// million. A value 15,000,000 ticks past the offset gives 1: the fraction of a second is dropped.
std::int64_t UnixSeconds(const FILETIME& time) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kUnixEpochIn100ns) / 10000000;
}

// The reverse of UnixSeconds for whole seconds: 0 gives exactly the epoch constant, split into its
// low and high 32 bits.
FILETIME FileTimeOf(std::int64_t unixSeconds) {
    const std::int64_t ticks = unixSeconds * 10000000 + kUnixEpochIn100ns;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The window's FormatTimeAndDate: neutral locale, standard time form and the
// short date, each cut to 19 characters as its 20-character fields hold them.
void WindowTimeTexts(const SYSTEMTIME& time, std::string& dateText, std::string& timeText) {
    char text[64] = "";
    if (GetTimeFormatA(LOCALE_NEUTRAL, LOCALE_NOUSEROVERRIDE, &time, nullptr, text, sizeof text) ==
        0) {
        // The buffer is shared by both calls, so it is emptied on failure; otherwise a failed date
        // call would return the time text as the date.
        text[0] = '\0';
    }
    timeText = std::string(text).substr(0, 19);
    if (GetDateFormatA(LOCALE_NEUTRAL, DATE_SHORTDATE, &time, nullptr, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    dateText = std::string(text).substr(0, 19);
}

// GetConsoleMode succeeds only on console handles, so a redirected stream, or one with no handle,
// answers false.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Text to a console goes through the wide call, so names show whichever way
// they are encoded; to a file or pipe it goes as bytes. False when it failed.
bool WriteTo(FILE* stream, DWORD stdHandle, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(stdHandle);
    if (!IsConsole(handle)) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    }
    // Anything still in the stream's buffer must reach the console before the direct call below,
    // or the output would appear out of order.
    std::fflush(stream);
    // The encoding is judged for the whole chunk: a single invalid byte sends it all through the
    // ANSI code page. Callers should therefore pass whole characters, not a sequence split across
    // two calls.
    std::wstring wide = Widen(bytes, IsValidUtf8(bytes) ? CP_UTF8 : CP_ACP);
    std::wstring lines;
    // WriteConsoleW bypasses the C runtime, so the newline translation of a text stream is done by
    // hand: "a\nb" becomes "a\r\nb".
    for (wchar_t c : wide) {
        if (c == L'\n') {
            lines += L'\r';
        }
        lines += c;
    }
    DWORD written = 0;
    return WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written,
                         nullptr) != 0;
}

// Set by CatchInterrupt and owned by its caller. The handler reads it from another thread, so the
// flag it points to must stay alive as long as the handler is installed.
std::atomic<bool>* interruptFlag = nullptr;

// The temporary list being written, removed by a second Ctrl+C that ends the
// process before the run can remove it itself (the file is opened to allow it).
wchar_t tempToRemove[32768];
std::atomic<bool> tempRegistered{false};

void RegisterTemp(const std::wstring& path) {
    // The flag is lowered before the buffer changes and raised only after the copy, so the handler
    // does not take a half-written path for a registered one. The strict size test leaves room for
    // the terminator: 32767 characters fit, and a longer path is simply not registered.
    tempRegistered.store(false);
    if (path.size() < sizeof tempToRemove / sizeof tempToRemove[0]) {
        std::memcpy(tempToRemove, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        tempRegistered.store(true);
    }
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    // The first Ctrl+C or Ctrl+Break only raises the flag; TRUE tells Windows the event is
    // handled, and the run can stop in its own time. A repeat, another event such as closing the
    // window, or a missing flag falls through to the deletion and the default ending.
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && interruptFlag != nullptr &&
        !interruptFlag->load()) {
        interruptFlag->store(true);
        return TRUE;
    }
    if (tempRegistered.load()) {
        DeleteFileW(tempToRemove);
    }
    return FALSE; // a second Ctrl+C ends the process outright
}

} // namespace

Failure InputFile::Open(const std::string& path) {
    Close();
    return OpenChecked(path, false, handle_, size_);
}

Failure InputFile::OpenList(const std::string& path) {
    Close();
    if (path == kStdinName) {
        return OpenStdin(handle_, size_, pipe_);
    }
    return OpenChecked(path, true, handle_, size_);
}

// Returns the bytes read, 0 at the end and -1 with failure filled in. ReadFile normally reports
// the end of a file as success with 0 bytes.
std::int64_t InputFile::Read(void* buffer, std::size_t size, Failure& failure) {
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        const DWORD error = GetLastError();
        // A broken pipe means the writer has closed its end, which is the ordinary end of a piped
        // list and not an error.
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            return 0;
        }
        failure = FailureFromError(error);
        return -1;
    }
    return got;
}

std::int64_t InputFile::ReadCached(void*, std::size_t, Failure&) {
    return kNotCached; // Windows cannot tell: every read waits for the disk's turn
}

// Reads at a given offset, with the same results as Read. The handle was opened without overlapped
// mode, so the structure only carries the position and the call still waits for the data. An
// offset of 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
std::int64_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size,
                               Failure& failure) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), buffer, static_cast<DWORD>(size), &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            return 0;
        }
        failure = FailureFromError(error);
        return -1;
    }
    return got;
}

// Windows has no cheap question for this: files are read the way that is
// right for a disk too.
bool InputFile::WhollyCached() const {
    return false;
}

// Setting the handle to -1 makes a second Close do nothing, which lets Open and OpenList call it
// first to release whatever was open.
void InputFile::Close() {
    if (handle_ != -1 && handle_ != NoHandle()) {
        CloseHandle(Handle(handle_));
    }
    handle_ = -1;
}

FileStatus StatPath(const std::string& path) {
    FileStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        // A missing path is not an error here: the status goes back with its defaults and no error
        // text. Other failures, such as denied access, fill in the text so callers can tell the
        // two apart.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            status.error = FailureFromError(error).text;
        }
        return status;
    }
    // GetFileAttributesExW describes a link itself and not its target, so size and stamp are the
    // link's own. The link flag covers any reparse point.
    status.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    status.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                  : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0  ? FileKind::Other
                                                                          : FileKind::Regular;
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The stamp is the creation time, not the time of the last write.
    status.stampSeconds = UnixSeconds(data.ftCreationTime);
    status.hasStamp = true;
    return status;
}

Failure ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((WidePath(path) + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive root has no "." and ".." entries, so an empty one matches nothing and reports
        // file not found. That counts as an empty listing, while a folder that does not exist
        // gives path not found and is a failure.
        return error == ERROR_FILE_NOT_FOUND ? Failure{} : FailureFromError(error);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        FolderEntry entry;
        entry.name = Utf8(name);
        entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                                                                              : FileKind::Regular;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return {};
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = WidePath(path);
    // With no buffer the call returns the length including the terminator; on success the second
    // call returns it without. So written < length holds only when the text fitted, for instance
    // 11 against 10 for "C:\a\b.sfv". A failed or outgrown call leaves an empty string.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    full.resize(written < length ? written : 0);
    std::string bytes = Utf8(full);
    for (char& c : bytes) {
        if (c == '\\') {
            c = '/';
        }
    }
    return NormalPath(bytes);
}

// Gives a name in the ANSI code page when that loses nothing, else unchanged. A name that is not
// valid UTF-8 is taken as it stands. With UTF-8 as the ANSI code page there is nothing to convert,
// and the call would reject the lossy argument for that code page.
std::string ListedNameBytes(const std::string& name) {
    if (GetACP() == CP_UTF8 || !IsValidUtf8(name)) {
        return name;
    }
    const std::wstring wide = Widen(name, CP_UTF8);
    // WC_NO_BEST_FIT_CHARS stops Windows from quietly swapping a character for a similar one. Such
    // a character becomes the default character and sets lossy, so the altered name is dropped for
    // the original.
    BOOL lossy = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        ansi.data(), length, nullptr, &lossy);
    return lossy ? name : ansi;
}

bool FileNamesAreCaseSensitive() {
    return false;
}

namespace {

// The file a path names once a symbolic link or junction on the way is
// followed; the path itself when it is no link or its target is not there.
std::string FollowLinks(const std::string& absolute) {
    const std::wstring wide = WidePath(absolute);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return absolute;
    }
    // Access 0 is enough to ask for the final path and needs no right to read the contents.
    // Without the open-reparse-point flag, CreateFileW goes through to the target, and it fails
    // when the target is gone.
    const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return absolute;
    }
    // Vista's call, looked up so the program still starts on older systems.
    using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    // The detour through void (*)() keeps compilers from warning about a cast between unrelated
    // function types.
    const auto finalPath = reinterpret_cast<FinalPathCall>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    std::wstring target(32768, L'\0');
    const DWORD length = finalPath == nullptr
                             ? 0
                             : finalPath(file, target.data(), static_cast<DWORD>(target.size()), 0);
    CloseHandle(file);
    // On success the length leaves out the terminator, so it is below the buffer size; a value at
    // or above it means the path did not fit, and 0 means the call failed or does not exist.
    if (length == 0 || length >= target.size()) {
        return absolute;
    }
    target.resize(length);
    if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        target = L"\\\\" + target.substr(8);
    } else if (target.rfind(L"\\\\?\\", 0) == 0) {
        target = target.substr(4);
    }
    std::string bytes = Utf8(target);
    for (char& c : bytes) {
        c = c == '\\' ? '/' : c;
    }
    return NormalPath(bytes);
}

// The attributes a replaced list keeps; read-only is refused before.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

std::string FileBehindLinks(const std::string& path) {
    return FollowLinks(AbsolutePath(path));
}

// Makes the same read-only test as Create without touching the disk, so a caller can refuse early.
// A target that does not exist yet passes.
Failure OutputFile::CheckReplaceable(const std::string& finalPath) {
    const DWORD old = GetFileAttributesW(WidePath(FollowLinks(AbsolutePath(finalPath))).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (old & FILE_ATTRIBUTE_READONLY) != 0) {
        return Failure{FailureKind::Other, "it is read-only"};
    }
    return {};
}

Failure OutputFile::Create(const std::string& finalPath) {
    Discard();
    // Links are resolved first, so that Commit's rename replaces the file behind a link and leaves
    // the link in place.
    finalPath_ = FollowLinks(AbsolutePath(finalPath));
    const DWORD old = GetFileAttributesW(WidePath(finalPath_).c_str());
    const bool replacing = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (replacing && (old & FILE_ATTRIBUTE_READONLY) != 0) {
        return Failure{FailureKind::Other, "it is read-only"};
    }
    const std::string folder = FolderOf(finalPath_);
    const std::string base = finalPath_.substr(finalPath_.rfind('/') + 1);
    // CREATE_NEW never opens an existing file, so a name already taken moves on to the next
    // suffix; any other error ends the search at once. For "C:/lists/a.sfv" a name looks like
    // "C:/lists/.a.sfv.0012ab34.tmp". It has to be in the target's folder, since Commit's move is
    // not allowed to copy between volumes.
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08lx.tmp",
                      static_cast<unsigned long>(GetTickCount() * 2654435761u + attempt));
        const std::string temp = folder + (folder.back() == '/' ? "" : "/") + "." + base + suffix;
        const DWORD attributes = FILE_ATTRIBUTE_NORMAL | (replacing ? old & kKeptAttributes : 0);
        const std::wstring wide = WidePath(temp);
        // Sharing for deletion lets the control handler delete the file while this handle is still
        // open; it disappears at the latest when the ending process closes the handle.
        const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, attributes, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            tempPath_ = temp;
            RegisterTemp(wide);
            return {};
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return FailureFromError(GetLastError());
        }
    }
    return FailureFromError(ERROR_FILE_EXISTS);
}

// WriteFile may take fewer bytes than offered, so the rest is offered again. Success with 0 bytes
// is treated as a full disk, or the loop would never end. A failure leaves the temporary file for
// Discard to remove.
Failure OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!WriteFile(Handle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                       nullptr)) {
            return FailureFromError(GetLastError());
        }
        if (put == 0) {
            return FailureFromError(ERROR_DISK_FULL);
        }
        bytes.remove_prefix(put);
    }
    return {};
}

Failure OutputFile::Commit() {
    // The data is flushed before the rename, so that the final name does not come to stand for
    // contents that had not reached the disk. The error is saved right away because CloseHandle
    // may change it.
    const bool flushed = FlushFileBuffers(Handle(handle_)) != 0;
    const DWORD flushError = GetLastError();
    CloseHandle(Handle(handle_));
    handle_ = -1;
    if (!flushed) {
        Discard();
        return FailureFromError(flushError);
    }
    if (!MoveFileExW(WidePath(tempPath_).c_str(), WidePath(finalPath_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The failure is built before Discard, whose DeleteFileW would overwrite the last error.
        const Failure failure = FailureFromError(GetLastError());
        Discard();
        return failure;
    }
    tempRegistered.store(false);
    // With the temporary path empty and the handle at -1, a later Discard finds nothing to do and
    // leaves the committed list alone.
    tempPath_.clear();
    return {};
}

// Can be called at any time and repeatedly: each part acts only if there is something to close or
// delete. Create uses it to drop an earlier unfinished file.
void OutputFile::Discard() {
    if (handle_ != -1) {
        CloseHandle(Handle(handle_));
        handle_ = -1;
    }
    if (!tempPath_.empty()) {
        tempRegistered.store(false);
        DeleteFileW(WidePath(tempPath_).c_str());
        tempPath_.clear();
    }
}

// No lock is taken on Windows: the call succeeds at once, without waiting, looking at the flag or
// calling the callback.
Failure ListLock::Take(const std::string&, const std::atomic<bool>&, void (*)(void*), void*) {
    return {};
}

void ListLock::Release() {
    handle_ = -1;
}

void LocalNowTexts(std::string& dateText, std::string& timeText) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    WindowTimeTexts(now, dateText, timeText);
}

void UtcStampTexts(std::int64_t stampSeconds, std::string& dateText, std::string& timeText) {
    const FILETIME stamp = FileTimeOf(stampSeconds);
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&stamp, &time)) {
        // A stamp outside the range Windows can convert shows as "?" in both texts.
        dateText = timeText = "?";
        return;
    }
    WindowTimeTexts(time, dateText, timeText);
}

namespace {

// Stays set once raised, so an early failure is still reported at the end even if later writes
// succeed.
bool stdoutFailed = false; // a write to standard output failed

} // namespace

void WriteStdout(std::string_view bytes) {
    if (!WriteTo(stdout, STD_OUTPUT_HANDLE, bytes)) {
        stdoutFailed = true;
    }
}

void WriteStderr(std::string_view bytes) {
    WriteTo(stderr, STD_ERROR_HANDLE, bytes);
    // A redirected stderr may be buffered, so each message is pushed out at once and keeps its
    // place beside other output.
    std::fflush(stderr);
}

Failure FinishStdout() {
    // fwrite may only fill the buffer, so a full disk can first show in this flush. Call it after
    // the last WriteStdout.
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || stdoutFailed || std::ferror(stdout)) {
        // A failed WriteConsoleW does not set errno, so EIO stands in when it is 0 and the message
        // does not claim success.
        return Failure{FailureKind::Other, std::strerror(errno != 0 ? errno : EIO)};
    }
    return {};
}

bool StderrIsTerminal() {
    return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
}

void CatchInterrupt(std::atomic<bool>* flag) {
    // The pointer is set before the handler is installed, so that an early Ctrl+C already finds
    // the flag.
    interruptFlag = flag;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int InterruptExitCode() {
    return 130; // Ctrl+C and Ctrl+Break alike, as a shell reports a process they end
}

unsigned HardwareThreads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // The count covers the current processor group, which holds at most 64, and the result is at
    // least 1.
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

} // namespace zavrik::cli
