// Whole journeys through the built zavrik.exe, started as a user starts it.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "res/resource.h"

#include <cstdio>

namespace {

// A folder whose name holds blanks, with files in it; removed afterwards.
class Folder {
  public:
    // GetTempPathA ends its result with a backslash, so the name is appended directly. A folder
    // left from an earlier run is reused.
    explicit Folder(const char* name) {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        path = std::string(temp) + name;
        CreateDirectoryA(path.c_str(), nullptr);
    }
    std::string Write(const char* name, const std::string& bytes) const {
        const std::string file = path + "\\" + name;
        // Share mode 0 keeps other openers out, so the handle must be closed before the program
        // reads the file. CREATE_ALWAYS replaces an older file.
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return file;
    }
    std::string path;
};

} // namespace

TEST(Journey, QuotedArgumentWithBlanksLoadsAndExitEndsWithCodeZero) {
    Folder folder("zavrik e2e lists");
    folder.Write("check.txt", "123456789");
    const std::string list = folder.Write("my list.sfv", "check.txt CBF43926\r\n");

    // The added quotes keep the path one argument despite its blanks.
    RemoteProgram program("\"" + list + "\"");
    ASSERT_TRUE(program.Started()) << ProgramPath();
    EXPECT_EQ(list, program.ControlText(IDC_SFVPATH));
    ASSERT_TRUE(WaitUntil([&] { return program.ListRows() == 1; }));
    EXPECT_EQ("check.txt", program.ListText(0, 0));
    EXPECT_EQ("CBF43926", program.ListText(0, 1));

    program.Command(IDM_EXIT);
    // Command merely posts the message, so the exit is awaited here; a timeout would give -1.
    EXPECT_EQ(0, program.WaitForExit());
}
