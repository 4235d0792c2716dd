// The CSV table of a check's results: RFC 4180 quoting, the byte order mark,
// the header and CR LF line ends; and the status behind the window's words.

#include "core/report/CheckDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zavrik::cli::LineProblem;
using zavrik::report::EntryRecord;
using zavrik::report::EntryStatus;
using zavrik::report::FormatResultsCsv;
using zavrik::report::ListRecord;

// Expected once at the start of a table, not once per list. The escape \xBF ends before "list"
// because l is not a hex digit; a header starting with a letter from a to f would need a split
// literal.
const std::string kTableStart = "\xEF\xBB\xBFlist,name,listed,actual,status\r\n";

// The two checksums differ in letter case on purpose: they count as good, and the table must show
// each as it was given. Other tests start from this record and change its status.
EntryRecord Good(std::string name) {
    EntryRecord entry;
    entry.status = EntryStatus::Good;
    entry.name = std::move(name);
    entry.listed = "cbf43926";
    entry.actual = "CBF43926";
    entry.line = 1;
    return entry;
}

struct CsvCase {
    const char* what;
    std::string name;
    std::string field; // the name as its field is written
};

// A name is quoted if it holds a comma, a double quote, CR or LF, or starts or ends with a blank;
// a tab at the end counts too. Double quotes inside are doubled, so a name that is one quote
// becomes four: two around it and two for itself. Bytes that are not valid UTF-8 pass through
// unchanged.
TEST(ResultsCsv, QuotesANameOnlyWhereItMustAndKeepsItsBytes) {
    // The UTF-8 name is split before "e-" because e is a hex digit and would otherwise be read as
    // part of \x9F.
    const CsvCase cases[] = {
        {"plain", "plain.txt", "plain.txt"},
        {"blank inside", "two words.txt", "two words.txt"},
        {"comma", "a,b.txt", "\"a,b.txt\""},
        {"double quote", "say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
        {"only a quote", "\"", "\"\"\"\""},
        {"CR", "a\rb.txt", "\"a\rb.txt\""},
        {"LF", "a\nb.txt", "\"a\nb.txt\""},
        {"CR LF", "a\r\nb.txt", "\"a\r\nb.txt\""},
        {"leading blank", " lead.txt", "\" lead.txt\""},
        {"trailing blank", "trail.txt ", "\"trail.txt \""},
        {"trailing tab", "trail.txt\t", "\"trail.txt\t\""},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e-\xE6\x97\xA5\xE6\x9C\xAC.txt",
         "Gr\xC3\xBC\xC3\x9F"
         "e-\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"not UTF-8", "\xE9t\xE9.txt", "\xE9t\xE9.txt"},
        {"semicolon and apostrophe", "it's;here.txt", "it's;here.txt"},
    };
    for (const CsvCase& c : cases) {
        // The second member is the list's error text, empty for a list that could be read.
        const std::vector<ListRecord> lists = {{"a.sfv", "", {Good(c.name)}}};
        EXPECT_EQ(kTableStart + "a.sfv," + c.field + ",cbf43926,CBF43926,good\r\n",
                  FormatResultsCsv(lists))
            << c.what;
    }
}

// One row is written per entry, in the order given, so a list that could not be read and a list
// without entries leave no row at all.
TEST(ResultsCsv, GivesEveryEntryOfEveryListWithItsStatusWord) {
    EntryRecord bad = Good("bad.bin");
    bad.status = EntryStatus::Bad;
    bad.actual = "00000000";
    EntryRecord lost = Good("lost.bin");
    lost.status = EntryStatus::Lost;
    // A lost file has no actual checksum: its field stays empty between two commas, and the error
    // text does not appear in the table.
    lost.actual.clear();
    lost.error = "No such file or directory";
    EntryRecord malformed;
    malformed.status = EntryStatus::Malformed;
    // Longer than the table allows for a malformed line: of these 300 characters the row keeps the
    // first 255.
    malformed.name = std::string(300, 'x');
    malformed.line = 4;
    malformed.problem = LineProblem::NoChecksum;
    EntryRecord extra;
    extra.status = EntryStatus::Extra;
    extra.name = "extra.bin";
    const std::vector<ListRecord> lists = {
        {"dir, with \"comma\"/one.sfv", "", {Good("good.bin"), bad, lost, malformed}},
        {"unreadable.sfv", "cannot read unreadable.sfv: Permission denied", {}},
        {"empty.sfv", "", {}},
        {"two.sfv", "", {extra}},
    };
    // The list's own path follows the same quoting rule and is repeated in each of its rows.
    const std::string path = "\"dir, with \"\"comma\"\"/one.sfv\"";
    EXPECT_EQ(kTableStart + path + ",good.bin,cbf43926,CBF43926,good\r\n" + path +
                  ",bad.bin,cbf43926,00000000,bad\r\n" + path + ",lost.bin,cbf43926,,lost\r\n" +
                  path + "," + std::string(255, 'x') + ",,,malformed\r\n" +
                  "two.sfv,extra.bin,,,extra\r\n",
              FormatResultsCsv(lists));
}

TEST(ResultsCsv, NoListsGiveTheHeaderAlone) {
    EXPECT_EQ(kTableStart, FormatResultsCsv({}));
}

// The match is exact: "bad!" needs its mark, and another letter case or a blank at the end gives
// no status. "malformed" is a status word of the table but not one of these three.
TEST(StatusOfListWord, TakesTheWindowsThreeWordsAndNothingElse) {
    using zavrik::report::StatusOfListWord;
    const struct {
        const char* word;
        std::optional<EntryStatus> status;
    } cases[] = {
        {"good", EntryStatus::Good}, {"bad!", EntryStatus::Bad},  {"lost", EntryStatus::Lost},
        {"", std::nullopt},          {"bad", std::nullopt},       {"Good", std::nullopt},
        {"lost ", std::nullopt},     {"malformed", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, StatusOfListWord(c.word)) << '"' << c.word << '"';
    }
}

} // namespace
