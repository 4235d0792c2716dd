/*
 * Turns the device groups from PlanReads into pool lanes and runs one read pass over them. Each
 * job gets the shared stop flag, byte counter and checksum kernel, plus its disk's mutex if its
 * group takes turns. Results and ticks come back on the calling thread while the lanes read.
 */
#include "cli/run/ReadSchedule.h"

#include "cli/platform/DeviceQuery.h"
#include "cli/platform/Platform.h"
#include "core/crc/CrcKernels.h"

namespace zavrik::cli {

IoSettings IoSettingsOf(const CliOptions& options) {
    return IoSettings{options.io, static_cast<int>(options.jobs),
                      static_cast<int>(HardwareThreads()), !options.uncached};
}

ReadSchedule::ReadSchedule(std::span<const std::string> paths, const IoSettings& settings,
                           DeviceQuery& query)
    : groups_(PlanReads(paths, query, settings)), turnOfJob_(paths.size(), nullptr) {
    for (const DeviceGroup& group : groups_) {
        // The lane only views group.files, so groups_ must stay unchanged while lanes_ is in use.
        lanes_.push_back(PoolLane{static_cast<unsigned>(group.readers), group.files});
        if (group.takesTurns) {
            // Held by pointer, so the addresses in turnOfJob_ survive turns_ growing.
            turns_.push_back(std::make_unique<std::mutex>());
            for (const std::size_t job : group.files) {
                turnOfJob_[job] = turns_.back().get();
            }
        }
    }
}

ReadSchedule::ReadSchedule(std::span<const std::string> paths, const CliOptions& options)
    : ReadSchedule(paths, IoSettingsOf(options), *MakeSystemDeviceQuery()) {}

std::size_t RunReadPass(const ReadPass& pass, const CliOptions& options, CliRun& run,
                        std::atomic<bool>& stop, ProgressLine& progress) {
    const CrcKernelFn kernel = PickCrcKernel().update;
    const ReadSchedule schedule(pass.paths, options);
    PoolJobs pool;
    pool.count = pass.paths.size();
    schedule.ApplyTo(pool);
    pool.work = [&](std::size_t i) {
        ChecksumContext context{stop, progress.BytesDone(), kernel, schedule.DiskTurnOf(i)};
        return pass.read(i, context);
    };
    pool.emit = pass.emit;
    pool.tick = [&] {
        // An interrupt reaches the readers through this tick, so it can take about one tick
        // interval to be seen.
        if (run.interrupted.load()) {
            stop.store(true);
        }
        progress.Draw();
    };
    return RunOrdered(pool, stop);
}

} // namespace zavrik::cli
