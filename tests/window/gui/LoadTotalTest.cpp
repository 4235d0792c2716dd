// The total a load sums for the overall progress: every listed file's size in
// full, files of 4 GiB and more too, so a check's progress ends at 100.
#include <gtest/gtest.h>

#include "ListFixture.h"

#include <cstdint>
#include <string>

using LoadTotal = LoadAndCheck;

TEST_F(LoadTotal, LoadSumsListedSizesIn64BitsAndTheCheckEndsAt100) {
    File("a.txt", "123456789");
    const uint64_t bigSize = (uint64_t{1} << 32) + 7; // 7 bytes in a 32-bit sum
    WriteSparseFile(folder + "\\big.bin", bigSize);
    File("c.bin", "12345");
    SetCurrentDirectoryA(folder.c_str()); // the load sums the sizes from here
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Load(File("set.sfv", "a.txt CBF43926\r\nbig.bin 00000000\r\nc.bin CBF43926\r\n"));
    ASSERT_EQ(3, ListRows());
    EXPECT_EQ(9u + bigSize + 5u, app.totalBytes);

    Check();
    EXPECT_EQ(9u + bigSize + 5u, app.overallBytesDone) << "not every byte was read";
    EXPECT_EQ(100, app.overallPercent.load());
    DeleteFileA((folder + "\\big.bin").c_str());
}
