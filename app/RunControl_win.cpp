/*
 * Starts and stops the check and make runs. Both commands share runActive: one that finds it 1
 * only clears it, so either command can stop the other's run. Otherwise the command sets the flag,
 * prepares the counts, and StartRunWorker passes a list turn to a new thread.
 */
#include "app/RunControl_win.h"

#include "app/AppState_win.h"
#include "sfv/FileList_win.h"
#include "sfv/Maker_win.h"
#include "sfv/Verify_win.h"

namespace {

constexpr UINT kRunMenuItems[] = {IDM_CHECKSFV, IDM_OPENSFV, IDM_ADDFILES, IDM_MAKESFV,
                                  IDM_CLEARLIST};

} // namespace

void SetControlsIdle(int idle) {
    SetWindowTextA(app.checkButton, idle ? "Check" : "Abort");
    const UINT state = MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED);
    for (UINT item : kRunMenuItems) {
        EnableMenuItem(app.mainMenu, item, state);
    }
    if (!idle) {
        DrawMenuBar(app.mainWindow);
    }
    EnableWindow(app.makeButton, idle);
    EnableWindow(app.browseButton, idle);
    EnableWindow(app.pathEdit, idle);
}

void SendEnableControl(HWND control, BOOL enable) {
    // SendMessageA returns only after the main window's thread has handled the message, so a
    // calling worker waits here.
    SendMessageA(app.mainWindow, UM_ENABLECONTROL, reinterpret_cast<WPARAM>(control), enable);
}

bool StartRunWorker(LPTHREAD_START_ROUTINE worker) {
    // The run's turn travels as its start parameter: it waits for earlier fills.
    const LONG turn = TakeListTurn();
    HANDLE thread =
        CreateThread(nullptr, 0, worker, reinterpret_cast<LPVOID>(INT_PTR{turn}), 0, &app.threadId);
    if (thread == nullptr) {
        // No worker exists to end this turn, so it is ended here.
        EndListTurn(turn);
        app.runActive = 0;
        return false;
    }
    CloseHandle(thread); // nobody waits for a run; the handle is not needed
    return true;
}

void OnCheckCommand() {
    if (app.runActive == 1) {
        app.runActive = 0;
        return;
    }
    app.runActive = 1;
    const int selected = ListSelectedCount();
    // With no selection the whole list is checked; 3 rows selected out of 10 give checkCount 3 and
    // checkAll 0.
    if (selected == 0) {
        app.checkCount = app.entryCount;
        app.checkAll = 1;
    } else {
        app.checkCount = selected;
        app.checkAll = 0;
    }
    StartRunWorker(CheckThread);
}

void OnMakeCommand(HWND window) {
    if (app.runActive == 1) {
        app.runActive = 0;
        return;
    }
    app.runActive = 1;
    app.entryCount = ListCount();
    if (!AskForOutputPath(window)) {
        // The flag was set before the dialog, so a cancel must clear it, or the next command would
        // count as an abort.
        app.runActive = 0;
        return;
    }
    StartRunWorker(MakeSfvThread);
}
