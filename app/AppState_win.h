// The program's one record of shared state, read and written directly by the
// user-interface thread and the workers. Only runActive and the two percentages
// signal between threads; they are aligned 32-bit atomics.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <cstdint>

#include "crc/CrcKernels.h"
#include "res/resource.h"

// Private message: wParam the control's window, lParam the enable flag.
#define UM_ENABLECONTROL (WM_USER + 105)
// Private message: a list fill appends a batch of entries if it is still the
// current fill (lParam a FillBatch); the result says whether.
#define UM_FILLENTRY (WM_USER + 106)
// Private messages of the paint throttle: hold (wParam 1) or resume (0)
// painting; scroll an entry into view (wParam); show a run's activity text
// (lParam).
#define UM_HOLDPAINT (WM_USER + 107)
#define UM_SHOWENTRY (WM_USER + 108)
#define UM_RUNSTATUS (WM_USER + 109)
// Private messages of the check run: the list work before and after one
// entry's checksum, done on the interface thread in one round trip each.
#define UM_CHECKBEGIN (WM_USER + 110)
#define UM_CHECKEND (WM_USER + 111)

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
