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

#include <cstdio>
#include <cstring>

namespace {

void StartCheckRun() {
    StartRunClock();
    SetControlsIdle(0);
    HoldPainting(true);
    ListRedrawAll();
    SendMessageA(app.progressBar, PBM_SETPOS, 0, 0);
    SetStatusText(kStatusActivityPart, "Building CRC Table...");
    BuildCrcTable();
    ListSetTextColor(kListBlue);
    app.goodCount = 0;
    app.badCount = 0;
    app.lostCount = 0;
    ChangeToSfvFolder(app.sfvPath);
    app.overallBytesDone = 0;
    app.itemInfo.stateMask = LVIS_SELECTED;
}

void MarkFailed(int32_t& tally) {
    ListSetTextColor(kListRed);
    ListRedrawAll();
    ++tally;
}

const char* JudgeEntry() {
    if (app.fileMissing == 1) {
        MarkFailed(app.lostCount);
        return "lost";
    }
    if (zavrik::CrcTextMatches(app.listedCrc, app.actualCrc)) {
        ++app.goodCount;
        return "good";
    }
    MarkFailed(app.badCount);
    return "bad!";
}

void ShowCheckSummary() {
    std::snprintf(app.lineText, sizeof app.lineText,
                  "%3i file(s) Good\n%3i file(s) Bad\n%3i file(s) Lost", app.goodCount,
                  app.badCount, app.lostCount);
    MessageBoxA(app.mainWindow, app.lineText, "Summary", MB_OK | MB_ICONINFORMATION);
}

void EndCheckRun() {
    app.runActive = 0;
    HoldPainting(false); // the summary shows over the finished list
    if (SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        ShowCheckSummary();
    }
    SetControlsIdle(1);
    SetStatusText(kStatusActivityPart, "Idle");
    FreeCrcTable();
}

// Checks the entries; returns when the count is done, an entry is missing or
// the run is aborted.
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

LRESULT OnCheckEntryBegin(WPARAM index) {
    if (!ListGetNameAndState(static_cast<int>(index))) {
        return kEntryMissing;
    }
    if (app.checkAll == 0 && app.itemInfo.state != LVIS_SELECTED) {
        return kEntrySkipped;
    }
    std::snprintf(app.statusText, sizeof app.statusText, "Checking file %s...", app.itemName);
    ShowRunStatus(app.statusText);
    return ListGetListedCrc(static_cast<int>(index)) ? kEntryToCheck : kEntryMissing;
}

LRESULT OnCheckEntryEnd(WPARAM index, LPARAM status) {
    ListSetText(static_cast<int>(index), kColumnActualCrc, app.actualCrc);
    ListSetText(static_cast<int>(index), kColumnStatus, reinterpret_cast<const char*>(status));
    ShowEntry(static_cast<int>(index));
    return 0;
}

void ChangeToSfvFolder(const char* path) {
    const std::size_t length = std::strlen(path);
    for (std::size_t k = length; k-- > 1;) {
        if (path[k] == '\\') {
            const std::size_t n = k < sizeof app.itemName ? k : sizeof app.itemName - 1;
            std::memcpy(app.itemName, path, n);
            app.itemName[n] = '\0';
            SetCurrentDirectoryA(app.itemName);
            return;
        }
    }
}

DWORD WINAPI CheckThread(LPVOID turn) {
    const LONG myTurn = static_cast<LONG>(reinterpret_cast<INT_PTR>(turn));
    WaitForListTurn(myTurn); // a load started before this run ends first
    if (app.checkAll == 1) {
        app.checkCount = app.entryCount; // as the load that just ended recorded it
    }
    StartCheckRun();
    CheckEntries();
    EndCheckRun();
    EndListTurn(myTurn);
    return 0;
}
