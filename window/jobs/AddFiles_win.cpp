#include "window/jobs/AddFiles_win.h"

#include "window/base/AppState_win.h"
#include "window/base/PaintThrottle_win.h"
#include "window/run/RunControl_win.h"
#include "window/jobs/SfvDialog_win.h"
#include "window/list/FileList_win.h"
#include "core/sfv/SfvFormat.h"

#include <cderr.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

using zavrik::LeftOutReason;

// What the thread receives and frees: the dialog's selection and where its names begin.
struct Selection {
    wchar_t* wide; // the dialog's buffer, reserved with VirtualAlloc
    std::size_t nameOffset;
    int count;       // the names listed
    bool folderMade; // the selection's folder became current at the job's turn
    zavrik::LeftOutCounts leftOut;
    FillBatch batch; // the names on their way to the list
    char boxText[400];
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

void FreeSelection(void* parameter) {
    auto* selection = static_cast<Selection*>(parameter);
    if (selection->wide != nullptr) {
        VirtualFree(selection->wide, 0, MEM_RELEASE);
    }
    GlobalFree(selection);
}

// The folder's length in UTF-16 units, its backslash included: for several
// files the first string and a backslash, for one the path up to its name.
std::size_t FolderChars(const wchar_t* selection, std::size_t nameOffset) {
    const std::size_t first = std::wcslen(selection);
    if (first >= nameOffset) {
        return nameOffset; // one file: the name follows the folder's backslash
    }
    const bool rooted = first > 0 && selection[first - 1] == L'\\';
    return first + (rooted ? 0 : 1);
}

// Why a picked name cannot be listed; its bytes in the code page go to name.
LeftOutReason FormName(const wchar_t* wide, std::size_t length, std::size_t folderChars,
                       char (&name)[zavrik::kSfvMaxNameBytes * 4 + 1]) {
    int written = 0;
    if (!ToCodePageExactly(wide, static_cast<int>(length), name, sizeof name, written)) {
        // Too many bytes for the buffer is far too long; anything else is unwritable.
        return length * 4 >= sizeof name ? LeftOutReason::TooLong : LeftOutReason::NotInCodePage;
    }
    return zavrik::WhyLeftOut({name, static_cast<std::size_t>(written)}, folderChars + length);
}

// The walk's sink: one name to the batch, its size to the total.
bool ListPickedFile(void* context, const char* name) {
    auto& selection = *static_cast<Selection*>(context);
    FillBatch& batch = selection.batch;
    if (batch.job->aborted != 0) {
        return false; // tested before every open: a newer fill waits for no more
    }
    std::memcpy(batch.names[batch.count], name, std::strlen(name) + 1); // at most 255 bytes
    const uint64_t size = SizeOfNamedFile(name);
    batch.sizes[batch.count++] = size;
    app.totalBytes += size;
    return batch.count < kFillBatchSize || FillAppend(batch);
}

std::uint32_t CountPickedNames(const Selection& selection) {
    std::uint32_t count = 0;
    for (std::size_t at = selection.nameOffset; at < kSelectionChars && selection.wide[at] != L'\0';
         ++count) {
        at += wcsnlen(selection.wide + at, kSelectionChars - at) + 1;
    }
    return count;
}

// Lists the names; returns how many, or -1 when a newer fill took over.
int ListSelectedNames(const Job& job, Selection& selection) {
    FillBatch& batch = selection.batch;
    batch.job = &job;
    if (!selection.folderMade) {
        // Names relative to a folder that could not be made current would
        // name other files: none is listed.
        selection.leftOut.tooLong += CountPickedNames(selection);
        return FillAppend(batch) ? 0 : -1;
    }
    if (!FormPickedNames(selection.wide, kSelectionChars, selection.nameOffset, ListPickedFile,
                         &selection, selection.leftOut)) {
        return -1;
    }
    return FillAppend(batch) ? batch.first : -1;
}

// The names are opened and listed relative to the selection's folder.
void ChangeToSelectionFolder(Selection& selection) {
    const std::size_t chars = FolderChars(selection.wide, selection.nameOffset);
    wchar_t folder[MAX_PATH + 1];
    selection.folderMade = false;
    if (chars == 0 || chars > MAX_PATH) {
        return;
    }
    std::wmemcpy(folder, selection.wide, chars);
    folder[chars] = L'\0';
    selection.folderMade = SetCurrentDirectoryW(folder) != 0;
}

// Shows the dialog into the selection's buffer; false when nothing was picked.
bool AskForFiles(HWND window, Selection& selection) {
    // The shared record keeps what this dialog sets, for the dialogs after it.
    app.openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    app.openFileName.hwndOwner = window;
    app.openFileName.hInstance = app.instance;
    app.openFileName.lpstrFilter = nullptr;
    app.openFileName.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                             OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    OPENFILENAMEW record{};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = window;
    record.hInstance = app.instance;
    record.lpstrFile = selection.wide;
    record.nMaxFile = kSelectionChars;
    record.lpstrDefExt = app.openFileName.lpstrDefExt != nullptr ? L"sfv" : nullptr;
    record.Flags = app.openFileName.Flags;
    if (GetOpenFileNameW(&record)) {
        selection.nameOffset = record.nFileOffset;
        return true;
    }
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
        MessageBoxA(window, "Too many files were picked at once for this program to list.",
                    "Add Files", MB_OK | MB_ICONWARNING);
    }
    return false;
}

