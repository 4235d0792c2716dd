// The paths and names the file dialogs return: a path longer than the program
// can use, a name the code page cannot write exactly, and more names than a
// fixed buffer holds. Each is refused with a box or taken whole, never cut,
// swapped for a look-alike or dropped without a word.
#include "ListFixture.h"

#include "window/jobs/SfvDialog_win.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DialogPaths : public LoadAndCheck {
  protected:
    // A path of 257 bytes in the test's folder: more than the 255 an SFV path
    // holds, less than the 259 the file calls take.
    std::string LongPath() const {
        return folder + "\\" + std::string(257 - folder.size() - 1 - 4, 'n') + ".sfv";
    }
    void LoadOne() {
        File("a.txt", "abc");
        Load(File("set.sfv", "a.txt 352441C2\r\n"));
        ASSERT_EQ(1, ListRows());
    }
    // The box after the file dialog: its caption and what its text says,
    // owned by the window.
    void ExpectBox(std::size_t mark, const char* caption, const std::string& start) {
        ASSERT_TRUE(watcher.WaitForDialogs(mark + 2));
        const SeenDialog box = watcher.Seen()[mark + 1];
        EXPECT_FALSE(box.fileDialog);
        EXPECT_EQ(caption, box.caption);
        EXPECT_NE(std::string::npos, box.text.find(start)) << box.text;
        EXPECT_TRUE(box.hasOwner);
    }
};

} // namespace

TEST_F(DialogPaths, SaveDialogRefusesAPathTooLongAndChangesNothing) {
    LoadOne();
    const std::string before = app.sfvPath;
    const std::size_t mark = watcher.Mark();
    watcher.Queue({Answer::FileName, LongPath(), {}});
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    ExpectBox(mark, "Make SFV File", "The chosen path is longer than the 255 bytes");
    WaitForWorker();
    EXPECT_EQ(before, app.sfvPath);
    EXPECT_FALSE(Exists(LongPath()));
    EXPECT_EQ((Rows{""}), Column(3)) << "a run began";
    EXPECT_EQ(mark + 2, watcher.Seen().size());
}

TEST_F(DialogPaths, OpenDialogRefusesAPathTooLongAndChangesNothing) {
    LoadOne();
    const std::string before = app.sfvPath;
    const std::string path = WriteTestFile(LongPath(), "b.txt 00000000\r\n");
    ASSERT_TRUE(Exists(path));
    const std::size_t mark = watcher.Mark();
    watcher.Queue({Answer::FileName, path, {}});
    OnOpenSfvCommand(app.mainWindow);
    ExpectBox(mark, "Open SFV File", "The chosen path is longer than the 254 bytes");
    WaitForWorker();
    EXPECT_EQ(before, app.sfvPath);
    EXPECT_EQ(before, WindowText(app.pathEdit));
    EXPECT_EQ((Rows{"a.txt"}), Column(0));
}

// The standard build's code page has no Omega: a look-alike would name
// another file, which here exists.
TEST_F(DialogPaths, NamesTheCodePageCannotWriteAreRefusedNotSwapped) {
    ASSERT_NE(static_cast<UINT>(CP_UTF8), GetACP());
    LoadOne();
    const std::wstring folderW = Wide(folder);
    for (const wchar_t* name : {L"\u03A9.sfv", L"\u03A9.txt"}) {
        HANDLE file = CreateFileW((folderW + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    File("O.sfv", "o.txt 00000000\r\n");
    File("O.txt", "o");
    const std::string before = app.sfvPath;

    std::size_t mark = watcher.Mark();
    watcher.QueueWideName(folderW + L"\\\u03A9.sfv");
    OnOpenSfvCommand(app.mainWindow);
    ExpectBox(mark, "Open SFV File",
              "\n\nThis path holds characters that this system's code page cannot write");
    WaitForWorker();
    EXPECT_EQ(before, WindowText(app.pathEdit));
    EXPECT_EQ((Rows{"a.txt"}), Column(0));

    mark = watcher.Mark();
    watcher.QueueWideName(folderW + L"\\\u03A9-new.sfv");
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    ExpectBox(mark, "Make SFV File", "-new.sfv\n\nThis path holds characters");
    WaitForWorker();
    EXPECT_FALSE(Exists(folder + "\\O-new.sfv"));
    EXPECT_EQ(before, app.sfvPath);

    mark = watcher.Mark();
    watcher.QueueWideName(folderW + L"\\\u03A9.txt");
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    WaitForWorker();
    ExpectBox(mark, "Add Files",
              "1 picked file(s) were left out of the list:\n\n  1 with a name that this "
              "system's code page cannot write");
    WaitForWorker();
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ(0, app.entryCount);
}

// More names than 25,600 bytes hold (420 of 68 bytes each) are all listed.
TEST_F(DialogPaths, AddFilesTakesAsManyNamesAsTheDialogReturns) {
    std::vector<std::string> names;
    for (int i = 0; i < 420; ++i) {
        char name[80];
        std::snprintf(name, sizeof name,
                      "picked-file-with-a-name-long-enough-to-fill-the-old-buffer-%04d.txt", i);
        names.push_back(name);
        File(name, "");
    }
    watcher.Queue({Answer::Files, folder, names});
    app.entryCount = -1;
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    WaitForWorker();
    EXPECT_EQ(420, app.entryCount);
    ASSERT_EQ(420, ListRows());
    EXPECT_EQ(names.front(), ListText(0, 0));
    EXPECT_EQ(names.back(), ListText(419, 0));
    EXPECT_EQ(1u, watcher.Seen().size()) << watcher.Seen().back().text;
}
