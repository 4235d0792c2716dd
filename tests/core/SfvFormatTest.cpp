/*
 * Checks the SFV reader and writer against literal texts. Parser inputs sit in one table and run
 * through ParseCopy, which gathers the entries the parser hands to its callback and pairs them
 * with the verdict, so partial results of a refused text are compared too. Writer tests format
 * lines into caller-sized buffers. WorkedExampleText joins such lines into a complete file, which
 * one test compares byte for byte and another feeds back through the parser.
 */
#include "core/sfv/SfvFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zavrik {
namespace {

using namespace std::string_literals;

using Entries = std::vector<std::pair<std::string, std::string>>; // name, CRC text

// Entries handed over before a refusal stay here beside the Refused verdict, so a case can check
// both.
struct ParseResult {
    SfvVerdict verdict;
    Entries entries;
};

// Parses from an exactly-sized heap copy, so a read past the last byte shows under ASan.
ParseResult ParseCopy(const std::string& text) {
    // An empty text gives a zero-length array, for which new still returns a non-null pointer, so
    // the copy of zero bytes and the span stay valid.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    ParseResult result{SfvVerdict::Refused, {}};
    auto record = [&](const SfvEntry& entry) {
        // Copies both texts into owned strings, so the result does not depend on bytes, which is
        // freed when this function returns.
        result.entries.emplace_back(std::string(entry.name), std::string(entry.crcText));
    };
    result.verdict = ParseSfvText(std::span(bytes.get(), text.size()), record);
    return result;
}

// A failed comparison prints a word instead of a number. Any value but Accepted reads as Refused.
const char* VerdictName(SfvVerdict verdict) {
    return verdict == SfvVerdict::Accepted ? "Accepted" : "Refused";
}

// The two sides of the name limit: 255 bytes pass, 256 are refused. Both must stay above
// kParseCases, which copies them while being initialized, and initialization within a source file
// runs from top to bottom.
const std::string kName255(255, 'n');
const std::string kName256(256, 'n');

struct ParseCase {
    const char* name;
    std::string text;
    SfvVerdict verdict;
    Entries entries;
};

// Entry lines are read as a name up to the first space, then exactly eight bytes of CRC text, then
// a skip to the line feed. In "a.txt 1234\r\nb.txt 9ABCDEF0" the eight bytes are 1234, CR, LF, b
// and the dot, so the rest of b.txt's line is skipped and reading resumes at c.txt. The text
// holding a zero byte needs the s suffix, since conversion from a plain literal would stop at that
// byte.
const ParseCase kParseCases[] = {
    {"empty text", "", SfvVerdict::Accepted, {}},
    {"comments, blank lines, spaces and tabs only",
     ";comment\r\n\r\n  \t \r\n;last comment, no line end",
     SfvVerdict::Accepted,
     {}},
    {"entry lines with CR LF",
     "a.txt 12345678\r\nb.txt 9ABCDEF0\r\n",
     SfvVerdict::Accepted,
     {{"a.txt", "12345678"}, {"b.txt", "9ABCDEF0"}}},
    {"last entry without line end",
     ";x\r\na.txt 12345678",
     SfvVerdict::Accepted,
     {{"a.txt", "12345678"}}},
    {"leading blanks skipped, then a comment still opens",
     " \t;a.txt 12345678\r\n\t b.txt 9ABCDEF0\r\n",
     SfvVerdict::Accepted,
     {{"b.txt", "9ABCDEF0"}}},
    {"';' inside or ending a name belongs to it; after the CRC the line is ignored",
     "a;b; 12345678 ;note ; c.txt 00000000\r\nd.txt 9ABCDEF0\r\n",
     SfvVerdict::Accepted,
     {{"a;b;", "12345678"}, {"d.txt", "9ABCDEF0"}}},
    {"any byte after the first belongs to a name",
     "a\t\0\xff; 12345678"s,
     SfvVerdict::Accepted,
     {{"a\t\0\xff;"s, "12345678"}}},
    {"two spaces make the second the CRC's first byte",
     "a.txt  12345678\r\nb.txt 9ABCDEF0",
     SfvVerdict::Accepted,
     {{"a.txt", " 1234567"}, {"b.txt", "9ABCDEF0"}}},
    {"lowercase and non-hex CRC text passed unchanged",
     "a.txt cbf4392g\r\n",
     SfvVerdict::Accepted,
     {{"a.txt", "cbf4392g"}}},
    {"a line without a space runs on into the next",
     "a.txt\r\nb.txt 12345678\r\n",
     SfvVerdict::Accepted,
     {{"a.txt\r\nb.txt", "12345678"}}},
    {"CRC text cut by a line end takes the next line's bytes",
     "a.txt 1234\r\nb.txt 9ABCDEF0\r\nc.txt 00000000\r\n",
     SfvVerdict::Accepted,
     {{"a.txt", "1234\r\nb."}, {"c.txt", "00000000"}}},
    {"CR-only line ends: all after the first entry is skipped",
     "a.txt 12345678\rb.txt 9ABCDEF0\rc.txt 00000000\r",
     SfvVerdict::Accepted,
     {{"a.txt", "12345678"}}},
    {"255-byte name", kName255 + " 12345678", SfvVerdict::Accepted, {{kName255, "12345678"}}},
    {"256-byte name", kName256 + " 12345678", SfvVerdict::Refused, {}},
    {"text ends inside a name", "a.txt", SfvVerdict::Refused, {}},
    {"text ends with a 255-byte name", kName255, SfvVerdict::Refused, {}},
    {"text ends with name and a single space", "a.txt ", SfvVerdict::Refused, {}},
    {"fewer than 8 bytes after the space", "a.txt 1234567", SfvVerdict::Refused, {}},
    {"entries before a refusal stay handed over",
     "a.txt 12345678\r\nb.txt 1234",
     SfvVerdict::Refused,
     {{"a.txt", "12345678"}}},
};

TEST(ParseSfvTextTest, ReadsEveryCase) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        const ParseResult result = ParseCopy(c.text);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(result.verdict));
        // Compared after a refusal as well: a callback that had already received a.txt must not be
        // hidden by the verdict.
        EXPECT_EQ(c.entries, result.entries);
    }
}

