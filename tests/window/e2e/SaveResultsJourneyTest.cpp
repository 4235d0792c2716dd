// The results zavrik-modern.exe saves as JSON are the document the built
// zavrik-cli.exe prints for the same list, byte for byte, so one script reads both.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"

#include <string>

namespace {

// Runs the command line with its standard output going to the file out;
// returns its exit code, or -1 when it did not start or end.
long RunCapturing(const std::string& commandLine, const std::string& out) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = file;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(file);
    if (!started) {
        return -1;
    }
    CloseHandle(process.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

} // namespace

TEST(SaveResultsJourney, SavedJsonIsWhatTheCommandLinePrintsForTheSameList) {
    const std::string folder = MakeTestFolder("e2e-save-results");
    WriteTestFile(folder + "\\good.txt", "123456789");
    WriteTestFile(folder + "\\bad.txt", "abc");
    WriteTestFile(folder + "\\x,y.txt", "123456789");
    // The cli prints the list's path as given: both get the same full path.
    const std::string list = WriteTestFile(folder + "\\list.sfv", "; made by hand\r\n"
                                                                  "good.txt CBF43926\r\n"
                                                                  "\r\n"
                                                                  "bad.txt 00000000\r\n"
                                                                  "x,y.txt cbf43926\r\n"
                                                                  "missing.txt 11111111\r\n");
    const std::string saved = folder + "\\saved.json";
    DeleteFileA(saved.c_str());

    RemoteProgram program(
        RemoteProgram::Launch(ProgramPath("ZAVRIK_MODERN_EXE"), "\"" + list + "\""));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 4 && IsWindowEnabled(program.Control(IDC_CHECK));
    })) << "rows "
        << program.ListRows();
    SendMessageA(program.Control(IDC_SUMMARY), BM_SETCHECK, BST_UNCHECKED, 0);
    program.Command(IDM_CHECKSFV);
    ASSERT_TRUE(WaitUntil([&] { return program.ListText(3, 3) == "lost"; }));
    // The run has ended once its button reads Check again; a menu of another
    // process cannot be read here.
    ASSERT_TRUE(WaitUntil([&] { return program.ControlText(IDC_CHECK) == "Check"; }));
    program.Command(IDM_SAVERESULTS);
    ASSERT_TRUE(program.AnswerFileDialog(saved)) << "no save dialog: the command was off";
    ASSERT_TRUE(WaitUntil([&] { return !ReadTestFile(saved).empty(); }));
    EXPECT_EQ(0, program.Exit());

    const std::string printed = folder + "\\printed.json";
    EXPECT_EQ(
        1, RunCapturing("\"" + ProgramPath("ZAVRIK_CLI_EXE") + "\" check --json \"" + list + "\"",
                        printed))
        << "a bad and a lost entry";
    // The C runtime writes the cli's standard output in text mode, each LF the
    // cli writes going out as CR LF; the window writes the document's own bytes.
    std::string document;
    for (const char c : ReadTestFile(printed)) {
        if (c == '\n' && !document.empty() && document.back() == '\r') {
            document.back() = '\n';
        } else {
            document += c;
        }
    }
    EXPECT_NE(std::string::npos, document.find("\"line\": 6, \"error\": ")) << document;
    EXPECT_EQ(document, ReadTestFile(saved));
}
