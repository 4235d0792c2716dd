/*
 * Carries a run's entries to its worker and the results back, through one shared record. The
 * worker adds results to one of two batches under the lock; the interface thread swaps the batches
 * and passes the taken one to show. BeginRunEntries comes first, the entries must be taken before
 * the worker reads names or checksums, and EndRunEntries comes last.
 */
#include "window/run/RunBatch_win.h"
#include "window/run/RunControl_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"

#include <cstring>

namespace {

struct LockedRunEntries : RunEntries {
    LockedRunEntries() { InitializeCriticalSection(&lock); }
};

LockedRunEntries runEntries;

// Interface thread: takes the worker's batch of results, gives it the other
// one, and writes what it took to the model. The batch given is empty: it was
// emptied when it was last taken, or when the run began.
void ShowWaitingResults() {
    // The lock covers only the swap. Afterwards the worker adds to the other batch, so the taken
    // one can be shown without holding the worker up.
    EnterCriticalSection(&runEntries.lock);
    ResultBatch& taken = runEntries.results[runEntries.filling];
    runEntries.filling ^= 1;
    LeaveCriticalSection(&runEntries.lock);
    if (runEntries.show != nullptr) {
        for (int i = 0; i < taken.count; ++i) {
            runEntries.show(taken.results[i]);
        }
    }
    // Emptied only after the loop, because the next swap gives this batch back to the worker.
    taken.count = 0;
}

// Offsets are kept rather than pointers because names may move as it grows: "a.txt" and "b" get
// offsets 0 and 6.
void TakeEntries(const zavrik::EntryTable& entries, RunSnapshot& taken) {
    const int count = entries.Count();
    taken.names.clear();
    taken.nameAt.assign(static_cast<std::size_t>(count), 0);
    taken.listed.assign(static_cast<std::size_t>(count), {});
    taken.lists.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        taken.nameAt[slot] = static_cast<std::uint32_t>(taken.names.size());
        taken.names += entries.Name(i);
        taken.names += '\0';
        const std::string_view listed = entries.Listed(i);
        // The array starts zeroed, so a text of up to eight characters stays terminated.
        std::memcpy(taken.listed[slot].data(), listed.data(), listed.size());
        taken.lists[slot] = entries.List(i);
    }
}

} // namespace

RunEntries& TheRunEntries() {
    return runEntries;
}

void BeginRunEntries(const char* statusFormat, void (*show)(const EntryResult&)) {
    // Cleared before the copy is replaced, since it points into that copy's names.
    runEntries.inHand = nullptr;
    runEntries.isTaken = false;
    runEntries.taken = RunSnapshot{};
    EnterCriticalSection(&runEntries.lock);
    runEntries.filling = 0;
    runEntries.results[0].count = 0;
    runEntries.results[1].count = 0;
    LeaveCriticalSection(&runEntries.lock);
    runEntries.show = show;
    FollowRunStatus(statusFormat, &runEntries.inHand);
    CatchUpBeforePaint(ShowWaitingResults);
}

void EndRunEntries() {
    // Must run while show is still set; without it the results still waiting would be dropped.
    ShowWaitingResults();
    CatchUpBeforePaint(nullptr);
    FollowRunStatus(nullptr, nullptr);
    runEntries.show = nullptr;
    runEntries.inHand = nullptr;
    runEntries.taken = RunSnapshot{}; // a large run's copy goes with it
    runEntries.isTaken = false;
}

// A repeated request keeps the first copy, so pointers already handed out stay valid.
void TakeRunEntries(const zavrik::EntryTable& entries) {
    if (!runEntries.isTaken) {
        TakeEntries(entries, runEntries.taken);
        runEntries.isTaken = true;
    }
}

int ReadRunEntries() {
    // The send returns only after the interface thread has handled the message, so the count below
    // is that of the filled copy.
    SendFromRun(UM_READENTRIES, 0);
    return RunEntryCount();
}

int RunEntryCount() {
    return static_cast<int>(runEntries.taken.nameAt.size());
}

// The pointer is good until EndRunEntries drops the copy.
const char* RunEntryName(int index) {
    return runEntries.taken.names.data() + runEntries.taken.nameAt[static_cast<std::size_t>(index)];
}

const char* RunEntryListed(int index) {
    return runEntries.taken.listed[static_cast<std::size_t>(index)].data();
}

std::uint16_t RunEntryList(int index) {
    return runEntries.taken.lists[static_cast<std::size_t>(index)];
}

void SetInHand(int index) {
    runEntries.inHand = RunEntryName(index);
}

void AddResult(int index, const char* actualCrc, zavrik::EntryStatus status, DWORD error) {
    EnterCriticalSection(&runEntries.lock);
    ResultBatch& results = runEntries.results[runEntries.filling];
    EntryResult& result = results.results[results.count++];
    result.index = index;
    // Bounded to eight characters, so a longer text is cut and the terminator always fits.
    const std::size_t length = strnlen(actualCrc, sizeof result.actualCrc - 1);
    std::memcpy(result.actualCrc, actualCrc, length);
    result.actualCrc[length] = '\0';
    result.status = status;
    result.error = error;
    const bool full = results.count == kRunBatchSize;
    LeaveCriticalSection(&runEntries.lock);
    if (full) {
        // Sent after the lock is released: the handler takes the same lock while this thread waits
        // for it, so sending inside would deadlock. The wait also means the next result finds
        // room.
        SendResults();
    }
}

// With 1500 entries and no paint in between, 1024 go when the batch fills and this last call hands
// over the other 476.
void SendResults() {
    SendFromRun(UM_RUNRESULTS, 0);
}

LRESULT OnReadEntries(const zavrik::EntryTable& entries) {
    TakeRunEntries(entries);
    return RunEntryCount();
}

LRESULT OnRunResults() {
    ShowWaitingResults();
    return 0;
}
