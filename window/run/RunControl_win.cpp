#include "window/run/RunControl_win.h"

#include "window/base/AppState_win.h"
#include "window/base/Clock_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/base/StatusBar_win.h"
#include "window/jobs/AddFiles_win.h"
#include "window/list/FileList_win.h"
#include "window/jobs/Loader_win.h"
#include "window/jobs/Maker_win.h"
#include "window/jobs/Verify_win.h"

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
bool closing = false; // Exit or the close box met a job in progress
LONG listReplacements = 0;
zavrik::ControlStates shownControls = zavrik::InitialControlStates();

bool IsFill(const Job* job) {
    return job->kind == JobKind::Load || job->kind == JobKind::AddFiles;
}

bool IsRun(const Job* job) {
    return job->kind == JobKind::Check || job->kind == JobKind::Make;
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
    switch (job->kind) {
    case JobKind::Load: OnLoadBegins(*job); break;
    case JobKind::AddFiles: OnAddFilesBegins(*job); break;
    case JobKind::Check: OnCheckBegins(*job); break;
    case JobKind::Make: OnMakeBegins(*job); break;
    }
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

// A finished job's own results; an aborted job has none.
void EndJob(Job* job) {
    switch (job->kind) {
    case JobKind::Load: OnLoadEnds(*job); break;
    case JobKind::AddFiles: OnAddFilesEnds(*job); break;
    case JobKind::Check: OnCheckEnds(*job); break;
    case JobKind::Make: OnMakeEnds(*job); break;
    }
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
    }
}

zavrik::WindowHolds WhatTheWindowHolds() {
    zavrik::WindowHolds holds;
    holds.list = jobs.fill == nullptr                   ? heldList
                 : jobs.fill->kind == JobKind::AddFiles ? ListKind::Added
                                                        : ListKind::Loaded;
    holds.running = jobs.run != nullptr;
    return holds;
}

void AbortRunningRun(Job* job) {
    job->aborted = 1;
    app.runActive = 0; // the checksum loop stops after the block in hand
}

} // namespace

Job* NewJob(JobKind kind, LPTHREAD_START_ROUTINE worker, void* work) {
    void* memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(Job));
    if (memory == nullptr) {
        return nullptr;
    }
    Job* job = new (memory) Job{};
    job->kind = kind;
    job->work = work;
    job->thread = CreateThread(nullptr, 0, worker, job, CREATE_SUSPENDED, &app.threadId);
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
    if (closing) { // nothing new starts while the window waits to close
        Enqueue(job);
        AbortJob(job);
        return;
    }
    if (IsFill(job)) {
        if (jobs.fill != nullptr) {
            AbortJob(jobs.fill); // a newer fill replaces the list: the older one stops
        }
        jobs.fill = job;
        listReplacements += job->kind == JobKind::AddFiles ? 1 : 0;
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

LONG LiveWorkers() {
    return InterlockedCompareExchange(&liveWorkers, 0, 0);
}

void WorkerStarts() {
    InterlockedIncrement(&liveWorkers);
}

LONG ListReplacements() {
    return listReplacements;
}

void WorkerReturns() {
    InterlockedDecrement(&liveWorkers);
}

void ReportJobDone(Job& job) {
    job.done = 1;
    SendMessageA(app.mainWindow, UM_JOBDONE, 0, job.id);
}

LRESULT SendFromRun(UINT message, WPARAM argument) {
    return SendMessageA(app.mainWindow, message, argument,
                        InterlockedCompareExchange(&runInHand, 0, 0));
}

bool NamesRunningJob(LPARAM id, JobKind kind) {
    return jobs.running != nullptr && jobs.running->id == id && jobs.running->kind == kind;
}

bool NamesRunningRun(LPARAM id) {
    return NamesRunningJob(id, JobKind::Check) || NamesRunningJob(id, JobKind::Make);
}

FillSlot* NamedFillSlot(WPARAM id, LPARAM slot) {
    const Job* job = HeldJob(static_cast<LPARAM>(id));
    if (job == nullptr || !IsFill(job) || slot == 0) {
        return nullptr;
    }
    const FillSlot* slots = job->fillSlots;
    const auto* named = reinterpret_cast<const FillSlot*>(slot);
    if (slots == nullptr || (named != &slots[0] && named != &slots[1])) {
        return nullptr;
    }
    return const_cast<FillSlot*>(named);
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
        EndJob(job);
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

void OnCheckCommand() {
    if (jobs.run != nullptr) {
        AbortJob(jobs.run);
        return;
    }
    if (!ControlAvailable(Control::CheckSfvItem)) {
        return; // a list without checksums is never checked, however the command came
    }
    // A list still being filled replaces the old one and its selection: the
    // run then checks every entry of the new list.
    const int selected = jobs.fill != nullptr ? 0 : ListSelectedCount();
    if (selected == 0) {
        app.checkCount = app.entryCount;
        app.checkAll = 1;
    } else {
        app.checkCount = selected;
        app.checkAll = 0;
    }
    Job* job = NewJob(JobKind::Check, CheckThread, nullptr);
    if (job != nullptr) {
        AcceptJob(job);
    }
}

void OnMakeCommand(HWND window) {
    if (jobs.run != nullptr) {
        AbortJob(jobs.run);
        return;
    }
    if (!ControlAvailable(Control::MakeSfvItem)) {
        return;
    }
    app.entryCount = ListCount();
    MakeWork* work = AskForOutputPath(window);
    if (work == nullptr) {
        return;
    }
    // The save dialog's own loop carries out messages meanwhile: a run or a
    // Clear List accepted there leaves nothing for this make to write.
    if (jobs.run != nullptr || !ControlAvailable(Control::MakeSfvItem)) {
        GlobalFree(work);
        return;
    }
    Job* job = NewJob(JobKind::Make, MakeSfvThread, work);
    if (job == nullptr) {
        GlobalFree(work);
        return;
    }
    AcceptJob(job);
}

void OnClearListCommand(HWND window) {
    if (RunInProgress()) {
        return; // unavailable while a run is in progress: the run owns the list
    }
    AbortJob(jobs.fill);
    ++listReplacements;
    ListDeleteAll();
    ListNowHolds(ListKind::None);
    SetDlgItemTextA(window, IDC_SFVPATH, " ");
    ShowIdleWhenNoJob();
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
