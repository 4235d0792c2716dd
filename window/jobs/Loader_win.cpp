#include "window/jobs/Loader_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/list/FileList_win.h"
#include "core/sfv/SfvFormat.h"
#include "window/rules/ListedNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A file this large cannot be held in one block of this 32-bit process.
constexpr uint64_t kTooLargeToLoad = uint64_t{1} << 31;

enum class LoadVerdict { Accepted, Refused, TooLarge, Unreadable };

// What one load owns from its acceptance to its end; the worker frees it.
struct LoadWork {
    HANDLE file;
    LoadVerdict verdict;
    int inserted;
    bool superseded;
    zavrik::RefusedCounts refused; // entries never opened: network paths and devices
    char refusedText[400];
    DWORD readError; // Unreadable: the system's reason
    char reasonText[300];
    FillBatch batch; // the entries on their way to the list
    // Line numbers: the line of the text up to countedTo, counted once as
    // the entries come.
    const char* countedTo;
    uint32_t line;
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

// Reads the whole file in one read into sfvText; the system's error code when
// the read fails. False when no block can hold the text.
bool ReadWholeFile(HANDLE file, DWORD& readError) {
    const DWORD size = static_cast<DWORD>(app.fileSize);
    app.transferCount = 0;
    app.sfvText = static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size ? size : 1));
    if (app.sfvText == nullptr) {
        return false;
    }
    if (!ReadFile(file, app.sfvText, size, &app.transferCount, nullptr)) {
        readError = GetLastError() != NO_ERROR ? GetLastError() : ERROR_READ_FAULT;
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
    work.line += static_cast<uint32_t>(std::count(work.countedTo, entry.name.data(), '\n'));
    work.countedTo = entry.name.data();
    batch.lines[batch.count] = work.line;
    ++batch.count;
    const zavrik::NameRefusal refusal = zavrik::WhyNameIsRefused(name);
    work.refused.Count(refusal);
    const uint64_t size = refusal == zavrik::NameRefusal::None ? SizeOfListedFile(name) : 0;
    batch.sizes[batch.count - 1] = size;
    app.totalBytes += size;
    if (batch.count == kFillBatchSize && !FillAppend(batch)) {
        work.superseded = true;
    }
}

void ParseIntoList(LoadWork& work, DWORD length) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(app.sfvText);
    work.countedTo = app.sfvText;
    work.line = 1;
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
    if (app.fileSize >= kTooLargeToLoad || !ReadWholeFile(work.file, work.readError)) {
        work.verdict = LoadVerdict::TooLarge;
        return;
    }
    // A text that cannot be read is no list at all, never an empty one.
    if (work.readError != NO_ERROR) {
        work.verdict = LoadVerdict::Unreadable;
        GlobalFree(app.sfvText);
        app.sfvText = nullptr;
        return;
    }
    ParseIntoList(work, app.transferCount);
    GlobalFree(app.sfvText);
    app.sfvText = nullptr;
}

// The box text for a file that opened but could not be read, with the system's reason.
const char* FormatUnreadable(LoadWork& work) {
    char reason[200] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   work.readError, 0, reason, sizeof reason, nullptr);
    std::snprintf(work.reasonText, sizeof work.reasonText, "Could not read the SFV file.\n\n%s",
                  reason[0] != '\0' ? reason : "The read failed.");
    return work.reasonText;
}

// The path the file was opened by, made full against the current folder of
// that moment, so a later change of folder cannot move the list's folder.
void KeepFullPath(const char* path) {
    char full[sizeof app.sfvPath];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    std::snprintf(app.sfvPath, sizeof app.sfvPath, "%s", n > 0 && n < sizeof full ? full : path);
}

// Where a path from the path box leads: a device, a network share (a UNC
// path, or a drive the system maps to one), or a local file system.
enum class PathPlace { Local, Network, Device };

PathPlace WhereThePathLeads(const char* path) {
    // The full path is formed from the text and the current folder alone.
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    const char* name = length > 0 && length < sizeof full ? full : path;
    switch (zavrik::WhyNameIsRefused(name)) {
    case zavrik::NameRefusal::NetworkPath: return PathPlace::Network;
    case zavrik::NameRefusal::DeviceName:
    case zavrik::NameRefusal::DeviceNamespace: return PathPlace::Device;
    case zavrik::NameRefusal::None: break;
    }
    const char root[] = {name[0], ':', '\\', '\0'};
    const bool onDrive = name[0] != '\0' && name[1] == ':';
    return onDrive && GetDriveTypeA(root) == DRIVE_REMOTE ? PathPlace::Network : PathPlace::Local;
}

// The updates of the path box, counted, and the newest whose file was loaded.
LONG pathUpdates = 0;
LONG acceptedUpdate = 0;

// A path on a network share is opened on a thread of its own, so a host that
// is slow or gone never stalls the window; its one message names it by id.
struct PathProbe {
    LONG id;
    LONG order;        // of the path box's update
    LONG replacements; // of the list, when the probe began
    std::atomic<int32_t> done;
    HANDLE file;
    char path[sizeof app.sfvPath];
    PathProbe* next;
};

