#include "window/jobs/SfvDialog_win.h"

#include "window/base/AppState_win.h"

namespace {

// Description/pattern pairs, closed by an empty string.
const char kSfvFilter[] = "SFV Files (*.sfv)\0*.sfv\0All Files (*.*)\0*.*\0";

} // namespace

void PrepareSfvPathDialog(HWND owner, DWORD flags) {
    app.openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    app.openFileName.hwndOwner = owner;
    app.openFileName.hInstance = app.instance;
    app.openFileName.lpstrFilter = kSfvFilter;
    app.openFileName.lpstrFile = app.sfvPath;
    app.openFileName.nMaxFile = sizeof app.sfvPath;
    app.openFileName.Flags = flags;
}
