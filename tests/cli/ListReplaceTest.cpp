// Replacing a list that is there: a read-only one is refused, one another
// program changes meanwhile is left with that change, and the temporary
// files of the write are told apart from a user's files of a like name.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

const std::string kListed = "a.txt 352441C2\r\n";

class ListReplace : public testing::Test {
  protected:
    void SetUp() override {
        dir.Write("a.txt", "abc");
        dir.Write("new.txt", "123456789");
        dir.Write("list.sfv", kListed);
    }
    // The two commands that replace list.sfv.
    std::vector<std::vector<std::string>> Replacers() const {
        return {{"update", dir / "list.sfv"},
                {"make", "-o", dir / "list.sfv", dir / "a.txt", dir / "new.txt"}};
    }
    ScratchFolder dir;
    CliRunner cli;
};

TEST_F(ListReplace, ReadOnlyListIsRefusedAndLeftAsItWas) {
    fs::permissions(dir.Root() / "list.sfv",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> before = dir.Names();
    for (const std::vector<std::string>& args : Replacers()) {
        const RunResult r = cli.Run(args);
        EXPECT_EQ(2, r.code) << args[0];
        EXPECT_NE(std::string::npos, r.err.find(dir / "list.sfv" + ": it is read-only")) << r.err;
        EXPECT_EQ(kListed, dir.Read("list.sfv")) << args[0];
        EXPECT_EQ(before, dir.Names()) << args[0];
    }
}

TEST_F(ListReplace, UpdateKeepsWhatAnotherProgramWroteMeanwhile) {
    const std::string appended = "other.txt 00000000\r\n";
    cli.hook = [&](const std::string&, int call, ChecksumContext&, FileOutcome&) {
        if (call == 0) {
            std::ofstream(dir.Root() / "list.sfv", std::ios::binary | std::ios::app) << appended;
        }
        return false;
    };
    const std::vector<std::string> before = dir.Names();
    const RunResult r = cli.Run({"update", dir / "list.sfv", dir / "new.txt"});
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("another program changed it")) << r.err;
    EXPECT_EQ(kListed + appended, dir.Read("list.sfv"));
    EXPECT_EQ(before, dir.Names());
}

TEST_F(ListReplace, ListsUsersFilesNamedLikeTemporariesAndSkipsOnlyLeftovers) {
    const std::string mine = ".list.sfv.1234abcd.tmp";     // a user's own file
    const std::string leftover = ".list.sfv.0badf00d.tmp"; // left by a run that was killed
    dir.Write(mine, "mine");
    dir.Write(leftover, ";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"update", dir / "list.sfv"},
          std::vector<std::string>{"make", "-o", dir / "list.sfv", PathText(dir.Root())}}) {
        dir.Write("list.sfv", kListed);
        const RunResult r = cli.Run(args);
        EXPECT_EQ(0, r.code) << args[0] << ": " << r.err;
        const std::string list = dir.Read("list.sfv");
        EXPECT_NE(std::string::npos, list.find("\n" + mine + " 69A8D393\r\n")) << list;
        EXPECT_EQ(std::string::npos, list.find(leftover)) << list;
        EXPECT_NE(std::string::npos, r.err.find("skipped " + dir / leftover + ": a temporary list"))
            << r.err;
    }
}

} // namespace
} // namespace zavrik::cli
