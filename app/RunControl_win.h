// Which controls are available while a check or make run is active, and the
// start/abort toggle that the Check and Make commands share through runActive.
#pragma once

#include <windows.h>

// 0 switches the controls to the running state, 1 back to idle.
void SetControlsIdle(int idle);

// Enables or disables a button on the interface thread, from any thread.
void SendEnableControl(HWND control, BOOL enable);

// Check SFV File: aborts a run, or starts a verification run.
void OnCheckCommand();
// Make SFV File: aborts a run, or asks for the output path and starts a make run.
void OnMakeCommand(HWND window);

// Starts a run's worker; when it cannot be started, runActive goes back to 0
// and the controls stay idle. Returns whether the worker runs.
bool StartRunWorker(LPTHREAD_START_ROUTINE worker);