void OnSelectionBegins(Job& job) {
    BeginAddedList();
    ChangeToSelectionFolder(WorkOf<Selection>(job));
}

void ListSelection(Job& job) {
    Selection& selection = WorkOf<Selection>(job);
    selection.count = ListSelectedNames(job, selection);
    FillFinish(selection.batch);
}

// The list holds every picked name that could be listed; the box says what was left out.
void OnSelectionEnds(Job& job) {
    Selection& selection = WorkOf<Selection>(job);
    EndAddedList(selection.count);
    if (zavrik::FormatLeftOutText(selection.boxText, sizeof selection.boxText, selection.leftOut,
                                  "picked file(s)") > 0) {
        *job.box = {selection.boxText, "Add Files", MB_OK | MB_ICONWARNING};
    }
}

const JobType kAddFilesJob = {JobKind::AddFiles, OnSelectionBegins, ListSelection, OnSelectionEnds,
                              FreeSelection};

} // namespace

bool FormPickedNames(const wchar_t* selection, std::size_t chars, std::size_t nameOffset,
                     PickedNameSink sink, void* context, zavrik::LeftOutCounts& leftOut) {
    const std::size_t folderChars = FolderChars(selection, nameOffset);
    char name[zavrik::kSfvMaxNameBytes * 4 + 1];
    for (std::size_t at = nameOffset; at < chars && selection[at] != L'\0';) {
        const std::size_t length = wcsnlen(selection + at, chars - at);
        if (at + length == chars) {
            break; // a name without its terminator is not a name
        }
        const LeftOutReason reason = FormName(selection + at, length, folderChars, name);
        if (reason != LeftOutReason::None) {
            leftOut.Count(reason);
        } else if (!sink(context, name)) {
            return false;
        }
        at += length + 1;
    }
    return true;
}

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
    auto* selection =
        static_cast<Selection*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(Selection)));
    if (selection == nullptr) {
        return;
    }
    // Pages are committed zero-filled as the dialog writes them.
    selection->wide = static_cast<wchar_t*>(VirtualAlloc(nullptr, kSelectionChars * sizeof(wchar_t),
                                                         MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (selection->wide == nullptr || !AskForFiles(window, *selection)) {
        FreeSelection(selection);
        return;
    }
    Job* job = NewJob(kAddFilesJob, selection);
    if (job == nullptr) {
        FreeSelection(selection);
        return;
    }
    AcceptJob(job);
}

void BeginAddedList() {
    HoldPainting(true);
    ListDeleteAll();
    ListSetTextColor(kListBlue);
    app.overallBytesDone = 0;
    app.totalBytes = 0;
}

void EndAddedList(int count) {
    app.entryCount = count;
    ListNowHolds(zavrik::ListKind::Added);
    HoldPainting(false);
}

void OnClearListCommand(HWND window) {
    if (RunInProgress()) {
        return; // unavailable while a run is in progress: the run owns the list
    }
    ListDeleteAll();
    ReplaceListByClearing();
    SetDlgItemTextA(window, IDC_SFVPATH, " ");
}
