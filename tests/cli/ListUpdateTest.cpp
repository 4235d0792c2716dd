/*
 * Checks both halves of extending a list held as text: reading size and name back out of summary
 * comments, and adding lines for new files without disturbing the bytes already there. The work is
 * done on strings in memory, with no file on disk. The composing rows all add the same two
 * entries, so they differ only in the existing text and the summary switch. The last test covers
 * how that switch and the line end are derived from an existing list.
 */
#include "cli/commands/ListUpdate.h"
#include "core/sfv/SummaryLines.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

using namespace std::string_literals;

TEST(SummaryLines, ParsedInTheCommonForms) {
    struct Case {
        const char* line;
        const char* name; // nullptr: not a summary line
        // Needs 64 bits: the 5000000000 row is past the 32-bit limit of 4294967295. Rows with a
        // null name never have it compared.
        std::uint64_t size;
    };
    const Case cases[] = {
        {";            9  7:30:00 AM  6/2/2003 check.txt", "check.txt", 9},
        {";            0  11:31:15 PM 12/31/2002 empty.dat", "empty.dat", 0},
        {";  5000000000  16:05:09 2003-06-14 sub/big file.iso", "sub/big file.iso", 5000000000},
        {";12 16:05.09 14.06.2003 a", "a", 12},
        {"\t;\t12\t16:05:09\t14.06.2003\tb\t", "b", 12},
        {";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM", nullptr, 0},
        {";Get Zavrik at https://zavrik.example.org/", nullptr, 0},
        {";", nullptr, 0},
        {"; 12 not a time 6/2/2003 x", nullptr, 0},
        {"; 12 7:30:00 AM 6/2/2003", nullptr, 0},                  // no name
        {"; 12 7:30:00 AM 6/2/2003 ", nullptr, 0},                 // only a blank for a name
        {"; 99999999999999999999 7:30:00 6/2/2003 x", nullptr, 0}, // beyond 64 bits
        {"check.txt CBF43926", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<SummaryLine> summary = ParseSummaryLine(c.line);
        if (c.name == nullptr) {
            EXPECT_FALSE(summary) << c.line;
            continue;
        }
        // Stops the test here, because the next lines dereference the optional and an empty one
        // has no value to read.
        ASSERT_TRUE(summary) << c.line;
        EXPECT_EQ(summary->name, c.name) << c.line;
        EXPECT_EQ(summary->size, c.size) << c.line;
    }
}

// Mixes line ends on purpose. The second summary ends in a lone CR, so a split at LF alone would
// run the entry line into its name. Of the five lines, only the two with size, time, date and name
// count.
TEST(SummaryLines, FoundInAWholeList) {
    const std::string text = ";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM\r\n"
                             ";\r\n;            9  7:30:00 AM  6/2/2003 check.txt\r\n"
                             ";            0  11:31:15 PM 12/31/2002 empty.dat\r"
                             "check.txt CBF43926\n";
    const std::vector<SummaryLine> lines = FindSummaryLines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "check.txt");
    EXPECT_EQ(lines[1].name, "empty.dat");
}

const std::string kHeader = ";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM\r\n"
                            ";Get Zavrik at https://zavrik.example.org/\r\n;\r\n";

// The first CRC has leading zeros, so its entry must be padded to eight digits (0000ABCD); the
// second name holds a folder and a blank.
std::vector<NewListEntry> TwoNewFiles() {
    return {{"new.bin", 10240, "4:05:09 PM", "6/14/2003", 0x0000ABCDu},
            {"sub/b c.txt", 3, "11:31:15 PM", "12/31/2002", 0xCBF43926u}};
}

TEST(ListUpdate, AppendsAfterTheExistingBytesInTheListsOwnLineEnds) {
    struct Case {
        std::string existing;
        bool withSummary;
        std::string expected;
    };
    // Sizes are right-aligned in 13 columns: 10240 gets eight blanks before it, 3 gets twelve. All
    // summaries come before the first new entry, not paired with their entries.
    const std::string summaries = ";        10240  4:05:09 PM 6/14/2003 new.bin\r\n"
                                  ";            3  11:31:15 PM 12/31/2002 sub/b c.txt\r\n";
    const std::string entries = "new.bin 0000ABCD\r\nsub/b c.txt CBF43926\r\n";
    const std::string old = kHeader + ";            9  7:30:00 AM  6/2/2003 check.txt\r\n"
                                      "check.txt CBF43926\r\n";
    // The s suffix on the NUL row keeps the zero bytes, which a plain literal would lose when
    // converted to a string.
    const Case cases[] = {
        {old, true, old + summaries + entries},
        {old, false, old + entries},
        // A last line without a line end gets one; nothing else changes.
        {"a.txt 00000000", false, "a.txt 00000000\r\nnew.bin 0000ABCD\r\nsub/b c.txt CBF43926\r\n"},
        // LF-only and CR-only lists keep their line ends.
        {"; x\na.txt 00000000\n", false,
         "; x\na.txt 00000000\nnew.bin 0000ABCD\nsub/b c.txt CBF43926\n"},
        {"a.txt 00000000\r", false, "a.txt 00000000\rnew.bin 0000ABCD\rsub/b c.txt CBF43926\r"},
        // NUL padding stays at the end, where readers ignore it.
        {"a.txt 00000000\r\n\0\0"s, false, "a.txt 00000000\r\n"s + entries + "\0\0"s},
        {"", true, summaries + entries},
        // Blank lines at the end stay, however the list ends them.
        {"a.txt 00000000\r\n\r\n", false, "a.txt 00000000\r\n\r\n" + entries},
        {"a.txt 00000000\n\n\n", false,
         "a.txt 00000000\n\n\nnew.bin 0000ABCD\nsub/b c.txt CBF43926\n"},
        {"a.txt 00000000\r\r\n", false, "a.txt 00000000\r\r\n" + entries},
    };
    for (const Case& c : cases) {
        const std::string updated = ComposeUpdatedList(c.existing, TwoNewFiles(), c.withSummary);
        EXPECT_EQ(updated, c.expected) << c.existing;
        // Compares the old text only up to its last byte that is not NUL, since new lines go in
        // before the padding. For the padded row that is 16 of 18 bytes. An empty list gives npos,
        // and npos + 1 wraps to 0, so two empty strings are compared.
        EXPECT_EQ(updated.substr(0, c.existing.find_last_not_of('\0') + 1),
                  c.existing.substr(0, c.existing.find_last_not_of('\0') + 1));
    }
}

TEST(ListUpdate, SummaryLinesFollowTheList) {
    const std::string withSummaries = kHeader + ";            9  7:30:00 AM  6/2/2003 check.txt\r\n"
                                                "check.txt CBF43926\r\n";
    const std::string withoutSummaries = kHeader + "check.txt CBF43926\r\n";
    EXPECT_TRUE(ListWantsSummary(withSummaries, 1));
    EXPECT_FALSE(ListWantsSummary(withoutSummaries, 1));
    EXPECT_TRUE(ListWantsSummary(kHeader, 0)); // nothing to follow: the maker's default
    // The extra CR in front of the CRLF must not make this look like a CR-only list.
    EXPECT_EQ(ListLineEnd("a\r\r\nb"), "\r\n");
}

} // namespace
} // namespace zavrik::cli
