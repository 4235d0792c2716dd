/*
 * Brings the program up, runs it and ends it. AppMain resets the shared app state, then
 * CreateMainWindow registers the class, makes and shows the dialog, and has InitControls store the
 * control handles that later handlers read from app. Text put into the path box there already
 * starts a load, so it comes after the handles are set. The message loop follows, and the process
 * ends through ExitProcess.
 */
#include "window/main/AppMain_win.h"

#include "window/base/AppState_win.h"
#include "window/base/Dpi_win.h"
#include "window/rules/CommandLine.h"
#include "window/rules/ListPaths.h"
#include "window/flavour/Flavour.h"
#include "window/jobs/Loader_win.h"
#include "window/main/MainWndProc_win.h"
#include "window/run/RunControl_win.h"
#include "window/base/StatusBar_win.h"
#include "window/list/FileList_win.h"

#include <shellapi.h>

namespace {

// False when the class can be neither registered nor found registered already.
bool RegisterMainClass() {
    app.wndClass.cbSize = sizeof(WNDCLASSEXA);
    app.wndClass.style = CS_HREDRAW | CS_VREDRAW;
    app.wndClass.lpfnWndProc = MainWndProc;
    app.wndClass.cbClsExtra = 0;
    // The dialog manager creates the window and keeps its own data in these extra bytes, which a
    // class registered by the program has to reserve.
    app.wndClass.cbWndExtra = DLGWINDOWEXTRA;
    app.wndClass.hInstance = app.instance;
    app.wndClass.hIcon = LoadIconA(app.instance, MAKEINTRESOURCEA(IDI_MAIN));
    app.wndClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    app.wndClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    app.wndClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINMENU);
    app.wndClass.lpszClassName = "DLGCLASS";
    app.wndClass.hIconSm = nullptr;
    // A second registration in the same process fails with this error and still counts as success,
    // since the class is there.
    return RegisterClassExA(&app.wndClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

DWORD GetLastArgument() {
    return static_cast<DWORD>(zavrik::GetLastArgumentFrom(app.commandLine ? app.commandLine : "",
                                                          app.sfvPath, sizeof app.sfvPath));
}

void InitControls() {
    InitFileListColumns();
    app.pathEdit = GetDlgItem(app.mainWindow, IDC_SFVPATH);
    app.mainMenu = GetMenu(app.mainWindow);
    app.checkButton = GetDlgItem(app.mainWindow, IDC_CHECK);
    app.makeButton = GetDlgItem(app.mainWindow, IDC_MAKE);
    app.browseButton = GetDlgItem(app.mainWindow, IDC_BROWSE);
    ResetRunControl();
    app.progressBar = GetDlgItem(app.mainWindow, IDC_PROGRESS);
    app.summaryCheck = GetDlgItem(app.mainWindow, IDC_SUMMARY);
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED, 0);
    if (TheFlavour().opensSeveralLists) {
        // Several list paths on the command line load together, as the path box's quoted paths.
        SendMessageA(app.pathEdit, EM_LIMITTEXT, kMaxListsText, 0);
        const std::vector<std::string> lists =
            zavrik::ArgumentsFrom(app.commandLine ? app.commandLine : "");
        // One path or none goes on to the plain case below; the return keeps GetLastArgument from
        // replacing the joined paths with the last one alone.
        if (lists.size() > 1) {
            SetDlgItemTextA(app.mainWindow, IDC_SFVPATH, zavrik::JoinQuotedPaths(lists).c_str());
            return;
        }
    }
    if (GetLastArgument() != 0) {
        SetDlgItemTextA(app.mainWindow, IDC_SFVPATH, app.sfvPath);
        SendMessageA(app.pathEdit, EM_LIMITTEXT, 256, 0);
    }
}

HWND CreateMainWindow(HINSTANCE instance, char* commandLine) {
    app.instance = instance;
    app.commandLine = commandLine;
    if (!RegisterMainClass()) {
        ShowLastError();
        return nullptr;
    }
    InitCommonControls();
    // WM_CREATE is handled inside this call, before app.mainWindow is assigned, so code run from
    // it must use the hwnd it is given.
    app.mainWindow =
        CreateDialogParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, nullptr, 0);
    if (app.mainWindow == nullptr) {
        ShowLastError(); // no window: the loop would wait for ever
        return nullptr;
    }
    ShowWindow(app.mainWindow, SW_SHOWNORMAL);
    UpdateWindow(app.mainWindow);
    InitControls();
    FitMainWindowToDpi(app.mainWindow);
    DragAcceptFiles(app.mainWindow, TRUE); // files dropped from the shell: WM_DROPFILES
    return app.mainWindow;
}

void RunMessageLoop() {
    // GetMessageA gives 0 for the quit message and -1 on an error; both end the loop.
    while (GetMessageA(&app.loopMessage, nullptr, 0, 0) > 0) {
        // A true result means the message has been dealt with, as Tab is, and dispatching it again
        // would handle it twice.
        if (!IsDialogMessageA(app.mainWindow, &app.loopMessage)) {
            TranslateMessage(&app.loopMessage);
            DispatchMessageA(&app.loopMessage);
        }
    }
}

void AppMain() {
    ResetAppState();
    if (CreateMainWindow(GetModuleHandleA(nullptr), GetCommandLineA()) == nullptr) {
        ExitProcess(1); // the failure has been shown; there is no window to run
    }
    RunMessageLoop();
    ExitProcess(0);
}
