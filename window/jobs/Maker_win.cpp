#include "window/jobs/Maker_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/checksum/FileCrc_win.h"
#include "window/jobs/AddFiles_win.h"
#include "window/list/FileList_win.h"
#include "window/run/RunBatch_win.h"
#include "window/jobs/SfvDialog_win.h"
#include "window/rules/ListedNames.h"
#include "core/sfv/SfvFormat.h"

#include <cstdio>
#include <cstring>

namespace {

const char kMissingFilesWarning[] = "Could not find at least 1 of the files...\n\n"
                                    "Make sure you saved the sfv in the same\n"
                                    "directory that contains your files.";

// Stands in a summary field that has no source, so it cannot pass for a figure.
const char kUnknownField[] = "?";

} // namespace

// What one make run owns; the worker frees it.
struct MakeWork {
    char path[sizeof AppState::sfvPath]; // the SFV file to write
    WORD nameOffset;                     // where its name begins in path
    bool summary;                        // Include Summary, as the run began
    // The system's error code of a failed create or of the first write that
    // failed, 0 while all went through. After a failed write nothing more is
    // written: the file on disk would no longer hold the lines in their order.
    DWORD error;
    bool createFailed;
    char boxText[400]; // what the run's end tells the user, if anything
};

namespace {

void WriteText(MakeWork& work, const char* text, std::size_t length) {
    if (work.error != 0) {
        return;
    }
    app.transferCount = 0;
    if (!WriteFile(app.outputFile, text, static_cast<DWORD>(length), &app.transferCount, nullptr)) {
        work.error = GetLastError() != NO_ERROR ? GetLastError() : ERROR_WRITE_FAULT;
    } else if (app.transferCount != length) {
        work.error = ERROR_DISK_FULL; // a short write: the medium is full
    }
}

// The box text for a failed create or write, with the system's reason.
void FormatFailure(MakeWork& work) {
    char reason[200] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, work.error,
                   0, reason, sizeof reason, nullptr);
    std::snprintf(work.boxText, sizeof work.boxText, "%s\n\n%s",
                  work.createFailed
                      ? "Could not create the SFV file."
                      : "Could not write the SFV file; it holds only the lines written before.",
                  reason);
}

// Copies a locale text of any length into a 20-byte field, cut to 19 characters.
void CopyCut(char (&field)[20], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

// A listed file that cannot be opened keeps its summary line, with question
// marks where its size and time would stand, so nothing reads as real figures.
std::size_t FormatUnknownSummaryLine(const char* name) {
    const int n = std::snprintf(app.lineText, sizeof app.lineText, ";%13s  %10s %9s %s\r\n",
                                kUnknownField, kUnknownField, kUnknownField, name);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof app.lineText) {
        app.lineText[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n);
}

// The creation time, taken as it stands (UTC), into timeText and dateText.
void FormatCreationTime(HANDLE file) {
    if (GetFileTime(file, &app.fileTime, nullptr, nullptr) &&
        FileTimeToSystemTime(&app.fileTime, &app.systemTime)) {
        FormatTimeAndDate();
        return;
    }
    CopyCut(app.timeText, kUnknownField); // never the previous file's time
    CopyCut(app.dateText, kUnknownField);
}

std::size_t FormatKnownSummaryLine(HANDLE file) {
    FormatCreationTime(file);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return FormatUnknownSummaryLine(app.itemName);
    }
    const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    return zavrik::FormatSummaryLine(app.lineText, sizeof app.lineText, size, app.timeText,
                                     app.dateText, app.itemName);
}

