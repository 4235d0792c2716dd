// The program's one record of shared state. The interface thread and the
// worker of the job in hand take turns on it through sent messages; only
// runActive (the running run goes on) and the two percentages are read while
// the other side may write them; they are aligned 32-bit atomics.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <cstdint>

#include "core/crc/CrcKernels.h"
#include "window/res/resource.h"

// Private messages live in the WM_APP range, which no system or common
// control message uses; any program can still send them, so each handler
// acts only on what the owner holds (see the window procedure).
// wParam the control's window, lParam the enable flag; acted on for the
// window's own controls only.
#define UM_ENABLECONTROL (WM_APP + 105)
// From a job's worker to the interface thread, each handled there by one
// OnXxx routine. lParam names the job by its id, except for a fill's batch:
// a fill appends a batch of entries if its job goes on (posted; wParam the
// job's id, lParam one of its two FillSlots);
#define UM_FILLENTRY (WM_APP + 106)
// a check run of selected entries asks whether the entry its loop reaches is selected (wParam the index);
#define UM_CHECKBEGIN (WM_APP + 110)
// a run's results waiting go to the list now (RunBatch_win.h);
#define UM_RUNRESULTS (WM_APP + 111)
// a worker's last message: its job has ended;
#define UM_JOBDONE (WM_APP + 112)
// a make run's output is open; its clock starts;
#define UM_MAKESTARTS (WM_APP + 113)
#define UM_STARTCLOCK (WM_APP + 114)
// a run takes its copy of the entries (wParam 0);
#define UM_READENTRIES (WM_APP + 116)
// a check run's loop is over: its summary, if wanted.
#define UM_CHECKSUMMARY (WM_APP + 118)
// a path on a network share from the path box has been opened, or not (lParam the probe's id).
#define UM_PATHOPENED (WM_APP + 119)

struct AppState {
    // Texts and buffers; sizes count the terminator.
    char errorText[100];
    char sfvPath[256];
    char itemName[256];
    char statusText[300];
    char lineText[360];
    char percentText[12];
    char listedCrc[9];
    char actualCrc[9];
    char headerText[160];
    char timeText[20];
    char dateText[20];
    char clockText[20];

    // Counters and flags. Byte counts are 64-bit so files and runs of 2 GiB and
    // more get true percentages; the figures the clock reads stay 32-bit.
    uint64_t totalBytes;
    uint64_t fileBytesDone;
    uint64_t fileSize;
    DWORD transferCount;
    uint64_t overallBytesDone;
    int32_t entryCount;
    int32_t checkCount;
    int32_t checkAll;
    int32_t fileMissing;
    std::atomic<int32_t> runActive;
    int32_t percentScale;
    std::atomic<int32_t> filePercent;
    std::atomic<int32_t> overallPercent;
    int32_t goodCount;
    int32_t badCount;
    int32_t lostCount;
    int32_t clockTenths;
    int32_t clockSeconds;
    int32_t clockMinutes;

    // System records, pointers and handles.
    WNDCLASSEXA wndClass;
    MSG loopMessage;
    LVCOLUMNA columnInfo;
    LVITEMA itemInfo;
    OPENFILENAMEA openFileName;
    FILETIME fileTime;
    SYSTEMTIME systemTime;
    HKEY regKey;
    DWORD regDisposition;
    DWORD threadId;
    char* commandLine;
    char* sfvText;
    BYTE* readBuffer;
    uint32_t* crcTable;
    zavrik::CrcKernelFn crcKernel; // picked from CPUID with the run's table
    HINSTANCE instance;
    HANDLE sfvFile;
    HANDLE crcFile;
    HANDLE outputFile;
    HANDLE summaryFile;

    // Window handles, set once at start-up.
    HWND mainWindow;
    HWND statusBar;
    HWND fileList;
    HWND pathEdit;
    HMENU mainMenu;
    HWND checkButton;
    HWND makeButton;
    HWND browseButton;
    HWND progressBar;
    HWND summaryCheck;
};

extern AppState app;

// Puts every field back to its start value: zero, except checkAll and percentScale.
void ResetAppState();
