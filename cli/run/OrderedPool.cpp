#include "cli/run/OrderedPool.h"

#include "cli/platform/Platform.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zavrik::cli {

namespace {

// Each job's state is its own atomic, so a worker takes no lock for a job
// unless the emitter waits for that very job: with many small jobs (lost
// files, say) one shared lock per job would cost more than the jobs.
enum JobState : unsigned char { kWaiting, kStarted, kDone, kAbandoned };

class OrderedRun {
  public:
    OrderedRun(const PoolJobs& jobs, const std::atomic<bool>& stop)
        : jobs_(jobs), stop_(stop), states_(jobs.count) {}

    std::size_t Run() {
        const PoolLane whole{jobs_.threads, jobs_.startOrder};
        const std::span<const PoolLane> lanes =
            jobs_.lanes.empty() ? std::span<const PoolLane>(&whole, 1) : jobs_.lanes;
        std::vector<std::atomic<std::size_t>> next(lanes.size());
        std::vector<std::thread> pool;
        for (std::size_t l = 0; l < lanes.size(); ++l) {
            const std::size_t count = jobs_.lanes.empty() ? jobs_.count : lanes[l].jobs.size();
            if (count == 0) {
                continue;
            }
            const unsigned threads =
                static_cast<unsigned>(std::clamp<std::size_t>(lanes[l].threads, 1, count));
            for (unsigned t = 0; t < threads; ++t) {
                pool.emplace_back(
                    [this, &lane = lanes[l], &next = next[l], count] { Work(lane, next, count); });
            }
        }
        const std::size_t emitted = EmitInOrder();
        for (std::thread& thread : pool) {
            thread.join();
        }
        return emitted;
    }

  private:
    static std::size_t JobAt(const PoolLane& lane, std::size_t n) {
        return lane.jobs.empty() ? n : lane.jobs[n];
    }

    // Runs the jobs of one lane, taken in its order by all of its threads.
    void Work(const PoolLane& lane, std::atomic<std::size_t>& next, std::size_t count) {
        while (!stop_.load()) {
            const std::size_t n = next.fetch_add(1);
            if (n >= count) {
                return;
            }
            const std::size_t job = JobAt(lane, n);
            states_[job].store(kStarted);
            // Stop is read after the job is marked started, so a job the
            // emitter skipped as never started cannot finish after all.
            const bool finished = !stop_.load() && jobs_.work(job);
            states_[job].store(finished ? kDone : kAbandoned);
            if (job == awaited_.load()) { // the emitter sleeps on no other job
                std::lock_guard lock(mutex_);
                changed_.notify_all();
            }
        }
    }

    // Ticks when tickInterval has passed since the last tick, whether or not
    // results keep arriving. Called and returns with the lock held.
    void TickWhenDue(std::unique_lock<std::mutex>& lock) {
        const auto now = std::chrono::steady_clock::now();
        if (!jobs_.tick || now - lastTick_ < jobs_.tickInterval) {
            return;
        }
        lastTick_ = now;
        lock.unlock();
        jobs_.tick();
        lock.lock();
    }

    std::size_t EmitInOrder() {
        std::size_t emitted = 0;
        lastTick_ = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        for (std::size_t i = 0; i < jobs_.count; ++i) {
            // Stored before the state is read: a worker that finishes job i
            // after this either is seen done below or sees it awaited and wakes us.
            awaited_.store(i);
            while (!Ended(i) && !(stop_.load() && states_[i].load() == kWaiting)) {
                changed_.wait_for(lock, jobs_.tickInterval);
                TickWhenDue(lock);
            }
            if (states_[i].load() != kDone) {
                continue;
            }
            lock.unlock();
            jobs_.emit(i);
            ++emitted;
            lock.lock();
            TickWhenDue(lock);
        }
        return emitted;
    }

    bool Ended(std::size_t job) const {
        const unsigned char state = states_[job].load();
        return state == kDone || state == kAbandoned;
    }

    const PoolJobs& jobs_;
    const std::atomic<bool>& stop_;
    std::vector<std::atomic<unsigned char>> states_; // JobState; value-initialized to kWaiting
    std::atomic<std::size_t> awaited_{0};            // the job the emitter waits for next
    std::chrono::steady_clock::time_point lastTick_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace

std::size_t RunOrdered(const PoolJobs& jobs, const std::atomic<bool>& stop) {
    return OrderedRun(jobs, stop).Run();
}

unsigned DefaultThreads() {
    return std::clamp(HardwareThreads(), 1u, 16u);
}

} // namespace zavrik::cli
