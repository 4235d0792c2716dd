#include "window/jobs/Drop_win.h"

#include "window/base/AppState_win.h"
#include "window/run/RunControl_win.h"
#include "window/jobs/AddFiles_win.h"
#include "window/jobs/DropWalk_win.h"
#include "window/list/FileList_win.h"
#include "window/jobs/Loader_win.h"
#include "window/flavour/Flavour.h"
#include "window/rules/ListPaths.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using zavrik::Control;

// An Add Files job's record for a drop; the worker frees it.
struct DropWork {
    DroppedItems* items;
    int count; // the names listed
    zavrik::LeftOutCounts leftOut;
    FillBatch batch; // the names on their way to the list
    char boxText[400];
};

bool IsSfvFile(const wchar_t* path) {
    const std::size_t length = std::wcslen(path);
    const DWORD attributes = GetFileAttributesW(path);
    return length >= 4 && lstrcmpiW(path + length - 4, L".sfv") == 0 &&
           (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
}

void ShowLeftOut(HWND owner, zavrik::LeftOutCounts counts) {
    char text[400];
    if (zavrik::FormatLeftOutText(text, sizeof text, counts) > 0) {
        MessageBoxA(owner, text, "Dropped Files", MB_OK | MB_ICONWARNING);
    }
}

// Open SFV File's route: the path box's update loads the file. A path the
// box cannot hold, or the code page cannot write, would open nothing there:
// the box says why it was left out.
void OpenDroppedSfv(HWND window, const DroppedItems& items) {
    if (!ControlAvailable(Control::OpenSfvItem) || !ControlAvailable(Control::PathEdit)) {
        return;
    }
    char path[kMaxPathBoxText + 1];
    const zavrik::LeftOutReason reason = FirstDroppedPath(items, path, kMaxPathBoxText);
    if (reason == zavrik::LeftOutReason::None) {
        SetDlgItemTextA(window, IDC_SFVPATH, path);
        return;
    }
    zavrik::LeftOutCounts leftOut;
    leftOut.Count(reason);
    ShowLeftOut(window, leftOut);
}

bool OnlySfvFiles(const DroppedItems& items) {
    const wchar_t* path = items.paths;
    for (DWORD i = 0; i < items.count; ++i, path += std::wcslen(path) + 1) {
        if (!IsSfvFile(path)) {
            return false;
        }
    }
    return true;
}

// Several SFV files, where they may be loaded at once: Open SFV File's route
// with all of them. One that cannot be had in the code page leaves them all
// out, with the box saying why.
void OpenDroppedLists(HWND window, const DroppedItems& items) {
    if (!ControlAvailable(Control::OpenSfvItem) || !ControlAvailable(Control::PathEdit)) {
        return;
    }
    std::vector<std::string> paths;
    const wchar_t* wide = items.paths;
    for (DWORD i = 0; i < items.count; ++i, wide += std::wcslen(wide) + 1) {
        char path[kMaxPathBoxText + 1];
        const zavrik::LeftOutReason reason = DroppedPathText(wide, path, kMaxPathBoxText);
        if (reason != zavrik::LeftOutReason::None) {
            zavrik::LeftOutCounts leftOut;
            leftOut.Count(reason);
            ShowLeftOut(window, leftOut);
            return;
        }
        paths.emplace_back(path);
    }
    SetDlgItemTextA(window, IDC_SFVPATH, zavrik::JoinQuotedPaths(paths).c_str());
}

// The walk's sink: one name to the batch, its size to the total.
bool ListDroppedFile(void* context, const char* name, uint64_t size) {
    auto& work = *static_cast<DropWork*>(context);
    FillBatch& batch = work.batch;
    if (batch.job->aborted != 0) {
        return false; // a newer fill or Clear List took over
    }
    std::memcpy(batch.names[batch.count], name, std::strlen(name) + 1); // at most 255 bytes
    batch.sizes[batch.count++] = size;
    app.totalBytes += size;
    return batch.count < kFillBatchSize || FillAppend(batch);
}

void FreeDropWork(void* parameter) {
    auto* work = static_cast<DropWork*>(parameter);
    GlobalFree(work->items);
    GlobalFree(work);
}

// Lists the dropped files; the walk stops once a newer fill or Clear List took over.
void ListDroppedItems(const Job& job, DropWork& work) {
    work.batch.job = &job;
    if (WalkDroppedItems(*work.items, ListDroppedFile, &work, work.leftOut)) {
        FillAppend(work.batch);
    }
    work.count = work.batch.first;
}

void OnDropBegins(Job& job) {
    BeginAddedList();
    ChangeToDropFolder(*WorkOf<DropWork>(job).items);
}

void ListDrop(Job& job) {
    DropWork& work = WorkOf<DropWork>(job);
    ListDroppedItems(job, work);
    FillFinish(work.batch);
}

// The list holds every dropped file that could be listed; the box says what was left out.
void OnDropEnds(Job& job) {
    DropWork& work = WorkOf<DropWork>(job);
    EndAddedList(work.count);
    if (zavrik::FormatLeftOutText(work.boxText, sizeof work.boxText, work.leftOut) > 0) {
        *job.box = {work.boxText, "Dropped Files", MB_OK | MB_ICONWARNING};
    }
}

const JobType kDropJob = {JobKind::AddFiles, OnDropBegins, ListDrop, OnDropEnds, FreeDropWork};

// As Add Files does with a selection: a job whose worker lists the items.
void AddDroppedFiles(DroppedItems* items) {
    if (!ControlAvailable(Control::AddFilesItem)) { // off while a run is in progress
        GlobalFree(items);
        return;
    }
    auto* work = static_cast<DropWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DropWork)));
    if (work == nullptr) {
        GlobalFree(items);
        return;
    }
    work->items = items;
    Job* job = NewJob(kDropJob, work);
    if (job == nullptr) {
        FreeDropWork(work);
        return;
    }
    AcceptJob(job);
}

} // namespace

void OnDropFiles(HWND window, HDROP drop) {
    DroppedItems* items = TakeDroppedItems(drop);
    DragFinish(drop);
    if (items == nullptr) {
        return;
    }
    if (items->count == 1 && IsSfvFile(items->paths)) {
        OpenDroppedSfv(window, *items);
        GlobalFree(items);
        return;
    }
    if (TheFlavour().opensSeveralLists && OnlySfvFiles(*items)) {
        OpenDroppedLists(window, *items);
        GlobalFree(items);
        return;
    }
    AddDroppedFiles(items);
}
