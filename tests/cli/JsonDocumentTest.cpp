// The whole JSON document the core forms for saved results is, byte for byte,
// the one check --json streams for the same lists.

#include "cli/commands/CheckReport.h"
#include "core/report/CheckDocument.h"
#include "tests/cli/CliTesting.h"
#include "tests/cli/StrictJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavrik::cli {
namespace {

using report::EntryRecord;
using report::ListRecord;

// Leaves foundAs, error and problem at their defaults; a caller that needs one sets it afterwards.
EntryRecord Entry(EntryStatus status, std::string name, std::string listed, std::string actual,
                  std::size_t line) {
    EntryRecord entry;
    entry.status = status;
    entry.name = std::move(name);
    entry.listed = std::move(listed);
    entry.actual = std::move(actual);
    entry.line = line;
    return entry;
}

// Several lists with one of each kind of entry and list the check reports.
std::vector<ListRecord> EveryKind() {
    EntryRecord lostWithError = Entry(EntryStatus::Lost, "gone.bin", "12345678", "", 3);
    lostWithError.error = "Input/output error";
    EntryRecord foundAs = Entry(EntryStatus::Good, "Photo.JPG", "CBF43926", "CBF43926", 4);
    foundAs.foundAs = "photo.jpg";
    // C9 and E9 are the same letter in Latin-1, upper and lower case, and neither byte is valid
    // UTF-8 here. Both ways of forming the document have to write such names alike.
    EntryRecord foundAsLatin = Entry(EntryStatus::Bad, "CAF\xC9.txt", "11111111", "00000000", 5);
    foundAsLatin.foundAs = "caf\xE9.txt";
    EntryRecord malformed = Entry(EntryStatus::Malformed, "CBF43926", "", "", 6);
    malformed.problem = LineProblem::NoName;
    // A long garbage line, written by its start only.
    EntryRecord longLine = Entry(EntryStatus::Malformed, std::string(400, 'z'), "", "", 7);
    longLine.problem = LineProblem::NoChecksum;
    EntryRecord extra = Entry(EntryStatus::Extra, "stray.bin", "", "", 0);
    // The tests below pick lists and entries by index, such as list 1 for the unreadable one and
    // entry 6 for the long line, so a new item belongs at the end or those indexes must change.
    return {
        {"one.sfv",
         "",
         {Entry(EntryStatus::Good, "check.txt", "cbf43926", "CBF43926", 1),
          Entry(EntryStatus::Bad, "with \"quote\"\ttab.txt", "11111111", "00000000", 2),
          lostWithError, foundAs, foundAsLatin, malformed, longLine, extra}},
        {"unreadable.sfv", "cannot read unreadable.sfv: Permission denied", {}},
        {"empty.sfv", "", {}},
        {"\xE9t\xE9/two.sfv", "", {Entry(EntryStatus::Lost, "nothing.bin", "00000000", "", 1)}},
    };
}

// What check --json prints for lists, driven through its report as the check
// command drives it.
std::string Streamed(const std::vector<ListRecord>& lists, bool complete) {
    StringConsole console;
    const std::unique_ptr<CheckReport> json = MakeJsonReport(console, false);
    Tally total;
    for (const ListRecord& record : lists) {
        // The list is filled in full before ListBegin, which receives it whole, and entry i of the
        // list then goes with result i of the record. A list with an error has no entries but
        // still gets its ListBegin and ListEnd.
        CheckedList list;
        list.path = record.path;
        list.error = record.error;
        for (const EntryRecord& entry : record.entries) {
            list.entries.push_back({entry.name, entry.listed, entry.line, entry.problem});
        }
        json->ListBegin(list);
        Tally tally;
        for (std::size_t i = 0; i < record.entries.size(); ++i) {
            const EntryRecord& entry = record.entries[i];
            json->Entry(list.entries[i],
                        EntryResult{entry.status, entry.actual, entry.foundAs, entry.error});
            tally.Add(entry.status);
        }
        json->ListEnd(list, tally);
        total.Add(tally);
    }
    // The count includes lists that could not be read: four for EveryKind, though one of them has
    // an error.
    json->End(total, lists.size(), complete);
    return console.out;
}

TEST(JsonDocument, WholeIsWhatCheckJsonStreamsForTheSameLists) {
    // Besides the full set, a lone empty list and a lone unreadable one are tried, where no
    // neighbour or entry calls for a separator.
    const std::vector<ListRecord> cases[] = {EveryKind(), {EveryKind()[2]}, {EveryKind()[1]}};
    for (const std::vector<ListRecord>& lists : cases) {
        for (const bool complete : {true, false}) {
            const std::string whole = report::FormatCheckDocument(lists, complete);
            EXPECT_EQ(Streamed(lists, complete), whole);
            JsonValue document;
            std::string error;
            // Equal bytes alone would not show that the text is JSON, since both sides could share
            // a mistake; the strict reader checks that separately.
            EXPECT_TRUE(StrictJsonReader::Read(whole, document, error)) << error << "\n" << whole;
        }
    }
}

TEST(JsonDocument, CountsEachListFromItsEntriesAndTotalsThem) {
    JsonValue document;
    std::string error;
    ASSERT_TRUE(
        StrictJsonReader::Read(report::FormatCheckDocument(EveryKind(), false), document, error))
        << error;
    const JsonValue* lists = document.Member("lists");
    ASSERT_NE(nullptr, lists);
    ASSERT_EQ(4u, lists->items.size());
    // A missing member shows as "-", which keeps it apart from a count of 0.
    const auto figures = [](const JsonValue& value) {
        std::string text;
        for (const char* key : {"good", "bad", "lost", "malformed", "extra"}) {
            const JsonValue* member = value.Member(key);
            text += std::string(key) + "=" + (member ? member->text : "-") + " ";
        }
        return text;
    };
    // Good are check.txt and Photo.JPG, bad are the quoted name and the Latin-1 one; the two
    // malformed lines count apart from both.
    EXPECT_EQ("good=2 bad=2 lost=1 malformed=2 extra=1 ", figures(lists->items[0]));
    // The extra count is left out where a list has no extra files, while the other four are
    // written even when 0.
    EXPECT_EQ("good=0 bad=0 lost=0 malformed=0 extra=- ", figures(lists->items[1]));
    EXPECT_EQ("good=0 bad=0 lost=1 malformed=0 extra=- ", figures(lists->items[3]));
    // The totals add up over the lists: lost is 1 from the first and 1 from the last, which makes
    // 2.
    EXPECT_EQ("good=2 bad=2 lost=2 malformed=2 extra=1 ", figures(document));
    EXPECT_EQ("false", document.Member("complete")->text);
    const JsonValue& longLine = lists->items[0].Member("entries")->items[6];
    // Of the 400 characters of the garbage line, the document keeps the first 255.
    EXPECT_EQ(std::string(255, 'z'), longLine.Member("name")->text);
}

} // namespace
} // namespace zavrik::cli
