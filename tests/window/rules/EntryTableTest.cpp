/*
 * Checks the table behind the entry list: rows are appended, receive their results by index in any
 * order, and can be sorted by a column or put back in appended order. Sorting moves whole rows, so
 * an index held from before is stale afterwards; the returned vector gives, for each new index,
 * the index that row had before. The sorting tests compare against a second, unsorted copy of the
 * same fixture, where an index is also the appended position.
 */
#include <gtest/gtest.h>

#include "window/model/EntryTable.h"

#include <string>
#include <vector>

namespace {

using zavrik::EntryColumn;
using zavrik::EntryStatus;
using zavrik::EntryTable;

// Copies the four shown columns into strings of their own, so a row can be compared as one value.
std::vector<std::string> Row(const EntryTable& table, int index) {
    std::vector<std::string> row;
    for (EntryColumn column :
         {EntryColumn::File, EntryColumn::ListedCrc, EntryColumn::ActualCrc, EntryColumn::Status}) {
        row.emplace_back(table.ColumnText(index, column));
    }
    return row;
}

TEST(EntryTableTest, EachRowShowsItsOwnTextsAsResultsArrive) {
    EntryTable table;
    // Names of every length a list may hold, one after another in one block.
    const std::string longName(255, 'n');
    table.Append("a.bin", "0A1B2C3D", 4096, 0);
    table.Append(longName, "", 0);
    // The size needs more than 32 bits: kept in a 32-bit field, 5 << 32 would read back as 0.
    table.Append("dir\\b c.txt", "CBF43926", uint64_t{5} << 32, 3);
    ASSERT_EQ(3, table.Count());
    EXPECT_EQ((std::vector<std::string>{"a.bin", "0A1B2C3D", "", ""}), Row(table, 0));
    EXPECT_EQ((std::vector<std::string>{longName, "", "", ""}), Row(table, 1));
    EXPECT_EQ(uint64_t{5} << 32, table.Size(2));
    EXPECT_EQ(3, table.List(2));
    EXPECT_EQ(zavrik::kNoList, table.List(1));

    // Results come in another order than the rows, and the long name sits between two short ones,
    // so a text written to the wrong place would show in a neighbouring row.
    table.SetResult(2, "CBF43926", EntryStatus::Good);
    table.SetResult(0, "00000000", EntryStatus::Lost);
    table.SetListed(1, " ");
    table.SetResult(1, "9AE0DAAF", EntryStatus::Done);
    EXPECT_EQ((std::vector<std::string>{"a.bin", "0A1B2C3D", "00000000", "lost"}), Row(table, 0));
    EXPECT_EQ((std::vector<std::string>{longName, " ", "9AE0DAAF", "done"}), Row(table, 1));
    EXPECT_EQ((std::vector<std::string>{"dir\\b c.txt", "CBF43926", "CBF43926", "good"}),
              Row(table, 2));
}

TEST(EntryTableTest, ChecksumTextsKeepEightCharactersAndClearingEmptiesTheTable) {
    EntryTable table;
    // Both checksum texts have nine characters, one more than a row keeps; the ninth is dropped.
    table.Append("x", "123456789", 1);
    table.SetResult(0, "ABCDEFGH9", EntryStatus::Bad);
    EXPECT_EQ((std::vector<std::string>{"x", "12345678", "ABCDEFGH", "bad!"}), Row(table, 0));
    table.Clear();
    EXPECT_EQ(0, table.Count());
    EXPECT_FALSE(table.Has(0));
    // Indexes start at 0 again after Clear, and the new row must show nothing of the checksum and
    // status that the old row 0 had.
    table.Append("y", "", 0);
    EXPECT_EQ((std::vector<std::string>{"y", "", "", ""}), Row(table, 0));
}

// Names that sort differently by bytes, by letters alone and by letters with
// case breaking ties; listed and actual texts and statuses with ties.
EntryTable SortingFixture() {
    EntryTable table;
    table.AddList("one.sfv");
    const struct {
        const char* name;
        const char* listed;
        const char* actual;
        EntryStatus status;
    } rows[] = {
        {"b.bin", "CAFE0000", "CAFE0000", EntryStatus::Good},
        {"README", "00000001", "FFFFFFFF", EntryStatus::Bad},
        {"a.bin", "CAFE0000", "CAFE0000", EntryStatus::Good},
        {"readme", "00000001", "", EntryStatus::Lost},
        {"A.bin.old", "", "", EntryStatus::None},
        {"Readme", "00000001", "", EntryStatus::None},
    };
    for (const auto& row : rows) {
        // Count() is read before the row is added, so sizes run from 100 to 105 and lists
        // alternate between 0 and none. Rows with equal texts thus still differ, and a sort that
        // left a size or list behind would be noticed.
        const int index = table.Append(row.name, row.listed, 100 + table.Count(),
                                       table.Count() % 2 == 0 ? 0 : zavrik::kNoList);
        table.SetResult(index, row.actual, row.status);
    }
    return table;
}

std::vector<std::string> Names(const EntryTable& table) {
    std::vector<std::string> names;
    for (int i = 0; i < table.Count(); ++i) {
        names.emplace_back(table.Name(i));
    }
    return names;
}

TEST(EntryTableTest, SortByOrdersEachColumnEitherWayWithTiesInAppendedOrder) {
    // Names compare without case first, then by bytes, which gives README, Readme, readme.
    // Descending turns the groups round but not the ties: for ListedCrc the equal rows 0 and 2
    // stay in that order both ways, so the descending order is not the ascending one read
    // backwards.
    const struct {
        EntryColumn column;
        bool descending;
        std::vector<int> order; // appended indexes, as the sort leaves them
    } cases[] = {
        {EntryColumn::File, false, {2, 4, 0, 1, 5, 3}},
        {EntryColumn::File, true, {3, 5, 1, 0, 4, 2}},
        {EntryColumn::ListedCrc, false, {4, 1, 3, 5, 0, 2}},
        {EntryColumn::ListedCrc, true, {0, 2, 1, 3, 5, 4}},
        {EntryColumn::ActualCrc, false, {3, 4, 5, 0, 2, 1}},
        {EntryColumn::ActualCrc, true, {1, 0, 2, 3, 4, 5}},
        {EntryColumn::Status, false, {4, 5, 1, 0, 2, 3}},
        {EntryColumn::Status, true, {3, 0, 2, 1, 4, 5}},
    };
    const EntryTable appended = SortingFixture();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << static_cast<int>(c.column)
                                        << (c.descending ? " descending" : " ascending"));
        EntryTable table = SortingFixture();
        // From another order than the appended one: the result is the same.
        table.SortBy(EntryColumn::Status, !c.descending);
        // Notes which appended row stands at each index just before the sort under test, so the
        // returned old indexes can be translated. In the first case the rows stand as 3, 0, 2, 1,
        // 4, 5; row 0 ends at index 2, so moved[2] is 1 and before[1] is 0.
        const std::vector<int> before = [&] {
            std::vector<int> at;
            for (int i = 0; i < table.Count(); ++i) {
                at.push_back(table.AppendedAt(i));
            }
            return at;
        }();
        const std::vector<int> moved = table.SortBy(c.column, c.descending);
        // Must stop the test on a mismatch, because the loop indexes moved by the expected size.
        ASSERT_EQ(c.order.size(), moved.size());
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            const int index = static_cast<int>(i);
            // Each row comes whole, and the index it had is the one returned.
            EXPECT_EQ(Row(appended, c.order[i]), Row(table, index)) << "row " << i;
            EXPECT_EQ(appended.Size(c.order[i]), table.Size(index)) << "row " << i;
            EXPECT_EQ(appended.List(c.order[i]), table.List(index)) << "row " << i;
            EXPECT_EQ(c.order[i], table.AppendedAt(index)) << "row " << i;
            EXPECT_EQ(c.order[i], before[static_cast<std::size_t>(moved[i])]) << "row " << i;
        }
        EXPECT_EQ(c.column, table.SortedBy());
        EXPECT_EQ(c.descending, table.SortedDescending());
    }
}

