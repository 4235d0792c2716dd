// When loads, runs and boxes meet: commands accepted at once, each job's end
// changing that job alone, and the list's folder as the one a check uses.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/main/AppMain_win.h"
#include "window/list/FileList_win.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

class RunControl : public LoadAndCheck {
  protected:
    // Types path into the path box and runs act on the interface thread the
    // moment the load has listed its first entry.
    void WhileLoading(const std::string& path, const std::function<void()>& act) {
        ListHook hook([&](ListChange change, int) {
            if (change != ListChange::RowsShown) {
                return false;
            }
            act();
            return true;
        });
        SetWindowTextA(app.pathEdit, path.c_str());
        WaitForWorker();
    }
    void Click() { SendMessageA(app.checkButton, BM_CLICK, 0, 0); }
};

} // namespace

TEST_F(RunControl, CheckPressedWhileALoadFillsIsAcceptedAtOnceAndChecksTheNewListOnce) {
    struct Case {
        int clicks; // on Check while the load fills: start, abort, start again
        bool runs;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, true}};
    File("empty.dat", "");
    const std::string first = File("first.sfv", "empty.dat 00000000\r\nempty.dat 00000000\r\n");
    const std::string second = File("second.sfv", ManyEntries("empty.dat", 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        CloseMainWindow();
        OpenMainWindow();
        Load(first);     // Check is on from here
        Select(1, true); // the old list's selection means nothing to the new one
        const std::size_t boxes = watcher.Mark();
        std::vector<std::string> shown;
        WhileLoading(second, [&] {
            for (int i = 0; i < c.clicks; ++i) {
                Click();
                shown.push_back(Describe(ReadControlStates()));
            }
        });
        // The command took effect when pressed, though its run waited behind the load.
        const std::string running = Describe(Shows(ListKind::Loaded, true));
        const std::string idle = Describe(Listed());
        for (int i = 0; i < c.clicks; ++i) {
            EXPECT_EQ(i % 2 == 0 ? running : idle, shown[i]) << "after click " << i + 1;
        }
        ASSERT_EQ(300, ListRows());
        EXPECT_EQ(Rows(300, c.runs ? "good" : ""), Column(3));
        std::vector<DialogWatcher::Box> summary;
        if (c.runs) {
            summary.push_back({"Summary", "300 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"});
        }
        EXPECT_TRUE(watcher.BoxesSince(boxes, summary)) << "one summary, or none";
        EXPECT_EQ("Check", WindowText(app.checkButton));
        EXPECT_EQ("Idle", StatusText(0));
    }
}

TEST_F(RunControl, CheckPressedWhileANewerLoadWaitsIgnoresTheOldListsSelection) {
    File("empty.dat", "");
    const std::string replaced = File("replaced.sfv", ManyEntries("empty.dat", 300));
    const std::string newer = File("newer.sfv", ManyEntries("empty.dat", 3));
    Load(File("start.sfv", "empty.dat 00000000\r\n")); // Check is on from here
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    WhileLoading(replaced, [&] {
        Select(0, true);                             // a row of the list about to be replaced
        SetWindowTextA(app.pathEdit, newer.c_str()); // waits until the older load has stopped
        Click();
    });
    EXPECT_EQ(Rows(3, "good"), Column(3));
}

