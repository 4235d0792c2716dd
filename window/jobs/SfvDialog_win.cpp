#include "window/jobs/SfvDialog_win.h"

#include "window/base/AppState_win.h"
#include "window/flavour/Flavour.h"
#include "window/jobs/Loader_win.h"
#include "window/rules/ListPaths.h"

#include <cderr.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// Windows Vista and later; the program's headers target XP.
#ifndef WC_ERR_INVALID_CHARS
#define WC_ERR_INVALID_CHARS 0x80
#endif

namespace {

// Description/pattern pairs, closed by an empty string.
const char kSfvFilter[] = "SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";
const wchar_t kSfvFilterW[] = L"SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";

// Room for any path the dialog returns, so a long one is refused here with a
// box, never cut or failed silently by the dialog.
constexpr DWORD kDialogPathChars = 4096;

const wchar_t* CaptionOf(SfvDialogKind kind) {
    return kind == SfvDialogKind::Open ? L"Open SFV File" : L"Make SFV File";
}

void SayTooLong(HWND owner, SfvDialogKind kind, std::size_t maxLength) {
    wchar_t text[300];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"The chosen path is longer than the %u bytes this program can use for an SFV "
                  L"file.\n\nNothing was changed.",
                  static_cast<unsigned>(maxLength));
    MessageBoxW(owner, text, CaptionOf(kind), MB_OK | MB_ICONWARNING);
}

void SayNotInCodePage(HWND owner, SfvDialogKind kind, const wchar_t* path) {
    wchar_t text[kDialogPathChars + 200];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"%ls\n\nThis path holds characters that this system's code page cannot write, "
                  L"so the program cannot use it.\n\nNothing was changed.",
                  path);
    MessageBoxW(owner, text, CaptionOf(kind), MB_OK | MB_ICONWARNING);
}

// The shared record's choices carry over into the dialog and back: the filter
// last chosen, and the default extension a save dialog set.
void FillDialogRecord(OPENFILENAMEW& record, HWND owner, SfvDialogKind kind, wchar_t* file) {
    const DWORD flags =
        kind == SfvDialogKind::Open
            ? OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY
            : OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // The shared record keeps what this dialog sets, for the dialogs after it;
    // the path goes to this dialog's own buffer.
    app.openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    app.openFileName.hwndOwner = owner;
    app.openFileName.hInstance = app.instance;
    app.openFileName.lpstrFilter = kSfvFilter;
    app.openFileName.Flags = flags;
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = owner;
    record.hInstance = app.instance;
    record.lpstrFilter = kSfvFilterW;
    record.nFilterIndex = app.openFileName.nFilterIndex;
    record.lpstrFile = file;
    record.nMaxFile = kDialogPathChars;
    record.Flags = flags;
    record.lpstrDefExt =
        kind == SfvDialogKind::Save || app.openFileName.lpstrDefExt != nullptr ? L"sfv" : nullptr;
}

} // namespace

bool ToCodePageExactly(const wchar_t* text, int length, char* out, int capacity, int& written) {
    written = 0;
    if (length == 0) {
        out[0] = '\0';
        return capacity > 0;
    }
    BOOL usedDefault = FALSE;
    const bool utf8 = GetACP() == CP_UTF8; // which takes no default character
    written =
        WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text,
                            length, out, capacity - 1, nullptr, utf8 ? nullptr : &usedDefault);
    if (written == 0 || usedDefault) {
        written = 0;
        return false;
    }
    out[written] = '\0';
    return true;
}

