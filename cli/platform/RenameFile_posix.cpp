/*
 * Renames a file without replacing one that already holds the new name, either by plain paths or
 * below a given folder. For the latter, FolderWalk turns a relative path into an open folder
 * descriptor and a last name, and the rename works on those descriptors, so the folders on the way
 * are not looked up a second time. The system calls come through a RenameCalls table, with a hard
 * link standing in where the no-replace rename is not supported. Folders made for the target are
 * recorded as the walk goes and removed again if the rename fails.
 */
#include "cli/platform/RenameCalls_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

// Sorts an errno value into an outcome. For NameTaken error stays as it was, so callers must go by
// the outcome and not by the text.
RenameOutcome Fail(int cause, std::string& error) {
    if (cause == EEXIST) {
        return RenameOutcome::NameTaken;
    }
    error = std::strerror(cause);
    return RenameOutcome::Failed;
}

// Used for the hard link only: link reports EPERM where the file system has no hard links.
// RenameAtWithoutReplacing tests a shorter list without EPERM, so a rename refused for lack of
// permission is reported and not retried as a link.
bool LacksCall(int cause) {
    return cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP || cause == EPERM;
}

// For file systems without an atomic no-replace rename: a hard link fails when
// the name is taken, as atomically; the old name goes once the new one holds.
RenameOutcome RenameByLink(const RenameCalls& calls, int fromFolder, const std::string& from,
                           int toFolder, const std::string& to, std::string& error) {
    if (calls.link(fromFolder, from.c_str(), toFolder, to.c_str()) != 0) {
        const int cause = errno;
        if (!LacksCall(cause)) {
            return Fail(cause, error);
        }
        error = "this file system can rename only over an existing name, so a file that "
                "appeared there meanwhile would be lost";
        return RenameOutcome::Failed;
    }
    if (calls.unlink(fromFolder, from.c_str()) != 0) {
        // Saved first, since the unlink that undoes the link may overwrite errno.
        const int cause = errno;
        calls.unlink(toFolder, to.c_str()); // both names are the same file: keep the old one
        error = std::string("the old name cannot be removed: ") + std::strerror(cause);
        return RenameOutcome::Failed;
    }
    return RenameOutcome::Renamed;
}

int SystemRenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