TEST(EntryTableTest, SortInAppendOrderBringsTheRowsBackAndLaterRowsFollowThem) {
    const EntryTable appended = SortingFixture();
    EntryTable table = SortingFixture();
    table.SortBy(EntryColumn::File, true);
    const std::vector<int> moved = table.SortInAppendOrder();
    // Sorting by name downwards left the rows as 3, 5, 1, 0, 4, 2. Appended row 0 stood at index
    // 3, row 1 at 2 and row 2 at 5, hence 3, 2, 5 and so on.
    EXPECT_EQ((std::vector<int>{3, 2, 5, 0, 4, 1}), moved);
    EXPECT_EQ(Names(appended), Names(table));
    EXPECT_EQ(std::nullopt, table.SortedBy());
    EXPECT_FALSE(table.SortedDescending());

    // A row appended to sorted rows is the last of the order appended.
    table.SortBy(EntryColumn::File, false);
    // By name this row would come first, but appending does not sort again: it takes the next
    // index, 6.
    table.Append("0.bin", "", 0);
    EXPECT_EQ("0.bin", table.Name(6));
    table.SortInAppendOrder();
    std::vector<std::string> names = Names(appended);
    names.push_back("0.bin");
    EXPECT_EQ(names, Names(table));

    // Clear drops the remembered sort column together with the rows.
    table.SortBy(EntryColumn::Status, true);
    table.Clear();
    EXPECT_EQ(std::nullopt, table.SortedBy());
}

} // namespace