PathProbe* probes = nullptr; // the probes not yet reported; interface thread only
LONG lastProbeId = 0;

// The probe a message names, once it has reported, taken off the list.
PathProbe* TakeProbe(LPARAM id) {
    for (PathProbe** link = &probes; *link != nullptr; link = &(*link)->next) {
        PathProbe* probe = *link;
        if (probe->id == id && probe->done != 0) {
            *link = probe->next;
            return probe;
        }
    }
    return nullptr;
}

DWORD WINAPI ProbeThread(LPVOID parameter) {
    auto* probe = static_cast<PathProbe*>(parameter);
    probe->file = CreateFileA(probe->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    probe->done = 1;
    // Sent: once it returns, the interface thread is done with the record.
    SendMessageA(app.mainWindow, UM_PATHOPENED, 0, probe->id);
    if (probe->file != INVALID_HANDLE_VALUE) {
        CloseHandle(probe->file); // not loaded
    }
    GlobalFree(probe);
    WorkerReturns();
    return 0;
}

void ProbeOverTheNetwork(const char* path, LONG order) {
    auto* probe =
        static_cast<PathProbe*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PathProbe)));
    if (probe == nullptr) {
        return;
    }
    probe->id = ++lastProbeId;
    probe->order = order;
    probe->replacements = ListReplacements();
    probe->file = INVALID_HANDLE_VALUE;
    std::memcpy(probe->path, path, sizeof probe->path);
    probe->next = probes;
    probes = probe;
    WorkerStarts();
    HANDLE thread = CreateThread(nullptr, 0, ProbeThread, probe, 0, &app.threadId);
    if (thread == nullptr) {
        probes = probe->next;
        GlobalFree(probe);
        WorkerReturns();
        return;
    }
    CloseHandle(thread);
}

void OnLoadBegins(Job&) {
    HoldPainting(true);
    ListDeleteAll();
    WindowEntries().AddList(app.sfvPath); // its entries are this list's
    ListSetTextColor(kListBlue);
    SetStatusText(kStatusActivityPart, "Listing Files...");
    app.totalBytes = 0;
}

void LoadWorkOfJob(Job& job) {
    LoadWork& work = WorkOf<LoadWork>(job);
    RunLoad(job, work);
    FillFinish(work.batch);
}

void OnLoadEnds(Job& job) {
    LoadWork& work = WorkOf<LoadWork>(job);
    switch (work.verdict) {
    case LoadVerdict::Accepted:
        app.entryCount = work.inserted;
        ListNowHolds(zavrik::ListKind::Loaded);
        if (zavrik::FormatRefusedText(work.refusedText, sizeof work.refusedText, work.refused) >
            0) {
            *job.box = {work.refusedText, "Entries Not Opened", MB_OK | MB_ICONWARNING};
        }
        break;
    case LoadVerdict::Refused:
        ListDeleteAll();
        job.box->text = "Invalid SFV Format!";
        break;
    case LoadVerdict::TooLarge: job.box->text = "The SFV file is too large to load."; break;
    case LoadVerdict::Unreadable: job.box->text = FormatUnreadable(work); break;
    }
    HoldPainting(false); // last: the list is complete and its commands are set
}

void ReleaseLoadWork(void* parameter) {
    auto* work = static_cast<LoadWork*>(parameter);
    CloseHandle(work->file);
    GlobalFree(work);
}

const JobType kLoadJob = {JobKind::Load, OnLoadBegins, LoadWorkOfJob, OnLoadEnds,
                          ReleaseLoadWork};

// The path opened: it becomes sfvPath and its load job is accepted.
void AcceptOpenedList(const char* path, HANDLE file) {
    auto* work = static_cast<LoadWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(LoadWork)));
    Job* job = work != nullptr ? NewJob(kLoadJob, work) : nullptr;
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
    KeepFullPath(path);
    AcceptJob(job);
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
    const LONG order = ++pathUpdates;
    switch (WhereThePathLeads(path)) {
    case PathPlace::Device: return; // a device's read could block beyond any abort
    case PathPlace::Network: ProbeOverTheNetwork(path, order); return;
    case PathPlace::Local: break;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    acceptedUpdate = order;
    AcceptOpenedList(path, file);
}

LRESULT OnPathOpened(LPARAM id) {
    PathProbe* probe = TakeProbe(id);
    if (probe == nullptr) {
        return 0; // no probe of ours
    }
    // A newer update of the box, Add Files, a drop or Clear List since the
    // probe began has replaced what it would load.
    if (probe->file != INVALID_HANDLE_VALUE && probe->order > acceptedUpdate &&
        probe->replacements == ListReplacements() && !RunInProgress()) {
        acceptedUpdate = probe->order;
        AcceptOpenedList(probe->path, probe->file);
        probe->file = INVALID_HANDLE_VALUE; // the load's now
    }
    return 0;
}

