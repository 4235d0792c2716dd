#include "cli/platform/RenameFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

RenameOutcome Fail(int cause, std::string& error) {
    if (cause == EEXIST)
        return RenameOutcome::NameTaken;
    error = std::strerror(cause);
    return RenameOutcome::Failed;
}

// For file systems without an atomic no-replace rename: a hard link fails when
// the name is taken, as atomically.
RenameOutcome RenameByLink(const std::string& from, const std::string& to, std::string& error) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return RenameOutcome::Renamed;
    }
    const int cause = errno;
    if (cause != EPERM && cause != EOPNOTSUPP && cause != ENOSYS && cause != EMLINK)
        return Fail(cause, error);
    // No hard links either (FAT, some network shares): look, then rename.
    if (Exists(to))
        return RenameOutcome::NameTaken;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Fail(errno, error);
    return RenameOutcome::Renamed;
}

} // namespace

RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameOutcome::Renamed;
    const int cause = errno;
    if (cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP)
        return RenameByLink(from, to, error);
    return Fail(cause, error);
}

bool CreateFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    const int cause = errno;
    struct stat st;
    if (cause == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    error = std::strerror(cause);
    return false;
}

} // namespace zavrik::cli
