/*
 * Calls RenameWithoutReplacing and CreateFolder directly on real files in a scratch folder, and
 * checks both the outcome returned and what is on disk afterwards. Each test has its own folder,
 * but the steps inside a test share its files, so their order counts: a refused rename must leave
 * the source in place for the next step to move.
 */
#include "cli/platform/RenameFile.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

TEST(RenameFile, RenamesOnlyToAFreeName) {
    ScratchFolder folder;
    folder.Write("found.bin", "found");
    folder.Write("taken.bin", "keep me");
    folder.Write("sub/deep/other", "x");
    std::string error;
    EXPECT_EQ(RenameWithoutReplacing(folder / "found.bin", folder / "taken.bin", error),
              RenameOutcome::NameTaken);
    EXPECT_EQ(folder.Read("taken.bin"), "keep me");
    EXPECT_EQ(folder.Read("found.bin"), "found");

    // Writing sub/deep/other has already made the folder this moves into; only the name back.bin
    // is new.
    EXPECT_EQ(RenameWithoutReplacing(folder / "found.bin", folder / "sub/deep/back.bin", error),
              RenameOutcome::Renamed)
        << error;
    EXPECT_EQ(folder.Read("sub/deep/back.bin"), "found");
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "found.bin"));

    EXPECT_EQ(RenameWithoutReplacing(folder / "gone.bin", folder / "x.bin", error),
              RenameOutcome::Failed);
    EXPECT_FALSE(error.empty());
}

#ifndef _WIN32
// Needs a file system that tells letter case apart: a.bin, A.BIN and A.bin end as three files with
// their own contents.
TEST(RenameFile, NamesInAnotherCaseAreOtherNamesHere) {
    ScratchFolder folder;
    folder.Write("a.bin", "lower");
    folder.Write("A.BIN", "upper");
    folder.Write("moved", "moved");
    std::string error;
    EXPECT_EQ(RenameWithoutReplacing(folder / "moved", folder / "A.BIN", error),
              RenameOutcome::NameTaken);
    EXPECT_EQ(RenameWithoutReplacing(folder / "moved", folder / "A.bin", error),
              RenameOutcome::Renamed);
    EXPECT_EQ(folder.Read("a.bin"), "lower");
    EXPECT_EQ(folder.Read("A.BIN"), "upper");
    EXPECT_EQ(folder.Read("A.bin"), "moved");
}
#endif

TEST(RenameFile, FoldersAreCreatedOrFoundInPlace) {
    ScratchFolder folder;
    folder.Write("file", "x");
    std::string error;
    EXPECT_TRUE(CreateFolder(folder / "new", error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder.Root() / "new"));
    // A folder already there counts as success, while a plain file of that name does not.
    EXPECT_TRUE(CreateFolder(folder / "new", error)) << error;
    EXPECT_FALSE(CreateFolder(folder / "file", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace zavrik::cli
