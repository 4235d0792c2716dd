/*
 * Turns a list of paths into pool lanes, one for each device group that PlanReads forms, and gives
 * the jobs of groups that take turns a shared mutex.
 */
#include "cli/ReadSchedule.h"

#include "cli/DeviceQuery.h"
#include "cli/Platform.h"

namespace zavrik::cli {

IoSettings IoSettingsOf(const CliOptions& options) {
    return IoSettings{options.io, static_cast<int>(options.jobs),
                      static_cast<int>(HardwareThreads()), !options.uncached};
}

ReadSchedule::ReadSchedule(std::span<const std::string> paths, const IoSettings& settings,
                           DeviceQuery& query)
    : groups_(PlanReads(paths, query, settings)), turnOfJob_(paths.size(), nullptr) {
    for (const DeviceGroup& group : groups_) {
        lanes_.push_back(PoolLane{static_cast<unsigned>(group.readers), group.files});
        if (group.takesTurns) {
            // A mutex cannot be moved, so each is held by pointer; the raw pointers in turnOfJob_
            // stay valid as turns_ grows. Jobs of other groups keep nullptr.
            turns_.push_back(std::make_unique<std::mutex>());
            for (const std::size_t job : group.files) {
                turnOfJob_[job] = turns_.back().get();
            }
        }
    }
}

ReadSchedule::ReadSchedule(std::span<const std::string> paths, const CliOptions& options)
    : ReadSchedule(paths, IoSettingsOf(options), *MakeSystemDeviceQuery()) {}

} // namespace zavrik::cli