ChosenPath AskForSfvPath(HWND owner, SfvDialogKind kind, char* path, std::size_t maxLength,
                         WORD& nameOffset) {
    static wchar_t file[kDialogPathChars]; // interface thread only
    const int proposed = MultiByteToWideChar(CP_ACP, 0, app.sfvPath, -1, file, kDialogPathChars);
    file[proposed > 0 ? proposed - 1 : 0] = L'\0';
    OPENFILENAMEW record{};
    FillDialogRecord(record, owner, kind, file);
    const BOOL chosen =
        kind == SfvDialogKind::Open ? GetOpenFileNameW(&record) : GetSaveFileNameW(&record);
    app.openFileName.nFilterIndex = record.nFilterIndex;
    if (!chosen) {
        if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) {
            return ChosenPath::Cancelled;
        }
        SayTooLong(owner, kind, maxLength);
        return ChosenPath::Refused;
    }
    char bytes[kDialogPathChars * 3];
    int length = 0;
    if (!ToCodePageExactly(file, static_cast<int>(std::wcslen(file)), bytes, sizeof bytes,
                           length)) {
        SayNotInCodePage(owner, kind, file);
        return ChosenPath::Refused;
    }
    if (static_cast<std::size_t>(length) > maxLength) {
        SayTooLong(owner, kind, maxLength);
        return ChosenPath::Refused;
    }
    std::memcpy(path, bytes, static_cast<std::size_t>(length) + 1);
    // The name's offset in bytes: the folder's length in the code page.
    const int folderBytes =
        WideCharToMultiByte(CP_ACP, 0, file, record.nFileOffset, nullptr, 0, nullptr, nullptr);
    nameOffset = static_cast<WORD>(folderBytes > 0 ? folderBytes : 0);
    return ChosenPath::Taken;
}

namespace {

// Room for a selection of many lists in one folder.
constexpr DWORD kSelectionPathChars = 1u << 16;

// A path of the selection in the code page, refused with a box when it cannot be used.
bool TakeSelectedPath(HWND owner, const std::wstring& wide, std::vector<std::string>& paths) {
    char bytes[kDialogPathChars * 3];
    int length = 0;
    if (wide.size() >= kDialogPathChars ||
        !ToCodePageExactly(wide.c_str(), static_cast<int>(wide.size()), bytes, sizeof bytes,
                           length)) {
        SayNotInCodePage(owner, SfvDialogKind::Open, wide.substr(0, kDialogPathChars - 1).c_str());
        return false;
    }
    if (length > kMaxPathBoxText) {
        SayTooLong(owner, SfvDialogKind::Open, kMaxPathBoxText);
        return false;
    }
    paths.emplace_back(bytes, static_cast<std::size_t>(length));
    return true;
}

// Open SFV File where several lists may be loaded at once: the dialog takes
// several files. Empty when cancelled or refused (a box has said why).
std::vector<std::string> AskForSfvPaths(HWND owner) {
    std::vector<wchar_t> file(kSelectionPathChars, L'\0');
    OPENFILENAMEW record{};
    FillDialogRecord(record, owner, SfvDialogKind::Open, file.data());
    record.nMaxFile = kSelectionPathChars;
    record.Flags |= OFN_ALLOWMULTISELECT;
    app.openFileName.Flags = record.Flags;
    const BOOL chosen = GetOpenFileNameW(&record);
    app.openFileName.nFilterIndex = record.nFilterIndex;
    if (!chosen) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            SayTooLong(owner, SfvDialogKind::Open, kMaxPathBoxText);
        }
        return {};
    }
    // One file: its path; several: the folder, then each name, each closed by a NUL.
    const std::wstring first(file.data());
    std::vector<std::string> paths;
    if (record.nFileOffset <= first.size()) {
        return TakeSelectedPath(owner, first, paths) ? paths : std::vector<std::string>{};
    }
    const std::wstring folder = first.back() == L'\\' ? first : first + L"\\";
    for (std::size_t at = first.size() + 1; at < file.size() && file[at] != L'\0';) {
        const std::wstring name(file.data() + at);
        if (!TakeSelectedPath(owner, folder + name, paths)) {
            return {};
        }
        at += name.size() + 1;
    }
    return paths;
}

} // namespace

void OnOpenSfvCommand(HWND owner) {
    if (TheFlavour().opensSeveralLists) {
        const std::vector<std::string> paths = AskForSfvPaths(owner);
        if (paths.size() == 1) {
            SetDlgItemTextA(owner, IDC_SFVPATH, paths[0].c_str());
        } else if (paths.size() > 1) {
            SetDlgItemTextA(owner, IDC_SFVPATH, zavrik::JoinQuotedPaths(paths).c_str());
        }
        return;
    }
    char path[kMaxPathBoxText + 1];
    WORD nameOffset = 0;
    if (AskForSfvPath(owner, SfvDialogKind::Open, path, kMaxPathBoxText, nameOffset) ==
        ChosenPath::Taken) {
        SetDlgItemTextA(owner, IDC_SFVPATH, path);
    }
}
