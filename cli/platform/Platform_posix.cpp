// The platform layer on Linux: POSIX files and folders, statx for the birth
// time, the en-US time texts, the terminal and SIGINT.
#include "cli/platform/Platform.h"

#include "core/sfv/PathText.h"
#include "core/text/TimeText.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

namespace zavrik::cli {

namespace {

Failure FailureFromErrno(int error) {
    Failure failure;
    failure.kind = error == ENOENT || error == ENOTDIR ? FailureKind::NotFound
                   : error == EISDIR                   ? FailureKind::Folder
                                                       : FailureKind::Other;
    failure.text = std::strerror(error);
    return failure;
}

Failure KindFailure(FailureKind kind, const char* text) {
    return Failure{kind, text};
}

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    return S_ISDIR(mode) ? FileKind::Folder : FileKind::Other;
}

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

void ClearNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

// Whether a failed read is to be tried again: interrupted, or refused for
// O_NONBLOCK. Reads of regular files ignore that flag today, so it is left
// on them (two calls saved per file) and cleared only if a read ever heeds it.
bool TryAgain(int fd, int error) {
    if (error == EAGAIN) {
        ClearNonBlocking(fd);
        return true;
    }
    return error == EINTR;
}

std::atomic<bool>* interruptFlag = nullptr;
volatile sig_atomic_t caughtSignal = 0; // the first signal that asked the run to stop
volatile sig_atomic_t interrupts = 0;

// The temporary list being written, removed by a second Ctrl+C that ends the
// process before the run can remove it itself.
char tempToRemove[4096];
volatile sig_atomic_t tempRegistered = 0;

void RegisterTemp(const std::string& path) {
    tempRegistered = 0;
    if (path.size() < sizeof tempToRemove) {
        std::memcpy(tempToRemove, path.c_str(), path.size() + 1);
        tempRegistered = 1;
    }
}

// A named pipe opened without blocking reads as empty until a writer comes:
// waits for its first bytes, or for a writer to have come and gone.
void WaitForWriter(int fd) {
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR &&
           !(interruptFlag != nullptr && interruptFlag->load())) {
    }
}

// Opens without blocking on a pipe or device, then looks at what it is.
Failure OpenChecked(const std::string& path, bool pipesToo, std::intptr_t& handle,
                    std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return FailureFromErrno(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return FailureFromErrno(error);
    }
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !(pipesToo && S_ISFIFO(st.st_mode))) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? KindFailure(FailureKind::Folder, "Is a directory")
                                   : KindFailure(FailureKind::NotRegular, "Not a regular file");
    }
    if (!regular) {
        ClearNonBlocking(fd);
        WaitForWriter(fd);
    }
    if (regular && st.st_size >= (8 << 20)) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // worth its call on big files only
    }
    handle = fd;
    size = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    return {};
}

// Standard input as a list: a file or a pipe; a terminal would wait for typing.
Failure OpenStdin(std::intptr_t& handle, std::uint64_t& size, bool& pipe) {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) {
        return FailureFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        return KindFailure(FailureKind::Other,
                           S_ISCHR(st.st_mode) && ::isatty(STDIN_FILENO)
                               ? "standard input is a terminal; give the list through a pipe or "
                                 "'< LIST.sfv'"
                               : "standard input is not a file or a pipe");
    }
    // A descriptor of its own, so closing the list leaves standard input open.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        return FailureFromErrno(errno);
    }
    handle = fd;
    size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    pipe = !S_ISREG(st.st_mode);
    return {};
}

// The first Ctrl+C (or termination request) asks the run to stop; a second
// ends the process at once, as the signal would, leaving no temporary list.
void OnInterrupt(int signal) {
    if (caughtSignal == 0) {
        caughtSignal = signal;
    }
    const bool second = interrupts != 0;
    interrupts = 1;
    if (second) {
        if (tempRegistered != 0) {
            ::unlink(tempToRemove);
        }
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal); // delivered as this handler returns
        return;
    }
    if (interruptFlag != nullptr) {
        interruptFlag->store(true);
    }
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
    const Failure failure = OpenChecked(path, true, handle_, size_);
    struct stat st {};
    pipe_ = !failure && ::fstat(Fd(handle_), &st) == 0 && !S_ISREG(st.st_mode);
    return failure;
}

std::int64_t InputFile::Read(void* buffer, std::size_t size, Failure& failure) {
    for (;;) {
        const ssize_t got = ::read(Fd(handle_), buffer, size);
        if (got >= 0) {
            return got;
        }
        const bool interrupted = interruptFlag != nullptr && interruptFlag->load();
        if (!TryAgain(Fd(handle_), errno) || (pipe_ && interrupted)) {
            failure = FailureFromErrno(errno);
            return -1;
        }
    }
}

