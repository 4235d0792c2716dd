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

struct FillSlot;
struct Job;

// A box a job's end shows: owned by the main window, after the job has retired.
struct JobBox {
    const char* text; // nullptr: no box
    const char* caption;
    UINT type;
};

// What one kind of job does; the one worker procedure and run control carry
// out the rest of the protocol (its turn, began or aborted, the end message,
// the box, the freeing) the same way for every kind.
struct JobType {
    JobKind kind; // a load or Add Files fills the list; a check or make is a run
    // Interface thread, at the job's turn: its window work, before its worker goes.
    void (*begins)(Job& job);
    // Worker: the job's work. A fill does it only while not aborted; a run
    // that has begun always does it, and sees the abort in runActive.
    void (*work)(Job& job);
    // Interface thread, the job retired: a finished fill's results, or a
    // run's end, aborted or not. May set the job's box.
    void (*ends)(Job& job);
    // Worker, last: frees the kind's record, whether or not the job ran.
    void (*release)(void* work);
};

struct Job {
    LONG id; // names the job in its worker's messages
    const JobType* type;
    JobState state;               // written on the interface thread only
    bool began;                   // set before the worker is resumed to do its work
    std::atomic<int32_t> aborted; // set on the interface thread, read by the worker
    HANDLE thread;                // created suspended, resumed at the job's turn
    void* work;                   // the kind's own record (WorkOf)
    // The box the job's end shows, held by its worker: set by the work or by
    // the end step while the worker waits in its last message.
    JobBox* box;
    std::atomic<int32_t> done; // set by the worker just before its last message
    // A fill's two batch slots, set by its worker before it posts the first:
    // the only slots its messages may name.
    mutable std::atomic<const FillSlot*> fillSlots;
    Job* next;     // the queue of waiting jobs
    Job* nextHeld; // every job not yet freed
};

// The kind's record of a job, as its type made it.
template <class Work> Work& WorkOf(const Job& job) {
    return *static_cast<Work*>(job.work);
}

// Interface thread: a new job of type with its record, whose worker is
// created suspended; nullptr when the thread cannot be made (nothing changes,
// and work is the caller's still).
Job* NewJob(const JobType& type, void* work);
// Interface thread: accepts the job. A load or Add Files supersedes the fill
// before it; a check or make run switches the controls to running at once.
void AcceptJob(Job* job);
// Interface thread: ends a job early, waiting or running.
void AbortJob(Job* job);

// Interface thread: whether a check or make run is in progress, waiting or
// running; and whether any job is. A job waits only behind a running one.
bool RunInProgress();
bool JobsInProgress();
// Interface thread: the check or make run not yet ended, or nullptr; whether
// a load or Add Files is still filling the list.
Job* RunNotEnded();
bool FillInProgress();
// Any thread: the number of workers whose thread has not yet returned.
LONG LiveWorkers();
// Interface thread, before a thread that is no job's starts: it counts as a worker.
void WorkerStarts();
// Worker: the last statement of every worker.
void WorkerReturns();
// Interface thread: how often Add Files, a drop or Clear List has replaced the
// list, for work begun before that must not bring an older list back.
LONG ListReplacements();
// Interface thread: Clear List supersedes the fill in progress; the window
// holds no list from now on.
void ReplaceListByClearing();

// Worker of the run in hand: sends one of the run's messages to the owner,
// naming the run.
LRESULT SendFromRun(UINT message, WPARAM argument);

// Interface thread: whether a message names the job in hand, of this kind or
// of either run kind; the fill job a fill's message names, or nullptr. A
// message that names nothing the owner holds is passed over.
bool NamesRunningJob(LPARAM id, JobKind kind);
bool NamesRunningRun(LPARAM id);
const Job* NamedFill(WPARAM id);

// Interface thread: switches every control to what the window holds now (its
// list, the fill in progress, the run in progress), from the availability
// table; the one place that enables or disables them.
void ShowAvailability();
// Interface thread: a fill's end with its list shown whole: the window holds
// a list of this kind from now on.
// Interface thread: a check run's end: whether its entries now hold results
// (until the next job is accepted or the list is replaced).
void CheckResultsNowHeld(bool held);
void ListNowHolds(zavrik::ListKind list);
// Interface thread: whether the control is on, as last shown.
bool ControlAvailable(zavrik::Control control);

// Interface thread: a new window holds no list and is not closing.
void ResetRunControl();
// Interface thread: Exit or the close box. With no job in progress the window
// is destroyed at once; otherwise every job is aborted, no new one starts, and
// the window goes once the last has ended, its end steps done.
void OnCloseRequest(HWND window);
// Interface thread: whether the window is closing, so an ending run asks nothing of the user.
bool WindowClosing();

// Interface thread: the handler of UM_JOBDONE, a worker's last message; lParam
// names the job.
LRESULT OnJobDone(LPARAM id);
// Interface thread: the handler of UM_STARTCLOCK (a make run's clock starts
// once its header and summary lines are written).
LRESULT OnStartClock();