TEST_F(RunControl, MakePressedWhileALoadFillsIsAcceptedAtOnceAndMakesTheNewList) {
    File("empty.dat", "");
    const std::string first = File("first.sfv", "empty.dat 00000000\r\n");
    const std::string second = File("second.sfv", ManyEntries("empty.dat", 300));
    const std::string made = folder + "\\made.sfv";
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted while waiting" : "run");
        CloseMainWindow();
        OpenMainWindow();
        Load(first); // Make is on from here
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
        DeleteFileA(made.c_str());
        const std::size_t boxes = watcher.Mark();
        std::string shown;
        WhileLoading(second, [&] {
            watcher.Queue({Answer::FileName, made, {}});
            SendMessageA(app.makeButton, BM_CLICK, 0, 0);
            shown = Describe(ReadControlStates());
            if (abort) {
                Click();
            }
        });
        EXPECT_EQ(Describe(Shows(ListKind::Loaded, true)), shown);
        ASSERT_EQ(300, ListRows());
        EXPECT_TRUE(watcher.BoxesSince(boxes, {})) << "a box after the save dialog";
        EXPECT_EQ(Rows(300, abort ? "" : "done"), Column(3));
        const std::string bytes = ReadTestFile(made);
        if (abort) {
            EXPECT_FALSE(FileExists(made)) << "a run aborted before its turn wrote " << bytes;
        } else {
            const std::string lines = ManyEntries("empty.dat", 300);
            ASSERT_GE(bytes.size(), lines.size());
            EXPECT_EQ(lines, bytes.substr(bytes.size() - lines.size()))
                << "not the new list in full";
        }
        EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
        EXPECT_EQ("Idle", StatusText(0));
    }
}

