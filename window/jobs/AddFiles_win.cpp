#include "window/jobs/AddFiles_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/list/FileList_win.h"

#include <cstring>

namespace {

// What the thread receives and frees: the dialog's buffer and where its names begin.
struct Selection {
    AddedFiles added; // first: the Job's work is this record
    char* buffer;
    WORD nameOffset;
    FillBatch batch; // the names on their way to the list
};

uint64_t SizeOfNamedFile(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const bool failed = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
    CloseHandle(file);
    return failed ? 0 : (static_cast<uint64_t>(high) << 32) | low;
}

void FreeSelection(Selection* selection) {
    GlobalFree(selection->buffer);
    GlobalFree(selection);
}

// Lists the names; returns how many, or -1 when a newer fill took over. The
// walk never leaves the buffer, whatever the dialog left in it.
int ListSelectedNames(const Job& job, Selection& selection) {
    const char* end = selection.buffer + kSelectionBufferSize;
    int count = 0;
    FillBatch& batch = selection.batch;
    batch.job = &job;
    for (char* name = selection.buffer + selection.nameOffset; name < end && *name != '\0';) {
        const std::size_t length = strnlen(name, static_cast<std::size_t>(end - name));
        if (name + length == end) {
            break; // a name without its terminator is not a name
        }
        if (job.aborted != 0) {
            return -1; // tested before every open: a newer fill waits for no more
        }
        app.totalBytes += SizeOfNamedFile(name);
        std::memcpy(batch.names[batch.count], name, length + 1 < 256 ? length + 1 : 256);
        batch.names[batch.count][255] = '\0';
        ++batch.count;
        ++count;
        if (batch.count == kFillBatchSize && !FillAppend(batch)) {
            return -1;
        }
        name += length + 1;
    }
    return FillAppend(batch) ? count : -1;
}

// The names are opened and listed relative to the selection's folder.
void ChangeToSelectionFolder(const AddedFiles& added) {
    const auto& selection = reinterpret_cast<const Selection&>(added);
    ChangeToDialogFolder(selection.buffer, selection.nameOffset);
}

} // namespace

void ChangeToDialogFolder(const char* path, WORD nameOffset) {
    // Several files: the folder and its NUL; one file: the path up to its name.
    char folder[MAX_PATH];
    const std::size_t length = nameOffset < sizeof folder ? nameOffset : sizeof folder - 1;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    SetCurrentDirectoryA(folder);
}

void OnAddFilesCommand(HWND window) {
    if (RunInProgress()) {
        return; // unavailable while a run is in progress: the run owns the list
    }
    app.openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    app.openFileName.hwndOwner = window;
    app.openFileName.hInstance = app.instance;
    app.openFileName.lpstrFilter = nullptr;
    auto* buffer =
        static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kSelectionBufferSize));
    if (buffer == nullptr) {
        return;
    }
    app.openFileName.lpstrFile = buffer;
    app.openFileName.nMaxFile = kSelectionBufferSize;
    app.openFileName.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                             OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    auto* selection =
        static_cast<Selection*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(Selection)));
    if (selection == nullptr || !GetOpenFileNameA(&app.openFileName)) {
        GlobalFree(buffer);
        if (selection != nullptr) {
            GlobalFree(selection);
        }
        return;
    }
    selection->added.changeFolder = ChangeToSelectionFolder;
    selection->buffer = buffer;
    selection->nameOffset = app.openFileName.nFileOffset;
    Job* job = NewJob(JobKind::AddFiles, AddFilesThread, selection);
    if (job == nullptr) {
        FreeSelection(selection);
        return;
    }
    AcceptJob(job);
}

void OnAddFilesBegins(Job& job) {
    const auto& added = *static_cast<AddedFiles*>(job.work);
    HoldPainting(true);
    ListDeleteAll();
    ListSetTextColor(kListBlue);
    added.changeFolder(added);
    app.overallBytesDone = 0;
    app.totalBytes = 0;
}

void OnAddFilesEnds(Job& job) {
    auto& added = *static_cast<AddedFiles*>(job.work);
    app.entryCount = added.count;
    added.ended = true;
    ListNowHolds(zavrik::ListKind::Added);
    HoldPainting(false);
}

DWORD WINAPI AddFilesThread(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    auto* selection = static_cast<Selection*>(job->work);
    if (job->began && job->aborted == 0) {
        selection->added.count = ListSelectedNames(*job, *selection);
    }
    FillFinish(selection->batch);
    ReportJobDone(*job);
    FreeSelection(selection);
    WorkerReturns();
    return 0;
}
