/*
 * Checks the steps that find files no list entry names and pair them with entries whose file is
 * lost: listed names are brought to one form, unclaimed files are picked out, sizes decide which
 * of them are worth a checksum, and the CRCs are matched to the lost entries. The steps work on
 * plain values, so nothing is read from disk. Their results are tied together by position, as
 * flags, CRCs and matches refer to files and entries by index.
 */
#include "cli/commands/ExtraFiles.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

std::vector<std::string> Names(const std::vector<FoundFile>& files) {
    std::vector<std::string> names;
    for (const FoundFile& file : files)
        names.push_back(file.name);
    return names;
}

TEST(ExtraFiles, ListedNamesNormalized) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.txt"},
        {"sub\\a.txt", "sub/a.txt"},
        {".\\sub//deep\\\\a.txt", "sub/deep/a.txt"},
        {"./a.txt", "a.txt"},
        {"../up.txt", "../up.txt"},
        {"a b\\c d.txt", "a b/c d.txt"},
        {"", ""},
    };
    for (const auto& [listed, normal] : cases)
        EXPECT_EQ(NormalizeListedName(listed), normal) << listed;
}

TEST(ExtraFiles, UnclaimedFilesAreExtraButNoSfvFile) {
    // The .sfv ending counts in either case and at the end of the name alone: other.SFV is left
    // out, while sub/e.sfv.bak and x.sfvx stay extras.
    const std::vector<FoundFile> found = {
        {"a.txt", 1},     {"B.TXT", 2},      {"list.sfv", 3},      {"other.SFV", 4},
        {"sub/c.bin", 5}, {"sub/deep/d", 6}, {"sub/e.sfv.bak", 7}, {"x.sfvx", 8},
    };
    const std::vector<std::string> claimed = {"a.txt", "sub\\c.bin", "./sub/deep/d", "missing"};
    EXPECT_EQ(Names(FindExtraFiles(found, claimed)),
              (std::vector<std::string>{"B.TXT", "sub/e.sfv.bak", "x.sfvx"}));
    // Where the file system ignores case, "b.txt" claims B.TXT.
    const std::vector<std::string> claimedInOtherCase = {"A.TXT", "b.txt", "SUB/C.BIN"};
    // Folding applies to both sides, yet the result keeps the names as found. This claim list
    // lacks sub/deep/d, so that file is now an extra.
    EXPECT_EQ(Names(FindExtraFiles(found, claimedInOtherCase, FoldAsciiCase)),
              (std::vector<std::string>{"sub/deep/d", "sub/e.sfv.bak", "x.sfvx"}));
    // Where it does not, a name in another case claims nothing.
    EXPECT_EQ(FindExtraFiles(found, claimedInOtherCase).size(), 6u);
}

TEST(ExtraFiles, OnlyExtrasOfAFittingSizeAreChecksummed) {
    const std::vector<FoundFile> extras = {{"a", 10}, {"b", 20}, {"c", 30}};
    const std::vector<LostEntry> sized = {{0x1111, 20}, {0x2222, 30}};
    EXPECT_EQ(ExtrasWorthChecksumming(sized, extras), (std::vector<bool>{false, true, true}));
    // An entry without a size could be any of the files, so a single one makes all three worth
    // reading.
    const std::vector<LostEntry> oneUnsized = {{0x1111, 20}, {0x2222, std::nullopt}};
    EXPECT_EQ(ExtrasWorthChecksumming(oneUnsized, extras), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ExtrasWorthChecksumming({}, extras), (std::vector<bool>{false, false, false}));
}

TEST(ExtraFiles, RenameOnlyWhenOneFileMatchesOneEntry) {
    const std::vector<FoundFile> extras = {
        {"moved.bin", 100}, {"copy1", 7},      {"copy2", 7},
        {"shared", 9},      {"wrongsize", 50}, {"unread", 100},
    };
    // Runs parallel to extras, one CRC for each index; nullopt stands for a file that has no
    // checksum.
    const std::vector<std::optional<std::uint32_t>> crcs = {
        0xAAAA0001u, 0xBBBB0002u, 0xBBBB0002u, 0xCCCC0003u, 0xDDDD0004u, std::nullopt,
    };
    const std::vector<LostEntry> lost = {
        {0xAAAA0001u, 100},          // found once: renamable
        {0xBBBB0002u, std::nullopt}, // two files with its CRC: a tie
        {0xCCCC0003u, 9},            // two entries want "shared"
        {0xCCCC0003u, std::nullopt},
        {0xDDDD0004u, 51},           // the CRC matches but the listed size does not
        {0xEEEE0005u, std::nullopt}, // nowhere
    };
    const std::vector<RenameMatch> matches = MatchLostEntries(lost, extras, crcs);
    ASSERT_EQ(matches.size(), lost.size());
    // The file "unread" also has size 100, but without a CRC it is no candidate and does not turn
    // this match into a tie.
    EXPECT_EQ(matches[0].extras, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(matches[0].renamable);
    EXPECT_EQ(matches[1].extras, (std::vector<std::size_t>{1, 2}));
    EXPECT_FALSE(matches[1].renamable);
    EXPECT_EQ(matches[2].extras, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(matches[2].renamable);
    EXPECT_EQ(matches[3].extras, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(matches[3].renamable);
    // The file "wrongsize" has 50 bytes against the listed 51, so it is dropped from the
    // candidates, not merely marked as not renamable.
    EXPECT_TRUE(matches[4].extras.empty());
    EXPECT_TRUE(matches[5].extras.empty());
    EXPECT_FALSE(matches[5].renamable);
}

} // namespace
} // namespace zavrik::cli
