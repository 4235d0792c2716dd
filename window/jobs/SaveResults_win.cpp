/*
 * Saves the current list's check results as CSV or JSON under a path chosen in a dialog. The
 * command settles the path's extension and format, builds the whole text in memory from the
 * window's entries, and passes it to the replacing write. That write fills a temporary file in the
 * target's folder and renames it over the target as its last step, so a failure before then leaves
 * an earlier file as it was. Errors travel back as system codes, which the command turns into a
 * box.
 */
#include "window/jobs/SaveResults_win.h"

#include "window/base/AppState_win.h"
#include "window/flavour/Flavour.h"
#include "window/jobs/Verify_win.h"
#include "window/list/FileList_win.h"
#include "window/rules/SavedResults.h"
#include "window/run/RunControl_win.h"

#include <cderr.h>

#include <cstdio>
#include <cwchar>

namespace {

// Description/pattern pairs in the order of zavrik::ResultsFormat, closed by an empty string.
const wchar_t kResultsFilter[] = L"CSV (*.csv)\0*.csv\0JSON (*.json)\0*.json\0";
const wchar_t kCaption[] = L"Save Results";

// Room for any path the dialog returns, so a long one is refused here with a
// box, never cut or failed silently by the dialog.
constexpr DWORD kDialogPathChars = 4096;

void SayTooLong(HWND owner) {
    wchar_t text[300];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"The chosen path is longer than the %u characters this program can use for "
                  L"its results.\n\nNothing was saved.",
                  static_cast<unsigned>(kDialogPathChars - 1));
    MessageBoxW(owner, text, kCaption, MB_OK | MB_ICONWARNING);
}

// The dialog asked about the name typed; the name with an extension added is
// asked about here, as the dialog would have.
bool MayReplace(HWND owner, const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    std::wstring text = path + L" already exists.\nDo you want to replace it?";
    return MessageBoxW(owner, text.c_str(), kCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void SayNotSaved(HWND owner, const std::wstring& path, DWORD error) {
    wchar_t reason[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, sizeof reason / sizeof reason[0], nullptr);
    std::wstring text = L"The results could not be saved to\n" + path + L"\n\n" +
                        (reason[0] != L'\0' ? reason : L"The write failed.");
    MessageBoxW(owner, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
}

// DWORD is unsigned long, a different type from uint32_t, so this gives CheckRecords a function
// with a uint32_t parameter.
std::string ErrorText(std::uint32_t error) {
    return SystemErrorText(error);
}

// The folder of a full path, with its separator; empty when it has none.
std::wstring FolderOf(const std::wstring& path) {
    // The separator is kept so that "C:\a.csv" gives the root "C:\" and not "C:", which would mean
    // the current folder of that drive.
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

// Writes in steps of at most 1 MiB (2.5 MiB takes steps of 1, 1 and 0.5) and returns NO_ERROR or
// the system's code. A short write goes on from the bytes really taken.
DWORD WriteWhole(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD step = bytes.size() < (1u << 20) ? static_cast<DWORD>(bytes.size()) : 1u << 20;
        DWORD written = 0;
        // A success that wrote nothing ends the loop too, which would otherwise never finish.
        if (!WriteFile(file, bytes.data(), step, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            return error != NO_ERROR ? error : ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(file) ? NO_ERROR : GetLastError();
}

} // namespace

std::string SystemErrorText(DWORD error) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages usually end in a full stop and a line break; both go, so the text fits
    // inside a line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "system error " + std::to_string(error);
    }
    return message;
}

DWORD WriteFileReplacing(const std::wstring& path, std::string_view bytes) {
    // A read-only file or a folder in its place is never replaced.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    const std::wstring folder = FolderOf(path);
    wchar_t temporary[MAX_PATH + 16];
    // GetTempFileNameW takes a folder of at most MAX_PATH - 14 characters; with the separator
    // counted, 245 pass here and 246 do not. The 0 makes it create the file as well as name it,
    // which TRUNCATE_EXISTING below relies on.
    if (folder.size() >= MAX_PATH - 14 ||
        GetTempFileNameW(folder.empty() ? L"." : folder.c_str(), L"zvr", 0, temporary) == 0) {
        const DWORD error = GetLastError();
        return error != NO_ERROR ? error : ERROR_FILENAME_EXCED_RANGE;
    }
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : WriteWhole(file, bytes);
    if (file != INVALID_HANDLE_VALUE) {
        // Must come before the move: the handle shares nothing, so the file could not be renamed
        // while it is open.
        CloseHandle(file);
    }
    if (error == NO_ERROR &&
        !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != NO_ERROR) {
        DeleteFileW(temporary);
    }
    return error;
}

void OnSaveResultsCommand(HWND owner) {
    if (!TheFlavour().savesResults || !ControlAvailable(zavrik::Control::SaveResultsItem)) {
        return;
    }
    static wchar_t file[kDialogPathChars]; // interface thread only
    // The buffer is static and the dialog shows its text as the first name, so the last path is
    // cleared.
    file[0] = L'\0';
    OPENFILENAMEW record{};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = owner;
    record.hInstance = app.instance;
    record.lpstrFilter = kResultsFilter;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = kDialogPathChars;
    record.lpstrTitle = kCaption;
    // No default extension: the name's own, or the type's, is settled below.
    record.Flags =
        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&record)) {
        // A cancelled dialog also returns false, with code 0, and ends quietly.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            SayTooLong(owner);
        }
        return;
    }
    std::wstring path = file;
    bool added = false;
    // The filter index counts from 1, so 2 is the JSON pair. The call may lengthen path, and added
    // tells whether it did.
    const zavrik::ResultsFormat format = zavrik::SettleResultsPath(
        path, record.nFilterIndex == 2 ? zavrik::ResultsFormat::Json : zavrik::ResultsFormat::Csv,
        added);
    // Checked again after the extension: 4092 characters fit the dialog, but four more make 4096.
    if (path.size() >= kDialogPathChars) {
        SayTooLong(owner);
        return;
    }
    if (added && !MayReplace(owner, path)) {
        return;
    }
    const zavrik::EntryTable& entries = WindowEntries();
    const std::vector<zavrik::report::ListRecord> lists = zavrik::CheckRecords(entries, ErrorText);
    const std::string bytes =
        format == zavrik::ResultsFormat::Json
            ? zavrik::report::FormatCheckDocument(
                  lists, LastCheckFinished() && zavrik::EveryListedEntryChecked(entries))
            : zavrik::report::FormatResultsCsv(lists);
    const DWORD error = WriteFileReplacing(path, bytes);
    if (error != NO_ERROR) {
        SayNotSaved(owner, path, error);
    }
}
