#include <gtest/gtest.h>

#include "window/model/EntryTable.h"

#include <string>
#include <vector>

namespace {

using zavrik::EntryColumn;
using zavrik::EntryStatus;
using zavrik::EntryTable;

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
    table.Append("dir\\b c.txt", "CBF43926", uint64_t{5} << 32, 3);
    ASSERT_EQ(3, table.Count());
    EXPECT_EQ((std::vector<std::string>{"a.bin", "0A1B2C3D", "", ""}), Row(table, 0));
    EXPECT_EQ((std::vector<std::string>{longName, "", "", ""}), Row(table, 1));
    EXPECT_EQ(uint64_t{5} << 32, table.Size(2));
    EXPECT_EQ(3, table.List(2));
    EXPECT_EQ(zavrik::kNoList, table.List(1));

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
    table.Append("x", "123456789", 1);
    table.SetResult(0, "ABCDEFGH9", EntryStatus::Bad);
    EXPECT_EQ((std::vector<std::string>{"x", "12345678", "ABCDEFGH", "bad!"}), Row(table, 0));
    table.Clear();
    EXPECT_EQ(0, table.Count());
    EXPECT_FALSE(table.Has(0));
    table.Append("y", "", 0);
    EXPECT_EQ((std::vector<std::string>{"y", "", "", ""}), Row(table, 0));
}

} // namespace
