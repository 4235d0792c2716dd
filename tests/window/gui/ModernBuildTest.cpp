// The modern build through the real window: this test exe carries the same
// resources and manifest as zavrik-modern.exe, so the program's ...A calls
// take UTF-8 here and the common controls are those of version 6.
#include "CodePageFixture.h"

#include "WindowSizes.h"
#include "window/list/ListCopy_win.h"

#include <algorithm>
#include <cctype>
#include <string>
#include "tests/window/ForeignNames.h"

using Answer = DialogWatcher::Answer;

namespace {

// The summary lines' time and date, 2003-06-02 07:30:00 UTC.
const SYSTEMTIME kStamp{2003, 6, 0, 2, 7, 30, 0, 0};

} // namespace

class ModernBuild : public CodePageNames {
  protected:
    void SetUp() override {
        CodePageNames::SetUp();
        ASSERT_EQ(65001u, GetACP()) << "the manifest did not make UTF-8 the code page";
    }
};

TEST_F(ModernBuild, ListsUtf8NamesAsWrittenAndChecksTheirFilesGood) {
    LoadWide(WriteListedFiles(WideFolder(), CP_UTF8));
    WideRows shown;
    Rows bytes;
    for (const ForeignName& name : kForeignNames) {
        shown.push_back(name.wide);
        bytes.push_back(name.utf8);
    }
    EXPECT_EQ(shown, WideColumn(0));
    EXPECT_EQ(bytes, Column(0)); // what the program's own calls read back

    Check();
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    EXPECT_EQ("  4 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost", watcher.Seen()[0].text);
    EXPECT_EQ(Statuses("good"), Column(3));

    // Copied rows paste with the names as the list shows them.
    SelectAllRows();
    ASSERT_TRUE(CopySelectedRows());
    std::wstring rows;
    for (const ForeignName& name : kForeignNames) {
        const std::wstring crc = Widened(name.crc);
        rows += (rows.empty() ? L"" : L"\r\n") + std::wstring(name.wide) + L"\t" + crc + L"\t" +
                crc + L"\tgood";
    }
    EXPECT_TRUE(rows == ClipboardWideText());
}

TEST_F(ModernBuild, MakeWritesTheNamesOfAddedFilesAsUtf8ByteForByte) {
    std::vector<std::string> names;
    for (const ForeignName& name : kForeignNames) {
        const std::wstring path = WideFolder() + L"\\" + name.wide;
        ASSERT_TRUE(WriteWideNamedFile(path, name.contents));
        StampTestFile(path, kStamp);
        names.push_back(name.utf8);
    }
    watcher.Queue({Answer::Files, folder, names});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ADDFILES, 0);
    ASSERT_TRUE(PumpUntil([] { return app.entryCount == 4 && IsWindowEnabled(app.makeButton); }))
        << "rows " << ListRows();

    const std::wstring made = WideFolder() + L"\\" + kForeignListWide;
    DeleteFileW(made.c_str());
    watcher.Queue({Answer::FileName, folder + "\\" + kForeignListUtf8, {}});
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return app.runActive == 0 && StatusText(0) == "Idle"; }));
    EXPECT_EQ(Statuses("done"), Column(3));

    const std::string bytes = ReadTestFile(made);
    const std::size_t header = bytes.find("\r\n;\r\n");
    ASSERT_NE(std::string::npos, header) << bytes;
    std::string expected;
    const char* sizes[] = {"9", "1", "3", "0"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        expected +=
            ";            " + std::string(sizes[i]) + "  7:30:00 AM  6/2/2003 " + names[i] + "\r\n";
    }
    for (const ForeignName& name : kForeignNames) {
        expected += std::string(name.utf8) + " " + name.crc + "\r\n";
    }
    EXPECT_EQ(expected, bytes.substr(header + 5));
}

TEST_F(ModernBuild, DroppedFolderListsForeignNamesWholeAndLeavesNoneOut) {
    const std::wstring sub = WideFolder() + L"\\sub";
    CreateDirectoryW(sub.c_str(), nullptr);
    Rows expected;
    for (const ForeignName& name : kForeignNames) {
        ASSERT_TRUE(WriteWideNamedFile(sub + L"\\" + name.wide, name.contents));
        expected.push_back(std::string("sub\\") + name.utf8);
    }
    std::sort(expected.begin(), expected.end()); // UTF-8 bytes: the list's order here
    PostMessageA(app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({sub})), 0);
    ASSERT_TRUE(PumpUntil([] { return app.entryCount == 4 && IsWindowEnabled(app.makeButton); }))
        << "rows " << ListRows();
    EXPECT_EQ(expected, Column(0));
    PumpFor(300);
    EXPECT_TRUE(watcher.Seen().empty()) << watcher.Seen()[0].text;
}

// The manifest's dependency puts the common controls of version 6, the ones
// that draw with visual styles, into the process: the side-by-side assembly
// Microsoft.Windows.Common-Controls 6, in place of the system folder's old ones.
TEST(ModernManifest, LoadsTheCommonControlsOfVersion6) {
    HMODULE controls = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(nullptr, controls);
    char path[MAX_PATH] = "";
    ASSERT_NE(0u, GetModuleFileNameA(controls, path, sizeof path));
    std::string folder = path;
    std::transform(folder.begin(), folder.end(), folder.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    EXPECT_NE(std::string::npos,
              folder.find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6."))
        << path;
}

// ---- The layout follows the DPI: a move to a monitor of 144 DPI scales it
// by 1.5, and the move back to 96 DPI gives back exactly what it was.

namespace {

class ModernDpi : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(nullptr, OpenMainWindow());
        ASSERT_EQ(96u, WindowDpi(app.mainWindow)) << "the test prefix runs at 96 DPI";
    }
    void TearDown() override { CloseMainWindow(); }
};

std::vector<int> ScaledBy(const std::vector<int>& values, int to, int from) {
    std::vector<int> scaled;
    for (int value : values) {
        scaled.push_back(value < 0 ? value : MulDiv(value, to, from));
    }
    return scaled;
}

} // namespace

TEST_F(ModernDpi, MoveTo144DpiScalesTheLayoutByOneAndAHalfAndTheMoveBackRestoresIt) {
    const WindowSizes at96 = MeasureMainWindow();
    ASSERT_EQ(4u, at96.columns.size()) << at96;
    ASSERT_EQ(3u, at96.statusEdges.size()) << at96;
    EXPECT_EQ(32, at96.bigIcon) << "the big icon is loaded for the window's DPI";

    const RECT suggested = SendDpiChange(144, 96);
    const WindowSizes at144 = MeasureMainWindow();
    EXPECT_EQ(ScaledBy(at96.columns, 144, 96), at144.columns) << at144;
    EXPECT_EQ(ScaledBy(at96.statusEdges, 144, 96), at144.statusEdges) << at144;
    EXPECT_EQ(MulDiv(at96.fontHeight, 144, 96), at144.fontHeight) << at144;
    EXPECT_EQ(suggested.right - suggested.left, at144.windowWidth) << at144;
    EXPECT_EQ(suggested.bottom - suggested.top, at144.windowHeight) << at144;
    EXPECT_EQ(ScaledBy(at96.list, 144, 96), at144.list) << at144;
    EXPECT_EQ(48, at144.bigIcon) << at144;

    SendDpiChange(96, 144);
    EXPECT_EQ(at96, MeasureMainWindow());
}
