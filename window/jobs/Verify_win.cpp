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
#include "window/rules/Availability.h"
#include "core/sfv/SfvFormat.h"
#include "core/sfv/SfvPath.h"

#include <cstdio>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each list's figures of the run in hand, by its number in the model; sized
// as the run begins, counted by its worker, read by the summary it waits for.
struct ListTally {
    int good = 0;
    int bad = 0;
    int lost = 0;
};
std::vector<ListTally> listTallies;

void CountForList(int index, zavrik::EntryStatus status) {
    const std::size_t list = RunEntryList(index);
    if (list >= listTallies.size()) {
        return; // an added file: no list of its own
    }
    ListTally& tally = listTallies[list];
    (status == zavrik::EntryStatus::Good  ? tally.good
     : status == zavrik::EntryStatus::Bad ? tally.bad
                                          : tally.lost)++;
}

// Decides the entry's status word and counts it. A file not read whole is
// never good, whatever the checksum of the bytes before the failure.
zavrik::EntryStatus JudgeEntry(ReadOutcome outcome) {
    if (outcome == ReadOutcome::Missing) {
        ++app.lostCount;
        return zavrik::EntryStatus::Lost;
    }
    if (outcome == ReadOutcome::Whole && zavrik::CrcTextMatches(app.listedCrc, app.actualCrc)) {
        ++app.goodCount;
        return zavrik::EntryStatus::Good;
    }
    ++app.badCount;
    return zavrik::EntryStatus::Bad;
}

// What the interface thread found for an entry of a selected-only run.
enum EntryStart : LRESULT { kEntryMissing = 0, kEntryToCheck = 1, kEntrySkipped = 2 };

// Whether the run checks the entry at index. Every entry: yes. Selected
// only: the user may change the selection meanwhile, so each entry's state is
// read when the loop reaches it; the run ends where the list has no row.
EntryStart EntryToCheck(int index) {
    if (app.checkAll == 1) {
        return kEntryToCheck;
    }
    return static_cast<EntryStart>(SendFromRun(UM_CHECKBEGIN, index));
}

// Checks the entries; returns when the count is done, an entry is missing or
// the run is aborted. The results go to the list in batches.
void CheckEntries() {
    int remaining = app.checkCount;
    // Every entry: the copy at the first step. Selected only: each entry's
    // state is asked for in turn until the list has no row there.
    const int count = app.checkAll == 1 ? ReadRunEntries() : INT_MAX;
    for (int index = 0; index < count; ++index) {
        app.fileMissing = 0;
        const EntryStart start = EntryToCheck(index);
        if (start == kEntryMissing) {
            return;
        }
        if (start == kEntrySkipped) {
            continue;
        }
        std::snprintf(app.itemName, sizeof app.itemName, "%s", RunEntryName(index));
        std::snprintf(app.listedCrc, sizeof app.listedCrc, "%s", RunEntryListed(index));
        SetInHand(index);
        CrcProgress progress = RunProgress();
        // A network path or a device named by the list is never opened: lost.
        const FileChecksum sum = ChecksumListedFile(app.itemName, app.runActive, progress);
        KeepRunProgress(progress);
        if (app.runActive == 0 || sum.outcome == ReadOutcome::Aborted) {
            return;
        }
        app.fileMissing = sum.outcome == ReadOutcome::Missing ? 1 : 0;
        zavrik::FormatCrcText(app.actualCrc, sum.crc);
        const zavrik::EntryStatus status = JudgeEntry(sum.outcome);
        CountForList(index, status);
        AddResult(index, app.actualCrc, status,
                  sum.outcome == ReadOutcome::Missing ? sum.error : 0);
        if (--remaining == 0) {
            return;
        }
    }
}

// One entry's result in the list.
void ShowResult(const EntryResult& result) {
    if (result.status != zavrik::EntryStatus::Good) {
        // One failure turns the whole list red.
        ListSetTextColor(kListRed);
        ListRedrawAll();
    }
    ListSetResult(result.index, result.actualCrc, result.status, result.error);
    ShowEntry(result.index);
}

