#include "cli/DeviceQuery.h"
#include "cli/UncachedFile.h"
#include "crc/Crc32.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <random>

namespace zavrik::cli {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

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
        for (std::size_t left = size; left > 0; left -= std::min(left, kBlock))
            expectedCounts.push_back(static_cast<std::int64_t>(std::min(left, kBlock)));
        for (bool preferDirect : {true, false}) {
            SCOPED_TRACE("size " + std::to_string(size) + (preferDirect ? " direct" : " dropped"));
            const ReadOutcome outcome = ReadWhole(path, preferDirect);
            EXPECT_EQ(outcome.crc, expected);
            EXPECT_EQ(outcome.bytes, size);
            EXPECT_EQ(outcome.counts, expectedCounts);
            if (!preferDirect) {
                EXPECT_NE(outcome.bypass, CacheBypass::Direct);
            }
        }
    }
}

TEST(UncachedFile, BuffersAreAlignedForDirectReads) {
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{10240}}) {
        AlignedBuffer buffer(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.bytes().data()) % kUncachedAlignment, 0u);
        EXPECT_EQ(buffer.bytes().size() % kUncachedAlignment, 0u);
        EXPECT_GE(buffer.bytes().size(), bytes);
    }
}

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
    EXPECT_EQ(file.Open(folder / "sub", error), OpenStatus::Failed);
    EXPECT_FALSE(error.empty());
}

TEST(DeviceQuery, TheSystemSeesOneDeviceForOneFolder) {
    ScratchFolder folder;
    folder.Write("a", "1");
    folder.Write("b", "2");
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    std::unique_ptr<DeviceQuery> query = MakeSystemDeviceQuery();
    const std::optional<std::uint64_t> deviceA = query->DeviceOf(a);
    ASSERT_TRUE(deviceA);
    EXPECT_EQ(query->DeviceOf(b), deviceA);
    const DeviceInfo info = query->Describe(*deviceA, a);
    EXPECT_EQ(query->Describe(*deviceA, b).id, info.id);
    std::printf("the temporary folder's device: %s\n", DeviceKindName(info.kind));
}

} // namespace
} // namespace zavrik::cli
