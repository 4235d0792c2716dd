#include "sfv/Verify_win.h"

#include "app/AppState_win.h"
#include "app/Clock_win.h"
#include "app/PaintThrottle_win.h"
#include "app/RunControl_win.h"
#include "app/StatusBar_win.h"
#include "crc/FileCrc_win.h"
#include "sfv/CrcMatch.h"
#include "sfv/FileList_win.h"
#include "sfv/SfvFormat.h"
#include "sfv/SfvPath.h"

#include <cstdio>
#include <cstring>

namespace {

// Decides the entry's status word and counts it.
const char* JudgeEntry() {
    if (app.fileMissing == 1) {
        ++app.lostCount;
        return "lost";
    }
    if (zavrik::CrcTextMatches(app.listedCrc, app.actualCrc)) {
        ++app.goodCount;
        return "good";
    }
    ++app.badCount;
    return "bad!";
}

// What the interface thread found for an entry before its checksum.
enum EntryStart : LRESULT { kEntryMissing = 0, kEntryToCheck = 1, kEntrySkipped = 2 };

// Checks the entries; returns when the count is done, an entry is missing or
// the run is aborted. Each entry costs two round trips to the interface
// thread, which reads and writes the list there: a cross-thread message
// costs far more than the list work it carries.
void CheckEntries() {
    int index = 0;
    int remaining = app.checkCount;
    for (;; ++index) {
        app.fileMissing = 0;
        const LRESULT start = SendMessageA(app.mainWindow, UM_CHECKBEGIN, index, 0);
        if (start == kEntryMissing) {
            return;
        }
        if (start == kEntrySkipped) {
            continue;
        }
        const uint32_t crc = ComputeFileCrc();
        if (app.runActive == 0) {
            return;
        }
        zavrik::FormatCrcText(app.actualCrc, crc);
        const char* status = JudgeEntry();
        SendMessageA(app.mainWindow, UM_CHECKEND, index, reinterpret_cast<LPARAM>(status));
        if (--remaining == 0) {
            return;
        }
    }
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
    if (app.checkAll == 1) {
        app.checkCount = app.entryCount; // as the load before this run recorded it
    }
}

LRESULT OnCheckSummary() {
    app.runActive = 0;
    HoldPainting(false); // the summary shows over the finished list
    if (SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        return 0;
    }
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
    ShowAvailability(zavrik::UiEvent::RunEnds);
}

LRESULT OnCheckEntryBegin(int index) {
    if (!ListGetNameAndState(index)) {
        return kEntryMissing;
    }
    if (app.checkAll == 0 && app.itemInfo.state != LVIS_SELECTED) {
        return kEntrySkipped;
    }
    std::snprintf(app.statusText, sizeof app.statusText, "Checking file %s...", app.itemName);
    ShowRunStatus(app.statusText);
    return ListGetListedCrc(index) ? kEntryToCheck : kEntryMissing;
}

LRESULT OnCheckEntryEnd(int index, const char* status) {
    ListSetText(index, kColumnActualCrc, app.actualCrc);
    if (std::strcmp(status, "good") != 0) {
        // One failure turns the whole list red.
        ListSetTextColor(kListRed);
        ListRedrawAll();
    }
    ListSetText(index, kColumnStatus, status);
    ShowEntry(index);
    return 0;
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
        FreeCrcTable();
        SendMessageA(app.mainWindow, UM_CHECKSUMMARY, 0, 0);
    }
    SendMessageA(app.mainWindow, UM_JOBDONE, 0, reinterpret_cast<LPARAM>(job));
    WorkerReturns();
    return 0;
}
