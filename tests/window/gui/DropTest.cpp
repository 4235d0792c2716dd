// Files dropped on the real window: the test builds the HDROP the shell would
// hand over and posts WM_DROPFILES, as the shell does.
#include "ListFixture.h"

#include "window/list/FileList_win.h"
#include "tests/window/ForeignNames.h"

#include <functional>
#include <string>
#include <vector>

// Two ways to deliver a drop: DropPaths and DropWide post the message and pump until the work it
// starts has ended, while SendDrop has it handled before it returns, which a hook needs to cut
// into a fill in progress.
class Drop : public LoadAndCheck {
  protected:
    std::string Folder(const char* name) {
        const std::string path = folder + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }
    // Drops these paths on the window and waits until what they start has ended.
    void DropPaths(const std::vector<std::string>& paths) {
        std::vector<std::wstring> wide;
        for (const std::string& path : paths) {
            wide.push_back(Widened(path));
        }
        DropWide(wide);
    }
    void DropWide(const std::vector<std::wstring>& paths) {
        // Cleared first, so that a worker started by this drop can be told from one left by an
        // earlier fill. The message is merely posted, and without the pump below WaitForWorker
        // could look before the drop has been handled.
        app.threadId = 0;
        PostMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
        // A drop that starts no worker leaves the id at 0, so the wait gives up after a second and
        // the test's own checks tell what happened.
        PumpUntil([] { return app.threadId != 0; }, 1000);
        WaitForWorker();
    }
    // Drops them at once, from within what the window is doing.
    static void SendDrop(const std::vector<std::wstring>& paths) {
        SendMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    }
    zavrik::ControlStates FilesAdded() const { return Shows(ListKind::Added); }
};

TEST_F(Drop, OneSfvFileInAnyLetterCaseGoesIntoThePathBoxAndLoads) {
    File("a.txt", "123456789");
    for (const char* name : {"list.sfv", "LIST.SFV", "List.Sfv"}) {
        SCOPED_TRACE(name);
        OpenMainWindow();
        const std::string list = File(name, "a.txt CBF43926\r\nb.txt 00000000\r\n");
        DropPaths({list});
        // The comparison is exact, so the path must come through in the letter case it was dropped
        // with.
        EXPECT_EQ(list, WindowText(app.pathEdit));
        EXPECT_EQ((Rows{"a.txt", "b.txt"}), Column(0));
        EXPECT_EQ((Rows{"CBF43926", "00000000"}), Column(1));
        EXPECT_EQ(Describe(Listed()), Describe(ReadControlStates()));
    }
}

TEST_F(Drop, OneSfvFileTheCodePageCannotNameOpensNothingAndTheBoxSaysWhy) {
    Load(File("old.sfv", "old.txt 00000000\r\n"));
    const std::wstring list = Widened(folder) + L"\\\u03A9.sfv"; // not in Windows-1252
    ASSERT_TRUE(WriteWideNamedFile(list, "a.txt 00000000\r\n"));
    const std::string path = WindowText(app.pathEdit);

    // Posted directly rather than through DropPaths, as no load is expected; the box is the sign
    // that the drop has been handled.
    PostMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({list})), 0);
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    EXPECT_EQ("1 dropped file(s) or folder(s) were left out of the list:\n\n"
              "  1 with a name that this system's code page cannot write",
              watcher.Seen()[0].text);
    EXPECT_TRUE(watcher.Seen()[0].hasOwner);
    // Gives a load that should not have started time to show itself before the path and the rows
    // are compared.
    PumpFor(200);
    EXPECT_EQ(path, WindowText(app.pathEdit)); // no best-fit "O.sfv" either
    EXPECT_EQ((Rows{"old.txt"}), Column(0));
}