void CheckWork(Job&) {
    BuildCrcTable();
    CheckEntries();
    SendResults(); // before the summary, which shows over the finished list
    FreeCrcTable();
    SendFromRun(UM_CHECKSUMMARY, 0);
}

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
    app.runActive = 1;
    BeginRunEntries("Checking file %s...", ShowResult);
    listTallies.assign(static_cast<std::size_t>(WindowEntries().ListCount()), ListTally{});
    if (app.checkAll == 1) {
        app.checkCount = app.entryCount; // as the load before this run recorded it
    }
}

// Whether the check run that ended last went on to its end, not aborted.
bool lastCheckFinished = false;

void OnCheckEnds(Job& job) {
    app.runActive = 0;
    HoldPainting(false);
    EndRunEntries();
    lastCheckFinished = job.aborted == 0;
    CheckResultsNowHeld(WindowEntries().HoldsCheckResults());
}

// The summary's lines for one set of figures; the malformed line only when
// lines could not be read.
std::string FiguresText(int good, int bad, int lost, std::size_t malformed) {
    char text[200];
    std::snprintf(text, sizeof text, "%3i file(s) Good\n%3i file(s) Bad\n%3i file(s) Lost", good,
                  bad, lost);
    std::string lines = text;
    if (malformed > 0) {
        std::snprintf(text, sizeof text, "\n%3u line(s) Malformed",
                      static_cast<unsigned>(malformed));
        lines += text;
    }
    return lines;
}

// One list: its figures. Several: each list's under its name, then the total.
std::string SummaryText() {
    const zavrik::EntryTable& entries = WindowEntries();
    std::size_t malformed = 0;
    for (int list = 0; list < entries.ListCount(); ++list) {
        malformed += entries.Source(static_cast<std::uint16_t>(list)).malformed.size();
    }
    const std::string total = FiguresText(app.goodCount, app.badCount, app.lostCount, malformed);
    if (entries.ListCount() < 2 ||
        listTallies.size() != static_cast<std::size_t>(entries.ListCount())) {
        return total;
    }
    std::string text;
    for (std::size_t list = 0; list < listTallies.size(); ++list) {
        const zavrik::ListSource& source = entries.Source(static_cast<std::uint16_t>(list));
        const std::size_t slash = source.path.find_last_of("\\/");
        const std::string name = source.path.substr(slash == std::string::npos ? 0 : slash + 1);
        const ListTally& tally = listTallies[list];
        text += source.shownPrefix + name + ":\n" +
                FiguresText(tally.good, tally.bad, tally.lost, source.malformed.size()) + "\n\n";
    }
    return text + "Total:\n" + total;
}

void ReleaseNothing(void*) {}

const JobType kCheckJob = {JobKind::Check, OnCheckBegins, CheckWork, OnCheckEnds, ReleaseNothing};

} // namespace

bool LastCheckFinished() {
    return lastCheckFinished;
}

void OnCheckCommand() {
    if (Job* run = RunNotEnded()) {
        AbortJob(run);
        return;
    }
    if (!ControlAvailable(zavrik::Control::CheckSfvItem)) {
        return; // a list without checksums is never checked, however the command came
    }
    // A list still being filled replaces the old one and its selection: the
    // run then checks every entry of the new list.
    const int selected = FillInProgress() ? 0 : ListSelectedCount();
    if (selected == 0) {
        app.checkCount = app.entryCount;
        app.checkAll = 1;
    } else {
        app.checkCount = selected;
        app.checkAll = 0;
    }
    Job* job = NewJob(kCheckJob, nullptr);
    if (job != nullptr) {
        AcceptJob(job);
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
    const std::string text = SummaryText();
    // The worker waits in its message until the box is closed: the run ends after it.
    MessageBoxA(app.mainWindow, text.c_str(), "Summary", MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT OnCheckEntryBegin(int index) {
    if (!WindowEntries().Has(index) || index >= ListCount()) {
        return kEntryMissing;
    }
    TakeRunEntries(WindowEntries()); // at the first entry: the names it reads from then on
    return ListRowSelected(index) ? kEntryToCheck : kEntrySkipped;
}

void ChangeToSfvFolder(const char* path) {
    char folder[sizeof app.itemName];
    if (zavrik::FolderOfPath(path, folder, sizeof folder)) {
        std::memcpy(app.itemName, folder, sizeof folder);
        SetCurrentDirectoryA(app.itemName);
    }
}
