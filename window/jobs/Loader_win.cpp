#include "window/jobs/Loader_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/list/FileList_win.h"
#include "core/sfv/SfvFormat.h"
#include "window/rules/ListedNames.h"

#include <cstring>

namespace {

// A file this large cannot be held in one block of this 32-bit process.
constexpr uint64_t kTooLargeToLoad = uint64_t{1} << 31;

enum class LoadVerdict { Accepted, Refused, TooLarge };

// What one load owns from its acceptance to its end; the worker frees it.
struct LoadWork {
    HANDLE file;
    LoadVerdict verdict;
    int inserted;
    bool superseded;
    const char* boxText; // set by the load's end when the user is to be told
    const char* boxCaption;
    UINT boxType;
    zavrik::RefusedCounts refused; // entries never opened: network paths and devices
    char refusedText[400];
    FillBatch batch; // the entries on their way to the list
};

uint64_t SizeOfOpenFile(HANDLE file) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return 0;
    }
    return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t SizeOfListedFile(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    uint64_t size = SizeOfOpenFile(file);
    CloseHandle(file);
    return size;
}

// Reads the whole file in one read into sfvText; a text that cannot be read
// counts as empty. False when no block can hold the text.
bool ReadWholeFile(HANDLE file) {
    const DWORD size = static_cast<DWORD>(app.fileSize);
    app.transferCount = 0;
    app.sfvText = static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size ? size : 1));
    if (app.sfvText == nullptr) {
        return false;
    }
    if (!ReadFile(file, app.sfvText, size, &app.transferCount, nullptr)) {
        app.transferCount = 0;
    }
    return true;
}

// Copies a name or checksum text as terminated text. A NUL byte inside it
// would cut it short, so that "a.txt<NUL>x" named the file a.txt; it is shown
// as '?', which no file name can hold, so such an entry names no file at all.
void CopyTerminated(char* out, std::size_t capacity, std::string_view text) {
    const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = text[i] == '\0' ? '?' : text[i];
    }
    out[n] = '\0';
}

void ListParsedEntry(LoadWork& work, const zavrik::SfvEntry& entry) {
    // Tested at every entry, each of which may open a file: a newer fill or
    // Clear List waits for nothing more than the entry in hand.
    if (work.superseded || work.batch.job->aborted != 0) {
        work.superseded = true;
        return;
    }
    FillBatch& batch = work.batch;
    char* name = batch.names[batch.count];
    CopyTerminated(name, sizeof batch.names[0], entry.name);
    CopyTerminated(batch.listedCrcs[batch.count], sizeof batch.listedCrcs[0], entry.crcText);
    ++batch.count;
    const zavrik::NameRefusal refusal = zavrik::WhyNameIsRefused(name);
    work.refused.Count(refusal);
    if (refusal == zavrik::NameRefusal::None) {
        app.totalBytes += SizeOfListedFile(name);
    }
    if (batch.count == kFillBatchSize && !FillAppend(batch)) {
        work.superseded = true;
    }
}

void ParseIntoList(LoadWork& work, DWORD length) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(app.sfvText);
    const auto verdict = zavrik::ParseSfvText(
        {bytes, length}, [&work](const zavrik::SfvEntry& entry) { ListParsedEntry(work, entry); });
    work.inserted = work.batch.first + work.batch.count;
    if (!work.superseded) {
        FillAppend(work.batch);
    }
    work.verdict =
        verdict == zavrik::SfvVerdict::Accepted ? LoadVerdict::Accepted : LoadVerdict::Refused;
}

void RunLoad(Job& job, LoadWork& work) {
    work.batch.job = &job;
    work.batch.withListedCrc = true;
    app.fileSize = SizeOfOpenFile(work.file);
    // Too large for one block is too large to load: never an empty list.
    if (app.fileSize >= kTooLargeToLoad || !ReadWholeFile(work.file)) {
        work.verdict = LoadVerdict::TooLarge;
        return;
    }
    ParseIntoList(work, app.transferCount);
    GlobalFree(app.sfvText);
    app.sfvText = nullptr;
}

} // namespace

void StartSfvLoad(HWND window) {
    if (RunInProgress()) {
        return; // the path box is off while a run is in progress
    }
    // Only the first 254 characters would be read, and they could name
    // another file: a longer text opens nothing.
    if (GetWindowTextLengthA(GetDlgItem(window, IDC_SFVPATH)) > kMaxPathBoxText) {
        return;
    }
    char path[sizeof app.sfvPath];
    GetDlgItemTextA(window, IDC_SFVPATH, path, kMaxPathBoxText + 1);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    auto* work = static_cast<LoadWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(LoadWork)));
    Job* job = work != nullptr ? NewJob(JobKind::Load, LoadSfvThread, work) : nullptr;
    if (job == nullptr) {
        CloseHandle(file);
        if (work != nullptr) {
            GlobalFree(work);
        }
        return;
    }
    work->file = file;
    app.sfvFile = file;
    // The list on screen comes from this file from now on: a check resolves its names here.
    std::memcpy(app.sfvPath, path, sizeof path);
    AcceptJob(job);
}

void OnLoadBegins(Job&) {
    HoldPainting(true);
    ListDeleteAll();
    ListSetTextColor(kListBlue);
    SetStatusText(kStatusActivityPart, "Listing Files...");
    app.totalBytes = 0;
}

void OnLoadEnds(Job& job) {
    auto& work = *static_cast<LoadWork*>(job.work);
    switch (work.verdict) {
    case LoadVerdict::Accepted:
        app.entryCount = work.inserted;
        ListNowHolds(zavrik::ListKind::Loaded);
        if (zavrik::FormatRefusedText(work.refusedText, sizeof work.refusedText, work.refused) >
            0) {
            work.boxText = work.refusedText;
            work.boxCaption = "Entries Not Opened";
            work.boxType = MB_OK | MB_ICONWARNING;
        }
        break;
    case LoadVerdict::Refused:
        ListDeleteAll();
        work.boxText = "Invalid SFV Format!";
        break;
    case LoadVerdict::TooLarge: work.boxText = "The SFV file is too large to load."; break;
    }
    HoldPainting(false); // last: the list is complete and its commands are set
}

DWORD WINAPI LoadSfvThread(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    auto* work = static_cast<LoadWork*>(job->work);
    if (job->began && job->aborted == 0) {
        RunLoad(*job, *work);
    }
    CloseHandle(work->file);
    FillFinish(work->batch);
    ReportJobDone(*job);
    // The box is the worker's and has no owner: it holds back no later work.
    if (work->boxText != nullptr) {
        MessageBoxA(nullptr, work->boxText, work->boxCaption ? work->boxCaption : "Error",
                    work->boxCaption ? work->boxType : MB_OK);
    }
    GlobalFree(work);
    WorkerReturns();
    return 0;
}
