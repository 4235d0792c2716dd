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

// The Status of an entry that names the SFV file being written: it gets no line.
constexpr zavrik::EntryStatus kOutputStatus = zavrik::EntryStatus::Output;

// How many unreadable files the warning names one by one.
constexpr int kUnreadableNamed = 5;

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
    bool placeFailed; // the finished file could not take the output's name
    bool direct;      // a device or pipe, written as it stands: no file to replace
    // The file the lines go to, beside the output, until the run's end puts
    // it in place: a run that is killed leaves the earlier file as it was.
    char tempPath[MAX_PATH];
    // The output's full path and the temporary's, to tell an entry that
    // names the file being written.
    char outputFull[MAX_PATH];
    char tempFull[MAX_PATH];
    // The earlier output and the temporary as files, to tell an entry that
    // reaches them by another path (a link, a short name).
    FileIdentity earlier;
    FileIdentity temp;
    bool entriesRead;          // the run has its copy of the entries
    int unreadable;            // listed files that could not be read to their end
    char unreadableText[2600]; // the first of them, with why, for the warning
    char boxText[3200];        // what the run's end tells the user, if anything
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
    const char* what = "Could not write the SFV file; an earlier file of that name is left as it "
                       "was.";
    if (work.direct) {
        what = "Could not write the SFV file; it holds only the lines written before.";
    }
    if (work.createFailed) {
        what = "Could not create the SFV file.";
    } else if (work.placeFailed) {
        what = "Could not put the SFV file in place; an earlier file of that name is left as it "
               "was.";
    }
    std::snprintf(work.boxText, sizeof work.boxText, "%s\n\n%s", what, reason);
}

// The system's reason for an error code, on one line.
void ReasonText(DWORD error, char* out, std::size_t capacity) {
    out[0] = '\0';
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   out, static_cast<DWORD>(capacity), nullptr);
    std::size_t length = std::strlen(out);
    while (length > 0 && (out[length - 1] == '\r' || out[length - 1] == '\n' ||
                          out[length - 1] == ' ' || out[length - 1] == '.')) {
        out[--length] = '\0';
    }
    if (length == 0) {
        std::snprintf(out, capacity, "error %lu", static_cast<unsigned long>(error));
    }
}

// Notes a listed file that could not be read to its end, for the warning.
void NoteUnreadable(MakeWork& work, const char* name, const FileChecksum& sum) {
    ++work.unreadable;
    if (work.unreadable > kUnreadableNamed) {
        return;
    }
    char reason[200];
    ReasonText(sum.error, reason, sizeof reason);
    const std::size_t used = std::strlen(work.unreadableText);
    std::snprintf(work.unreadableText + used, sizeof work.unreadableText - used,
                  "\n%s: %s (at byte %llu)", name, reason,
                  static_cast<unsigned long long>(sum.failedAt));
}

// The warning at the end of a run that wrote 00000000 for some files: the
// missing ones as ever, then the ones that could not be read, by name.
void FormatWarning(MakeWork& work) {
    std::size_t length = 0;
    if (app.fileMissing == 1) {
        length = static_cast<std::size_t>(
            std::snprintf(work.boxText, sizeof work.boxText, "%s", kMissingFilesWarning));
    }
    if (work.unreadable == 0 || length >= sizeof work.boxText) {
        return;
    }
    int n = std::snprintf(work.boxText + length, sizeof work.boxText - length,
                          "%sCould not read %d file(s) to the end; each is listed with "
                          "00000000:%s",
                          length > 0 ? "\n\n" : "", work.unreadable, work.unreadableText);
    length += n > 0 ? static_cast<std::size_t>(n) : 0;
    if (work.unreadable > kUnreadableNamed && length < sizeof work.boxText) {
        std::snprintf(work.boxText + length, sizeof work.boxText - length, "\n...and %d more",
                      work.unreadable - kUnreadableNamed);
    }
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

// The folder the output goes to: the text before its last backslash, or the
// current folder for a bare name.
void OutputFolder(const char* path, char* folder, std::size_t capacity) {
    const char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) {
        std::snprintf(folder, capacity, ".");
        return;
    }
    const std::size_t length = static_cast<std::size_t>(slash - path) + 1; // "C:\" stays a root
    std::snprintf(folder, capacity, "%.*s", static_cast<int>(length), path);
}

void FullPathOf(const char* path, char (&full)[MAX_PATH]) {
    const DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        std::snprintf(full, sizeof full, "%s", path);
    }
}

// A path in the device namespace (a pipe, a port) names no file that could
// be replaced: it is written as it stands.
bool IsDevicePath(const char* path) {
    return std::strncmp(path, "\\\\.\\", 4) == 0;
}

HANDLE CreateForWriting(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != NO_ERROR ? error : fallback;
}

