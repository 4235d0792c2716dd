// Renaming without replacing on file systems that lack an atomic no-replace
// rename: the system calls stood in for, the files real.
#include "cli/platform/RenameCalls_posix.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

// Gives the errno of a file system that does not know the rename flag asked for, so that
// RenameAtWithoutReplacing has to go on to a hard link.
int NoRenameFlag(int, const char*, int, const char*) {
    errno = EINVAL;
    return -1;
}
// EPERM is what linkat gives where the file system cannot make hard links. With NoRenameFlag
// before it, no way is left to rename without replacing.
int NoHardLinks(int, const char*, int, const char*) {
    errno = EPERM;
    return -1;
}
// linkat never replaces: it fails with EEXIST when the new name exists, and the taken-name case
// rests on that.
int RealLink(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::linkat(fromFolder, from, toFolder, to, 0);
}
int RealUnlink(int folder, const char* name) {
    return ::unlinkat(folder, name, 0);
}
// Removing the old name fails, as in a folder the user may add to but not remove from.
int UnlinkOnlyTheNewName(int folder, const char* name) {
    // Compared by ending, since the test passes whole paths. Removing to.bin still works, so a
    // link already made can be taken back: that case expects found.bin alone to be left.
    if (EndsWith(name, "found.bin")) {
        errno = EACCES;
        return -1;
    }
    return RealUnlink(folder, name);
}

TEST(RenameCalls, WithoutAnAtomicRenameNoFileEndsUnderTwoNamesOrIsReplaced) {
    const struct {
        const char* what;
        // The calls stand in the order rename, link, unlink.
        RenameCalls calls;
        bool taken; // to.bin exists already
        RenameOutcome outcome;
        bool fromStays, toHoldsFound;
        std::string error; // a part of it
    } cases[] = {
        {"by a hard link",
         {NoRenameFlag, RealLink, RealUnlink},
         false,
         RenameOutcome::Renamed,
         false,
         true,
         ""},
        {"a hard link to a taken name",
         {NoRenameFlag, RealLink, RealUnlink},
         true,
         RenameOutcome::NameTaken,
         true,
         false,
         ""},
        {"the old name cannot go",
         {NoRenameFlag, RealLink, UnlinkOnlyTheNewName},
         false,
         RenameOutcome::Failed,
         true,
         false,
         "the old name cannot be removed"},
        {"no hard links either",
         {NoRenameFlag, NoHardLinks, RealUnlink},
         false,
         RenameOutcome::Failed,
         true,
         false,
         "can rename only over an existing name"},
    };
    // Each case gets a folder of its own, so a to.bin left by one cannot make the name taken for
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        dir.Write("found.bin", "found");
        if (c.taken) {
            dir.Write("to.bin", "keep me");
        }
        std::string error;
        EXPECT_EQ(c.outcome, RenameAtWithoutReplacing(c.calls, AT_FDCWD, dir / "found.bin",
                                                      AT_FDCWD, dir / "to.bin", error));
        EXPECT_EQ(c.fromStays, fs::exists(dir.Root() / "found.bin"));
        EXPECT_EQ(c.toHoldsFound ? "found" : c.taken ? "keep me" : "", dir.Read("to.bin"));
        // Existence is asked for apart from the contents, because a read alone may not tell a
        // missing to.bin from an empty one.
        EXPECT_EQ(c.toHoldsFound || c.taken, fs::exists(dir.Root() / "to.bin"));
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

} // namespace
} // namespace zavrik::cli
