#include "cli/platform/IoPolicy.h"

#include <gtest/gtest.h>

#include <map>

namespace zavrik::cli {
namespace {

struct PolicyCase {
    DeviceKind kind;
    IoMode mode;
    int jobs;
    int hardwareThreads;
    int readers;
};

TEST(IoPolicy, ReadersPerDeviceKind) {
    const PolicyCase cases[] = {
        // Auto: by the kind of the device.
        {DeviceKind::Rotational, IoMode::Auto, 0, 16, 1},
        {DeviceKind::SolidState, IoMode::Auto, 0, 16, kMaxSolidStateReaders},
        {DeviceKind::SolidState, IoMode::Auto, 0, 4, 4},
        {DeviceKind::SolidState, IoMode::Auto, 0, 1, 2}, // one core still overlaps two reads
        {DeviceKind::Network, IoMode::Auto, 0, 16, kNetworkReaders},
        {DeviceKind::Unknown, IoMode::Auto, 0, 6, 6},
        // Forced policies.
        {DeviceKind::SolidState, IoMode::Sequential, 0, 16, 1},
        {DeviceKind::Network, IoMode::Sequential, 0, 16, 1},
        {DeviceKind::Rotational, IoMode::Parallel, 0, 16, kMaxSolidStateReaders},
        {DeviceKind::Network, IoMode::Parallel, 0, 3, 3},
        // --jobs N wins over kind and mode.
        {DeviceKind::Rotational, IoMode::Auto, 5, 16, 5},
        {DeviceKind::SolidState, IoMode::Sequential, 3, 16, 3},
        {DeviceKind::Network, IoMode::Parallel, 12, 2, 12},
        {DeviceKind::SolidState, IoMode::Auto, 1, 16, 1},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(std::string(DeviceKindName(c.kind)) + " mode " +
                     std::to_string(static_cast<int>(c.mode)) + " jobs " + std::to_string(c.jobs) +
                     " threads " + std::to_string(c.hardwareThreads));
        EXPECT_EQ(ReadersFor(c.kind, IoSettings{c.mode, c.jobs, c.hardwareThreads}), c.readers);
    }
}

// A fake system: each path's first letter names its device.
class FakeDevices final : public DeviceQuery {
  public:
    std::map<char, std::uint64_t> numbers; // first letter -> device number
    std::map<std::uint64_t, DeviceInfo> infos;
    std::map<std::uint64_t, int> describeCalls;

    std::optional<std::uint64_t> DeviceOf(const std::string& path) override {
        auto it = numbers.find(path.at(0));
        if (it == numbers.end())
            return std::nullopt;
        return it->second;
    }
    DeviceInfo Describe(std::uint64_t device, const std::string&) override {
        ++describeCalls[device];
        return infos.at(device);
    }
};

FakeDevices TwoDisksAndAPartition() {
    FakeDevices fake;
    fake.numbers = {{'h', 0x801}, {'p', 0x802}, {'s', 0x10300}, {'n', 0x2a}};
    fake.infos = {
        {0x801, {0x800, DeviceKind::Rotational}}, // sda1
        {0x802, {0x800, DeviceKind::Rotational}}, // sda2, the same disk
        {0x10300, {0x10300, DeviceKind::SolidState}},
        {0x2a, {0x2a, DeviceKind::Network}},
    };
    return fake;
}

TEST(IoPolicy, PlanGroupsFilesByPhysicalDeviceInListOrder) {
    FakeDevices fake = TwoDisksAndAPartition();
    const std::vector<std::string> paths = {"s0", "h1", "n2", "p3", "s4", "x5", "h6", "x7"};
    const std::vector<DeviceGroup> groups = PlanReads(paths, fake, IoSettings{IoMode::Auto, 0, 16});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].device.kind, DeviceKind::SolidState);
    EXPECT_EQ(groups[0].files, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(groups[0].readers, kMaxSolidStateReaders);
    // Both partitions of the rotational disk: one group, one file at a time.
    EXPECT_EQ(groups[1].device.kind, DeviceKind::Rotational);
    EXPECT_EQ(groups[1].files, (std::vector<std::size_t>{1, 3, 6}));
    EXPECT_EQ(groups[1].readers, 1);
    EXPECT_EQ(groups[2].device.kind, DeviceKind::Network);
    EXPECT_EQ(groups[2].files, (std::vector<std::size_t>{2}));
    EXPECT_EQ(groups[2].readers, kNetworkReaders);
    // Files whose device is not found (missing files) still get read, or
    // reported, in a group of their own, by a few threads: they only look
    // names up.
    EXPECT_EQ(groups[3].device.kind, DeviceKind::Unknown);
    EXPECT_EQ(groups[3].files, (std::vector<std::size_t>{5, 7}));
    EXPECT_EQ(groups[3].readers, 4);
    // Each device number is described once, however many files it holds.
    for (const auto& [device, calls] : fake.describeCalls)
        EXPECT_EQ(calls, 1) << device;
}

// A spinning disk's files the page cache holds move no head: with a reader
// that serves them from the cache at once, its group gets an SSD's threads,
// which take turns at the disk itself.
TEST(IoPolicy, ASpinningDisksReadersTakeTurnsWhenTheCacheServesAtOnce) {
    const struct {
        const char* label;
        IoSettings settings;
        int readers;
        bool takesTurns;
    } cases[] = {
        {"auto, cache served at once", {IoMode::Auto, 0, 6, true}, 6, true},
        {"auto, reading around the cache", {IoMode::Auto, 0, 6, false}, 1, false},
        {"sequential asked for", {IoMode::Sequential, 0, 6, true}, 1, false},
        {"parallel asked for", {IoMode::Parallel, 0, 6, true}, 6, false},
        {"--jobs", {IoMode::Auto, 1, 6, true}, 1, false},
    };
    for (const auto& c : cases) {
        FakeDevices fake = TwoDisksAndAPartition();
        const std::vector<std::string> paths = {"h0", "s1"};
        const std::vector<DeviceGroup> groups = PlanReads(paths, fake, c.settings);
        ASSERT_FALSE(groups.empty()) << c.label;
        EXPECT_EQ(c.readers, groups[0].readers) << c.label;
        EXPECT_EQ(c.takesTurns, groups[0].takesTurns) << c.label;
        EXPECT_FALSE(groups.back().takesTurns) << c.label; // never an SSD's
    }
}

TEST(IoPolicy, JobsPutsEveryFileInOneGroupWithoutAskingTheDevices) {
    FakeDevices fake = TwoDisksAndAPartition();
    const std::vector<std::string> paths = {"s0", "h1", "n2"};
    const std::vector<DeviceGroup> groups = PlanReads(paths, fake, IoSettings{IoMode::Auto, 3, 16});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].files, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(groups[0].readers, 3);
    EXPECT_TRUE(fake.describeCalls.empty());
    EXPECT_TRUE(PlanReads({}, fake, IoSettings{IoMode::Auto, 3, 16}).empty());
}

} // namespace
} // namespace zavrik::cli