TEST_F(Drop, FilesAndFoldersReplaceTheListByNamesRelativeToTheirFolderAndMakeMakeable) {
    Load(File("old.sfv", "old.txt 00000000\r\n"));
    ASSERT_EQ(1, ListRows());
    File("z.txt", "123");
    const std::string sub = Folder("sub");
    WriteTestFile(sub + "\\b.txt", "12345");
    WriteTestFile(sub + "\\A2.txt", "1");
    WriteTestFile(sub + "\\_c.txt", ""); // '_' sorts before letters of either case
    CreateDirectoryA((sub + "\\deeper").c_str(), nullptr);
    // Kept in 32 bits, this size would wrap to 7 and the total below would come to 28 instead of
    // 4294967324.
    const uint64_t big = (uint64_t{1} << 32) + 7; // 4 GiB and more counts in full
    WriteSparseFile(sub + "\\deeper\\big.bin", big);
    const std::string second = File("second.sfv", "x 00000000\r\n"); // not alone: a file to add
    // Moves the current directory away from the test's folder, so the later comparison passes only
    // if the drop itself has set it.
    SetCurrentDirectoryA(MakeTestFolder("elsewhere").c_str());

    DropPaths({folder + "\\z.txt", sub, second});
    // The dropped items keep their order, and the names inside sub are sorted. Plain byte order
    // would put A2.txt (0x41) before _c.txt (0x5F); compared in lower case, '_' comes before 'a'
    // (0x61) and 'b' (0x62).
    EXPECT_EQ((Rows{"z.txt", "sub\\_c.txt", "sub\\A2.txt", "sub\\b.txt", "sub\\deeper\\big.bin",
                    "second.sfv"}),
              Column(0));
    EXPECT_EQ((Rows{"", "", "", "", "", ""}), Column(1));
    EXPECT_EQ(6, app.entryCount);
    // The terms are z.txt, b.txt, A2.txt, big.bin and the 12 bytes of second.sfv; _c.txt is empty
    // and adds nothing.
    EXPECT_EQ(3u + 5u + 1u + big + 12u, app.totalBytes);
    EXPECT_EQ(0, lstrcmpiA(folder.c_str(), CurrentDirectory().c_str())) << CurrentDirectory();
    EXPECT_EQ(kListBlue, ListTextColour());
    // As after Add Files: Make on; names without checksums cannot be checked.
    EXPECT_EQ(Describe(Shows(ListKind::Added)), Describe(ReadControlStates()));
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(Drop, NamesAListEntryCannotHoldAreLeftOutAndOneBoxSaysHowManyAndWhy) {
    const std::string sub = Folder("sub");
    WriteTestFile(sub + "\\kept.txt", "1");
    // 256 bytes with "sub\": one more than an entry holds.
    const std::wstring longName = Widened(sub) + L"\\" + std::wstring(252, L'n');
    // With the test's folder in front, the path can pass the limit of MAX_PATH, which the prefix
    // lifts for the wide file calls.
    ASSERT_TRUE(WriteWideNamedFile(L"\\\\?\\" + longName, "x"));
    const std::wstring omega = Widened(sub) + L"\\\u03A9.txt"; // not in Windows-1252
    ASSERT_TRUE(WriteWideNamedFile(omega, "x"));
    // The file inside has a plain name, but its relative name would have to carry the folder's
    // Greek letters. Folder and file together add one to the count.
    const std::wstring greekFolder = Widened(sub) + L"\\\u03B1\u03B2";
    CreateDirectoryW(greekFolder.c_str(), nullptr);
    ASSERT_TRUE(WriteWideNamedFile(greekFolder + L"\\inside.txt", "x"));
    const std::wstring cjk = Widened(folder) + L"\\\u6F22.txt";
    ASSERT_TRUE(WriteWideNamedFile(cjk, "x"));
    File("top.txt", "12");

    // One unwritable name is dropped directly and the others are met while the folder is walked,
    // so both ways have to feed the same box.
    DropWide({Widened(sub), cjk, Widened(folder + "\\top.txt")});
    EXPECT_EQ((Rows{"sub\\kept.txt", "top.txt"}), Column(0));
    // One byte of kept.txt and two of top.txt: names left out of the list add nothing to the
    // total.
    EXPECT_EQ(3u, app.totalBytes);
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog box = watcher.Seen()[0];
    EXPECT_EQ("Dropped Files", box.caption);
    EXPECT_EQ("4 dropped file(s) or folder(s) were left out of the list:\n\n"
              "  1 with a name longer than the 255 bytes a list entry holds\n"
              "  3 with a name that this system's code page cannot write",
              box.text);
    EXPECT_EQ(Describe(FilesAdded()), Describe(ReadControlStates()));
}

TEST_F(Drop, ANameAnOlderShellHandsOverWithAQuestionMarkIsLeftOut) {
    const std::wstring omega = Widened(folder) + L"\\\u03A9.txt"; // not in Windows-1252
    ASSERT_TRUE(WriteWideNamedFile(omega, "x"));
    File("kept.txt", "12");

    // The false makes MakeDrop build a list in the code page, where the Omega arrives as '?'. No
    // Windows file name can contain that character, so it marks a name that was lost on the way.
    PostMessageA(app.mainWindow, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({omega, Widened(folder + "\\kept.txt")}, false)),
                 0);
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    EXPECT_EQ("1 dropped file(s) or folder(s) were left out of the list:\n\n"
              "  1 with a name that this system's code page cannot write",
              watcher.Seen()[0].text);
    WaitForWorker();
    EXPECT_EQ((Rows{"kept.txt"}), Column(0));
    EXPECT_EQ(2u, app.totalBytes);
}

