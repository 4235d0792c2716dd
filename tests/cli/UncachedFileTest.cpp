/*
 * Checks that reading a file around the system's cache gives the same bytes, checksum and progress
 * as reading it plainly. ReadWhole works at the level of single reads on an UncachedFile, while
 * ChecksumWith runs a whole FileReader through a ChecksumContext, which shares a stop flag and a
 * byte count with the caller. Both get their data from Pattern, in sizes on either side of the
 * block limits, where a short last read is easiest to get wrong. The last test asks the device
 * query whether two files of one folder lie on one device.
 */
#include "cli/platform/DeviceQuery.h"
#include "cli/platform/UncachedFile.h"
#include "cli/run/UncachedReader.h"
#include "core/crc/Crc32.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <random>

namespace zavrik::cli {
namespace {

// What ReadWhole asks for in one read. It must already be a multiple of kUncachedAlignment: a
// buffer is rounded up to one, and a longer buffer would make the reads longer than the expected
// counts.
constexpr std::size_t kBlock = 64 * 1024;

// The size is the seed, so a given size yields the same bytes on each run and a failure can be
// repeated.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::mt19937 generator(static_cast<std::uint32_t>(size));
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

struct ReadOutcome {
    std::uint32_t crc = 0;
    std::uint64_t bytes = 0;
    std::vector<std::int64_t> counts; // what each read returned: the progress steps
    CacheBypass bypass = CacheBypass::None;
};

// Reads until a read returns 0 and keeps each count as one progress step. A negative count fails
// the test and also leaves the loop, so a read that keeps failing cannot hang it.
ReadOutcome ReadWhole(const std::string& path, bool preferDirect) {
    ReadOutcome outcome;
    UncachedFile file;
    std::string error;
    EXPECT_EQ(file.Open(path, error, preferDirect), OpenStatus::Opened) << path << ": " << error;
    outcome.bypass = file.bypass();
    AlignedBuffer buffer(kBlock);
    for (;;) {
        const std::int64_t n = file.Read(buffer.bytes(), error);
        EXPECT_GE(n, 0) << error;
        if (n <= 0)
            break;
        outcome.counts.push_back(n);
        // Only the first n bytes belong to this read; after a short last read the rest of the
        // buffer can still hold the block before.
        outcome.crc = Crc32Update(outcome.crc, buffer.bytes().first(static_cast<std::size_t>(n)));
        outcome.bytes += static_cast<std::uint64_t>(n);
    }
    return outcome;
}

TEST(UncachedFile, SameChecksumsAndReadsOnOddSizes) {
    ScratchFolder folder;
    const std::size_t sizes[] = {
        0, 1, 4095, 4096, 4097, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 4097};
    for (std::size_t size : sizes) {
        const std::vector<std::uint8_t> bytes = Pattern(size);
        const std::string name = "f" + std::to_string(size);
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
        const std::string path = folder / name;
        const std::uint32_t expected = Crc32(bytes);
        std::vector<std::int64_t> expectedCounts;
        // Full blocks, then the remainder. For 3 * kBlock + 4097 = 200705 bytes this gives 65536
        // three times and then 4097; for size 0 the list stays empty, as the first read already
        // returns 0.
        for (std::size_t left = size; left > 0; left -= std::min(left, kBlock))
            expectedCounts.push_back(static_cast<std::int64_t>(std::min(left, kBlock)));
        for (bool preferDirect : {true, false}) {
            SCOPED_TRACE("size " + std::to_string(size) + (preferDirect ? " direct" : " dropped"));
            const ReadOutcome outcome = ReadWhole(path, preferDirect);
            EXPECT_EQ(outcome.crc, expected);
            EXPECT_EQ(outcome.bytes, size);
            EXPECT_EQ(outcome.counts, expectedCounts);
            // Asking for direct reads is only a preference that a file system may refuse, so with
            // true no kind of bypass is demanded. With false, Direct must not be chosen.
            if (!preferDirect) {
                EXPECT_NE(outcome.bypass, CacheBypass::Direct);
            }
        }
    }
}

// Direct reads need both the address and the length to be multiples of the alignment, so a request
// for 1 byte must still give a whole aligned unit.
TEST(UncachedFile, BuffersAreAlignedForDirectReads) {
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{10240}}) {
        AlignedBuffer buffer(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.bytes().data()) % kUncachedAlignment, 0u);
        EXPECT_EQ(buffer.bytes().size() % kUncachedAlignment, 0u);
        EXPECT_GE(buffer.bytes().size(), bytes);
    }
}

