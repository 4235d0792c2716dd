// check over several lists at once, and names matched ignoring letter case:
// each list's entries are its own, and each file is one entry's.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

std::string LostEntries(const std::string& prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += prefix + std::to_string(i) + ".bin 352441C2\r\n";
    }
    return list;
}

// A later list longer than an earlier one: the search for renamed files of
// the first list must not index its entries with the later list's jobs.
TEST(SeveralLists, ALongerLaterListIsSearchedOnItsOwn) {
    const std::vector<std::vector<std::string>> optionSets = {{"--find-renamed"},
                                                              {"--rename", "--dry-run"}};
    for (const std::vector<std::string>& options : optionSets) {
        SCOPED_TRACE(options[0]);
        ScratchFolder dir;
        dir.Write("one.sfv", "gone.bin 352441C2\r\n");
        dir.Write("two.sfv", LostEntries("lost", 300));
        dir.Write("moved.bin", "abc");
        CliRunner cli;
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {dir / "one.sfv", dir / "two.sfv"});
        const RunResult r = cli.Run(args);
        EXPECT_EQ(1, r.code) << r.err;
        EXPECT_NE(std::string::npos, r.out.find(dir / "one.sfv" + ": 0 good, 0 bad, 1 lost"))
            << r.out;
        EXPECT_NE(std::string::npos, r.out.find(dir / "two.sfv" + ": 0 good, 0 bad, 300 lost"))
            << r.out;
        // moved.bin is the one lost entry of the first list, and a tie in the second.
        EXPECT_NE(std::string::npos, r.out.find("lost       gone.bin (found as moved.bin)"))
            << r.out;
        EXPECT_NE(std::string::npos,
                  r.err.find("moved.bin may be more than one lost entry; not renamed to lost0.bin"))
            << r.err;
    }
}

#ifndef _WIN32
// Photo.jpg and photo.jpg are both listed; photo.jpg was renamed away. The
// file Photo.jpg is its own entry's, never photo.jpg's match in another case.
TEST(SeveralLists, AFileAnEntryNamesExactlyIsNoOtherEntrysCaseMatch) {
    const struct {
        const char* kept;  // named exactly by one entry
        const char* moved; // the other entry's file, renamed away
        const char* from;  // what it was renamed to
        const char* to;    // the rename back, as printed
    } cases[] = {
        {"Photo.jpg", "photo.jpg", "moved.jpg", "moved.jpg -> photo.jpg"},
        {"Disc/a.txt", "disc/a.txt", "moved", "moved/a.txt -> disc/a.txt"}, // a folder's case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        ScratchFolder dir;
        dir.Write(c.kept, "abc");
        dir.Write(c.moved, "123456789");
        CliRunner cli;
        ASSERT_EQ(0, cli.Run({"make", "-o", dir / "list.sfv", dir / c.kept, dir / c.moved}).code);
        const std::string movedTop = std::string(c.moved).substr(0, std::string(c.moved).find('/'));
        fs::rename(dir.Root() / movedTop, dir.Root() / c.from);

        const RunResult plain = cli.Run({"check", dir / "list.sfv"});
        EXPECT_EQ(1, plain.code);
        EXPECT_NE(std::string::npos, plain.out.find("good       " + std::string(c.kept) + "\n"))
            << plain.out;
        EXPECT_NE(std::string::npos, plain.out.find("lost       " + std::string(c.moved) +
                                                    "  (No such file or directory)\n"))
            << plain.out;

        const RunResult renamed = cli.Run({"check", "--rename", dir / "list.sfv"});
        EXPECT_NE(std::string::npos, renamed.out.find("renamed " + std::string(c.to) + "\n"))
            << renamed.out << renamed.err;
        EXPECT_EQ("123456789", dir.Read(c.moved));
        EXPECT_EQ("abc", dir.Read(c.kept));
        EXPECT_EQ(0, cli.Run({"check", dir / "list.sfv"}).code);
    }
}

// Many lost names in one folder, some of them there in another case: each is
// found as its own file, whatever the order the folder is looked at in.
TEST(SeveralLists, ManyNamesInAnotherCaseAreEachFound) {
    ScratchFolder dir;
    std::string list;
    for (int i = 0; i < 50; ++i) {
        dir.Write("sub/File" + std::to_string(i) + ".TXT", "abc");
        list += "SUB\\file" + std::to_string(i) + ".txt 352441C2\r\n";
    }
    list += LostEntries("sub/missing", 50);
    dir.Write("list.sfv", list);
    CliRunner cli;
    const RunResult r = cli.Run({"check", "--jobs=4", dir / "list.sfv"});
    EXPECT_NE(std::string::npos, r.out.find(": 50 good, 0 bad, 50 lost, 0 malformed")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("good       SUB\\file7.txt (found as sub/File7.TXT)"))
        << r.out;
}
#endif

} // namespace
} // namespace zavrik::cli
