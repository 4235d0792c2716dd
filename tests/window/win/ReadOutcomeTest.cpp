// How the read of one file ends, as the file checksum reports it: whole,
// missing, failed at an offset with the system's reason, or aborted. Reads
// fail on purpose through this test program's import table.
#include <gtest/gtest.h>

#include "core/crc/Crc32.h"
#include "tests/window/FailingDisk.h"
#include "tests/window/TestFiles.h"
#include "window/base/AppState_win.h"
#include "window/checksum/FileCrc_win.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 777;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// Every read of more than one block fails; the same bytes read in blocks come
// through, as a driver that cannot take large reads, or a read that times out once.
DWORD LargeReadsFail(HANDLE, std::uint64_t, DWORD size) {
    return size > kReadBlockSize ? ERROR_IO_DEVICE : 0;
}

// A bad sector: every read that covers this byte fails.
std::uint64_t badByte = 0;
DWORD BadSector(HANDLE, std::uint64_t from, DWORD size) {
    return from <= badByte && badByte < from + size ? ERROR_CRC : 0;
}

class ReadOutcomes : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        BuildCrcTable();
        folder = MakeTestFolder("read-outcomes");
    }
    void TearDown() override { FreeCrcTable(); }

    FileChecksum Sum(const std::string& path, std::uint64_t total = 0) {
        progress = CrcProgress{total, 0, 0, 0, &filePercent, &overallPercent};
        return ChecksumFile(path.c_str(), goOn, progress);
    }

    std::string folder;
    std::atomic<int32_t> goOn{1};
    std::atomic<int32_t> filePercent{-1};
    std::atomic<int32_t> overallPercent{-1};
    CrcProgress progress{};
};

} // namespace

// Read in turn and read ahead alike.
const std::size_t kSizes[] = {700001, kReadAheadMinSize + 700001};

TEST_F(ReadOutcomes, AFailureTheReadInBlocksGetsPastIsNoFailure) {
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const auto bytes = Bytes(size);
        const std::string path =
            WriteTestFile(folder + "\\flaky.bin", {bytes.begin(), bytes.end()});
        FileChecksum sum{};
        {
            FailingReads disk(LargeReadsFail);
            ASSERT_TRUE(disk.InPlace());
            sum = Sum(path, size);
        }
        EXPECT_EQ(ReadOutcome::Whole, sum.outcome);
        EXPECT_EQ(zavrik::Crc32(bytes), sum.crc);
        EXPECT_EQ(size, progress.fileBytesDone) << "the file ended early";
        EXPECT_EQ(100, filePercent.load());
    }
}

TEST_F(ReadOutcomes, AFailureThatPersistsSaysWhereAndWhy) {
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const auto bytes = Bytes(size);
        // The bad sector lies inside a block of the second chunk from the last.
        badByte = size - 300001;
        const std::uint64_t badBlock = badByte - badByte % kReadBlockSize;
        const std::string path = WriteTestFile(folder + "\\bad.bin", {bytes.begin(), bytes.end()});
        FileChecksum sum{};
        {
            FailingReads disk(BadSector);
            sum = Sum(path, size);
        }
        EXPECT_EQ(ReadOutcome::Failed, sum.outcome);
        EXPECT_EQ(badBlock, sum.failedAt);
        EXPECT_EQ(static_cast<DWORD>(ERROR_CRC), sum.error);
        EXPECT_EQ(zavrik::Crc32({bytes.data(), static_cast<std::size_t>(badBlock)}), sum.crc);
    }
}

TEST_F(ReadOutcomes, MissingAndAbortedAndWholeAreToldApart) {
    const auto bytes = Bytes(81920);
    const std::string path = WriteTestFile(folder + "\\x.bin", {bytes.begin(), bytes.end()});

    const FileChecksum whole = Sum(path, 163840);
    EXPECT_EQ(ReadOutcome::Whole, whole.outcome);
    EXPECT_EQ(zavrik::Crc32(bytes), whole.crc);
    // The figures go where the caller says, not into the program's state.
    EXPECT_EQ(100, filePercent.load());
    EXPECT_EQ(50, overallPercent.load());
    EXPECT_EQ(81920u, progress.overallBytesDone);
    EXPECT_EQ(0, app.filePercent.load());
    EXPECT_EQ(0u, app.overallBytesDone);

    const FileChecksum missing = Sum(folder + "\\no-such.bin");
    EXPECT_EQ(ReadOutcome::Missing, missing.outcome);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), missing.error);

    goOn = 0;
    const FileChecksum aborted = Sum(path);
    EXPECT_EQ(ReadOutcome::Aborted, aborted.outcome);
    EXPECT_EQ(kReadBlockSize, progress.fileBytesDone);
}
