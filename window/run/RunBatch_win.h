// A check or make run's entries on their way between the list and the run's
// worker. A cross-thread message costs far more than the list work it carries,
// so the worker reads names and listed checksums a batch at a time, and its
// results wait in a batch that the interface thread writes to the list before
// every paint. The list is painted only at that rate during a run, so every
// paint shows the same rows, texts and order as if each entry had been
// written the moment it was done. One run at a time has the batch: runs are
// jobs that never overlap.
#pragma once

#include <windows.h>

#include <atomic>

inline constexpr int kRunBatchSize = 1024;

struct EntryBatch {
    int first; // list index of the batch's first entry
    int count; // entries read: fewer than asked where the list ends
    bool withListedCrc;
    char names[kRunBatchSize][256];
    char listedCrcs[kRunBatchSize][9];
};

struct EntryResult {
    int index;
    char actualCrc[9];
    const char* status; // a constant status word
};

struct ResultBatch {
    int count;
    EntryResult results[kRunBatchSize];
};

struct RunEntries {
    EntryBatch entries;
    // Two, taken in turn: the worker adds to one while the interface thread
    // writes the other to the list.
    ResultBatch results[2];
    int filling; // the worker's batch; both sides take lock to touch it
    CRITICAL_SECTION lock;
    void (*show)(const EntryResult&); // the run's list work for one result
    // The name of the entry being checksummed, for the activity text, or
    // nullptr while the batch is being read. It points into entries, which
    // only the interface thread writes.
    std::atomic<const char*> inHand;
};

// The one batch, for the run in progress.
RunEntries& TheRunEntries();

// Interface thread, as the run begins: nothing read, no results; the activity
// text format (one %s, the name in hand) and show, which writes one result to
// the list, serve every paint until the run ends.
void BeginRunEntries(bool withListedCrc, const char* statusFormat,
                     void (*show)(const EntryResult&));
// Interface thread, as the run ends: the last results to the list, and the
// paints no longer follow the run.
void EndRunEntries();

// Worker, for every entry in list order: the slot of entry index in the
// batch, read with the batch it begins when the loop passes the last entry
// read; -1 when the list has no entry there.
int EntrySlot(int index);
// Worker: the entry in slot is the one being checksummed now.
void SetInHand(int slot);
// Worker: the entry's result, for the list at the next paint; when the batch
// is full, the worker hands it over at once.
void AddResult(int index, const char* actualCrc, const char* status);
// Worker, at the end of its loop: hands over the results not yet written.
void SendResults();

// Interface thread: the UM_READENTRIES handler, which reads entries from
// index first into the batch until it is full or the list ends; and the
// UM_RUNRESULTS handler, which writes the results waiting to the list.
LRESULT OnReadEntries(int first);
LRESULT OnRunResults();