// The texts of the worked example: two files, summary on, en-US style times and dates.
std::string WorkedExampleText() {
    char line[360];
    std::string text;
    // Every call reuses line, so its text must be appended before the next call. A return of 0
    // would mean that nothing was written.
    EXPECT_NE(0u, FormatSfvHeader(line, sizeof line, "6/14/2003", "4:05:09 PM"));
    text += line;
    EXPECT_NE(0u, FormatSummaryLine(line, sizeof line, 9, "7:30:00 AM", "6/2/2003", "check.txt"));
    text += line;
    EXPECT_NE(0u,
              FormatSummaryLine(line, sizeof line, 0, "11:31:15 PM", "12/31/2002", "empty.dat"));
    text += line;
    // The sample values fit real content: CBF43926 is the CRC-32 of the nine ASCII digits
    // 123456789, matching the size 9 above, and 0 is that of an empty file.
    EXPECT_NE(0u, FormatEntryLine(line, sizeof line, "check.txt", 0xCBF43926u));
    text += line;
    EXPECT_NE(0u, FormatEntryLine(line, sizeof line, "empty.dat", 0x00000000u));
    text += line;
    return text;
}

TEST(SfvWriterTest, WritesWorkedExampleByteForByte) {
    // The second summary line has texts wider than their columns: 11:31:15 PM takes eleven
    // characters where the time is padded to ten, and 12/31/2002 ten where the date is padded to
    // nine. Neither is cut; what follows moves right.
    const std::string expected =
        ";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM\r\n"
        ";Get Zavrik at " +
        std::string(kWebAddress) +
        "\r\n"
        ";\r\n"
        ";            9  7:30:00 AM  6/2/2003 check.txt\r\n"
        ";            0  11:31:15 PM 12/31/2002 empty.dat\r\n"
        "check.txt CBF43926\r\n"
        "empty.dat 00000000\r\n";
    EXPECT_EQ(expected, WorkedExampleText());
}

