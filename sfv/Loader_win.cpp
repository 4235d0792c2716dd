#include "sfv/Loader_win.h"

#include "app/AppState_win.h"
#include "app/PaintThrottle_win.h"
#include "app/RunControl_win.h"
#include "app/StatusBar_win.h"
#include "sfv/FileList_win.h"
#include "sfv/SfvFormat.h"

#include <cstring>

namespace {

// What one load owns from its start to its end; the thread frees it.
struct LoadJob {
    HANDLE file;
    LONG generation;
    LONG turn;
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

// Reads the whole file in one read; a text that cannot be read counts as empty.
DWORD ReadWholeFile(HANDLE file) {
    app.fileSize = SizeOfOpenFile(file);
    app.transferCount = 0;
    if (app.fileSize >= 0x7FFFFFFF) {
        return 0; // too large to hold in one block of this 32-bit process
    }
    const DWORD size = static_cast<DWORD>(app.fileSize);
    app.sfvText = static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size ? size : 1));
    if (app.sfvText == nullptr) {
        return 0;
    }
    if (!ReadFile(file, app.sfvText, size, &app.transferCount, nullptr)) {
        app.transferCount = 0;
    }
    return app.transferCount;
}

struct ParseState {
    FillBatch batch;
    bool superseded;
    int Inserted() const { return batch.first + batch.count; }
};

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

void ListParsedEntry(ParseState& state, const zavrik::SfvEntry& entry) {
    if (state.superseded) {
        return;
    }
    FillBatch& batch = state.batch;
    char* name = batch.names[batch.count];
    CopyTerminated(name, sizeof batch.names[0], entry.name);
    CopyTerminated(batch.listedCrcs[batch.count], sizeof batch.listedCrcs[0], entry.crcText);
    ++batch.count;
    app.totalBytes += SizeOfListedFile(name);
    if (batch.count == kFillBatchSize && !FillAppend(batch)) {
        state.superseded = true;
    }
}

void EndAcceptedLoad(int inserted) {
    app.entryCount = inserted;
    SendEnableControl(app.checkButton, TRUE);
    SendEnableControl(app.makeButton, TRUE);
    EnableMenuItem(app.mainMenu, IDM_CHECKSFV, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(app.mainMenu, IDM_MAKESFV, MF_BYCOMMAND | MF_ENABLED);
    SetStatusText(kStatusActivityPart, "Idle");
}

void EndRefusedLoad() {
    ListDeleteAll();
    MessageBoxA(nullptr, "Invalid SFV Format!", "Error", MB_OK);
    SetStatusText(kStatusActivityPart, "Idle");
}

void RunLoad(LoadJob& job) {
    HoldPainting(true);
    ListDeleteAll();
    ListSetTextColor(kListBlue);
    SetStatusText(kStatusActivityPart, "Listing Files...");
    const DWORD length = ReadWholeFile(job.file);
    CloseHandle(job.file);
    app.totalBytes = 0;
    auto* state =
        static_cast<ParseState*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(ParseState)));
    if (state == nullptr) {
        return; // no room for even one batch: the load ends as if superseded
    }
    state->batch.generation = job.generation;
    state->batch.withListedCrc = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(app.sfvText);
    const auto verdict =
        zavrik::ParseSfvText({bytes, bytes ? length : 0}, [state](const zavrik::SfvEntry& entry) {
            ListParsedEntry(*state, entry);
        });
    const int inserted = state->Inserted();
    const bool current = !state->superseded && FillAppend(state->batch);
    GlobalFree(state);
    HoldPainting(false);
    if (current) {
        if (verdict == zavrik::SfvVerdict::Accepted) {
            EndAcceptedLoad(inserted);
        } else {
            EndRefusedLoad();
        }
    }
    if (app.sfvText != nullptr) {
        GlobalFree(app.sfvText);
        app.sfvText = nullptr;
    }
}

} // namespace

void StartSfvLoad(HWND window) {
    // Only the first 254 characters would be read, and they could name
    // another file: a longer text opens nothing and leaves sfvPath alone.
    if (GetWindowTextLengthA(GetDlgItem(window, IDC_SFVPATH)) > kMaxPathBoxText) {
        return;
    }
    GetDlgItemTextA(window, IDC_SFVPATH, app.sfvPath, kMaxPathBoxText + 1);
    HANDLE file = CreateFileA(app.sfvPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    auto* job = static_cast<LoadJob*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(LoadJob)));
    if (job == nullptr) {
        CloseHandle(file);
        return;
    }
    app.sfvFile = file;
    job->file = file;
    job->generation = BeginListFill();
    job->turn = TakeListTurn();
    HANDLE thread = CreateThread(nullptr, 0, LoadSfvThread, job, 0, &app.threadId);
    if (thread == nullptr) {
        EndListTurn(job->turn);
        CloseHandle(file);
        GlobalFree(job);
        return;
    }
    CloseHandle(thread);
}

DWORD WINAPI LoadSfvThread(LPVOID parameter) {
    auto* job = static_cast<LoadJob*>(parameter);
    WaitForListTurn(job->turn);
    if (IsCurrentFill(job->generation)) {
        RunLoad(*job);
    } else {
        CloseHandle(job->file); // superseded before it began
    }
    EndListTurn(job->turn);
    GlobalFree(job);
    return 0;
}
