/*
 * Routes the main window's messages: user actions and the workers' reports arrive in MainWndProc,
 * which hands each kind to a short handler. Menu items, and buttons re-sent as menu commands, meet
 * in RunMenuCommand, while the list's notifications pass through OnNotify. Reports of entries,
 * results and starts reach their handlers only when their parameters name work that is current.
 * The handlers share the window and control handles kept in app.
 */
#include "window/main/MainWndProc_win.h"

#include "window/base/AppState_win.h"
#include "window/base/Clock_win.h"
#include "window/base/Dpi_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/jobs/AddFiles_win.h"
#include "window/jobs/Drop_win.h"
#include "window/list/FileList_win.h"
#include "window/list/ListCopy_win.h"
#include "window/list/ListSort_win.h"
#include "window/jobs/Loader_win.h"
#include "window/jobs/Maker_win.h"
#include "window/run/RunBatch_win.h"
#include "window/jobs/SaveResults_win.h"
#include "window/jobs/SfvDialog_win.h"
#include "window/jobs/Verify_win.h"
#include "core/sfv/SfvFormat.h"
#include "window/shell/Associate_win.h"

// A macro, because only literals join into the text below at compile time; the assertion keeps it
// equal to the constant.
#define ZAVRIK_WEB_ADDRESS "https://zavrik.example.org/"

const char kAboutText[] = "Zavrik v1.0\n"
                          "Calculates 32-bit checksums.\n"
                          "\n"
                          "Dec 22 2026\n"
                          "Author: The Zavrik developers\n"
                          "zavrik@example.org\n" ZAVRIK_WEB_ADDRESS "\n"
                          "\n"
                          "Please email bugs/suggestions.";

static_assert(zavrik::kWebAddress == ZAVRIK_WEB_ADDRESS,
              "the About box and the SFV header share one web address");

namespace {

// Sets a control's enable flag on request (UM_ENABLECONTROL). The program's
// own code switches its controls from the availability table only.
LRESULT OnEnableControl(HWND control, BOOL enable) {
    if (control != nullptr && GetParent(control) == app.mainWindow) {
        EnableWindow(control, enable); // no other program's window
    }
    return 0;
}

// The id and slot count for nothing until NamedFillSlot finds the slot they name; without one the
// message is answered 0 and OnFillEntry is not called.
LRESULT OnWorkerFillEntry(WPARAM id, LPARAM slot) {
    FillSlot* named = NamedFillSlot(id, slot);
    return named != nullptr ? OnFillEntry(*named) : 0;
}

void OnAbout(HWND hwnd) {
    MessageBoxA(hwnd, kAboutText, "About", MB_OK | MB_ICONINFORMATION);
}

void RunMenuCommand(HWND hwnd, UINT id) {
    switch (id) {
    case IDM_CHECKSFV: OnCheckCommand(); break;
    case IDM_MAKESFV: OnMakeCommand(hwnd); break;
    case IDM_EXIT: OnCloseRequest(hwnd); break;
    case IDM_ABOUT: OnAbout(hwnd); break;
    case IDM_ADDFILES: OnAddFilesCommand(hwnd); break;
    case IDM_OPENSFV: OnOpenSfvCommand(hwnd); break;
    case IDM_CLEARLIST: OnClearListCommand(hwnd); break;
    case IDM_ASSOCIATE: AssociateSfvFiles(); break;
    case IDM_SAVERESULTS: OnSaveResultsCommand(hwnd); break;
    default: break;
    }
}

// A button click is re-sent as the menu command it stands for.
void ResendButtonClick(HWND hwnd, UINT id) {
    UINT command = 0;
    switch (id) {
    case IDC_BROWSE: command = IDM_OPENSFV; break;
    case IDC_CHECK: command = IDM_CHECKSFV; break;
    case IDC_MAKE: command = IDM_MAKESFV; break;
    default: return;
    }
    // The zero lParam marks a menu command, so OnCommand takes its first branch and does not come
    // back here. A click on IDC_CHECK thus ends in OnCheckCommand, as IDM_CHECKSFV does; buttons
    // not listed above send nothing.
    SendMessageA(hwnd, WM_COMMAND, command, 0);
}

LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Windows passes 0 here for a menu item and the control's handle for a control's notification,
    // so this test comes before the code is read as a notification.
    if (lParam == 0) {
        RunMenuCommand(hwnd, id);
        return 0;
    }
    // EN_UPDATE comes for typing and for text the program sets alike, so the path InitControls
    // puts in the box loads by the same route.
    if (code == EN_UPDATE && id == IDC_SFVPATH) {
        StartSfvLoad(hwnd);
        return 0;
    }
    if (code == BN_CLICKED) {
        ResendButtonClick(hwnd, id);
        return 0;
    }
    return DefWindowProcA(hwnd, WM_COMMAND, wParam, lParam);
}

