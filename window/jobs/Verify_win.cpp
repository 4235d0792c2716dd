#include "window/jobs/Verify_win.h"

#include "window/base/AppState_win.h"
#include "window/base/Clock_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/checksum/FileCrc_win.h"
#include "core/sfv/CrcMatch.h"
#include "window/list/FileList_win.h"
#include "window/run/RunBatch_win.h"
#include "core/sfv/SfvFormat.h"
#include "core/sfv/SfvPath.h"

#include <cstdio>
#include <cstring>

namespace {

// Decides the entry's status word and counts it. A file not read whole is
// never good, whatever the checksum of the bytes before the failure.
const char* JudgeEntry(ReadOutcome outcome) {
    if (outcome == ReadOutcome::Missing) {
        ++app.lostCount;
        return "lost";
    }
    if (outcome == ReadOutcome::Whole && zavrik::CrcTextMatches(app.listedCrc, app.actualCrc)) {
        ++app.goodCount;
        return "good";
    }
    ++app.badCount;
    return "bad!";
}

// What the interface thread found for an entry of a selected-only run.
enum EntryStart : LRESULT { kEntryMissing = 0, kEntryToCheck = 1, kEntrySkipped = 2 };

// The batch slot of the entry at index, -1 when the run ends there, or -2 when
// it is skipped. Every entry: the names and listed checksums come a batch at a
// time, as the list cannot change during the run. Selected only: the user may
// change the selection meanwhile, so each entry's state is read when the loop
// reaches it, with its texts.
int SlotToCheck(int index) {
    if (app.checkAll == 1) {
        return EntrySlot(index);
    }
    TheRunEntries().inHand = nullptr; // slot 0 changes under the name
    switch (SendFromRun(UM_CHECKBEGIN, index)) {
    case kEntryToCheck: return 0;
    case kEntrySkipped: return -2;
    default: return -1;
    }
}

// Checks the entries; returns when the count is done, an entry is missing or
// the run is aborted. The results go to the list in batches.
void CheckEntries() {
    RunEntries& run = TheRunEntries();
    int remaining = app.checkCount;
    for (int index = 0;; ++index) {
        app.fileMissing = 0;
        const int slot = SlotToCheck(index);
        if (slot == -1) {
            return;
        }
        if (slot == -2) {
            continue;
        }
        std::memcpy(app.itemName, run.entries.names[slot], sizeof app.itemName);
        std::memcpy(app.listedCrc, run.entries.listedCrcs[slot], sizeof app.listedCrc);
        SetInHand(slot);
        CrcProgress progress = RunProgress();
        // A network path or a device named by the list is never opened: lost.
        const FileChecksum sum = ChecksumListedFile(app.itemName, app.runActive, progress);
        KeepRunProgress(progress);
        if (app.runActive == 0 || sum.outcome == ReadOutcome::Aborted) {
            return;
        }
        app.fileMissing = sum.outcome == ReadOutcome::Missing ? 1 : 0;
        zavrik::FormatCrcText(app.actualCrc, sum.crc);
        AddResult(index, app.actualCrc, JudgeEntry(sum.outcome));
        if (--remaining == 0) {
            return;
        }
    }
}

// One entry's result in the list.
void ShowResult(const EntryResult& result) {
    ListSetText(result.index, kColumnActualCrc, result.actualCrc);
    if (std::strcmp(result.status, "good") != 0) {
        // One failure turns the whole list red.
        ListSetTextColor(kListRed);
        ListRedrawAll();
    }
    ListSetText(result.index, kColumnStatus, result.status);
    ShowEntry(result.index);
}

} // namespace

void OnCheckBegins(Job&) {
    StartRunClock();
    HoldPainting(true);
    ListRedrawAll();
    SendMessageA(app.progressBar, PBM_SETPOS, 0, 0);
    SetStatusText(kStatusActivityPart, "Building CRC Table...");
    ListSetTextColor(kListBlue);
    app.goodCount = 0;
    app.badCount = 0;
    app.lostCount = 0;
    ChangeToSfvFolder(app.sfvPath);
    app.overallBytesDone = 0;
    app.itemInfo.stateMask = LVIS_SELECTED;
    app.runActive = 1;
    BeginRunEntries(true, "Checking file %s...", ShowResult);
    if (app.checkAll == 1) {
        app.checkCount = app.entryCount; // as the load before this run recorded it
    }
}

LRESULT OnCheckSummary() {
    app.runActive = 0;
    // A window that is closing asks nothing of the user.
    const bool summary =
        SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED && !WindowClosing();
    if (!summary) {
        HoldPainting(false);
        EndRunEntries();
        return 0;
    }
    // The summary shows over the finished list, which its box's loop paints.
    ResumePaintingBehindBox();
    EndRunEntries();
    std::snprintf(app.lineText, sizeof app.lineText,
                  "%3i file(s) Good\n%3i file(s) Bad\n%3i file(s) Lost", app.goodCount,
                  app.badCount, app.lostCount);
    // The worker waits in its message until the box is closed: the run ends after it.
    MessageBoxA(app.mainWindow, app.lineText, "Summary", MB_OK | MB_ICONINFORMATION);
    return 0;
}

void OnCheckEnds(Job&) {
    app.runActive = 0;
    HoldPainting(false);
    EndRunEntries();
    ShowAvailability();
}

LRESULT OnCheckEntryBegin(int index) {
    if (!ListGetNameAndState(index)) {
        return kEntryMissing;
    }
    if (app.itemInfo.state != LVIS_SELECTED) {
        return kEntrySkipped;
    }
    if (!ListGetListedCrc(index)) {
        return kEntryMissing;
    }
    EntryBatch& batch = TheRunEntries().entries;
    batch.first = index;
    batch.count = 1;
    std::memcpy(batch.names[0], app.itemName, sizeof batch.names[0]);
    std::memcpy(batch.listedCrcs[0], app.listedCrc, sizeof batch.listedCrcs[0]);
    return kEntryToCheck;
}

void ChangeToSfvFolder(const char* path) {
    char folder[sizeof app.itemName];
    if (zavrik::FolderOfPath(path, folder, sizeof folder)) {
        std::memcpy(app.itemName, folder, sizeof folder);
        SetCurrentDirectoryA(app.itemName);
    }
}

DWORD WINAPI CheckThread(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    if (job->began) { // an aborted run that has begun still ends as a run
        BuildCrcTable();
        CheckEntries();
        SendResults(); // before the summary, which shows over the finished list
        FreeCrcTable();
        SendFromRun(UM_CHECKSUMMARY, 0);
    }
    ReportJobDone(*job);
    WorkerReturns();
    return 0;
}