int SystemLink(int fromFolder, const char* from, int toFolder, const char* to) {
    // With flags 0 a symbolic link named by from is itself linked, not the file it points to,
    // which matches what a rename would move.
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int SystemUnlink(int folder, const char* name) {
    return ::unlinkat(folder, name, 0);
}

// Owns one file descriptor, with -1 for none. Declaring the moves rules out copies, so no
// descriptor is closed twice.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // After the swap the temporary on the right holds the old descriptor and closes it at the end
    // of the statement. FolderWalk relies on this when it steps from one folder to the next.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

// A folder made on the way, kept by its parent so it can be removed again.
struct MadeFolder {
    Descriptor parent;
    std::string name;
};

// Walks the folders of a relative path from base, opening each without
// following a link; makes the missing ones when made is given. A probe stops
// at the first missing folder: the rest would be made.
class FolderWalk {
  public:
    explicit FolderWalk(bool probe = false) : probe_(probe) {}

    // For "a/b/c.txt" this steps into a, then b, and leaves "c.txt" as the leaf without looking it
    // up. base itself may be a link; only the parts below it are held to the rule. walked_ and
    // missing_ are not reset, so use a new walk for each path.
    RenameOutcome Open(const std::string& base, const std::string& path,
                       std::vector<MadeFolder>* made, std::string& error) {
        folder_ = Descriptor(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_.Get() < 0) {
            return Fail(errno, error);
        }
        std::size_t at = 0;
        for (std::size_t slash; (slash = path.find('/', at)) != std::string::npos && !missing_;
             at = slash + 1) {
            const RenameOutcome step = Step(path.substr(at, slash - at), made, error);
            if (step != RenameOutcome::Renamed) {
                return step;
            }
        }
        leaf_ = path.substr(at);
        // The loop sees only parts followed by a slash, so a final ".." has to be caught here.
        return leaf_ == ".." ? Outside("..", error) : RenameOutcome::Renamed;
    }

    int Folder() const { return folder_.Get(); }
    const std::string& Leaf() const { return leaf_; }

  private:
    RenameOutcome Outside(const std::string& part, std::string& error) {
        error = walked_ + part;
        return RenameOutcome::Outside;
    }

    RenameOutcome Step(const std::string& part, std::vector<MadeFolder>* made, std::string& error) {
        // Empty parts come from doubled or leading slashes: "/a//b/f" is walked as a, then b,
        // still below base.
        if (part.empty() || part == ".") {
            return RenameOutcome::Renamed;
        }
        if (part == "..") {
            return Outside(part, error);
        }
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder_.Get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT && probe_) {
            missing_ = true;
            return RenameOutcome::Renamed;
        }
        if (next < 0 && errno == ENOENT && made != nullptr) {
            // EEXIST means the folder appeared after the first open. It is not recorded, so a
            // later failure leaves it alone, and the second open still refuses it if it is a link.
            if (::mkdirat(folder_.Get(), part.c_str(), 0777) == 0) {
                // A duplicate, because folder_ moves on to the new folder below and closes its own
                // descriptor.
                made->push_back({Descriptor(::dup(folder_.Get())), part});
            } else if (errno != EEXIST) {
                return Fail(errno, error);
            }
            next = ::openat(folder_.Get(), part.c_str(), flags);
        }
        if (next < 0) {
            // The errno for a link met with these flags does not tell it apart from a plain file,
            // so the entry itself is examined. The cause is kept because fstatat may overwrite
            // errno.
            const int cause = errno;
            struct stat st;
            if (::fstatat(folder_.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                return Outside(part, error);
            }
            error = walked_ + part + ": " + std::strerror(cause);
            return RenameOutcome::Failed;
        }
        folder_ = Descriptor(next);
        walked_ += part + "/";
        return RenameOutcome::Renamed;
    }

    Descriptor folder_;
    std::string leaf_;
    // The folders passed so far, each with a trailing slash; it serves only the messages, as in
    // "a/b" when b is a link inside a.
    std::string walked_;
    bool probe_;
    // Set by Step when a probe meets a folder that does not exist; it ends the loop in Open.
    bool missing_ = false;
};

// Goes backwards because a folder can be removed only when empty: after making a and a/b, b goes
// first. One that has meanwhile received other files stays, and the failure is ignored.
void RemoveMadeFolders(std::vector<MadeFolder>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ::unlinkat(it->parent.Get(), it->name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

const RenameCalls& SystemRenameCalls() {
    static const RenameCalls calls{SystemRenameNoReplace, SystemLink, SystemUnlink};
    return calls;
}

RenameOutcome RenameAtWithoutReplacing(const RenameCalls& calls, int fromFolder,
                                       const std::string& from, int toFolder, const std::string& to,
                                       std::string& error) {
    if (calls.renameNoReplace(fromFolder, from.c_str(), toFolder, to.c_str()) == 0) {
        return RenameOutcome::Renamed;
    }
    const int cause = errno;
    if (cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP) {
        return RenameByLink(calls, fromFolder, from, toFolder, to, error);
    }
    return Fail(cause, error);
}

// Both paths are resolved as the system does it, through links on the way; only RenameBelowFolder
// refuses those.
RenameOutcome RenameWithoutReplacing(const std::string& from, const std::string& to,
                                     std::string& error) {
    return RenameAtWithoutReplacing(SystemRenameCalls(), AT_FDCWD, from, AT_FDCWD, to, error);
}

RenameOutcome RenameBelowFolder(const std::string& folder, const std::string& from,
                                const std::string& to, std::string& error) {
    FolderWalk source;
    // The source goes first and without a list, so a missing source folder fails before anything
    // is made for the target.
    RenameOutcome outcome = source.Open(folder, from, nullptr, error);
    if (outcome != RenameOutcome::Renamed) {
        return outcome;
    }
    std::vector<MadeFolder> made;
    FolderWalk target;
    outcome = target.Open(folder, to, &made, error);
    if (outcome == RenameOutcome::Renamed) {
        outcome = RenameAtWithoutReplacing(SystemRenameCalls(), source.Folder(), source.Leaf(),
                                           target.Folder(), target.Leaf(), error);
    }
    // Also reached when the target walk itself stops halfway, with some folders already made.
    if (outcome != RenameOutcome::Renamed) {
        RemoveMadeFolders(made);
    }
    return outcome;
}

RenameOutcome ProbeRenameBelowFolder(const std::string& folder, const std::string& to,
                                     std::string& error) {
    FolderWalk target(true);
    return target.Open(folder, to, nullptr, error);
}

bool CreateFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    const int cause = errno;
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder, while a file of that name is
    // reported with mkdir's own error.
    if (cause == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    error = std::strerror(cause);
    return false;
}

} // namespace zavrik::cli