std::int64_t InputFile::ReadCached(void* buffer, std::size_t size, Failure& failure) {
    iovec part{buffer, size};
    for (;;) {
        const ssize_t got = ::preadv2(Fd(handle_), &part, 1, -1, RWF_NOWAIT);
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN || errno == EOPNOTSUPP || errno == EINVAL) {
            return kNotCached; // not in the cache, or a file system that cannot tell
        }
        if (errno != EINTR) {
            failure = FailureFromErrno(errno);
            return -1;
        }
    }
}

std::int64_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size,
                               Failure& failure) {
    for (;;) {
        const ssize_t got = ::pread(Fd(handle_), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (!TryAgain(Fd(handle_), errno)) {
            failure = FailureFromErrno(errno);
            return -1;
        }
    }
}

// Maps the file a window at a time (nothing is read by that) and asks which
// of its pages are resident.
bool InputFile::WhollyCached() const {
    constexpr std::uint64_t kWindowBytes = 256u << 20;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident;
    for (std::uint64_t at = 0; at < size_; at += kWindowBytes) {
        const auto length = static_cast<std::size_t>(std::min(kWindowBytes, size_ - at));
        void* map =
            ::mmap(nullptr, length, PROT_READ, MAP_SHARED, Fd(handle_), static_cast<off_t>(at));
        if (map == MAP_FAILED) {
            return false;
        }
        resident.resize((length + page - 1) / page);
        const int done = ::mincore(map, length, resident.data());
        ::munmap(map, length);
        if (done != 0 || std::any_of(resident.begin(), resident.end(), [](unsigned char pageState) {
                return (pageState & 1) == 0;
            })) {
            return false;
        }
    }
    return true;
}

void InputFile::Close() {
    if (handle_ >= 0) {
        ::close(Fd(handle_));
        handle_ = -1;
    }
    pipe_ = false;
}

FileStatus StatPath(const std::string& path) {
    FileStatus status;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0) {
        status.isLink = S_ISLNK(sx.stx_mode);
    }
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
                &sx) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            status.error = std::strerror(errno);
        }
        return status;
    }
    status.kind = KindOfMode(sx.stx_mode);
    status.size = sx.stx_size;
    const bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    status.stampSeconds = hasBirth ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    status.hasStamp = hasBirth || (sx.stx_mask & STATX_MTIME) != 0;
    return status;
}

Failure ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return FailureFromErrno(errno);
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry item;
        item.name = name;
        if (entry->d_type == DT_REG || entry->d_type == DT_DIR) {
            item.kind = entry->d_type == DT_REG ? FileKind::Regular : FileKind::Folder;
        } else {
            const FileStatus status = StatPath(path + "/" + name);
            item.kind = status.kind;
            item.isLink = status.isLink;
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return {};
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return NormalPath(path);
    }
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) {
            return NormalPath("/" + path);
        }
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    return NormalPath(cwd + "/" + path);
}

std::string ListedNameBytes(const std::string& name) {
    return name;
}

bool FileNamesAreCaseSensitive() {
    return true;
}

namespace {

// The file a path names once every symbolic link on the way to it is
// followed; a link to a file not yet there names where it will be.
std::string FollowLinks(const std::string& path) {
    std::string target = AbsolutePath(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            break;
        }
        link.resize(static_cast<std::size_t>(length));
        target = NormalPath(link[0] == '/' ? link : FolderOf(target) + "/" + link);
    }
    return target;
}

// Links that lead back to each other, or on past any sensible depth, end at
// no file: writing "through" them would replace the last link with a file.
bool EndsAtALink(const std::string& target) {
    struct stat st {};
    return ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file that is there but may not be written: no write permission for
// anyone (refused even where root could write it, as the window refuses a
// read-only file), or none for this user.
bool IsReadOnly(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The replaced file's owner and mode on its replacement: the owner first, as
// a change of owner clears set-user-ID bits. An owner this user may not give
// stays this user's; the group is still tried on its own.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// The rename itself on disk: without this, a power loss soon after can
// leave the folder as it was, the new list nowhere.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string FileBehindLinks(const std::string& path) {
    return FollowLinks(path);
}

Failure OutputFile::CheckReplaceable(const std::string& finalPath) {
    const std::string target = FollowLinks(finalPath);
    if (EndsAtALink(target)) {
        return KindFailure(FailureKind::Other, "its links lead to no file");
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && IsReadOnly(target, old)) {
        return KindFailure(FailureKind::Other, "it is read-only");
    }
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return FailureFromErrno(errno);
    }
    return {};
}

