// Runs numbered jobs on a pool of threads and hands their results back on the
// calling thread in job order, so output stays in list order however the
// threads finish.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>

namespace zavrik::cli {

// Threads of their own for some of the jobs: a scheduler gives each device a
// lane, so a busy disk holds up only its own jobs.
struct PoolLane {
    unsigned threads = 1;
    std::span<const std::size_t> jobs; // in the order they are started
};

struct PoolJobs {
    std::size_t count = 0;
    unsigned threads = 1;
    // The order jobs are started in; empty for 0, 1, 2, ... A scheduler may
    // start them in another order (by device, say); results still come in
    // job order.
    std::span<const std::size_t> startOrder;
    // When given, the jobs run on these lanes instead (threads and startOrder
    // are then not used); every job is in exactly one lane.
    std::span<const PoolLane> lanes;
    // Runs job i on a pool thread; false when it gave up because of stop.
    std::function<bool(std::size_t)> work;
    // Called on the calling thread for every finished job, in job order.
    std::function<void(std::size_t)> emit;
    // Called on the calling thread about every tickInterval while jobs run.
    std::function<void()> tick;
    std::chrono::milliseconds tickInterval{100};
};

// Runs every job unless stop is set; once it is, no further job starts, and
// the jobs that finished are still emitted in order (those that did not are
// skipped). Returns the number of jobs emitted.
std::size_t RunOrdered(const PoolJobs& jobs, const std::atomic<bool>& stop);

// The default pool size: one thread per processor, at most 16.
unsigned DefaultThreads();

} // namespace zavrik::cli
