/*
 * Checks how a table of results becomes the records of a saved report. Entries are grouped by
 * list, merged with that list's malformed lines and put in line order, whatever order the rows
 * have. The rule that tells whether every listed entry has been checked is tried on the same
 * table, before and after the open entries get results.
 */
#include <gtest/gtest.h>

#include "window/rules/SavedResults.h"

#include <string>
#include <vector>

namespace {

using zavrik::EntryStatus;
using zavrik::EntryTable;
using zavrik::cli::LineProblem;

// Stands in for the system's message, so the expected text does not depend on the machine's
// language.
std::string ErrorText(std::uint32_t error) {
    return "error " + std::to_string(error);
}

// "status name listed/actual line error" for each record of each list.
std::vector<std::string> Described(const std::vector<zavrik::report::ListRecord>& lists) {
    std::vector<std::string> lines;
    for (const zavrik::report::ListRecord& list : lists) {
        lines.push_back("list " + list.path);
        for (const zavrik::report::EntryRecord& entry : list.entries) {
            lines.push_back(std::string(zavrik::report::StatusWord(entry.status)) + " " +
                            entry.name + " " + entry.listed + "/" + entry.actual + " " +
                            std::to_string(entry.line) + " " + entry.error);
        }
    }
    return lines;
}

TEST(SavedResultsTest, EachListGivesItsCheckedEntriesAndMalformedLinesInLineOrder) {
    EntryTable table;
    table.AddList("C:\\one.sfv");
    table.AddList("C:\\sub\\two.sfv", "sub\\"); // its names show after "sub\"
    // Rows in another order than their lines, as a sorted list holds them.
    table.Append("b.txt", "22222222", 0, 0, 5);
    table.Append("a.txt", "11111111", 0, 0, 2);
    table.Append("not-checked.txt", "33333333", 0, 0, 3);
    table.Append("sub\\c.txt", "44444444", 0, 1, 1);
    table.Append("added.txt", "", 0); // an added file, never checked
    table.Append("made.txt", "55555555", 0, 0, 7);
    table.Source(0).malformed = {{4, "garbage here", LineProblem::NoChecksum},
                                 {1, "CBF43926", LineProblem::NoName}};
    table.SetResult(0, "00000000", EntryStatus::Lost, 2);
    table.SetResult(1, "11111111", EntryStatus::Good);
    table.SetResult(3, "ABCDEF01", EntryStatus::Bad);
    table.SetResult(5, "55555555", EntryStatus::Done);

    EXPECT_EQ((std::vector<std::string>{
                  "list C:\\one.sfv",
                  "malformed CBF43926 / 1 ",
                  "good a.txt 11111111/11111111 2 ",
                  "malformed garbage here / 4 ",
                  "lost b.txt 22222222/ 5 error 2",
                  "list C:\\sub\\two.sfv",
                  "bad c.txt 44444444/ABCDEF01 1 ",
              }),
              Described(zavrik::CheckRecords(table, ErrorText)));
    EXPECT_FALSE(zavrik::EveryListedEntryChecked(table)) << "not-checked.txt and made.txt";
    table.SetResult(2, "33333333", EntryStatus::Good);
    table.SetResult(5, "55555555", EntryStatus::Good);
    EXPECT_TRUE(zavrik::EveryListedEntryChecked(table)) << "the added file is no list's";
}

} // namespace
