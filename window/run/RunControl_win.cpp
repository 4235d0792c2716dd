#include "window/run/RunControl_win.h"

#include "window/base/AppState_win.h"
#include "window/base/Clock_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/base/StatusBar_win.h"

#include <new>

using zavrik::Control;
using zavrik::ListKind;

namespace {

// What the window is doing; touched on the interface thread only.
struct WindowJobs {
    LONG lastId = 0;
    Job* running = nullptr;      // the job whose worker runs
    Job* firstWaiting = nullptr; // the queue, in the order the jobs were accepted
    Job* lastWaiting = nullptr;
    Job* fill = nullptr; // the newest load or Add Files not yet ended
    Job* run = nullptr;  // the check or make run not yet ended
    Job* held = nullptr; // every job from its making until its last message
};

WindowJobs jobs;
volatile LONG liveWorkers = 0;
// The id of the run whose worker runs, for its messages; 0 when none.
volatile LONG runInHand = 0;
// The list the window holds once its fill has ended; what the controls show.
ListKind heldList = ListKind::None;
// Its entries hold the results of the check run that ended last.
bool heldCheckResults = false;
bool closing = false; // Exit or the close box met a job in progress
LONG listReplacements = 0;
zavrik::ControlStates shownControls = zavrik::InitialControlStates();

JobKind KindOf(const Job* job) {
    return job->type->kind;
}

bool IsFill(const Job* job) {
    return KindOf(job) == JobKind::Load || KindOf(job) == JobKind::AddFiles;
}

bool IsRun(const Job* job) {
    return KindOf(job) == JobKind::Check || KindOf(job) == JobKind::Make;
}

void Enqueue(Job* job) {
    job->next = nullptr;
    if (jobs.lastWaiting == nullptr) {
        jobs.firstWaiting = job;
    } else {
        jobs.lastWaiting->next = job;
    }
    jobs.lastWaiting = job;
}

void Unqueue(Job* job) {
    Job** link = &jobs.firstWaiting;
    Job* previous = nullptr;
    while (*link != nullptr && *link != job) {
        previous = *link;
        link = &(*link)->next;
    }
    if (*link == job) {
        *link = job->next;
        if (jobs.lastWaiting == job) {
            jobs.lastWaiting = previous;
        }
    }
}

// The job leaves the window's state: it no longer counts as the fill or the run.
void Retire(Job* job) {
    job->state = JobState::Ended;
    if (jobs.fill == job) {
        jobs.fill = nullptr;
    }
    if (jobs.run == job) {
        jobs.run = nullptr;
    }
}

// The worker's last message: the job is gone once it returns.
void ReportJobDone(Job& job) {
    job.done = 1;
    SendMessageA(app.mainWindow, UM_JOBDONE, 0, job.id);
}

void ShowIdleWhenNoJob() {
    if (jobs.running == nullptr) { // nothing waits without a running job ahead of it
        SetStatusText(kStatusActivityPart, "Idle");
    }
}

Job* HeldJob(LPARAM id);

// Ids are the job's number mixed with a secret of this process, so another
// program cannot name a job by counting; 0 names none.
LONG NextJobId() {
    static const LONG secret = [] {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        return static_cast<LONG>(counter.LowPart ^ (GetCurrentProcessId() << 16) ^ GetTickCount() ^
                                 0x5A3C96E1u);
    }();
    LONG id = 0;
    while (id == 0 || HeldJob(id) != nullptr) {
        id = ++jobs.lastId ^ secret;
    }
    return id;
}

Job* HeldJob(LPARAM id) {
    for (Job* job = jobs.held; job != nullptr; job = job->nextHeld) {
        if (job->id == id) {
            return job;
        }
    }
    return nullptr;
}

void Release(Job* job) {
    for (Job** link = &jobs.held; *link != nullptr; link = &(*link)->nextHeld) {
        if (*link == job) {
            *link = job->nextHeld;
            break;
        }
    }
    CloseHandle(job->thread);
    job->~Job();
    GlobalFree(job);
}

// The job's window work before its worker goes, then the worker.
void BeginJob(Job* job) {
    job->state = JobState::Running;
    jobs.running = job;
    InterlockedExchange(&runInHand, IsRun(job) ? job->id : 0);
    job->type->begins(*job);
    job->began = true;
    ResumeThread(job->thread);
}

void StartNextJob() {
    if (jobs.running != nullptr || jobs.firstWaiting == nullptr) {
        return;
    }
    Job* job = jobs.firstWaiting;
    Unqueue(job);
    BeginJob(job);
}

// The worker's last message: the job is gone once it returns.
// The one worker of every job. A job aborted before its turn only reports;
// a fill aborted at its turn lists nothing; a run that has begun does its
// work and ends as a run. The box its end asked for comes up after the job
// has retired, owned by the main window so that it shows in front of it.
DWORD WINAPI JobThread(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    const JobType& type = *job->type;
    void* work = job->work;
    JobBox box{nullptr, "Error", MB_OK};
    job->box = &box;
    if (job->began && (IsRun(job) || job->aborted == 0)) {
        type.work(*job);
    }
    ReportJobDone(*job); // the job is freed meanwhile: nothing of it is read after
    if (box.text != nullptr) {
        MessageBoxA(app.mainWindow, box.text, box.caption, box.type);
    }
    type.release(work);
    WorkerReturns();
    return 0;
}

void SetMenuItem(UINT item, bool on) {
    EnableMenuItem(app.mainMenu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void EnableControl(Control control, bool on) {
    switch (control) {
    case Control::CheckButton: EnableWindow(app.checkButton, on); break;
    case Control::MakeButton: EnableWindow(app.makeButton, on); break;
    case Control::BrowseButton: EnableWindow(app.browseButton, on); break;
    case Control::PathEdit: EnableWindow(app.pathEdit, on); break;
    case Control::CheckSfvItem: SetMenuItem(IDM_CHECKSFV, on); break;
    case Control::MakeSfvItem: SetMenuItem(IDM_MAKESFV, on); break;
    case Control::OpenSfvItem: SetMenuItem(IDM_OPENSFV, on); break;
    case Control::AddFilesItem: SetMenuItem(IDM_ADDFILES, on); break;
    case Control::ClearListItem: SetMenuItem(IDM_CLEARLIST, on); break;
    case Control::SaveResultsItem: SetMenuItem(IDM_SAVERESULTS, on); break;
    }
}

zavrik::WindowHolds WhatTheWindowHolds() {
    zavrik::WindowHolds holds;
    holds.list = jobs.fill == nullptr                     ? heldList
                 : KindOf(jobs.fill) == JobKind::AddFiles ? ListKind::Added
                                                          : ListKind::Loaded;
    holds.running = jobs.run != nullptr;
    holds.checked = heldCheckResults;
    return holds;
}

void AbortRunningRun(Job* job) {
    job->aborted = 1;
    app.runActive = 0; // the checksum loop stops after the block in hand
}

} // namespace

Job* NewJob(const JobType& type, void* work) {
    void* memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(Job));
    if (memory == nullptr) {
        return nullptr;
    }
    Job* job = new (memory) Job{};
    job->type = &type;
    job->work = work;
    job->thread = CreateThread(nullptr, 0, JobThread, job, CREATE_SUSPENDED, &app.threadId);
    if (job->thread == nullptr) {
        job->~Job();
        GlobalFree(memory);
        return nullptr;
    }
    InterlockedIncrement(&liveWorkers);
    job->id = NextJobId();
    job->nextHeld = jobs.held;
    jobs.held = job;
    return job;
}

void AcceptJob(Job* job) {
    job->state = JobState::Waiting;
    heldCheckResults = false; // a fill replaces the entries, a run their results
    if (closing) {            // nothing new starts while the window waits to close
        Enqueue(job);
        AbortJob(job);
        return;
    }
    if (IsFill(job)) {
        if (jobs.fill != nullptr) {
            AbortJob(jobs.fill); // a newer fill replaces the list: the older one stops
        }
        jobs.fill = job;
        listReplacements += KindOf(job) == JobKind::AddFiles ? 1 : 0;
    } else {
        jobs.run = job;
    }
    ShowAvailability();
    Enqueue(job);
    StartNextJob();
}

void AbortJob(Job* job) {
    if (job == nullptr || job->state == JobState::Ended) {
        return;
    }
    if (job->state == JobState::Running) {
        // The worker stops at its next test of the flag and reports as usual;
        // an aborted fill makes no list from now on.
        if (IsRun(job)) {
            AbortRunningRun(job);
        } else {
            job->aborted = 1;
            if (jobs.fill == job) {
                jobs.fill = nullptr;
            }
        }
        return;
    }
    // A waiting job ends here: its worker, resumed, sees the flag and only
    // reports. A run that never began shows nothing.
    job->aborted = 1;
    Unqueue(job);
    Retire(job);
    ResumeThread(job->thread);
    ShowAvailability();
    ShowIdleWhenNoJob();
}

bool RunInProgress() {
    return jobs.run != nullptr;
}

bool JobsInProgress() {
    return jobs.running != nullptr;
}

Job* RunNotEnded() {
    return jobs.run;
}

bool FillInProgress() {
    return jobs.fill != nullptr;
}

LONG LiveWorkers() {
    return InterlockedCompareExchange(&liveWorkers, 0, 0);
}

void WorkerStarts() {
    InterlockedIncrement(&liveWorkers);
}

LONG ListReplacements() {
    return listReplacements;
}

void ReplaceListByClearing() {
    AbortJob(jobs.fill);
    ++listReplacements;
    ListNowHolds(ListKind::None);
    ShowIdleWhenNoJob();
}

void WorkerReturns() {
    InterlockedDecrement(&liveWorkers);
}

LRESULT SendFromRun(UINT message, WPARAM argument) {
    return SendMessageA(app.mainWindow, message, argument,
                        InterlockedCompareExchange(&runInHand, 0, 0));
}

bool NamesRunningJob(LPARAM id, JobKind kind) {
    return jobs.running != nullptr && jobs.running->id == id && KindOf(jobs.running) == kind;
}

bool NamesRunningRun(LPARAM id) {
    return NamesRunningJob(id, JobKind::Check) || NamesRunningJob(id, JobKind::Make);
}

const Job* NamedFill(WPARAM id) {
    const Job* job = HeldJob(static_cast<LPARAM>(id));
    return job != nullptr && IsFill(job) ? job : nullptr;
}

void ShowAvailability() {
    const zavrik::ControlStates states = zavrik::AvailabilityOf(WhatTheWindowHolds());
    if (states.checkCaption != shownControls.checkCaption) {
        SetWindowTextA(app.checkButton,
                       states.checkCaption == zavrik::Caption::Abort ? "Abort" : "Check");
    }
    for (std::size_t control = 0; control < zavrik::kControlCount; ++control) {
        EnableControl(static_cast<Control>(control), states.enabled[control]);
    }
    DrawMenuBar(app.mainWindow);
    shownControls = states;
}

void ListNowHolds(ListKind list) {
    heldList = list;
    ShowAvailability();
}

void CheckResultsNowHeld(bool held) {
    heldCheckResults = held;
    ShowAvailability();
}

bool ControlAvailable(Control control) {
    return shownControls.IsOn(control);
}

LRESULT OnJobDone(LPARAM id) {
    Job* job = HeldJob(id);
    if (job == nullptr || job->done == 0) {
        return 0; // no worker of ours is saying goodbye
    }
    // A run ends as a run even when aborted (summary, controls idle); an
    // aborted fill has no results of its own.
    const bool ran = job->state == JobState::Running;
    const bool hasEnd = ran && (job->aborted == 0 || IsRun(job));
    if (jobs.running == job) {
        jobs.running = nullptr;
        InterlockedExchange(&runInHand, 0);
    }
    // Retired before its end's window work, so a command met in that work
    // finds this job gone and is carried out in full.
    Retire(job);
    if (hasEnd) {
        job->type->ends(*job);
    } else if (ran) {
        HoldPainting(false);
    }
    Release(job);
    StartNextJob();
    ShowAvailability();
    ShowIdleWhenNoJob();
    if (closing && !JobsInProgress()) {
        DestroyWindow(app.mainWindow); // the last job's end steps are done
    }
    return 0;
}

LRESULT OnStartClock() {
    StartRunClock();
    HoldPainting(true);
    return 0;
}

void ResetRunControl() {
    closing = false;
    ListNowHolds(ListKind::None);
}

void OnCloseRequest(HWND window) {
    if (!JobsInProgress()) {
        DestroyWindow(window);
        return;
    }
    closing = true;
    EnableWindow(window, FALSE); // no command starts in the moment before the window goes
    while (jobs.firstWaiting != nullptr) {
        AbortJob(jobs.firstWaiting);
    }
    AbortJob(jobs.running); // its worker stops after the block in hand and reports
}

bool WindowClosing() {
    return closing;
}