TEST(SfvWriterTest, WrittenLinesReadBack) {
    char entryLine[300];
    // The part after the blank, file.txt, is exactly eight bytes, so it fills the CRC text and the
    // real CRC is skipped with the rest of the line.
    FormatEntryLine(entryLine, sizeof entryLine, "my file.txt", 0x0ABCDEF0u);
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    const Case kCases[] = {
        {"worked example",
         WorkedExampleText(),
         {{"check.txt", "CBF43926"}, {"empty.dat", "00000000"}}},
        // A space in a name ends it on reading; the rest of the name becomes the CRC text.
        {"name with a space", entryLine, {{"my", "file.txt"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParseResult result = ParseCopy(c.text);
        // Accepted even for the split name, because the parser does not require hexadecimal CRC
        // text. The damage shows in the entries alone.
        EXPECT_STREQ("Accepted", VerdictName(result.verdict));
        EXPECT_EQ(c.entries, result.entries);
    }
}

TEST(SfvWriterTest, PadsColumnsAndWritesFull64BitSizes) {
    struct Case {
        std::uint64_t size;
        const char* line;
    };
    // Sizes are right-aligned in 13 columns, so the ten digits of 4294967295 get three blanks.
    // 4294967296 is the first size beyond 32 bits and would read 0 if narrowed. The 20-digit
    // maximum overflows the column and is written whole.
    constexpr Case kCases[] = {
        {0, ";            0     1:00 AM  1/1/2000 f\r\n"},
        {4294967295u, ";   4294967295     1:00 AM  1/1/2000 f\r\n"},
        {4294967296u, ";   4294967296     1:00 AM  1/1/2000 f\r\n"},
        {18446744073709551615u, ";18446744073709551615     1:00 AM  1/1/2000 f\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        char line[100];
        FormatSummaryLine(line, sizeof line, c.size, "1:00 AM", "1/1/2000", "f");
        EXPECT_STREQ(c.line, line);
    }
}

TEST(SfvWriterTest, FormatsCrcTextAsEightUpperCaseDigits) {
    // Room for eight digits and the terminator. 0x0ABCDEF0 has seven significant digits, so its
    // leading zero shows that the text is padded.
    char text[9];
    FormatCrcText(text, 0x0ABCDEF0u);
    EXPECT_STREQ("0ABCDEF0", text);
    FormatCrcText(text, 0);
    EXPECT_STREQ("00000000", text);
}

// The three line writers share a contract: capacity counts the terminator, the returned length
// does not, and a text that does not fit gives 0 instead of a cut line.
TEST(SfvWriterTest, FitsExactlyOrWritesNothing) {
    using Writer = std::function<std::size_t(char* out, std::size_t capacity)>;
    struct Case {
        const char* name;
        Writer write;
        std::string text;
    };
    const Case kCases[] = {
        {"header",
         [](char* out, std::size_t capacity) {
             return FormatSfvHeader(out, capacity, "12/31/2002", "11:31:15 PM");
         },
         ";32-bit CRC calculated by Zavrik v1.0 on 12/31/2002 at 11:31:15 PM\r\n;Get Zavrik at " +
             std::string(kWebAddress) + "\r\n;\r\n"},
        {"summary line",
         [](char* out, std::size_t capacity) {
             return FormatSummaryLine(out, capacity, 9, "7:30:00 AM", "6/2/2003", "check.txt");
         },
         ";            9  7:30:00 AM  6/2/2003 check.txt\r\n"},
        {"entry line",
         [](char* out, std::size_t capacity) {
             return FormatEntryLine(out, capacity, "check.txt", 0xCBF43926u);
         },
         "check.txt CBF43926\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::size_t length = c.text.size();
        // Exactly-sized heap buffers, so a write past capacity shows under ASan.
        std::unique_ptr<char[]> fits(new char[length + 1]);
        // The entry line has 9 + 1 + 8 + 2 = 20 characters, so 21 bytes are the least that hold
        // it.
        EXPECT_EQ(length, c.write(fits.get(), length + 1));
        EXPECT_EQ(c.text, fits.get());

        std::unique_ptr<char[]> oneShort(new char[length]);
        // The fill shows that the terminator found below was written by the call and was not there
        // before.
        std::memset(oneShort.get(), 'x', length);
        EXPECT_EQ(0u, c.write(oneShort.get(), length));
        EXPECT_STREQ("", oneShort.get());

        // With capacity 0 there is no room even for a terminator, so the byte must keep its value.
        char untouched = 'x';
        EXPECT_EQ(0u, c.write(&untouched, 0));
        EXPECT_EQ('x', untouched);
    }
}

} // namespace
} // namespace zavrik
