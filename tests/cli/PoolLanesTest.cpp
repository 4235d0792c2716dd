// The pool's lanes: each runs its own jobs, in its own order, on its own
// threads; results still come in job order.
#include "cli/run/OrderedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zavrik::cli {
namespace {

// Counts the jobs of one lane running at once.
struct LaneLoad {
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    void Enter() {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() { --running; }
    // Waits until n jobs of this lane run at once, or a generous time passed.
    void AwaitTogether(int n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running.load() < n && most.load() < n && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(PoolLanes, EachLaneRunsItsJobsOnItsOwnThreads) {
    // A spinning disk (one reader) and an SSD (three readers).
    const std::vector<std::size_t> disk = {6, 0, 4, 2};
    const std::vector<std::size_t> ssd = {1, 3, 5, 7, 8, 9};
    const std::vector<PoolLane> lanes = {{1, disk}, {3, ssd}};
    LaneLoad diskLoad, ssdLoad;
    std::mutex mutex;
    std::vector<std::size_t> diskStarted;
    std::vector<int> runs(10, 0);
    std::vector<std::size_t> emitted;
    std::atomic<bool> stop{false};

    PoolJobs jobs;
    jobs.count = 10;
    jobs.lanes = lanes;
    jobs.work = [&](std::size_t i) {
        const bool onDisk = std::find(disk.begin(), disk.end(), i) != disk.end();
        LaneLoad& load = onDisk ? diskLoad : ssdLoad;
        load.Enter();
        {
            std::lock_guard lock(mutex);
            ++runs[i];
            if (onDisk) {
                diskStarted.push_back(i);
            }
        }
        if (!onDisk && i <= 5) {
            load.AwaitTogether(3); // the first three SSD jobs meet
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        load.Leave();
        return true;
    };
    jobs.emit = [&](std::size_t i) { emitted.push_back(i); };
    EXPECT_EQ(10u, RunOrdered(jobs, stop));

    EXPECT_EQ((std::vector<int>(10, 1)), runs);
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), emitted);
    EXPECT_EQ(disk, diskStarted);
    EXPECT_EQ(1, diskLoad.most.load());
    EXPECT_EQ(3, ssdLoad.most.load());
}

// A lane stuck on a slow file holds up only itself.
TEST(PoolLanes, ASlowLaneDoesNotHoldUpTheOthers) {
    const std::vector<std::size_t> slow = {0};
    const std::vector<std::size_t> fast = {1, 2, 3, 4};
    const std::vector<PoolLane> lanes = {{1, slow}, {1, fast}};
    std::atomic<int> fastDone{0};
    int fastDoneWhileSlow = -1;
    std::atomic<bool> stop{false};
    PoolJobs jobs;
    jobs.count = 5;
    jobs.lanes = lanes;
    jobs.work = [&](std::size_t i) {
        if (i == 0) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (fastDone.load() < 4 && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            fastDoneWhileSlow = fastDone.load();
            return true;
        }
        ++fastDone;
        return true;
    };
    jobs.emit = [](std::size_t) {};
    EXPECT_EQ(5u, RunOrdered(jobs, stop));
    EXPECT_EQ(4, fastDoneWhileSlow);
}

} // namespace
} // namespace zavrik::cli