Failure OutputFile::Create(const std::string& finalPath) {
    Discard();
    finalPath_ = FollowLinks(finalPath);
    if (EndsAtALink(finalPath_)) {
        return KindFailure(FailureKind::Other, "its links lead to no file");
    }
    struct stat old {};
    const bool replacing = ::stat(finalPath_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && IsReadOnly(finalPath_, old)) {
        return KindFailure(FailureKind::Other, "it is read-only");
    }
    std::random_device random;
    const std::string folder = FolderOf(finalPath_);
    const std::string base = finalPath_.substr(finalPath_.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random());
        const std::string temp = folder + (folder.back() == '/' ? "" : "/") + "." + base + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replacing) {
                KeepOwnerAndMode(fd, old);
            }
            handle_ = fd;
            tempPath_ = temp;
            RegisterTemp(temp);
            return {};
        }
        if (errno != EEXIST) {
            return FailureFromErrno(errno);
        }
    }
    return FailureFromErrno(EEXIST);
}

Failure OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(Fd(handle_), bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FailureFromErrno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

Failure OutputFile::Commit() {
    // On disk before the rename, so a crash leaves the old file or the whole new one.
    if (::fsync(Fd(handle_)) != 0) {
        const Failure failure = FailureFromErrno(errno);
        Discard();
        return failure;
    }
    const int closed = ::close(Fd(handle_));
    handle_ = -1;
    if (closed != 0) {
        const Failure failure = FailureFromErrno(errno);
        Discard();
        return failure;
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        const Failure failure = FailureFromErrno(errno);
        Discard();
        return failure;
    }
    tempRegistered = 0;
    tempPath_.clear();
    SyncFolderOf(finalPath_);
    return {};
}

void OutputFile::Discard() {
    if (handle_ >= 0) {
        ::close(Fd(handle_));
        handle_ = -1;
    }
    if (!tempPath_.empty()) {
        tempRegistered = 0;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

Failure ListLock::Take(const std::string& path, const std::atomic<bool>& interrupted,
                       void (*onWait)(void* context), void* context) {
    Release();
    bool told = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            return FailureFromErrno(errno);
        }
        int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK && interrupted.load()) {
            errno = EINTR;
        } else if (locked != 0 && errno == EWOULDBLOCK) {
            if (!told && onWait != nullptr) {
                onWait(context);
                told = true;
            }
            // A Ctrl+C ends the wait: flock returns EINTR, as no handler restarts calls.
            while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR && !interrupted.load()) {
            }
        }
        if (locked != 0) {
            const Failure failure = FailureFromErrno(errno);
            ::close(fd);
            return failure;
        }
        // Another update may have put a new list in place while this one waited.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(held, named)) {
            handle_ = fd;
            return {};
        }
        ::close(fd);
    }
}

void ListLock::Release() {
    if (handle_ >= 0) {
        ::close(Fd(handle_)); // the lock goes with the descriptor
        handle_ = -1;
    }
}

void LocalNowTexts(std::string& dateText, std::string& timeText) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const CivilTime civil{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    dateText = EnUsDateText(civil);
    timeText = EnUsTimeText(civil);
}

void UtcStampTexts(std::int64_t stampSeconds, std::string& dateText, std::string& timeText) {
    const CivilTime civil = CivilFromUnixSeconds(stampSeconds);
    dateText = EnUsDateText(civil);
    timeText = EnUsTimeText(civil);
}

namespace {

int stdoutError = 0; // the first failure writing standard output

} // namespace

void WriteStdout(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && stdoutError == 0) {
        stdoutError = errno != 0 ? errno : EIO;
    }
}

void WriteStderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

Failure FinishStdout() {
    if (std::fflush(stdout) != 0 && stdoutError == 0) {
        stdoutError = errno != 0 ? errno : EIO;
    }
    if (stdoutError == 0 && std::ferror(stdout)) {
        stdoutError = EIO;
    }
    return stdoutError != 0 ? FailureFromErrno(stdoutError) : Failure{};
}

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void CatchInterrupt(std::atomic<bool>* flag) {
    interruptFlag = flag;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = 0; // no restart: a wait for a lock or a pipe ends with EINTR
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int InterruptExitCode() {
    return 128 + (caughtSignal != 0 ? static_cast<int>(caughtSignal) : SIGINT);
}

unsigned HardwareThreads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

} // namespace zavrik::cli
