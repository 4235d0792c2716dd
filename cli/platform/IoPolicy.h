// How many files are read at once, chosen per device: one
// file at a time on a spinning disk (parallel reads make it seek), several on
// an SSD, two over a network. Pure decisions over a seam for the device query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavrik::cli {

enum class DeviceKind { Rotational, SolidState, Network, Unknown };

enum class IoMode { Auto, Sequential, Parallel };

struct DeviceInfo {
    std::uint64_t id = 0; // equal for files on one physical device
    DeviceKind kind = DeviceKind::Unknown;
};

// What the device of a file is. The production queries live in
// DeviceQuery_posix.cpp and DeviceQuery_win.cpp; tests give their own.
class DeviceQuery {
  public:
    virtual ~DeviceQuery() = default;
    // The device number of the file, or nothing when the file cannot be
    // reached. The system's query answers for the file's folder, once a folder.
    virtual std::optional<std::uint64_t> DeviceOf(const std::string& path) = 0;
    // Asked once per device number; samplePath is one file on that device.
    virtual DeviceInfo Describe(std::uint64_t device, const std::string& samplePath) = 0;
};

struct IoSettings {
    IoMode mode = IoMode::Auto;
    int jobs = 0;            // --jobs N; 0 when not given
    int hardwareThreads = 1; // what the machine runs at once
    // The reader serves what the page cache holds without waiting for the
    // disk (the plain reader; not the one that reads around the cache).
    bool cacheServedAtOnce = false;
};

inline constexpr int kNetworkReaders = 2;
inline constexpr int kMaxSolidStateReaders = 16; // the pool's own default cap

// How many files are read at once on one device of this kind under the
// user's settings. With --jobs N the files are not grouped by device at all
// (see PlanReads).
int ReadersFor(DeviceKind kind, const IoSettings& settings);

// The files of one device, in list order, and how to read them.
struct DeviceGroup {
    DeviceInfo device;
    int readers = 1;
    std::vector<std::size_t> files; // indices into the list of paths
    // The readers take turns at the disk, one file at a time, and read what
    // the cache holds all at once (see FileChecksum's diskTurn).
    bool takesTurns = false;
};

// Groups the files by device; groups come in the order of their first file.
// With --jobs N every file goes into one group read N at a time; a file whose
// device cannot be found joins a group of its own kind Unknown.
std::vector<DeviceGroup> PlanReads(std::span<const std::string> paths, DeviceQuery& query,
                                   const IoSettings& settings);

const char* DeviceKindName(DeviceKind kind);

} // namespace zavrik::cli
