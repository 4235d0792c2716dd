// The command line's own platform layer: files, folders, the output file, time
// texts, the terminal and Ctrl+C. Platform_posix.cpp and Platform_win.cpp
// implement it; everything else in cli/ is portable and calls only this.
//
// Paths are byte strings. On Linux they go to the system unchanged. On Windows
// each path component that is valid UTF-8 is opened through the wide-character
// API, any other component is read in the ANSI code page.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli {

enum class FileKind { Missing, Regular, Folder, Other };

// Why an open or a read failed; `text` is the system's own wording.
enum class FailureKind { None, NotFound, Folder, NotRegular, Other };
struct Failure {
    FailureKind kind = FailureKind::None;
    std::string text;
    explicit operator bool() const { return kind != FailureKind::None; }
};

struct FileStatus {
    FileKind kind = FileKind::Missing;
    bool isLink = false;    // the path itself is a symbolic link (the rest describes its target)
    std::uint64_t size = 0; // bytes, for a regular file
    // The creation time where the file system keeps one, else the last-write
    // time, as seconds since 1970-01-01 00:00 UTC.
    std::int64_t stampSeconds = 0;
    bool hasStamp = false;
    // Why the path could not be looked at, when it is not simply missing
    // (a name too long, no permission); empty otherwise.
    std::string error;
};

// One file opened for reading: regular files only, so a folder, a device or a
// pipe named as a file is refused at once instead of blocking or reading forever.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { Close(); }

    Failure Open(const std::string& path);
    // Regular files and pipes (a list given as <(command)); never a folder or a
    // device. "-" is standard input, when it is a file or a pipe, not a terminal.
    Failure OpenList(const std::string& path);
    std::uint64_t Size() const { return size_; }
    // Reads at the current position; the count read, 0 at the end, -1 on failure.
    std::int64_t Read(void* buffer, std::size_t size, Failure& failure);
    // As Read, but only what the system's cache holds: kNotCached when the next
    // bytes would have to come from the disk (always, where the system cannot tell).
    static constexpr std::int64_t kNotCached = -2;
    std::int64_t ReadCached(void* buffer, std::size_t size, Failure& failure);
    // Reads at offset without moving the position; safe from several threads at once.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size, Failure& failure);
    // Whether the system's cache holds every byte of the file now, so reading
    // it needs no disk (false where the system cannot tell).
    bool WhollyCached() const;
    void Close();

  private:
    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
    bool pipe_ = false; // a read may wait for a writer: it gives up on an interrupt
};

// The name that stands for standard input where a list is named.
inline constexpr std::string_view kStdinName = "-";

struct FolderEntry {
    std::string name;
    FileKind kind = FileKind::Other;
    bool isLink = false;
};

FileStatus StatPath(const std::string& path);
// The entries of a folder, "." and ".." left out, in the system's order.
Failure ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Absolute and lexically normal ("." and ".." folded, one separator between
// names), with '/' between names on every platform.
std::string AbsolutePath(const std::string& path);
// The file a path names once symbolic links to it are followed (absolute):
// where a list written to path really goes.
std::string FileBehindLinks(const std::string& path);
// A name as a made SFV file lists it. On Windows, a name the ANSI code page
// holds exactly is written in it, as the window writes names; others stay UTF-8.
std::string ListedNameBytes(const std::string& name);

// Whether names that differ only in letter case name different files here.
bool FileNamesAreCaseSensitive();

// The SFV file being made: written to a temporary file beside its final path
// and renamed over it by Commit, so a failed or aborted make leaves no partial
// file under the final name and never touches an existing one. A final path
// that is a symbolic link is written through to the file it names; a file that
// is replaced keeps its mode and, where the system allows, its owner; a file
// that cannot be written to (read-only) is refused, not replaced.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    Failure Create(const std::string& finalPath);
    // What Create would refuse (a read-only file, a folder this user cannot
    // write to), told without making a file, for a run that writes only at its end.
    static Failure CheckReplaceable(const std::string& finalPath);
    Failure Write(std::string_view bytes);
    Failure Commit();
    void Discard(); // removes the temporary file, if any
    const std::string& TempPath() const { return tempPath_; }

  private:
    std::intptr_t handle_ = -1;
    std::string finalPath_; // the file itself, links followed
    std::string tempPath_;
};

// An advisory lock on a list while it is read and replaced, so that two
// updates, or any program that locks the list the same way (flock on Linux),
// take turns instead of one losing the other's lines. Windows has no advisory
// locks: there Take succeeds at once and the update relies on finding the
// list unchanged before it replaces it.
class ListLock {
  public:
    ListLock() = default;
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    ~ListLock() { Release(); }

    // Waits while another holds the lock, calling onWait once first; gives up
    // when interrupted is set (a Ctrl+C while waiting). The lock is on the file
    // the path names when it is taken; one that was replaced while this waited
    // is locked anew.
    Failure Take(const std::string& path, const std::atomic<bool>& interrupted,
                 void (*onWait)(void* context), void* context);
    void Release();

  private:
    std::intptr_t handle_ = -1;
};

// The header's time and date texts for the local time now, and the summary's
// for a file's stamp in UTC; the window's forms ("4:05:09 PM", "6/14/2003").
void LocalNowTexts(std::string& dateText, std::string& timeText);
void UtcStampTexts(std::int64_t stampSeconds, std::string& dateText, std::string& timeText);

// Standard output and error, written as bytes.
void WriteStdout(std::string_view bytes);
void WriteStderr(std::string_view bytes);
// Flushes standard output; says why when it or any write to it failed (a
// full disk, a closed descriptor), so a cut report never passes for a whole one.
Failure FinishStdout();
bool StderrIsTerminal();

// Sets *flag on Ctrl+C (and on a termination request) instead of ending the process.
void CatchInterrupt(std::atomic<bool>* flag);
// The exit code of a run stopped that way, as a shell reports the signal: 130
// for Ctrl+C, 143 for a termination request (SIGTERM).
int InterruptExitCode();

// Processors this process may run on, at least 1.
unsigned HardwareThreads();

} // namespace zavrik::cli
