#include "cli/platform/UncachedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

std::string SystemMessage(int error) {
    return std::strerror(error);
}

// Writes back the file's dirty pages, then drops its cached ones, so the reads
// that follow come from the device (pages still dirty would not be dropped).
bool DropCachedPages(int fd) {
    ::fdatasync(fd); // fails harmlessly where there is nothing to write back
    return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

// Turns a direct descriptor into a plain one at the same position.
bool LeaveDirect(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_DIRECT) == 0;
}

ssize_t ReadRetryingSignals(int fd, std::span<std::uint8_t> buffer) {
    ssize_t n;
    do {
        n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

OpenStatus UncachedFile::Open(const std::string& path, std::string& error, bool preferDirect) {
    Close();
    // Non-blocking, so a FIFO named as a file is refused below instead of
    // waiting for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    if (preferDirect) {
        fd = ::open(path.c_str(), flags | O_DIRECT);
        bypass_ = CacheBypass::Direct;
    }
    // EINVAL: the file system does not take direct reads (FUSE, some tmpfs).
    if (fd < 0 && (!preferDirect || errno == EINVAL)) {
        fd = ::open(path.c_str(), flags);
        if (fd >= 0)
            bypass_ = DropCachedPages(fd) ? CacheBypass::DropCache : CacheBypass::None;
    }
    if (fd < 0) {
        const int cause = errno;
        error = SystemMessage(cause);
        return cause == ENOENT || cause == ENOTDIR ? OpenStatus::Missing : OpenStatus::Failed;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = folder ? "Is a directory" : "Not a regular file";
        return OpenStatus::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    atEnd_ = false;
    return OpenStatus::Opened;
}

std::int64_t UncachedFile::Read(std::span<std::uint8_t> buffer, std::string& error) {
    const int fd = static_cast<int>(handle_);
    ssize_t n = ReadRetryingSignals(fd, buffer);
    if (n < 0 && errno == EINVAL && bypass_ == CacheBypass::Direct && !atEnd_) {
        // The file system opened the file for direct reads but refuses them.
        if (LeaveDirect(fd)) {
            bypass_ = DropCachedPages(fd) ? CacheBypass::DropCache : CacheBypass::None;
            n = ReadRetryingSignals(fd, buffer);
        }
    }
    if (n < 0) {
        error = SystemMessage(errno);
        return -1;
    }
    // A short direct read ends at the end of the file, an unaligned position
    // where a further direct read would be refused; read on as plain reads
    // (they find the end, or what was appended since).
    if (bypass_ == CacheBypass::Direct && !atEnd_ && static_cast<std::size_t>(n) < buffer.size()) {
        atEnd_ = true;
        LeaveDirect(fd);
    }
    return n;
}

void UncachedFile::Close() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

} // namespace zavrik::cli
