// Which files --rename may take for a lost entry: never one that belongs to
// another list beside it, one whose size is not the listed size, or an empty
// file; and still the one file that fits.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

// 10 bytes with the CRC-32 of "abc", 352441C2.
const std::string kSameCrcAsAbc("abcdef\xc9\x28\x86\x27", 10);

TEST(RenameCandidates, OnlyAFileThatCanBeNoOtherListsIsRenamed) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // the list.sfv among them
        std::string renamed;                                    // the rename line, or "" for none
    } cases[] = {
        {"a file another list names",
         {{"list.sfv", "mine.bin 352441C2\r\n"},
          {"theirs.bin", "abc"},
          {"other.sfv", "theirs.bin 352441C2\r\n"}},
         ""},
        {"a file a list in a subfolder names",
         {{"list.sfv", "mine.bin 352441C2\r\n"},
          {"sub/theirs.bin", "abc"},
          {"sub/other.sfv", "theirs.bin 352441C2\r\n"}},
         ""},
        {"an empty file for an empty entry",
         {{"list.sfv", "empty.bin 00000000\r\n"}, {"blank.txt", ""}},
         ""},
        {"the CRC but not the listed size",
         {{"list.sfv", ";            3  4:05:09 PM 6/14/2003 mine.bin\r\nmine.bin 352441C2\r\n"},
          {"longer.bin", kSameCrcAsAbc}},
         ""},
        {"another list naming other files leaves the one that fits",
         {{"list.sfv", "mine.bin 352441C2\r\n"},
          {"moved.bin", "abc"},
          {"theirs.bin", "abc"},
          {"other.sfv", "theirs.bin 352441C2\r\n"}},
         "renamed moved.bin -> mine.bin\n"},
#ifndef _WIN32
        {"a file another list names in another case",
         {{"list.sfv", "mine.bin 352441C2\r\n"},
          {"theirs.bin", "abc"},
          {"other.sfv", "THEIRS.BIN 352441C2\r\n"}},
         ""},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        for (const auto& [name, bytes] : c.files) {
            dir.Write(name, bytes);
        }
        CliRunner cli;
        const RunResult r = cli.Run({"check", "--rename", dir / "list.sfv"});
        EXPECT_EQ(1, r.code) << r.err;
        if (c.renamed.empty()) {
            EXPECT_EQ(std::string::npos, r.out.find("renamed")) << r.out;
        } else {
            EXPECT_NE(std::string::npos, r.out.find(c.renamed)) << r.out << r.err;
        }
        // Every file but the one renamed is where it was, as it was.
        for (const auto& [name, bytes] : c.files) {
            if (c.renamed.find(name + " ->") == std::string::npos) {
                EXPECT_TRUE(fs::exists(dir.Root() / name)) << name;
                EXPECT_EQ(bytes, dir.Read(name)) << name;
            }
        }
    }
}

} // namespace
} // namespace zavrik::cli
