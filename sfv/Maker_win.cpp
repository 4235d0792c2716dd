#include "sfv/Maker_win.h"

#include "app/AppState_win.h"
#include "app/Clock_win.h"
#include "app/RunControl_win.h"
#include "app/StatusBar_win.h"
#include "crc/FileCrc_win.h"
#include "sfv/FileList_win.h"
#include "sfv/SfvFormat.h"

#include <cstdio>
#include <cstring>

namespace {

const char kSfvFilter[] = "SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";

const char kMissingFilesWarning[] = "Could not find at least 1 of the files...\n\n"
                                    "Make sure you saved the sfv in the same\n"
                                    "directory that contains your files.";

void WriteText(const char* text, DWORD length) {
    WriteFile(app.outputFile, text, length, &app.transferCount, nullptr);
}

// Copies a locale text of any length into a 20-byte field, cut to 19 characters.
void CopyCut(char (&field)[20], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

// A listed file that cannot be opened keeps its summary line, with question
// marks where its size and time would stand, so nothing reads as real figures.
std::size_t FormatUnknownSummaryLine(const char* name) {
    const int n = std::snprintf(app.lineText, sizeof app.lineText, ";%13s  %10s %9s %s\r\n", "?",
                                "?", "?", name);
    return (n > 0 && static_cast<std::size_t>(n) < sizeof app.lineText) ? n : 0;
}

std::size_t FormatKnownSummaryLine(HANDLE file) {
    GetFileTime(file, &app.fileTime, nullptr, nullptr);
    FileTimeToSystemTime(&app.fileTime, &app.systemTime);
    FormatTimeAndDate();
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    return zavrik::FormatSummaryLine(app.lineText, sizeof app.lineText, size, app.timeText,
                                     app.dateText, app.itemName);
}

bool CreateOutputFile() {
    app.outputFile =
        CreateFileA(app.sfvPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    return app.outputFile != INVALID_HANDLE_VALUE;
}

void WriteHeader() {
    GetLocalTime(&app.systemTime);
    FormatTimeAndDate();
    const std::size_t length =
        zavrik::FormatSfvHeader(app.headerText, sizeof app.headerText, app.dateText, app.timeText);
    WriteText(app.headerText, static_cast<DWORD>(length));
}

// Writes one entry line; false when the run has been aborted meanwhile.
bool MakeEntry(int index) {
    ListGetName(index);
    std::snprintf(app.statusText, sizeof app.statusText, "Calculating file %s...", app.itemName);
    SetStatusText(kStatusActivityPart, app.statusText);
    const uint32_t crc = ComputeFileCrc();
    if (app.runActive == 0) {
        return false;
    }
    zavrik::FormatCrcText(app.actualCrc, crc);
    const std::size_t length =
        zavrik::FormatEntryLine(app.lineText, sizeof app.lineText, app.itemName, crc);
    WriteText(app.lineText, static_cast<DWORD>(length));
    ListSetText(index, kColumnListedCrc, " ");
    ListSetText(index, kColumnActualCrc, app.actualCrc);
    ListSetText(index, kColumnStatus, "done");
    ListEnsureVisible(index);
    return true;
}

void EndMakeRun() {
    CloseHandle(app.outputFile);
    app.outputFile = nullptr;
    FreeCrcTable();
    SetControlsIdle(1);
    SetStatusText(kStatusActivityPart, "Idle");
    app.runActive = 0;
    if (app.fileMissing == 1) {
        MessageBoxA(nullptr, kMissingFilesWarning, "Error", MB_ICONWARNING);
    }
}

void EndMakeRunShort() {
    SetControlsIdle(1);
    SetStatusText(kStatusActivityPart, "Idle");
    app.runActive = 0;
}

void RunMake() {
    SetControlsIdle(0);
    if (!CreateOutputFile()) {
        EndMakeRunShort();
        return;
    }
    SendMessageA(app.progressBar, PBM_SETPOS, 0, 0);
    SetStatusText(kStatusActivityPart, "Building CRC Table...");
    BuildCrcTable();
    WriteHeader();
    if (SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        WriteSummaryLines();
    }
    StartRunClock();
    app.overallBytesDone = 0;
    app.fileMissing = 0;
    for (int index = 0; index < app.entryCount; ++index) {
        if (!MakeEntry(index)) {
            break;
        }
    }
    EndMakeRun();
}

} // namespace

bool AskForOutputPath(HWND owner) {
    app.openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    app.openFileName.hwndOwner = owner;
    app.openFileName.hInstance = app.instance;
    app.openFileName.lpstrFilter = kSfvFilter;
    app.openFileName.lpstrFile = app.sfvPath;
    app.openFileName.nMaxFile = sizeof app.sfvPath;
    app.openFileName.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    app.openFileName.lpstrDefExt = "sfv";
    return GetSaveFileNameA(&app.openFileName) != 0;
}

void FormatTimeAndDate() {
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
        ListGetName(index);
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
        WriteText(app.lineText, static_cast<DWORD>(length));
    }
}

DWORD WINAPI MakeSfvThread(LPVOID) {
    EnterFillLock(); // a fill still in progress ends first
    app.entryCount = ListCount();
    RunMake();
    LeaveFillLock();
    return 0;
}