TEST_F(RunControl, AbortEndsExactlyTheRunInHandAndTheNextRunRunsInFull) {
    ReadGate gate("next-run");
    File("one.txt", "123456789");
    Load(File("set.sfv", gate.name + " 00000000\r\none.txt CBF43926\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Click();
    ASSERT_TRUE(gate.WaitUntilReached());
    Click(); // Abort: this run, and only this one
    gate.Release();
    WaitForWorker();
    EXPECT_EQ((Rows{"", ""}), Column(3));
    Click(); // a new run, from the start
    WaitForWorker();
    EXPECT_EQ((Rows{"bad!", "good"}), Column(3)); // the gate's bytes are not 00000000
}

TEST_F(RunControl, StatusReadsIdleOnceALoadOrAdditionIsCutShort) {
    const std::string small = File("small.sfv", "x.bin 00000000\r\n");
    const std::string added = File("added.bin", "a");
    struct Case {
        const char* what;
        std::function<void()> cut;
    };
    const Case cases[] = {
        {"Clear List", [] { SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0); }},
        {"a newer load", [&] { SetWindowTextA(app.pathEdit, small.c_str()); }},
        {"Add Files",
         [&] {
             watcher.Queue({Answer::FileName, added, {}});
             SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
         }},
    };
    const std::string big = File("big.sfv", ManyEntries("entry.bin", 2000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WhileLoading(big, c.cut);
        EXPECT_EQ("Idle", StatusText(0));
        EXPECT_LT(ListRows(), 2000) << "the load was not cut short";
    }
    // An addition cut short by Clear List ends idle too.
    File("one.bin", "1");
    File("two.bin", "2");
    {
        ListHook clear([](ListChange change, int) {
            if (change != ListChange::RowsShown) {
                return false;
            }
            SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
            return true;
        });
        watcher.Queue({Answer::Files, folder, {"one.bin", "two.bin"}});
        SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
        WaitForWorker();
    }
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ("Idle", StatusText(0));
}

TEST_F(RunControl, PathTextThatOpensNothingLeavesTheCheckOnTheListsFolder) {
    File("a.txt", "123456789");
    const std::string list = File("set.sfv", "a.txt CBF43926\r\n");
    const std::string other = MakeTestFolder("other-folder");
    WriteTestFile(other + "\\a.txt", "something else");
    Load(list);
    SetWindowTextA(app.pathEdit, (other + "\\no such list.sfv").c_str()); // typed or pasted
    EXPECT_EQ(list, app.sfvPath);
    Check();
    EXPECT_EQ("good", ListText(0, 3));
    EXPECT_EQ(folder, CurrentDirectory());
}

TEST_F(RunControl, CheckOfAListInADriveRootOrWithForwardSlashesRunsInItsFolder) {
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string rootName = "zavrik-root-" + tag + ".txt";
    struct Case {
        std::string list;
        std::string listed;
        std::string folder;
    };
    std::string slashed = folder + "\\set.sfv";
    for (char& ch : slashed) {
        ch = ch == '\\' ? '/' : ch;
    }
    const Case cases[] = {
        {"C:\\zavrik-root-" + tag + ".sfv", rootName, "C:\\"},
        {slashed, "in-folder.txt", folder},
    };
    WriteTestFile("C:\\" + rootName, "123456789");
    File("in-folder.txt", "123456789");
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        WriteTestFile(c.list, c.listed + " CBF43926\r\n");
        SetCurrentDirectoryA(windows); // where a drive's current folder may stand
        Load(c.list);
        Check();
        EXPECT_EQ("good", ListText(0, 3));
        EXPECT_EQ(0, lstrcmpiA(c.folder.c_str(), CurrentDirectory().c_str())) << CurrentDirectory();
    }
    DeleteFileA(cases[0].list.c_str());
    DeleteFileA(("C:\\" + rootName).c_str());
}

TEST_F(RunControl, RefusalBoxHoldsBackNoLaterLoadOrRun) {
    File("good.txt", "123456789");
    const std::string good = File("good.sfv", "good.txt CBF43926\r\n");
    Load(good);
    watcher.Queue({Answer::Leave, "", {}});
    SetWindowTextA(app.pathEdit, File("bad.sfv", "good.txt 1234\r\n").c_str());
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    const SeenDialog refusal = watcher.Seen()[0];
    EXPECT_EQ("Invalid SFV Format!", refusal.text);

    // With the box still up: a new path loads at once, and a check runs.
    SetWindowTextA(app.pathEdit, good.c_str());
    ASSERT_TRUE(PumpUntil([] { return ListRows() == 1 && StatusText(0) == "Idle"; }, 5000))
        << "the load waited for the box";
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Click();
    EXPECT_TRUE(PumpUntil([] { return ListText(0, 3) == "good"; }, 5000)) << "the run waited";
    EXPECT_TRUE(IsWindow(refusal.window)) << "the box went before the user closed it";
    DialogWatcher::Close(refusal);
    WaitForWorker();
}

TEST_F(RunControl, ClearListMetAsALoadEndsLeavesCheckAndMakeOff) {
    Load(File("first.sfv", "a.bin 00000000\r\n"));
    {
        // Right after the last entry is listed, as the load resumes painting.
        WindowHook clear(app.fileList, [](UINT message, WPARAM wParam, LPARAM) {
            if (message != WM_SETREDRAW || wParam != TRUE || ListRows() != 3) {
                return false;
            }
            SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
            return true;
        });
        Load(File("second.sfv", "a.bin 00000000\r\nb.bin 00000000\r\nc.bin 00000000\r\n"));
    }
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ(Describe(Shows(ListKind::None)), Describe(ReadControlStates()));
    EXPECT_EQ("Idle", StatusText(0));
}

TEST_F(RunControl, CheckPressedAsAMakeRunEndsStartsACheckRun) {
    File("a.txt", "123456789");
    Load(File("set.sfv", "a.txt CBF43926\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    {
        // The moment the make run's end shows "Idle".
        WindowHook press(app.statusBar, [](UINT message, WPARAM part, LPARAM text) {
            if (message != SB_SETTEXTA || part != 0 ||
                std::string(reinterpret_cast<const char*>(text)) != "Idle" ||
                ListText(0, 3) != "done") {
                return false;
            }
            SendMessageA(app.checkButton, BM_CLICK, 0, 0);
            return true;
        });
        ASSERT_TRUE(StartMakeRun(folder + "\\made.sfv"));
        WaitForWorker();
    }
    EXPECT_EQ("bad!", ListText(0, 3)) << "the press was taken for an abort"; // made: blank listed
}

TEST_F(RunControl, SfvFileOf2GiBOrTooLargeForOneBlockIsRefusedAsTooLarge) {
    // 2 GiB cannot be held in this 32-bit process; one byte less finds no
    // block to hold it, its address space being at most 2 GiB; 4 GiB and 16
    // bytes would pass for 16 bytes in a 32-bit size.
    for (const uint64_t size :
         {uint64_t{1} << 31, (uint64_t{1} << 31) - 1, (uint64_t{1} << 32) + 16}) {
        SCOPED_TRACE(size);
        CloseMainWindow();
        OpenMainWindow();
        Load(File("first.sfv", "a.bin 00000000\r\n"));
        const std::size_t boxes = watcher.Mark();
        MessageRecorder redraw({app.fileList},
                               [](RecordedMessage& m) { return m.message == WM_SETREDRAW; });
        Load(WriteSparseFile(folder + "\\huge.sfv", size));
        ASSERT_FALSE(redraw.Messages().empty());
        EXPECT_EQ(static_cast<WPARAM>(TRUE), redraw.Messages().back().wParam)
            << "painting left held";
        EXPECT_EQ(0, ListRows());
        EXPECT_TRUE(watcher.BoxesSince(boxes, {{"Error", "The SFV file is too large to load."}}));
        EXPECT_EQ(1, app.entryCount); // as after any refused load
        EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
        EXPECT_EQ("Idle", StatusText(0));
        DeleteFileA((folder + "\\huge.sfv").c_str());
    }
}

namespace {

ATOM WINAPI RefusedRegistration(const WNDCLASSEXA*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

} // namespace

TEST(RunControlStart, AWindowThatCannotBeMadeIsReportedAndGivesNoWindow) {
    struct Case {
        const char* what;
        HINSTANCE instance;
        bool classRefused;
    };
    const Case cases[] = {
        // A module without the window's template: the dialog cannot be made.
        {"no template", GetModuleHandleA("kernel32.dll"), false},
        {"class refused", GetModuleHandleA(nullptr), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogWatcher watcher;
        ResetAppState();
        static char line[] = "zavrik.exe";
        {
            std::unique_ptr<UserCallPatch> refuse;
            if (c.classRefused) {
                refuse = std::make_unique<UserCallPatch>("RegisterClassExA", &RefusedRegistration);
            }
            const HWND window = CreateMainWindow(c.instance, line);
            EXPECT_EQ(nullptr, window);
            if (window != nullptr) {
                DestroyWindow(window);
            }
        }
        ASSERT_TRUE(watcher.WaitForDialogs(1));
        EXPECT_EQ("ERROR!", watcher.Seen()[0].caption);
        EXPECT_NE("", watcher.Seen()[0].text);
        if (c.classRefused) {
            // The registration's own reason, not a later call's.
            char reason[100] = "";
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_NOT_ENOUGH_MEMORY, 0, reason, sizeof reason, nullptr);
            EXPECT_EQ(reason, watcher.Seen()[0].text);
        }
        PumpFor(0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

// A check accepted inside the make's save dialog (its loop carries out what
// is posted meanwhile) and still running when the dialog returns is the run;
// the make is dropped, never queued behind it as a run the owner cannot see.
TEST_F(RunControl, RunAcceptedDuringMakesSaveDialogLeavesTheMakeUndone) {
    ReadGate gate("save-dialog");                       // holds the check on its one file
    Load(File("set.sfv", gate.name + " A684C7C6\r\n")); // the gate's bytes: 0123456789
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    const std::string made = folder + "\\made.sfv";
    PostMessageA(app.mainWindow, WM_COMMAND, IDM_CHECKSFV, 0);
    watcher.Queue({Answer::FileName, made, {}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_MAKESFV, 0);
    ASSERT_TRUE(gate.Reached()) << "the check did not begin inside the dialog";
    gate.Release();
    WaitForWorker();
    EXPECT_EQ("good", ListText(0, 3));
    EXPECT_FALSE(FileExists(made)) << "a second run was made behind the check";
    EXPECT_EQ(Describe(Shows(ListKind::Loaded)), Describe(ReadControlStates()));
    EXPECT_EQ("Idle", StatusText(0));
}
