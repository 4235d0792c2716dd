// Drives the built zavrik.exe from outside, as a user's actions would: starts
// it, finds its window, sends it messages and reads its controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/window/TestFiles.h"

class RemoteProgram {
  public:
    // Starts the program with this text after its quoted path on the command line.
    explicit RemoteProgram(const std::string& arguments, const char* folder = nullptr);
    // Takes over a started program (a copy elsewhere, or one the shell started).
    explicit RemoteProgram(HANDLE process);
    ~RemoteProgram();
    RemoteProgram(const RemoteProgram&) = delete;
    RemoteProgram& operator=(const RemoteProgram&) = delete;

    // Starts exe with arguments; the process handle, or nullptr.
    static HANDLE Launch(const std::string& exe, const std::string& arguments,
                         const char* folder = nullptr);
    // Starts a whole command line given in UTF-16, as the shell starts a
    // program for a file whose name is beyond the code page.
    static HANDLE LaunchWide(const std::wstring& commandLine);

    struct Box {
        std::string caption;
        std::string text;
        bool ownedByMainWindow = false;
    };
    // Waits for the program's message box, reads it, presses OK and waits
    // until the box has gone.
    Box AnswerBox() const;
    // Sends Exit and waits for the process; its exit code, or -1 on time-out.
    long Exit();

    bool Started() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::string ControlText(int id) const;
    int ListRows() const;
    std::string ListText(int row, int column) const;
    // The text as the list shows it, whatever the program's code page.
    std::wstring ListTextWide(int row, int column) const;
    // Sends a menu command as the menu would (posted, so modal dialogs don't block us).
    void Command(UINT id) const;
    // A top-level #32770 window of the program's, or nullptr.
    HWND FindDialog() const;
    // Waits for the program's file dialog, types text as its file name and
    // presses OK. False when no file dialog showed.
    bool AnswerFileDialog(const std::string& text) const;
    bool AnswerFileDialog(const std::wstring& text) const;
    // Picks several files in the program's file dialog as a user does: goes
    // to folder first, then gives the quoted names.
    bool PickFiles(const std::string& folder, const std::vector<std::string>& names) const;
    bool PickFiles(const std::wstring& folder, const std::vector<std::wstring>& names) const;
    // Waits for the process to end; returns its exit code, or -1 on time-out.
    // An end by a crash is a test failure, reported with the exception's code.
    long WaitForExit(DWORD timeoutMs = 15000);
    // True once the process has ended, however it ended.
    bool Ended() const;
    // True once any program a RemoteProgram drives has ended by a crash.
    static bool AnyCrashed();

  private:
    bool Crashed() const;
    // A crash of the ended process is a test failure, reported once.
    void ReportCrash();
    HWND WaitForFileDialog(HWND& edit) const;
    // The folder the file dialog shows (CDM_GETFOLDERPATH, answered in the program's memory,
    // in UTF-16 by a UTF-16 dialog).
    std::wstring FolderShownIn(HWND dialog) const;

    HANDLE process_ = nullptr;
    HWND window_ = nullptr;
    bool crashReported_ = false;
};

// A left click at a point of the screen, as the mouse gives it. Each event
// carries the point, so a pointer move the program has still to handle cannot
// take the click elsewhere.
void ClickAt(POINT point);

// Waits, polling, until done() holds or timeoutMs passes. Gives up at once
// when the program under test has crashed: nothing it waits for can come.
template <class Done> bool WaitUntil(Done done, DWORD timeoutMs = 15000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs || RemoteProgram::AnyCrashed()) {
            return false;
        }
        Sleep(20);
    }
    return true;
}
