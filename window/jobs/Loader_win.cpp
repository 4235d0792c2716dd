#include "window/jobs/Loader_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/checksum/FolderSizes_win.h"
#include "window/flavour/Flavour.h"
#include "window/list/FileList_win.h"
#include "core/sfv/ListReader.h"
#include "core/sfv/SfvFormat.h"
#include "core/text/TextBytes.h"
#include "window/rules/ListedNames.h"
#include "window/rules/ListPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A file this large cannot be held in one block of this 32-bit process.
constexpr uint64_t kTooLargeToLoad = uint64_t{1} << 31;

// How many line numbers the box names of the lines that could not be read.
constexpr std::size_t kMalformedNamed = 10;

enum class LoadVerdict { Accepted, Refused, TooLarge, Unreadable, NotOpened };

// One SFV file of a load.
struct LoadedList {
    HANDLE file = INVALID_HANDLE_VALUE; // opened at acceptance, or by the worker for several
    std::string path;                   // its full path
    std::string prefix;                 // what the list shows before each of its names
    LoadVerdict verdict = LoadVerdict::Accepted;
    DWORD error = NO_ERROR; // why it could not be opened or read
    std::vector<zavrik::MalformedLine> malformed;
};

// What one load owns from its acceptance to its end; the worker frees it.
struct LoadWork {
    std::vector<LoadedList> lists;
    bool several = false; // lists opened by the worker, each shown under its folder
    bool wild = false;    // read as today's tools write lists
    int inserted = 0;
    bool superseded = false;
    zavrik::RefusedCounts refused; // entries never opened: network paths and devices
    char refusedText[400] = "";
    std::string boxText;
    FillBatch batch{}; // the entries on their way to the list
    // The folders listed for the entries' sizes, on the worker.
    FolderSizes* sizes = nullptr;
    // The window's reader gives no line numbers: the line of the text up to
    // countedTo, counted once as the entries come.
    const char* countedTo = nullptr;
    uint32_t line = 0;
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

// The legacy ANSI code page of the system: the one programs without the
// UTF-8 manifest use, in which older lists wrote their accented names.
UINT LegacyCodePage() {
    char text[8] = "";
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text) > 0) {
        const UINT page = static_cast<UINT>(std::strtoul(text, nullptr, 10));
        if (page != 0 && page != CP_UTF8 && IsValidCodePage(page)) {
            return page;
        }
    }
    return 1252;
}