// A name that is not there is Missing, also when its parent folder is absent or is really a file.
// A folder that exists is Failed instead. The error is cleared between calls so that an old
// message cannot pass for a new one.
TEST(UncachedFile, MissingFilesAndFoldersAreToldApart) {
    ScratchFolder folder;
    folder.Write("sub/a", "x");
    UncachedFile file;
    std::string error;
    EXPECT_EQ(file.Open(folder / "nothing-here", error), OpenStatus::Missing);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(file.Open(folder / "no-folder/nothing", error), OpenStatus::Missing);
    error.clear();
    EXPECT_EQ(file.Open(folder / "sub/a/nothing", error), OpenStatus::Missing); // a is a file
    error.clear();
    EXPECT_EQ(file.Open(folder / "sub", error), OpenStatus::Failed);
    EXPECT_FALSE(error.empty());
}

// Runs the reader with a stop flag that stays false and hands back the byte count it reported
// through the context, so that two readers can be compared.
FileOutcome ChecksumWith(FileReader& reader, const std::string& path, std::uint64_t& progress,
                         CrcKernelFn kernel = Crc32Update) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> bytesDone{0};
    ChecksumContext context{stop, bytesDone, kernel};
    FileOutcome outcome = reader.Checksum(path, context);
    progress = bytesDone.load();
    return outcome;
}

// The whole reader, on sizes around its one block and its reading ahead
// (from two blocks): the checksum and the progress of the plain reader.
TEST(UncachedFileReader, SameOutcomeAndProgressAsThePlainReader) {
    ScratchFolder folder;
    const std::size_t sizes[] = {0,
                                 1,
                                 4095,
                                 4097,
                                 kUncachedBlockBytes + 1,
                                 2 * kUncachedBlockBytes - 1,
                                 2 * kUncachedBlockBytes + 1};
    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::vector<std::uint8_t> bytes = Pattern(size);
        folder.Write("f", std::string(bytes.begin(), bytes.end()));
        PlainFileReader plain;
        UncachedFileReader uncached;
        std::uint64_t plainProgress = 0, uncachedProgress = 0;
        const FileOutcome expected = ChecksumWith(plain, folder / "f", plainProgress);
        const FileOutcome outcome = ChecksumWith(uncached, folder / "f", uncachedProgress);
        EXPECT_EQ(outcome.kind, FileOutcome::Kind::Read) << outcome.error;
        EXPECT_EQ(outcome.crc, Crc32(bytes));
        EXPECT_EQ(outcome.crc, expected.crc);
        EXPECT_EQ(outcome.bytes, size);
        EXPECT_EQ(uncachedProgress, plainProgress);
        EXPECT_EQ(uncachedProgress, size);
    }
}

// A kernel is given only the CRC and the bytes, so the test's stop flag has to reach
// ChecksumThenStop through this pointer. It must point to a live flag before the reader runs.
std::atomic<bool>* stopAfterABlock = nullptr;

// Asks for the stop during the first block but still returns that block's true CRC, so the block
// counts as done.
std::uint32_t ChecksumThenStop(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    stopAfterABlock->store(true);
    return Crc32Update(crc, bytes);
}

// A stop seen while the next block is being read ahead ends the file there.
TEST(UncachedFileReader, StopsWithinAFileReadAhead) {
    ScratchFolder folder;
    // Four blocks are past the two from which reading ahead begins, so there are further blocks to
    // read when the stop is set.
    folder.Write("big", std::string(4 * kUncachedBlockBytes, 'b'));
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> bytesDone{0};
    stopAfterABlock = &stop;
    ChecksumContext context{stop, bytesDone, ChecksumThenStop};
    UncachedFileReader reader;
    const FileOutcome outcome = reader.Checksum(folder / "big", context);
    EXPECT_EQ(outcome.kind, FileOutcome::Kind::Stopped);
    // Just the first block counts, in the outcome and in the progress alike, even if the second
    // was already read ahead.
    EXPECT_EQ(outcome.bytes, kUncachedBlockBytes);
    EXPECT_EQ(bytesDone.load(), kUncachedBlockBytes);
}

TEST(DeviceQuery, TheSystemSeesOneDeviceForOneFolder) {
    ScratchFolder folder;
    folder.Write("a", "1");
    folder.Write("b", "2");
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    std::unique_ptr<DeviceQuery> query = MakeSystemDeviceQuery();
    const std::optional<std::uint64_t> deviceA = query->DeviceOf(a);
    // Ends the test here when no device is found, since the value is dereferenced below.
    ASSERT_TRUE(deviceA);
    EXPECT_EQ(query->DeviceOf(b), deviceA);
    const DeviceInfo info = query->Describe(*deviceA, a);
    // The description must not depend on which of the device's files is used to ask for it.
    EXPECT_EQ(query->Describe(*deviceA, b).id, info.id);
    // Only printed, because the kind of device differs from one machine to the next.
    std::printf("the temporary folder's device: %s\n", DeviceKindName(info.kind));
}

} // namespace
} // namespace zavrik::cli