// The list asks for the texts it shows; its key presses serve Ctrl+A and
// Ctrl+C, and a click on its header sorts it. Every notification then goes to
// default processing.
LRESULT OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == app.fileList && header->idFrom == IDC_FILELIST) {
        switch (header->code) {
        // The answer goes into the structure lParam points to, so the shared return below does not
        // lose it.
        case LVN_GETDISPINFOA: OnListDispInfo(*reinterpret_cast<NMLVDISPINFOA*>(lParam)); break;
        case LVN_GETDISPINFOW: OnListDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(lParam)); break;
        // The list takes the return value itself as the found row, so the two find requests return
        // at once instead of going on to DefWindowProcA.
        case LVN_ODFINDITEMA: return OnListFindItem(*reinterpret_cast<NMLVFINDITEMA*>(lParam));
        case LVN_ODFINDITEMW: return OnListFindItem(*reinterpret_cast<NMLVFINDITEMW*>(lParam));
        case LVN_KEYDOWN: OnFileListKeyDown(*reinterpret_cast<const NMLVKEYDOWN*>(lParam)); break;
        case LVN_COLUMNCLICK:
            OnListColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            break;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, WM_NOTIFY, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: CreateMainStatusBar(hwnd); return 0;
    // Returning 0 keeps default processing from destroying the window, so closing is left to
    // OnCloseRequest.
    case WM_CLOSE: OnCloseRequest(hwnd); return 0;
    // The quit message posted here is what ends RunMessageLoop.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_COMMAND: return OnCommand(hwnd, wParam, lParam);
    case WM_NOTIFY: return OnNotify(hwnd, wParam, lParam);
    case WM_DROPFILES: OnDropFiles(hwnd, reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DPICHANGED: return OnDpiChanged(hwnd, wParam, lParam);
    case WM_TIMER:
        if (wParam == IDT_CLOCK) {
            OnClockTick();
        }
        return 0;
    case UM_ENABLECONTROL:
        return OnEnableControl(reinterpret_cast<HWND>(wParam), static_cast<BOOL>(lParam));
    // What the workers report, each to its one handler, when it names a job
    // the owner holds: anyone can send these.
    case UM_FILLENTRY: return OnWorkerFillEntry(wParam, lParam);
    case UM_CHECKBEGIN:
        // lParam names the job and wParam the entry; a report that does not name the running check
        // is answered 0 and its handler is not called.
        return NamesRunningJob(lParam, JobKind::Check) ? OnCheckEntryBegin(static_cast<int>(wParam))
                                                       : 0;
    case UM_READENTRIES: return NamesRunningRun(lParam) ? OnReadEntries(WindowEntries()) : 0;
    case UM_RUNRESULTS: return NamesRunningRun(lParam) ? OnRunResults() : 0;
    case UM_CHECKSUMMARY: return NamesRunningJob(lParam, JobKind::Check) ? OnCheckSummary() : 0;
    case UM_JOBDONE: return OnJobDone(lParam);
    case UM_PATHOPENED: return OnPathOpened(lParam);
    case UM_MAKESTARTS: return NamesRunningJob(lParam, JobKind::Make) ? OnMakeStarts() : 0;
    case UM_STARTCLOCK: return NamesRunningJob(lParam, JobKind::Make) ? OnStartClock() : 0;
    case WM_NEXTDLGCTL:
        // Tab and Shift+Tab arrive from IsDialogMessageA as this message; the
        // dialog manager moves the focus along the template's tab stops.
        return DefDlgProcA(hwnd, message, wParam, lParam);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