// A name as the program's calls take it. In a process whose code page is
// UTF-8, a name that is not valid UTF-8 was written in the legacy code page.
std::string NameInProgramCodePage(std::string_view name) {
    if (GetACP() != CP_UTF8 || zavrik::cli::IsValidUtf8(name)) {
        return std::string(name);
    }
    const UINT legacy = LegacyCodePage();
    const int length = static_cast<int>(name.size());
    const int wide = MultiByteToWideChar(legacy, 0, name.data(), length, nullptr, 0);
    if (wide <= 0) {
        return std::string(name);
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(legacy, 0, name.data(), length, text.data(), wide);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Where a listed name's file is: its list's folder, unless the name says it all.
std::string PathOfListedName(const LoadedList& list, std::string_view name) {
    if (zavrik::NamesFileByItself(name)) {
        return std::string(name);
    }
    const std::size_t slash = list.path.find_last_of("\\/");
    return list.path.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(name);
}

// A listed name's size from its folder's listing; a name that no listing can
// answer is opened, as it would be without one.
uint64_t SizeOfName(LoadWork& work, const char* name) {
    if (work.sizes == nullptr) {
        work.sizes = NewFolderSizes();
    }
    const SizeAnswer answer = work.sizes != nullptr ? SizeOfListedName(*work.sizes, name)
                                                    : SizeAnswer{SizeKnown::Unknown, 0};
    switch (answer.known) {
    case SizeKnown::Found: return answer.size;
    case SizeKnown::NotThere: return 0;
    case SizeKnown::Unknown: break;
    }
    return SizeOfListedFile(name);
}

// One entry to the batch, its size to the total; false once superseded.
bool ListEntry(LoadWork& work, std::uint16_t list, std::string_view name, std::string_view crc,
               std::size_t line) {
    // Tested at every entry, each of which may open a file: a newer fill or
    // Clear List waits for nothing more than the entry in hand.
    if (work.superseded || work.batch.job->aborted != 0) {
        work.superseded = true;
        return false;
    }
    FillBatch& batch = work.batch;
    char* shown = batch.names[batch.count];
    const LoadedList& source = work.lists[list];
    const bool byItself = zavrik::NamesFileByItself(name);
    std::snprintf(shown, sizeof batch.names[0], "%s", byItself ? "" : source.prefix.c_str());
    const std::size_t at = std::strlen(shown);
    CopyTerminated(shown + at, sizeof batch.names[0] - at, name);
    CopyTerminated(batch.listedCrcs[batch.count], sizeof batch.listedCrcs[0], crc);
    batch.lists[batch.count] = list;
    batch.lines[batch.count] = static_cast<uint32_t>(line);
    const zavrik::NameRefusal refusal = zavrik::WhyNameIsRefused(shown);
    work.refused.Count(refusal);
    uint64_t size = 0;
    if (refusal == zavrik::NameRefusal::None) {
        // One list's names resolve against the current folder of the load;
        // several lists' each against its own list's folder.
        size = work.several ? SizeOfListedFile(PathOfListedName(source, shown + at).c_str())
                            : SizeOfName(work, shown);
    }
    batch.sizes[batch.count++] = size;
    app.totalBytes += size;
    if (batch.count == kFillBatchSize && !FillAppend(batch)) {
        work.superseded = true;
    }
    return !work.superseded;
}

// The window's own reader: a name ends at its first space.
LoadVerdict ParseClassic(LoadWork& work, std::uint16_t list, std::span<const std::uint8_t> text) {
    work.countedTo = reinterpret_cast<const char*>(text.data());
    work.line = 1;
    const auto verdict = zavrik::ParseSfvText(text, [&](const zavrik::SfvEntry& entry) {
        work.line += static_cast<uint32_t>(std::count(work.countedTo, entry.name.data(), '\n'));
        work.countedTo = entry.name.data();
        ListEntry(work, list, entry.name, entry.crcText, work.line);
    });
    return verdict == zavrik::SfvVerdict::Accepted ? LoadVerdict::Accepted : LoadVerdict::Refused;
}

// Lists as today's tools write them. A line that cannot be read gets no row;
// nor does a name too long for the program's file calls, which is counted
// with them rather than cut.
LoadVerdict ParseWild(LoadWork& work, std::uint16_t list, std::span<const std::uint8_t> text) {
    std::vector<zavrik::cli::ListEntry> entries;
    if (zavrik::cli::ReadListEntries(text, false, entries) != zavrik::cli::ListVerdict::Read) {
        return LoadVerdict::Refused;
    }
    LoadedList& source = work.lists[list];
    for (const zavrik::cli::ListEntry& entry : entries) {
        const std::string name = entry.problem == zavrik::cli::LineProblem::None
                                     ? NameInProgramCodePage(entry.name)
                                     : std::string();
        const bool tooLong = source.prefix.size() + name.size() > zavrik::kSfvMaxNameBytes;
        if (entry.problem != zavrik::cli::LineProblem::None || tooLong) {
            source.malformed.push_back(
                {entry.line, std::string(entry.name),
                 tooLong ? zavrik::cli::LineProblem::NoName : entry.problem});
            continue;
        }
        if (!ListEntry(work, list, name, entry.listed, entry.line)) {
            break;
        }
    }
    return LoadVerdict::Accepted;
}

// Reads one list and lists its entries.
void LoadOneList(LoadWork& work, std::uint16_t list) {
    LoadedList& source = work.lists[list];
    app.fileSize = SizeOfOpenFile(source.file);
    // Too large for one block is too large to load: never an empty list.
    if (app.fileSize >= kTooLargeToLoad || !ReadWholeFile(source.file, source.error)) {
        source.verdict = LoadVerdict::TooLarge;
        return;
    }
    // A text that cannot be read is no list at all, never an empty one.
    if (source.error != NO_ERROR) {
        source.verdict = LoadVerdict::Unreadable;
    } else {
        const std::span<const std::uint8_t> text{reinterpret_cast<const std::uint8_t*>(app.sfvText),
                                                 app.transferCount};
        source.verdict = work.wild ? ParseWild(work, list, text) : ParseClassic(work, list, text);
    }
    GlobalFree(app.sfvText);
    app.sfvText = nullptr;
}

// Several lists are opened here, off the interface thread: any may be on a share.
void OpenList(LoadedList& list) {
    list.file =
        CreateFileA(list.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (list.file == INVALID_HANDLE_VALUE) {
        list.verdict = LoadVerdict::NotOpened;
        list.error = GetLastError();
    }
}

void RunLoad(Job& job, LoadWork& work) {
    work.batch.job = &job;
    work.batch.withListedCrc = true;
    for (std::size_t list = 0; list < work.lists.size() && !work.superseded; ++list) {
        if (work.several) {
            OpenList(work.lists[list]);
        }
        if (work.lists[list].verdict == LoadVerdict::Accepted) {
            LoadOneList(work, static_cast<std::uint16_t>(list));
        }
    }
    work.inserted = work.batch.first + work.batch.count;
    if (!work.superseded) {
        FillAppend(work.batch);
    }
}

// The system's reason for an error code, or fallback.
std::string ReasonText(DWORD error, const char* fallback) {
    char reason[200] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, sizeof reason, nullptr);
    return reason[0] != '\0' ? reason : fallback;
}

// The box text for one list that gave no entries.
std::string WhyNotLoaded(const LoadedList& list) {
    switch (list.verdict) {
    case LoadVerdict::Accepted: return {};
    case LoadVerdict::Refused: return "Invalid SFV Format!";
    case LoadVerdict::TooLarge: return "The SFV file is too large to load.";
    case LoadVerdict::Unreadable:
        return "Could not read the SFV file.\n\n" + ReasonText(list.error, "The read failed.");
    case LoadVerdict::NotOpened:
        return "Could not open the SFV file. " + ReasonText(list.error, "");
    }
    return {};
}

// "n line(s) could not be read ..." with the first line numbers; empty when none.
std::string MalformedText(const LoadWork& work) {
    std::size_t count = 0;
    std::string numbers;
    for (const LoadedList& list : work.lists) {
        for (const zavrik::MalformedLine& line : list.malformed) {
            if (++count <= kMalformedNamed) {
                numbers += numbers.empty() ? "" : ", ";
                numbers +=
                    (work.several ? list.path + " " : std::string()) + std::to_string(line.line);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    std::string text = std::to_string(count) +
                       " line(s) of the SFV file could not be read and are not listed.\n"
                       "Line(s): " +
                       numbers;
    return count > kMalformedNamed ? text + ", ..." : text;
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

void OnLoadBegins(Job& job) {
    HoldPainting(true);
    ListDeleteAll();
    // Its entries are these lists'.
    for (const LoadedList& list : WorkOf<LoadWork>(job).lists) {
        WindowEntries().AddList(list.path, list.prefix);
    }
    ListSetTextColor(kListBlue);
    SetStatusText(kStatusActivityPart, "Listing Files...");
    app.totalBytes = 0;
}

void LoadWorkOfJob(Job& job) {
    LoadWork& work = WorkOf<LoadWork>(job);
    RunLoad(job, work);
    FreeFolderSizes(work.sizes); // the listings are the load's alone
    work.sizes = nullptr;
    FillFinish(work.batch);
}

// The box after a load: the lists that gave nothing, the lines that could not
// be read, the entries that will never be opened; nullptr for none.
const char* LoadEndText(LoadWork& work, bool anyRead) {
    std::string& text = work.boxText;
    for (const LoadedList& list : work.lists) {
        const std::string why = WhyNotLoaded(list);
        if (!why.empty()) {
            text += (text.empty() ? "" : "\n\n") + (work.several ? list.path + ":\n" : "") + why;
        }
    }
    if (anyRead) {
        const std::string malformed = MalformedText(work);
        if (!malformed.empty()) {
            text += (text.empty() ? "" : "\n\n") + malformed;
        }
        if (zavrik::FormatRefusedText(work.refusedText, sizeof work.refusedText, work.refused) >
            0) {
            text += (text.empty() ? "" : "\n\n") + std::string(work.refusedText);
        }
    }
    return text.empty() ? nullptr : text.c_str();
}

void OnLoadEnds(Job& job) {
    LoadWork& work = WorkOf<LoadWork>(job);
    bool anyRead = false;
    bool anyFailed = false;
    for (const LoadedList& list : work.lists) {
        anyRead = anyRead || list.verdict == LoadVerdict::Accepted;
        anyFailed = anyFailed || list.verdict != LoadVerdict::Accepted;
    }
    const char* text = LoadEndText(work, anyRead);
    for (std::size_t list = 0; list < work.lists.size(); ++list) {
        WindowEntries().Source(static_cast<std::uint16_t>(list)).malformed =
            std::move(work.lists[list].malformed);
    }
    if (anyRead) {
        app.entryCount = work.inserted;
        ListNowHolds(zavrik::ListKind::Loaded);
    } else if (work.lists.size() == 1 && work.lists[0].verdict == LoadVerdict::Refused) {
        ListDeleteAll();
    }
    const bool malformedOnly = anyRead && !anyFailed && work.refused.Total() == 0;
    if (text != nullptr && anyRead && !anyFailed) {
        // Only lines or entries left out: a warning, not a failure.
        *job.box = {text, malformedOnly ? "Lines Not Read" : "Entries Not Opened",
                    MB_OK | MB_ICONWARNING};
    } else if (text != nullptr) {
        job.box->text = text;
    }
    HoldPainting(false); // last: the list is complete and its commands are set
}

void ReleaseLoadWork(void* parameter) {
    auto* work = static_cast<LoadWork*>(parameter);
    for (LoadedList& list : work->lists) {
        if (list.file != INVALID_HANDLE_VALUE) {
            CloseHandle(list.file);
        }
    }
    delete work;
}

const JobType kLoadJob = {JobKind::Load, OnLoadBegins, LoadWorkOfJob, OnLoadEnds, ReleaseLoadWork};

// Accepts a load of work's lists; false (and work freed) when its job cannot be made.
bool AcceptLoad(LoadWork* work) {
    work->wild = TheFlavour().listReading == ListReading::Wild;
    Job* job = NewJob(kLoadJob, work);
    if (job == nullptr) {
        ReleaseLoadWork(work);
        return false;
    }
    AcceptJob(job);
    return true;
}

// The full path of a path, against the current folder of this moment.
std::string FullPathOf(const char* path) {
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full) : std::string(path);
}

// The path opened: it becomes sfvPath and its load job is accepted.
void AcceptOpenedList(const char* path, HANDLE file) {
    auto* work = new (std::nothrow) LoadWork{};
    if (work == nullptr) {
        CloseHandle(file);
        return;
    }
    app.sfvFile = file;
    // The list on screen comes from this file from now on: a check resolves its names here.
    KeepFullPath(path);
    work->lists.push_back({});
    work->lists[0].file = file;
    work->lists[0].path = app.sfvPath;
    AcceptLoad(work);
}

// Several lists from the path box: opened by the load's worker, shown
// together under the deepest folder that holds them all, each name under its
// list's own folder. A device is never opened; the lists that cannot be read
// are named in the box at the load's end.
void AcceptSeveralLists(const std::vector<std::string>& paths) {
    auto* work = new (std::nothrow) LoadWork{};
    if (work == nullptr) {
        return;
    }
    std::vector<std::string> full;
    for (const std::string& path : paths) {
        if (WhereThePathLeads(path.c_str()) != PathPlace::Device) {
            full.push_back(FullPathOf(path.c_str()));
        }
    }
    if (full.empty()) {
        delete work;
        return;
    }
    const std::string common = zavrik::DeepestCommonFolder(full);
    for (const std::string& path : full) {
        LoadedList list;
        list.path = path;
        list.prefix = zavrik::ShownPrefix(path, common);
        work->lists.push_back(std::move(list));
    }
    work->several = true;
    // A check resolves the shown names in the common folder (the path kept is
    // the first list's name there, which Make proposes); without one every
    // shown name holds its list's whole folder.
    const std::size_t slash = full[0].find_last_of("\\/");
    const std::string inCommon =
        common + full[0].substr(slash == std::string::npos ? 0 : slash + 1);
    const bool oneFolder = !common.empty() && full.size() > 1;
    std::snprintf(app.sfvPath, sizeof app.sfvPath, "%s",
                  oneFolder ? inCommon.c_str() : full[0].c_str());
    AcceptLoad(work);
}

// Where several lists may be loaded at once: a text of quoted paths loads
// them; false when the text is not of that form (or too long to be read).
bool StartSeveralLists(HWND window, int length) {
    if (!TheFlavour().opensSeveralLists || length >= kMaxListsText) {
        return false;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetDlgItemTextA(window, IDC_SFVPATH, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    const std::vector<std::string> paths = zavrik::SplitQuotedPaths(text);
    if (paths.empty()) {
        return false;
    }
    acceptedUpdate = ++pathUpdates;
    AcceptSeveralLists(paths);
    return true;
}

} // namespace

void StartSfvLoad(HWND window) {
    if (RunInProgress()) {
        return; // the path box is off while a run is in progress
    }
    const int length = GetWindowTextLengthA(GetDlgItem(window, IDC_SFVPATH));
    if (StartSeveralLists(window, length)) {
        return;
    }
    // Only the first 254 characters would be read, and they could name
    // another file: a longer text opens nothing.
    if (length > kMaxPathBoxText) {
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
