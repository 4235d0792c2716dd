// The pool's lanes for a run: the files grouped by the device that holds
// them, each device read by as many threads as its kind allows; and the one
// pass every command reads its files with.
#pragma once

#include "cli/run/CliRun.h"
#include "cli/platform/IoPolicy.h"
#include "cli/run/OrderedPool.h"
#include "cli/run/Options.h"
#include "cli/run/Progress.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zavrik::cli {

IoSettings IoSettingsOf(const CliOptions& options);

class ReadSchedule {
  public:
    // paths[i] is job i's file; an empty path (a line with no file) is fine.
    ReadSchedule(std::span<const std::string> paths, const IoSettings& settings,
                 DeviceQuery& query);
    // With the system's device query, --io and --jobs.
    ReadSchedule(std::span<const std::string> paths, const CliOptions& options);

    // Gives the pool one lane per device.
    void ApplyTo(PoolJobs& pool) const { pool.lanes = lanes_; }

    const std::vector<DeviceGroup>& Groups() const { return groups_; }

    // The turn job i's readers take at its disk, or null (ChecksumContext::diskTurn).
    std::mutex* DiskTurnOf(std::size_t job) const {
        return job < turnOfJob_.size() ? turnOfJob_[job] : nullptr;
    }

  private:
    std::vector<DeviceGroup> groups_;
    std::vector<PoolLane> lanes_;
    std::vector<std::unique_ptr<std::mutex>> turns_;
    std::vector<std::mutex*> turnOfJob_;
};

// A command's checksums over a set of files, read on the pool as the schedule
// lays them out, with the progress line drawn and Ctrl+C setting stop.
struct ReadPass {
    std::span<const std::string> paths; // job i's file, as for ReadSchedule
    // Reads job i with the context given; false when it gave up because of stop.
    std::function<bool(std::size_t, ChecksumContext&)> read;
    // Called on the calling thread for every finished job, in job order.
    std::function<void(std::size_t)> emit = [](std::size_t) {};
};

// Runs the pass under --io, --jobs and --uncached; returns the jobs emitted.
std::size_t RunReadPass(const ReadPass& pass, const CliOptions& options, CliRun& run,
                        std::atomic<bool>& stop, ProgressLine& progress);

} // namespace zavrik::cli
