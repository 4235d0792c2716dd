// What the window is doing, and who may change it: the one owner of run
// control, on the interface thread.
//
// Loads, Add Files, check runs and make runs are jobs. A command is accepted
// here on the interface thread: its job gets an id, an abort flag and a
// worker thread created suspended, the controls switch at once from the
// availability table, and the job is queued behind the one before it. When
// its turn comes the owner does the job's window work to begin it and
// resumes its worker. Workers touch no window and no timer: they report
// through private messages, each cracked once in the window procedure into
// a typed OnXxx handler, and end with UM_JOBDONE. A job's end changes that
// job's state alone; status part 0 reads "Idle" whenever no job is left.
#pragma once

#include <windows.h>

#include <atomic>

#include "window/rules/Availability.h"

enum class JobKind { Load, AddFiles, Check, Make };
enum class JobState { Waiting, Running, Ended };

struct Job {
    LONG id;
    JobKind kind;
    JobState state;               // written on the interface thread only
    bool began;                   // set before the worker is resumed to do its work
    std::atomic<int32_t> aborted; // set on the interface thread, read by the worker
    HANDLE thread;                // created suspended, resumed at the job's turn
    void* work;                   // the kind's own record; the worker frees it
    Job* next;                    // the queue of waiting jobs
};

// Interface thread: a new job whose worker is created suspended with the Job
// as its parameter; nullptr when the thread cannot be made (nothing changes).
Job* NewJob(JobKind kind, LPTHREAD_START_ROUTINE worker, void* work);
// Interface thread: accepts the job. A load or Add Files supersedes the fill
// before it; a check or make run switches the controls to running at once.
void AcceptJob(Job* job);
// Interface thread: ends a job early, waiting or running.
void AbortJob(Job* job);

// Interface thread: whether a check or make run is in progress, waiting or
// running; and whether any job is.
bool RunInProgress();
bool JobsInProgress();
// Any thread: the number of workers whose thread has not yet returned.
LONG LiveWorkers();
// Worker: the last statement of every worker.
void WorkerReturns();

// Interface thread: switches the controls as the availability row of this
// event says. While a run is in progress, the running state stays shown.
void ShowAvailability(zavrik::UiEvent event);
// Interface thread: whether the control is on, as the rows shown so far left it.
bool ControlAvailable(zavrik::Control control);

// Interface thread: Check SFV File and Make SFV File; each aborts the run in
// progress, or starts one.
void OnCheckCommand();
void OnMakeCommand(HWND window);
// Interface thread: Clear List supersedes the fill in progress.
void OnClearListCommand(HWND window);

// Interface thread: the handler of UM_JOBDONE, a worker's last message.
LRESULT OnJobDone(Job* job);
// Interface thread: the handler of UM_STARTCLOCK (a make run's clock starts
// once its header and summary lines are written).
LRESULT OnStartClock();