// A folder or a read-only file is never replaced. The system refuses both
// itself, except that Wine run as root would truncate a read-only file.
bool OutputPathRefused(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

bool CreateOutputFile(MakeWork& work) {
    if (OutputPathRefused(work.path)) {
        work.error = ERROR_ACCESS_DENIED;
        return false;
    }
    app.outputFile = CreateFileA(work.path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (app.outputFile == INVALID_HANDLE_VALUE) {
        work.error = GetLastError() != NO_ERROR ? GetLastError() : ERROR_ACCESS_DENIED;
        app.outputFile = nullptr;
        return false;
    }
    return true;
}

void WriteHeader(MakeWork& work) {
    GetLocalTime(&app.systemTime);
    FormatTimeAndDate();
    const std::size_t length =
        zavrik::FormatSfvHeader(app.headerText, sizeof app.headerText, app.dateText, app.timeText);
    WriteText(work, app.headerText, length);
}

// The entry's name into itemName, from the batch; false when the list has no entry there.
bool ReadEntryName(int index) {
    const int slot = EntrySlot(index);
    if (slot < 0) {
        return false;
    }
    std::memcpy(app.itemName, TheRunEntries().entries.names[slot], sizeof app.itemName);
    return true;
}

// One comment line per entry with the file's size and creation time; the
// lines stop at the first failed write.
// A network path or a device that a loaded list named is never opened.
bool IsRefusedName(const char* name) {
    return zavrik::WhyNameIsRefused(name) != zavrik::NameRefusal::None;
}

void WriteSummaryLines(MakeWork& work) {
    for (int index = 0; index < app.entryCount && work.error == 0; ++index) {
        if (!ReadEntryName(index)) {
            return; // the list is shorter than recorded: no line under a stale name
        }
        app.summaryFile =
            IsRefusedName(app.itemName)
                ? INVALID_HANDLE_VALUE
                : CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
        std::size_t length = 0;
        if (app.summaryFile == INVALID_HANDLE_VALUE) {
            length = FormatUnknownSummaryLine(app.itemName);
        } else {
            length = FormatKnownSummaryLine(app.summaryFile);
            CloseHandle(app.summaryFile);
        }
        app.summaryFile = nullptr;
        WriteText(work, app.lineText, length);
    }
}

// Writes one entry line; false when the run has been aborted meanwhile, a
// write has failed, or the entry is no longer listed (its name would be the
// previous entry's). The entry goes to the list with the next batch of results.
bool MakeEntry(MakeWork& work, int index) {
    if (work.error != 0 || !ReadEntryName(index)) {
        return false; // after a failed write, no file is read in vain
    }
    SetInHand(index - TheRunEntries().entries.first);
    const bool refused = IsRefusedName(app.itemName); // made as a missing file is
    app.fileMissing = refused ? 1 : app.fileMissing;
    const uint32_t crc = refused ? 0 : ComputeFileCrc();
    if (app.runActive == 0) {
        return false;
    }
    zavrik::FormatCrcText(app.actualCrc, crc);
    const std::size_t length =
        zavrik::FormatEntryLine(app.lineText, sizeof app.lineText, app.itemName, crc);
    WriteText(work, app.lineText, length);
    if (work.error != 0) {
        return false; // the line is not in the file: the entry is not done
    }
    AddResult(index, app.actualCrc, "done");
    return true;
}

// One entry done, in the list.
void ShowMadeEntry(const EntryResult& result) {
    ListSetText(result.index, kColumnListedCrc, " ");
    ListSetText(result.index, kColumnActualCrc, result.actualCrc);
    ListSetText(result.index, kColumnStatus, result.status);
    ShowEntry(result.index);
}

void RunMake(MakeWork& work) {
    if (!CreateOutputFile(work)) {
        work.createFailed = true;
        return; // the short end: nothing is built, timed or written
    }
    SendFromRun(UM_MAKESTARTS, 0);
    BuildCrcTable();
    WriteHeader(work);
    if (work.summary) {
        WriteSummaryLines(work);
    }
    SendFromRun(UM_STARTCLOCK, 0);
    app.overallBytesDone = 0;
    app.fileMissing = 0;
    for (int index = 0; index < app.entryCount; ++index) {
        if (!MakeEntry(work, index)) {
            break;
        }
    }
    SendResults();
    CloseHandle(app.outputFile);
    app.outputFile = nullptr;
    FreeCrcTable();
}

} // namespace

MakeWork* NewMakeWork(const char* path, WORD nameOffset) {
    auto* work = static_cast<MakeWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(MakeWork)));
    if (work != nullptr) {
        std::snprintf(work->path, sizeof work->path, "%s", path);
        work->nameOffset = nameOffset;
    }
    return work;
}

MakeWork* AskForOutputPath(HWND owner) {
    PrepareSfvPathDialog(owner, OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    app.openFileName.lpstrDefExt = "sfv"; // stays for the dialogs shown later
    if (!GetSaveFileNameA(&app.openFileName)) {
        return nullptr;
    }
    return NewMakeWork(app.sfvPath, app.openFileName.nFileOffset);
}

void OnMakeBegins(Job& job) {
    auto& work = *static_cast<MakeWork*>(job.work);
    // Listed names are opened relative to the folder the SFV file is saved in.
    ChangeToDialogFolder(work.path, work.nameOffset);
    app.entryCount = ListCount(); // the list as it stands now, after any fill before the run
    work.summary = SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED;
    app.runActive = 1;
    BeginRunEntries(false, "Calculating file %s...", ShowMadeEntry);
}

void OnMakeEnds(Job&) {
    app.runActive = 0; // first: a Check pressed from here on starts a run; the clock stops
    HoldPainting(false);
    EndRunEntries();
    ShowAvailability();
    SetStatusText(kStatusActivityPart, "Idle");
}

LRESULT OnMakeStarts() {
    SendMessageA(app.progressBar, PBM_SETPOS, 0, 0);
    SetStatusText(kStatusActivityPart, "Building CRC Table...");
    return 0;
}

void FormatTimeAndDate() {
    // A roomier buffer than the fields, so a long locale form is cut rather than lost.
    char text[64] = "";
    if (GetTimeFormatA(LOCALE_NEUTRAL, LOCALE_NOUSEROVERRIDE, &app.systemTime, nullptr, text,
                       sizeof text) == 0) {
        text[0] = '\0';
    }
    CopyCut(app.timeText, text);
    if (GetDateFormatA(LOCALE_NEUTRAL, DATE_SHORTDATE, &app.systemTime, nullptr, text,
                       sizeof text) == 0) {
        text[0] = '\0';
    }
    CopyCut(app.dateText, text);
}

DWORD WINAPI MakeSfvThread(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    auto* work = static_cast<MakeWork*>(job->work);
    if (job->began) { // an aborted run that has begun still ends as a run
        RunMake(*work);
        if (work->error != 0) {
            FormatFailure(*work);
        } else if (app.fileMissing == 1) {
            std::snprintf(work->boxText, sizeof work->boxText, "%s", kMissingFilesWarning);
        }
    }
    ReportJobDone(*job);
    // The box is the worker's and has no owner; the controls are idle by now.
    if (work->boxText[0] != '\0') {
        MessageBoxA(nullptr, work->boxText, "Error", MB_ICONWARNING);
    }
    GlobalFree(work);
    WorkerReturns();
    return 0;
}
