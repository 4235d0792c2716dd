// --rename stays inside the list's folder as it is on disk, and leaves
// nothing behind when a rename cannot be made.
#include "cli/platform/RenameFile.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

// A rename that fails once its folders are made removes them again:
// found.bin vanishes after it was read and before it is renamed.
TEST(RenameInside, FoldersMadeForARenameThatFailsAreRemoved) {
    ScratchFolder dir;
    dir.Write("found.bin", "abc");
    dir.Write("keep/old.txt", "k");
    dir.Write("list.sfv", "keep/new/deeper/x.bin 352441C2\r\n");
    CliRunner cli;
    cli.hook = [&](const std::string& path, int, ChecksumContext&, FileOutcome& outcome) {
        if (!EndsWith(path, "found.bin")) {
            return false;
        }
        fs::remove(dir.Root() / "found.bin");
        outcome.kind = FileOutcome::Kind::Read;
        outcome.crc = 0x352441C2;
        return true;
    };
    const RunResult r = cli.Run({"check", "--rename", dir / "list.sfv"});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("found.bin not renamed to keep/new/deeper/x.bin: "))
        << r.err;
    EXPECT_EQ(std::vector<std::string>{"old.txt"}, ScratchFolder::NamesOf(dir.Root() / "keep"));
}

TEST(RenameInside, APathLeavingTheFolderIsRefusedAndLeavesNoFolder) {
    ScratchFolder dir;
    dir.Write("in/x.bin", "abc");
    std::string error;
    EXPECT_EQ(RenameOutcome::Outside, RenameBelowFolder(dir / "in", "x.bin", "new/../../y", error));
    EXPECT_TRUE(fs::exists(dir.Root() / "in/x.bin"));
    EXPECT_FALSE(fs::exists(dir.Root() / "in/new"));
    EXPECT_EQ(RenameOutcome::Renamed, RenameBelowFolder(dir / "in", "x.bin", "a/b/y", error))
        << error;
    EXPECT_EQ("abc", dir.Read("in/a/b/y"));
}

#ifndef _WIN32
// The list's folder holds out, a link to a folder beside it. A listed name
// through out would move the file there: refused, and nothing made there.
TEST(RenameInside, ALinkedFolderOnTheWayRefusesTheRename) {
    const struct {
        const char* listed;
        const char* link;             // made as a link to ../elsewhere
        const char* shown;            // the folder the message names
        std::vector<std::string> top; // the names in the list's folder afterwards
    } cases[] = {
        {"out/moved.bin", "out", "out", {"list.sfv", "out", "sub", "x.bin"}},
        {"out/new/deeper/moved.bin", "out", "out", {"list.sfv", "out", "sub", "x.bin"}},
        {"sub/out/new/moved.bin", "sub/out", "sub/out", {"list.sfv", "sub", "x.bin"}},
    };
    for (const auto& c : cases) {
        for (const bool dryRun : {false, true}) {
            SCOPED_TRACE(std::string(c.listed) + (dryRun ? " --dry-run" : ""));
            ScratchFolder dir;
            dir.Write("list/x.bin", "abc");
            dir.Write("list/sub/keep", "k");
            dir.Write("elsewhere/keep", "k");
            fs::create_directory_symlink(dir.Root() / "elsewhere", dir.Root() / "list" / c.link);
            dir.Write("list/list.sfv", std::string(c.listed) + " 352441C2\r\n");
            CliRunner cli;
            std::vector<std::string> args = {"check", "--rename", dir / "list/list.sfv"};
            if (dryRun) {
                args.insert(args.begin() + 1, "--dry-run");
            }
            const RunResult r = cli.Run(args);
            EXPECT_EQ(1, r.code);
            EXPECT_EQ(std::string::npos, r.out.find("rename")) << r.out;
            EXPECT_NE(std::string::npos,
                      r.err.find("x.bin not renamed to " + std::string(c.listed) + ": " + c.shown +
                                 " is a link, and a rename never leaves the list's folder"))
                << r.err;
            EXPECT_EQ("abc", dir.Read("list/x.bin"));
            EXPECT_EQ(std::vector<std::string>{"keep"},
                      ScratchFolder::NamesOf(dir.Root() / "elsewhere"));
            EXPECT_EQ(c.top, ScratchFolder::NamesOf(dir.Root() / "list"));
        }
    }
}

// A check reads "a/../b" through a as it is on disk: through a link, or not
// at all when a is missing; a rename to the text's "b" would repair nothing.
TEST(RenameInside, ANameThroughParentIsNeverARenamesTarget) {
    for (const char* listed : {"out/../moved.bin", "sub/../moved.bin", "gone/../moved.bin"}) {
        SCOPED_TRACE(listed);
        ScratchFolder dir;
        dir.Write("list/x.bin", "abc");
        dir.Write("list/sub/keep", "k");
        dir.Write("elsewhere/keep", "k");
        fs::create_directory_symlink(dir.Root() / "elsewhere", dir.Root() / "list" / "out");
        dir.Write("list/list.sfv", std::string(listed) + " 352441C2\r\n");
        CliRunner cli;
        const RunResult r = cli.Run({"check", "--rename", dir / "list/list.sfv"});
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(std::string::npos, r.out.find("rename")) << r.out;
        EXPECT_NE(std::string::npos, r.err.find("x.bin not renamed to " + std::string(listed) +
                                                ": a name through '..' is never a rename's target"))
            << r.err;
        EXPECT_TRUE(fs::exists(dir.Root() / "list/x.bin"));
        EXPECT_FALSE(fs::exists(dir.Root() / "list/moved.bin"));
    }
}

// The rename lines name files as the terminal is shown them: a control
// character escaped, a very long name cut with a mark.
TEST(RenameInside, RenameLinesShowNamesEscapedAndCut) {
    ScratchFolder dir;
    dir.Write("ren\x1b[7mamed", "abc");
    const std::string longName(5000, 'L');
    dir.Write("list.sfv", "orig 352441C2\r\n" + longName + " 352441C2\r\n");
    CliRunner cli;
    const RunResult r = cli.Run({"check", "--rename", "--dry-run", dir / "list.sfv"});
    EXPECT_EQ(std::string::npos, r.out.find('\x1b')) << r.out;
    EXPECT_EQ(std::string::npos, r.err.find('\x1b')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("ren\\x1b[7mamed may be more than one lost entry"))
        << r.err;
    EXPECT_EQ(std::string::npos, r.err.find(longName)) << "a long name printed whole";
    EXPECT_NE(std::string::npos, r.err.find("(cut: 5000 bytes in all)")) << r.err;

    dir.Write("list.sfv", "orig 352441C2\r\n");
    const RunResult one = cli.Run({"check", "--rename", "--dry-run", dir / "list.sfv"});
    EXPECT_NE(std::string::npos, one.out.find("would rename ren\\x1b[7mamed -> orig\n")) << one.out;
    EXPECT_EQ(std::string::npos, one.out.find('\x1b')) << one.out;
}
#endif

} // namespace
} // namespace zavrik::cli
