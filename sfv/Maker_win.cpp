#include "sfv/Maker_win.h"

#include "app/AppState_win.h"
#include "app/PaintThrottle_win.h"
#include "app/Clock_win.h"
#include "app/RunControl_win.h"
#include "app/StatusBar_win.h"
#include "crc/FileCrc_win.h"
#include "sfv/AddFiles_win.h"
#include "sfv/FileList_win.h"
#include "sfv/SfvDialog_win.h"
#include "sfv/SfvFormat.h"

#include <cstdio>
#include <cstring>

namespace {

const char kMissingFilesWarning[] = "Could not find at least 1 of the files...\n\n"
                                    "Make sure you saved the sfv in the same\n"
                                    "directory that contains your files.";

// Stands in a summary field that has no source, so it cannot pass for a figure.
const char kUnknownField[] = "?";

// The system's error code of the first write that failed, 0 while all went
// through. After a failure nothing more is written: the file on disk would
// no longer hold the lines in their order.
DWORD writeError = 0;

void WriteText(const char* text, std::size_t length) {
    if (writeError != 0) {
        return;
    }
    app.transferCount = 0;
    if (!WriteFile(app.outputFile, text, static_cast<DWORD>(length), &app.transferCount, nullptr)) {
        writeError = GetLastError() != NO_ERROR ? GetLastError() : ERROR_WRITE_FAULT;
    } else if (app.transferCount != length) {
        writeError = ERROR_DISK_FULL; // a short write: the medium is full
    }
}

// Tells the user that the SFV file is incomplete, with the system's reason.
void ShowWriteFailure() {
    char reason[200] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, writeError,
                   0, reason, sizeof reason, nullptr);
    std::snprintf(app.lineText, sizeof app.lineText,
                  "Could not write the SFV file; it holds only the lines written before.\n\n%s",
                  reason);
    MessageBoxA(nullptr, app.lineText, "Error", MB_ICONWARNING);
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
bool OutputPathRefused() {
    const DWORD attributes = GetFileAttributesA(app.sfvPath);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

bool CreateOutputFile() {
    if (OutputPathRefused()) {
        return false;
    }
    app.outputFile =
        CreateFileA(app.sfvPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (app.outputFile == INVALID_HANDLE_VALUE) {
        app.outputFile = nullptr;
        return false;
    }
    return true;
}

void WriteHeader() {
    GetLocalTime(&app.systemTime);
    FormatTimeAndDate();
    const std::size_t length =
        zavrik::FormatSfvHeader(app.headerText, sizeof app.headerText, app.dateText, app.timeText);
    WriteText(app.headerText, length);
}

// Writes one entry line; false when the run has been aborted meanwhile, or the
// entry is no longer listed (its name would be the previous entry's).
bool MakeEntry(int index) {
    if (!ListGetName(index)) {
        return false;
    }
    std::snprintf(app.statusText, sizeof app.statusText, "Calculating file %s...", app.itemName);
    ShowRunStatus(app.statusText);
    const uint32_t crc = ComputeFileCrc();
    if (app.runActive == 0 || writeError != 0) {
        return false;
    }
    zavrik::FormatCrcText(app.actualCrc, crc);
    const std::size_t length =
        zavrik::FormatEntryLine(app.lineText, sizeof app.lineText, app.itemName, crc);
    WriteText(app.lineText, length);
    if (writeError != 0) {
        return false; // the line is not in the file: the entry is not done
    }
    ListSetText(index, kColumnListedCrc, " ");
    ListSetText(index, kColumnActualCrc, app.actualCrc);
    ListSetText(index, kColumnStatus, "done");
    ShowEntry(index);
    return true;
}

void EndMakeRun() {
    HoldPainting(false);
    CloseHandle(app.outputFile);
    app.outputFile = nullptr;
    FreeCrcTable();
    SetControlsIdle(1);
    SetStatusText(kStatusActivityPart, "Idle");
    app.runActive = 0;
}

// The output file could not be created: nothing is built, timed or written.
void EndMakeRunShort() {
    SetControlsIdle(1);
    SetStatusText(kStatusActivityPart, "Idle");
    app.runActive = 0;
}

// Runs the make; true when the run ended with a listed file missing.
bool RunMake() {
    SetControlsIdle(0);
    writeError = 0;
    if (!CreateOutputFile()) {
        EndMakeRunShort();
        return false;
    }
    SendMessageA(app.progressBar, PBM_SETPOS, 0, 0);
    SetStatusText(kStatusActivityPart, "Building CRC Table...");
    BuildCrcTable();
    WriteHeader();
    if (SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        WriteSummaryLines();
    }
    StartRunClock();
    HoldPainting(true);
    app.overallBytesDone = 0;
    app.fileMissing = 0;
    for (int index = 0; index < app.entryCount; ++index) {
        if (!MakeEntry(index)) {
            break;
        }
    }
    EndMakeRun();
    return app.fileMissing == 1;
}

} // namespace

bool AskForOutputPath(HWND owner) {
    PrepareSfvPathDialog(owner, OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    app.openFileName.lpstrDefExt = "sfv"; // stays for the dialogs shown later
    if (!GetSaveFileNameA(&app.openFileName)) {
        return false;
    }
    // Listed names are opened relative to the folder the SFV file is saved in.
    ChangeToDialogFolder(app.sfvPath, app.openFileName.nFileOffset);
    return true;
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

void WriteSummaryLines() {
    for (int index = 0; index < app.entryCount; ++index) {
        if (!ListGetName(index)) {
            return; // the list is shorter than recorded: no line under a stale name
        }
        app.summaryFile =
            CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
        std::size_t length = 0;
        if (app.summaryFile == INVALID_HANDLE_VALUE) {
            length = FormatUnknownSummaryLine(app.itemName);
        } else {
            length = FormatKnownSummaryLine(app.summaryFile);
            CloseHandle(app.summaryFile);
        }
        app.summaryFile = nullptr;
        WriteText(app.lineText, length);
    }
}

DWORD WINAPI MakeSfvThread(LPVOID turn) {
    const LONG myTurn = static_cast<LONG>(reinterpret_cast<INT_PTR>(turn));
    WaitForListTurn(myTurn); // a fill started before this run ends first
    app.entryCount = ListCount();
    const bool filesMissing = RunMake();
    EndListTurn(myTurn); // a load may start while the warning waits for the user
    if (writeError != 0) {
        ShowWriteFailure();
    } else if (filesMissing) {
        MessageBoxA(nullptr, kMissingFilesWarning, "Error", MB_ICONWARNING);
    }
    return 0;
}
