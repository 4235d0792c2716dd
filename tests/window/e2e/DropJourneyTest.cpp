// Files dropped on the built zavrik.exe from the desktop. Under Wine a drop
// from another program's HDROP cannot be posted (a global memory handle means
// nothing in another process); the desktop's own way is XDND, which Wine
// turns into WM_DROPFILES. desktop_drop.py is that drag source: the test asks
// it for a drop through a request file in ZAVRIK_DROP_REQUESTS (a Linux path).
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string RequestFolder() {
    const char* folder = std::getenv("ZAVRIK_DROP_REQUESTS");
    return folder ? folder : "";
}

std::string WriteFileAt(const std::string& unixPath, const std::string& bytes) {
    HANDLE file = CreateFileA(WindowsPath(unixPath).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return unixPath;
}

std::string ReadFileAt(const std::string& windowsPath) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<cannot open " + windowsPath + ">";
    }
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& unixPath) {
    return GetFileAttributesA(WindowsPath(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Has the drag source drop these Linux paths on the program's window, as a
// user drags them from a file manager; returns why it failed, empty if not.
std::string DropFromDesktop(const std::vector<std::string>& paths) {
    const std::string folder = RequestFolder();
    if (folder.empty()) {
        return "ZAVRIK_DROP_REQUESTS is not set: run through tests/e2e/drop-from-desktop.sh";
    }
    DeleteFileA(WindowsPath(folder + "/drop.done").c_str());
    DeleteFileA(WindowsPath(folder + "/drop.failed").c_str());
    std::string request = "Zavrik v1.0\n";
    for (const std::string& path : paths) {
        request += path + "\n";
    }
    WriteFileAt(folder + "/drop.new", request);
    MoveFileA(WindowsPath(folder + "/drop.new").c_str(), WindowsPath(folder + "/drop.txt").c_str());
    if (!WaitUntil([&] { return Exists(folder + "/drop.done") || Exists(folder + "/drop.failed"); },
                   20000)) {
        return "the drag source did not answer";
    }
    return Exists(folder + "/drop.done") ? "" : ReadFileAt(WindowsPath(folder + "/drop.why"));
}

class DropJourney : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(RequestFolder().empty()) << DropFromDesktop({});
        files =
            RequestFolder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(WindowsPath(files).c_str(), nullptr);
    }
    std::string files; // a Linux path
};

} // namespace

TEST_F(DropJourney, FilesAndAFolderDroppedFromTheDesktopAreListedAndMade) {
    WriteFileAt(files + "/check.txt", "123456789");
    CreateDirectoryA(WindowsPath(files + "/sub").c_str(), nullptr);
    WriteFileAt(files + "/sub/empty.dat", "");

    RemoteProgram program("");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ("", DropFromDesktop({files + "/check.txt", files + "/sub"}));
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 2 && IsWindowEnabled(program.Control(IDC_MAKE));
    })) << "rows "
        << program.ListRows();
    EXPECT_EQ("check.txt", program.ListText(0, 0));
    EXPECT_EQ("sub\\empty.dat", program.ListText(1, 0));

    SendMessageA(program.Control(IDC_SUMMARY), BM_SETCHECK, BST_UNCHECKED, 0);
    const std::string made = WindowsPath(files + "/made.sfv");
    program.Command(IDM_MAKESFV);
    ASSERT_TRUE(program.AnswerFileDialog(made));
    ASSERT_TRUE(WaitUntil([&] { return program.ListText(1, 3) == "done"; }));
    const std::string bytes = ReadFileAt(made);
    const std::string entries = "check.txt CBF43926\r\nsub\\empty.dat 00000000\r\n";
    ASSERT_GE(bytes.size(), entries.size()) << bytes;
    EXPECT_EQ(entries, bytes.substr(bytes.size() - entries.size()));
    EXPECT_EQ(0, program.Exit());
}

TEST_F(DropJourney, OneSfvFileDroppedFromTheDesktopLoadsAndChecks) {
    WriteFileAt(files + "/check.txt", "123456789");
    const std::string list = WriteFileAt(files + "/LIST.SFV", "check.txt CBF43926\r\n");

    RemoteProgram program("");
    ASSERT_TRUE(program.Started());
    ASSERT_EQ("", DropFromDesktop({list}));
    ASSERT_TRUE(WaitUntil(
        [&] { return program.ListRows() == 1 && IsWindowEnabled(program.Control(IDC_CHECK)); }));
    EXPECT_EQ(WindowsPath(list), program.ControlText(IDC_SFVPATH));
    program.Command(IDM_CHECKSFV);
    EXPECT_EQ("  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost", program.AnswerBox().text);
    EXPECT_EQ(0, program.Exit());
}
