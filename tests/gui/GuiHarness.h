// Helpers for window tests: the real main window in this process, a bounded
// message pump, reads of control states, and a watcher that answers the
// message boxes and file dialogs the program shows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Availability.h"

// Pumps this thread's messages until done() holds or timeoutMs passes.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000);
// Pumps for a fixed time, for waits whose end shows as nothing happening.
void PumpFor(DWORD ms);

// Creates the main window as the program does, with this command line.
HWND OpenMainWindow(const char* commandLine = "zavrik.exe");
// Destroys it and swallows the quit message, so the next test starts clean.
void CloseMainWindow();

std::string WindowText(HWND window);
std::string StatusText(int part);
std::string ListText(int index, int column);
int ListRows();
bool MenuItemEnabled(UINT id);
zavrik::ControlStates ReadControlStates();
std::string Describe(const zavrik::ControlStates& states);

// A dialog the watcher found, with what it read before answering.
struct SeenDialog {
    std::string caption;
    std::string text; // message box text, or the file dialog's initial name
    bool fileDialog = false;
    bool hasOwner = false;
    HICON icon = nullptr; // the message box's icon, if any
};

class DialogWatcher {
  public:
    // How the next dialog is answered; without one queued, boxes get OK and
    // file dialogs Cancel. Yes presses Yes (the save dialog's overwrite
    // prompt); Files picks names in the folder given as fileName.
    struct Answer {
        enum Kind { Ok, Cancel, FileName, Yes, Files } kind = Ok;
        std::string fileName;
        std::vector<std::string> names;
    };

    DialogWatcher();
    ~DialogWatcher();
    void Queue(Answer answer);
    // Waits (pumping) until n dialogs have been seen in all.
    bool WaitForDialogs(std::size_t n, DWORD timeoutMs = 15000);
    std::vector<SeenDialog> Seen();

  private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Watch();
    void Handle(HWND dialog);
    void PickFiles(HWND dialog, HWND edit, const Answer& answer);

    CRITICAL_SECTION lock_;
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
    std::vector<Answer> answers_;
    std::vector<SeenDialog> seen_;
    std::vector<HWND> handled_;
};

// The clipboard's CF_TEXT and CF_UNICODETEXT texts, "<no text>" when it has none.
std::string ClipboardText();
std::wstring ClipboardWideText();
// Puts text on the clipboard as CF_TEXT, replacing whatever it held.
void PutOnClipboard(const char* text);

// Writes a file with these bytes; returns its Windows path.
std::string WriteTestFile(const std::string& path, const std::string& bytes);
// The whole file's bytes; empty when it cannot be read.
std::string ReadTestFile(const std::string& path);
// A fresh empty folder for one test, under the system's temporary folder.
std::string MakeTestFolder(const char* name);
