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
using zavrik::Effect;
using zavrik::UiEvent;

namespace {

// What the window is doing; touched on the interface thread only.
struct WindowJobs {
    LONG lastId = 0;
    Job* running = nullptr;      // the job whose worker runs
    Job* firstWaiting = nullptr; // the queue, in the order the jobs were accepted
    Job* lastWaiting = nullptr;
    Job* fill = nullptr; // the newest load or Add Files not yet ended
    Job* run = nullptr;  // the check or make run not yet ended
};

WindowJobs jobs;
volatile LONG liveWorkers = 0;
// The controls as the rows applied to them left them.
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
    if (!JobsInProgress()) {
        SetStatusText(kStatusActivityPart, "Idle");
    }
}

// The job's window work before its worker goes, then the worker.
void BeginJob(Job* job) {
    job->state = JobState::Running;
    jobs.running = job;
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

// One control switched as an effect says; Same leaves it.
void ApplyEffect(Control control, Effect effect) {
    if (effect == Effect::Same) {
        return;
    }
    const bool on = effect == Effect::On;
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

void ApplyRow(UiEvent event) {
    const zavrik::AvailabilityRow& row = zavrik::AvailabilityFor(event);
    shownControls = zavrik::Apply(shownControls, event);
    if (row.checkCaption != zavrik::Caption::Same) {
        SetWindowTextA(app.checkButton,
                       row.checkCaption == zavrik::Caption::Abort ? "Abort" : "Check");
    }
    for (std::size_t control = 0; control < zavrik::kControlCount; ++control) {
        ApplyEffect(static_cast<Control>(control), row.effects[control]);
    }
    if (event == UiEvent::RunStarts) {
        DrawMenuBar(app.mainWindow);
    }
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
    return job;
}

void AcceptJob(Job* job) {
    job->id = ++jobs.lastId;
    job->state = JobState::Waiting;
    if (IsFill(job)) {
        if (jobs.fill != nullptr) {
            AbortJob(jobs.fill); // a newer fill replaces the list: the older one stops
        }
        jobs.fill = job;
    } else {
        jobs.run = job;
        ShowAvailability(UiEvent::RunStarts);
    }
    Enqueue(job);
    StartNextJob();
}

void AbortJob(Job* job) {
    if (job == nullptr || job->state == JobState::Ended) {
        return;
    }
    if (job->state == JobState::Running) {
        // The worker stops at its next test of the flag and reports as usual.
        if (IsRun(job)) {
            AbortRunningRun(job);
        } else {
            job->aborted = 1;
        }
        return;
    }
    // A waiting job ends here: its worker, resumed, sees the flag and only
    // reports. A run that never began shows nothing.
    job->aborted = 1;
    Unqueue(job);
    const bool wasRun = IsRun(job);
    Retire(job);
    ResumeThread(job->thread);
    if (wasRun) {
        ShowAvailability(UiEvent::RunEnds);
    }
    ShowIdleWhenNoJob();
}

bool RunInProgress() {
    return jobs.run != nullptr;
}

bool JobsInProgress() {
    return jobs.running != nullptr || jobs.firstWaiting != nullptr;
}

LONG LiveWorkers() {
    return InterlockedCompareExchange(&liveWorkers, 0, 0);
}

void WorkerReturns() {
    InterlockedDecrement(&liveWorkers);
}

void ShowAvailability(UiEvent event) {
    ApplyRow(event);
    if (RunInProgress() && event != UiEvent::RunStarts && event != UiEvent::RunEnds) {
        ApplyRow(UiEvent::RunStarts); // a fill that ends behind a run keeps the run's controls
    }
}

bool ControlAvailable(Control control) {
    return shownControls.IsOn(control);
}

LRESULT OnJobDone(Job* job) {
    // A run ends as a run even when aborted (summary, controls idle); an
    // aborted fill has no results of its own.
    const bool ran = job->state == JobState::Running;
    const bool hasEnd = ran && (job->aborted == 0 || IsRun(job));
    if (jobs.running == job) {
        jobs.running = nullptr;
    }
    // Retired before its end's window work, so a command met in that work
    // finds this job gone and is carried out in full.
    Retire(job);
    if (hasEnd) {
        EndJob(job);
    } else if (ran) {
        HoldPainting(false);
    }
    CloseHandle(job->thread);
    job->~Job();
    GlobalFree(job);
    StartNextJob();
    ShowIdleWhenNoJob();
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
    app.entryCount = ListCount();
    MakeWork* work = AskForOutputPath(window);
    if (work == nullptr) {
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
    ListDeleteAll();
    ShowAvailability(UiEvent::ListCleared);
    SetDlgItemTextA(window, IDC_SFVPATH, " ");
    ShowIdleWhenNoJob();
}