// Why an earlier file of the output's name could not be replaced at the
// run's end (another program holds it), told before any file is read;
// NO_ERROR when it can, or when there is none.
DWORD WhyNotReplaceable(const char* path) {
    HANDLE earlier = CreateFileA(path, GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (earlier != INVALID_HANDLE_VALUE) {
        CloseHandle(earlier);
        return NO_ERROR;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NO_ERROR : error;
}

// The lines go to a new file beside the output; the run's end renames it.
bool CreateOutputFile(MakeWork& work) {
    if (OutputPathRefused(work.path)) {
        work.error = ERROR_ACCESS_DENIED;
        return false;
    }
    work.direct = IsDevicePath(work.path);
    if (!work.direct) {
        work.error = WhyNotReplaceable(work.path);
        if (work.error != NO_ERROR) {
            return false;
        }
        char folder[MAX_PATH];
        OutputFolder(work.path, folder, sizeof folder);
        if (GetTempFileNameA(folder, "zav", 0, work.tempPath) == 0) {
            work.error = LastErrorOr(ERROR_ACCESS_DENIED);
            work.tempPath[0] = '\0';
            return false;
        }
    }
    app.outputFile = CreateForWriting(work.direct ? work.path : work.tempPath);
    if (app.outputFile == INVALID_HANDLE_VALUE) {
        work.error = LastErrorOr(ERROR_ACCESS_DENIED);
        app.outputFile = nullptr;
        if (!work.direct) {
            DeleteFileA(work.tempPath);
        }
        return false;
    }
    FullPathOf(work.path, work.outputFull);
    FullPathOf(work.direct ? work.path : work.tempPath, work.tempFull);
    work.temp = IdentityOfOpenFile(app.outputFile);
    work.earlier = {false, 0, 0, 0};
    HANDLE earlier = work.direct
                         ? INVALID_HANDLE_VALUE
                         : CreateFileA(work.path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (earlier != INVALID_HANDLE_VALUE) {
        work.earlier = IdentityOfOpenFile(earlier);
        CloseHandle(earlier);
    }
    return true;
}

// Whether an open entry is the output by another path than its name.
bool IsTheOutputFile(const MakeWork& work, const FileIdentity& file) {
    return SameFile(file, work.earlier) || SameFile(file, work.temp);
}

// Whether a listed name is the SFV file being written (or its temporary):
// reading it would checksum a file that the run is about to replace.
bool NamesTheOutput(const MakeWork& work, const char* name) {
    char full[MAX_PATH];
    FullPathOf(name, full);
    return lstrcmpiA(full, work.outputFull) == 0 || lstrcmpiA(full, work.tempFull) == 0;
}

// The run's end, aborted or not: the finished file takes the output's name.
// After a failed write the earlier file stays, and the unfinished one goes.
void PutOutputInPlace(MakeWork& work) {
    if (work.direct) {
        CloseHandle(app.outputFile);
        app.outputFile = nullptr;
        return;
    }
    if (work.error == 0 && !FlushFileBuffers(app.outputFile)) {
        work.error = LastErrorOr(ERROR_WRITE_FAULT);
    }
    CloseHandle(app.outputFile);
    app.outputFile = nullptr;
    if (work.error == 0 && !MoveFileExA(work.tempPath, work.path,
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        work.error = LastErrorOr(ERROR_ACCESS_DENIED);
        work.placeFailed = true;
    }
    if (work.error != 0) {
        DeleteFileA(work.tempPath);
    }
}

void WriteHeader(MakeWork& work) {
    GetLocalTime(&app.systemTime);
    FormatTimeAndDate();
    const std::size_t length =
        zavrik::FormatSfvHeader(app.headerText, sizeof app.headerText, app.dateText, app.timeText);
    WriteText(work, app.headerText, length);
}

// The entry's name into itemName, from the run's copy; false when the list had no entry there.
bool ReadEntryName(MakeWork& work, int index) {
    if (!work.entriesRead) {
        ReadRunEntries(); // once: the names serve the summary lines and the entry lines
        work.entriesRead = true;
    }
    if (index >= RunEntryCount()) {
        return false;
    }
    std::snprintf(app.itemName, sizeof app.itemName, "%s", RunEntryName(index));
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
        if (!ReadEntryName(work, index)) {
            return; // the list is shorter than recorded: no line under a stale name
        }
        if (NamesTheOutput(work, app.itemName)) {
            continue; // the file being written is no entry of itself
        }
        app.summaryFile =
            IsRefusedName(app.itemName)
                ? INVALID_HANDLE_VALUE
                : CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (app.summaryFile != INVALID_HANDLE_VALUE &&
            IsTheOutputFile(work, IdentityOfOpenFile(app.summaryFile))) {
            CloseHandle(app.summaryFile);
            app.summaryFile = nullptr;
            continue;
        }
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
// previous entry's). A file not read whole is written as a missing one is,
// with 00000000, never with the checksum of the bytes before the failure.
// The entry goes to the list with the next batch of results.
bool MakeEntry(MakeWork& work, int index) {
    if (work.error != 0 || !ReadEntryName(work, index)) {
        return false; // after a failed write, no file is read in vain
    }
    if (NamesTheOutput(work, app.itemName)) {
        AddResult(index, "", kOutputStatus);
        return true;
    }
    SetInHand(index);
    CrcProgress progress = RunProgress();
    // A network path or a device named by the list is made as a missing file is.
    FileIdentity file{false, 0, 0, 0};
    const FileChecksum sum = ChecksumListedFile(app.itemName, app.runActive, progress, &file);
    KeepRunProgress(progress);
    if (app.runActive == 0 || sum.outcome == ReadOutcome::Aborted) {
        return false;
    }
    if (IsTheOutputFile(work, file)) {
        AddResult(index, "", kOutputStatus); // the output, reached by another path
        return true;
    }
    uint32_t crc = sum.crc;
    if (sum.outcome == ReadOutcome::Missing) {
        app.fileMissing = 1;
        crc = 0;
    } else if (sum.outcome == ReadOutcome::Failed) {
        NoteUnreadable(work, app.itemName, sum);
        crc = 0;
    }
    zavrik::FormatCrcText(app.actualCrc, crc);
    const std::size_t length =
        zavrik::FormatEntryLine(app.lineText, sizeof app.lineText, app.itemName, crc);
    WriteText(work, app.lineText, length);
    if (work.error != 0) {
        return false; // the line is not in the file: the entry is not done
    }
    AddResult(index, app.actualCrc, zavrik::EntryStatus::Done);
    return true;
}

// One entry done, in the list.
void ShowMadeEntry(const EntryResult& result) {
    ListShowResult(result.index, " ", result.actualCrc, result.status);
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
    // The file is in place before the last entries read "done".
    PutOutputInPlace(work);
    SendResults();
    FreeCrcTable();
}

void MakeWorkOfJob(Job& job) {
    MakeWork& work = WorkOf<MakeWork>(job);
    RunMake(work);
    if (work.error != 0) {
        FormatFailure(work);
    } else {
        FormatWarning(work);
    }
    if (work.boxText[0] != '\0') {
        *job.box = {work.boxText, "Error", MB_ICONWARNING}; // the controls are idle by then
    }
}

void OnMakeBegins(Job& job) {
    MakeWork& work = WorkOf<MakeWork>(job);
    // Listed names are opened relative to the folder the SFV file is saved in.
    ChangeToDialogFolder(work.path, work.nameOffset);
    app.entryCount = WindowEntries().Count(); // the list as it stands now, after any fill
    work.summary = SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED;
    app.runActive = 1;
    BeginRunEntries("Calculating file %s...", ShowMadeEntry);
}

void OnMakeEnds(Job&) {
    app.runActive = 0; // first: a Check pressed from here on starts a run; the clock stops
    HoldPainting(false);
    EndRunEntries();
    ShowAvailability();
    SetStatusText(kStatusActivityPart, "Idle");
}

void FreeMakeWork(void* work) {
    GlobalFree(work);
}

const JobType kMakeJob = {JobKind::Make, OnMakeBegins, MakeWorkOfJob, OnMakeEnds, FreeMakeWork};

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
    char path[sizeof app.sfvPath];
    WORD nameOffset = 0;
    const ChosenPath chosen =
        AskForSfvPath(owner, SfvDialogKind::Save, path, sizeof path - 1, nameOffset);
    app.openFileName.lpstrDefExt = "sfv"; // stays for the dialogs shown later
    if (chosen != ChosenPath::Taken) {
        return nullptr;
    }
    std::memcpy(app.sfvPath, path, sizeof path); // the SFV file now names the one being made
    return NewMakeWork(path, nameOffset);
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

void OnMakeCommand(HWND window) {
    if (Job* run = RunNotEnded()) {
        AbortJob(run);
        return;
    }
    if (!ControlAvailable(zavrik::Control::MakeSfvItem)) {
        return;
    }
    app.entryCount = WindowEntries().Count();
    MakeWork* work = AskForOutputPath(window);
    if (work == nullptr) {
        return;
    }
    // The save dialog's own loop carries out messages meanwhile: a run or a
    // Clear List accepted there leaves nothing for this make to write.
    if (RunNotEnded() != nullptr || !ControlAvailable(zavrik::Control::MakeSfvItem)) {
        GlobalFree(work);
        return;
    }
    Job* job = NewMakeJob(work);
    if (job == nullptr) {
        GlobalFree(work);
        return;
    }
    AcceptJob(job);
}

Job* NewMakeJob(MakeWork* work) {
    return NewJob(kMakeJob, work);
}
