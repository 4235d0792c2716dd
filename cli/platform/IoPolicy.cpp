#include "cli/platform/IoPolicy.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace zavrik::cli {
namespace {

// Files whose device cannot be found (most often: they are missing) share this
// group. Opening them fails at once, after a look-up in their folder; many
// threads looking up names in one folder only wait for each other there, so
// a few are enough.
constexpr std::uint64_t kUnreachableDevice = std::numeric_limits<std::uint64_t>::max();
constexpr int kUnreachableReaders = 4;

int SolidStateReaders(int hardwareThreads) {
    return std::clamp(hardwareThreads, 2, kMaxSolidStateReaders);
}

// A spinning disk reads one file at a time; but files the page cache holds
// move no head, so as many threads as an SSD gets read those meanwhile.
DeviceGroup GroupFor(const DeviceInfo& info, const IoSettings& settings) {
    DeviceGroup group{info, ReadersFor(info.kind, settings), {}, false};
    if (info.kind == DeviceKind::Rotational && group.readers == 1 &&
        settings.mode == IoMode::Auto && settings.cacheServedAtOnce) {
        group.readers = SolidStateReaders(settings.hardwareThreads);
        group.takesTurns = true;
    }
    return group;
}

} // namespace

int ReadersFor(DeviceKind kind, const IoSettings& settings) {
    if (settings.jobs > 0)
        return settings.jobs;
    switch (settings.mode) {
    case IoMode::Sequential: return 1;
    case IoMode::Parallel: return SolidStateReaders(settings.hardwareThreads);
    case IoMode::Auto: break;
    }
    switch (kind) {
    case DeviceKind::Rotational: return 1;
    case DeviceKind::Network: return kNetworkReaders;
    case DeviceKind::SolidState:
    case DeviceKind::Unknown: break;
    }
    return SolidStateReaders(settings.hardwareThreads);
}

std::vector<DeviceGroup> PlanReads(std::span<const std::string> paths, DeviceQuery& query,
                                   const IoSettings& settings) {
    std::vector<DeviceGroup> groups;
    if (settings.jobs > 0) {
        DeviceGroup all{DeviceInfo{}, ReadersFor(DeviceKind::Unknown, settings), {}};
        for (std::size_t i = 0; i < paths.size(); ++i)
            all.files.push_back(i);
        if (!all.files.empty())
            groups.push_back(std::move(all));
        return groups;
    }
    std::unordered_map<std::uint64_t, std::size_t> groupOfDevice; // device number -> group
    std::unordered_map<std::uint64_t, std::size_t> groupOfId;     // physical device -> group
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::optional<std::uint64_t> device = query.DeviceOf(paths[i]);
        const std::uint64_t number = device.value_or(kUnreachableDevice);
        auto known = groupOfDevice.find(number);
        if (known == groupOfDevice.end()) {
            DeviceInfo info{kUnreachableDevice, DeviceKind::Unknown};
            if (device)
                info = query.Describe(number, paths[i]);
            // Partitions of one disk have device numbers of their own but share
            // its head: they go into one group.
            auto sameDisk = groupOfId.find(info.id);
            std::size_t group;
            if (sameDisk != groupOfId.end()) {
                group = sameDisk->second;
            } else {
                group = groups.size();
                groups.push_back(GroupFor(info, settings));
                if (!device) {
                    groups.back().readers = std::min(groups.back().readers, kUnreachableReaders);
                }
                groupOfId.emplace(info.id, group);
            }
            known = groupOfDevice.emplace(number, group).first;
        }
        groups[known->second].files.push_back(i);
    }
    return groups;
}

const char* DeviceKindName(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::Rotational: return "rotational";
    case DeviceKind::SolidState: return "solid-state";
    case DeviceKind::Network: return "network";
    case DeviceKind::Unknown: break;
    }
    return "unknown";
}

} // namespace zavrik::cli