TEST_F(Drop, WhileARunIsActiveADropChangesNothing) {
    // The listed entry is the gate's, so the run stays held in its read until Release, and both
    // drops meet an active run.
    ReadGate gate("drop");
    File("a.txt", "1");
    const std::string other = File("other.sfv", "a.txt 00000000\r\n");
    const std::string list = File("set.sfv", gate.name + " 00000000\r\n");
    Load(list);
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(gate.WaitUntilReached());
    const zavrik::ControlStates running = ReadControlStates();

    // The first path would be loaded as a list and the second added as a file; neither may happen
    // now.
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{other}, std::vector<std::string>{folder + "\\a.txt"}}) {
        app.threadId = 0;
        PostMessageA(app.mainWindow, WM_DROPFILES,
                     reinterpret_cast<WPARAM>(MakeDrop({Widened(paths[0])})), 0);
        // There should be no worker to wait for, so the test pumps for a fixed time and then
        // checks that the id is still 0.
        PumpFor(300);
        EXPECT_EQ(0u, app.threadId) << "a drop started work during the run";
        EXPECT_EQ(list, WindowText(app.pathEdit));
        EXPECT_EQ((Rows{gate.name}), Column(0));
        EXPECT_EQ(Describe(running), Describe(ReadControlStates()));
    }
    gate.Release();
    // Waits for the caption as well as the flag, so the drop below meets a window that has left
    // its running state.
    PumpUntil([] { return app.runActive == 0 && WindowText(app.checkButton) == "Check"; });
    ASSERT_TRUE(watcher.WaitForDialogs(1)); // the summary

    DropPaths({folder + "\\a.txt"}); // after the run the drop works again
    EXPECT_EQ((Rows{"a.txt"}), Column(0));
}

// A drop is a fill like a load or Add Files: the newest of them owns the list.
TEST_F(Drop, ADropAndALoadOrClearListSupersedeEachOtherWhileListing) {
    const std::string sub = Folder("sub");
    WriteTestFile(sub + "\\a.txt", "1");
    WriteTestFile(sub + "\\b.txt", "22");
    // Left out of the list: a box would say so, but only for a drop listed whole.
    ASSERT_TRUE(WriteWideNamedFile(Widened(sub) + L"\\\u03A9.txt", "x"));
    std::string many;
    // Two hundred entries against the two of the drop: any row left over from the load would show
    // up in the comparison.
    for (int i = 0; i < 200; ++i) {
        many += "n" + std::to_string(i) + ".txt 00000000\r\n";
    }
    const std::string list = File("many.sfv", many);
    const std::wstring dropped = Widened(sub);
    // Here start begins one fill and act cuts in on it; rows is what act alone would leave in the
    // list.
    struct Case {
        const char* what;
        std::function<void()> start; // the fill in progress
        std::function<void()> act;   // what the user does after its first row
        Rows rows;
        bool boxShown;
    };
    const Case cases[] = {
        {"a drop during a load",
         [&] { SetWindowTextA(app.pathEdit, list.c_str()); },
         [&] { SendDrop({dropped}); },
         {"sub\\a.txt", "sub\\b.txt"},
         true},
        {"a load during a drop",
         [&] { SendDrop({dropped}); },
         [&] { SetWindowTextA(app.pathEdit, File("one.sfv", "one.txt 00000000\r\n").c_str()); },
         {"one.txt"},
         false},
        {"Clear List during a drop",
         [&] { SendDrop({dropped}); },
         [] { SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0); },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMainWindow();
        // The watcher's record runs on through the cases, so boxes are counted from here.
        const std::size_t boxesBefore = watcher.Seen().size();
        {
            // The hook is in place before the fill starts and gone before the results are read. It
            // passes over single-row redraws, acts when the list is given its row count, and by
            // returning true retires its action.
            ListHook act([&](ListChange change, int) {
                if (change != ListChange::RowsShown) {
                    return false;
                }
                c.act();
                return true;
            });
            c.start();
            WaitForWorker();
        }
        EXPECT_EQ(c.rows, Column(0));
        EXPECT_EQ(c.boxShown ? boxesBefore + 1 : boxesBefore, watcher.Seen().size());
        EXPECT_EQ("Idle", StatusText(0));
    }
}
