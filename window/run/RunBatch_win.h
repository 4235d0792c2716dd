// A check or make run's entries on their way between the model and the run's
// worker. The run takes the names and listed checksums it needs when its
// worker first asks (UM_READENTRIES, or a selected-only run's first
// UM_CHECKBEGIN), in one copy the worker then reads without asking, so the
// worker's first step waits for the interface thread to be done with the
// command that started it; its results wait in a batch
// that the interface thread writes to the model before every paint (a
// cross-thread message costs far more than the work it carries). The list is
// painted only at that rate during a run, so every paint shows the same rows,
// texts and order as if each entry had been written the moment it was done.
// One run at a time has the batch: runs are jobs that never overlap.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "window/model/EntryTable.h"

inline constexpr int kRunBatchSize = 1024;

struct EntryResult {
    int index;
    char actualCrc[9];
    zavrik::EntryStatus status;
    DWORD error; // a lost file: why it could not be opened
};

struct ResultBatch {
    int count;
    EntryResult results[kRunBatchSize];
};

// What the run read of the model as it began: every name, terminated, one
// after another, and each entry's listed checksum text.
struct RunSnapshot {
    std::string names;
    std::vector<std::uint32_t> nameAt;
    std::vector<std::array<char, 9>> listed;
    std::vector<std::uint16_t> lists;
};

struct RunEntries {
    // Written on the interface thread while the worker waits in its message.
    RunSnapshot taken;
    bool isTaken;
    // Two, taken in turn: the worker adds to one while the interface thread
    // writes the other to the model.
    ResultBatch results[2];
    int filling; // the worker's batch; both sides take lock to touch it
    CRITICAL_SECTION lock;
    void (*show)(const EntryResult&); // the run's list work for one result
    // The name of the entry being checksummed, for the activity text, or
    // nullptr before the first. It points into taken, which does not change
    // until the run has ended.
    std::atomic<const char*> inHand;
};

// The one batch, for the run in progress.
RunEntries& TheRunEntries();

// Interface thread, as the run begins: nothing taken, no results; the
// activity text format (one %s, the name in hand) and show, which writes one
// result to the model, serve every paint until the run ends.
void BeginRunEntries(const char* statusFormat, void (*show)(const EntryResult&));
// Interface thread: the run's copy of the entries, taken once.
void TakeRunEntries(const zavrik::EntryTable& entries);
// Interface thread, as the run ends: the last results to the model, the
// paints no longer follow the run, and the copy goes.
void EndRunEntries();

// Worker: asks for the run's copy of the entries (UM_READENTRIES); their count.
int ReadRunEntries();
// Worker: the run's entries, as they were when taken.
int RunEntryCount();
const char* RunEntryName(int index);
const char* RunEntryListed(int index);
std::uint16_t RunEntryList(int index);
// Worker: entry index is the one being checksummed now.
void SetInHand(int index);
// Worker: the entry's result, for the model at the next paint; when the batch
// is full, the worker hands it over at once.
void AddResult(int index, const char* actualCrc, zavrik::EntryStatus status, DWORD error = 0);
// Worker, at the end of its loop: hands over the results not yet written.
void SendResults();

// Interface thread: the UM_READENTRIES handler, which takes the entries of
// entries; and the UM_RUNRESULTS handler, which writes the results waiting.
LRESULT OnReadEntries(const zavrik::EntryTable& entries);
LRESULT OnRunResults();
