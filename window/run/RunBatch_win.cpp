#include "window/run/RunBatch_win.h"
#include "window/run/RunControl_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/list/FileList_win.h"

#include <cstring>

namespace {

struct LockedRunEntries : RunEntries {
    LockedRunEntries() { InitializeCriticalSection(&lock); }
};

LockedRunEntries runEntries;

// Interface thread: takes the worker's batch of results, gives it the other
// one, and writes what it took to the list. The batch given is empty: it was
// emptied when it was last taken, or when the run began.
void ShowWaitingResults() {
    EnterCriticalSection(&runEntries.lock);
    ResultBatch& taken = runEntries.results[runEntries.filling];
    runEntries.filling ^= 1;
    LeaveCriticalSection(&runEntries.lock);
    if (runEntries.show != nullptr) {
        for (int i = 0; i < taken.count; ++i) {
            runEntries.show(taken.results[i]);
        }
    }
    taken.count = 0;
}

} // namespace

RunEntries& TheRunEntries() {
    return runEntries;
}

void BeginRunEntries(bool withListedCrc, const char* statusFormat,
                     void (*show)(const EntryResult&)) {
    runEntries.inHand = nullptr;
    runEntries.entries.first = 0;
    runEntries.entries.count = 0;
    runEntries.entries.withListedCrc = withListedCrc;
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
    ShowWaitingResults();
    CatchUpBeforePaint(nullptr);
    FollowRunStatus(nullptr, nullptr);
    runEntries.show = nullptr;
}

int EntrySlot(int index) {
    EntryBatch& batch = runEntries.entries;
    if (index < batch.first || index >= batch.first + batch.count) {
        runEntries.inHand = nullptr; // the slots change under the name
        SendFromRun(UM_READENTRIES, index);
        if (batch.count == 0) {
            return -1;
        }
    }
    return index - batch.first;
}

void SetInHand(int slot) {
    runEntries.inHand = runEntries.entries.names[slot];
}

void AddResult(int index, const char* actualCrc, const char* status) {
    EnterCriticalSection(&runEntries.lock);
    ResultBatch& results = runEntries.results[runEntries.filling];
    EntryResult& result = results.results[results.count++];
    result.index = index;
    std::memcpy(result.actualCrc, actualCrc, sizeof result.actualCrc);
    result.status = status;
    const bool full = results.count == kRunBatchSize;
    LeaveCriticalSection(&runEntries.lock);
    if (full) {
        SendResults();
    }
}

void SendResults() {
    SendFromRun(UM_RUNRESULTS, 0);
}

LRESULT OnReadEntries(int first) {
    EntryBatch& batch = runEntries.entries;
    batch.first = first;
    batch.count = 0;
    while (batch.count < kRunBatchSize) {
        const int index = batch.first + batch.count;
        if (!ListGetText(index, kColumnFile, batch.names[batch.count], sizeof batch.names[0])) {
            break;
        }
        if (batch.withListedCrc &&
            !ListGetText(index, kColumnListedCrc, batch.listedCrcs[batch.count],
                         sizeof batch.listedCrcs[0])) {
            break;
        }
        ++batch.count;
    }
    return batch.count;
}

LRESULT OnRunResults() {
    ShowWaitingResults();
    return 0;
}
