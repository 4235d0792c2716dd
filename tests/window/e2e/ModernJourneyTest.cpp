// Names beyond the code page through the built programs: zavrik-modern.exe
// lists, checks and makes them as UTF-8; zavrik.exe reads the same bytes as
// characters of its code page, as it always has.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"
#include "tests/window/ForeignNames.h"

#include <cstdlib>
#include <vector>

namespace {

std::wstring WideProgramPath(const char* variable) {
    return Widened(ProgramPath(variable));
}

// Opens the list from the command line, checks the names it shows, presses
// Check and expects every entry good.
void LoadAndCheckGood(const char* programVariable, const std::wstring& list, UINT codePage) {
    const std::wstring line = L"\"" + WideProgramPath(programVariable) + L"\" \"" + list + L"\"";
    RemoteProgram program(RemoteProgram::LaunchWide(line));
    ASSERT_TRUE(program.Started()) << programVariable;
    // The window shows before its controls get their first state: wait for the load's end.
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 4 && IsWindowEnabled(program.Control(IDC_CHECK));
    })) << "rows "
        << program.ListRows();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(DecodedAs(codePage, kForeignNames[row].utf8), program.ListTextWide(row, 0))
            << "row " << row;
    }
    program.Command(IDM_CHECKSFV);
    EXPECT_EQ("  4 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost", program.AnswerBox().text);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ("good", program.ListText(row, 3)) << "row " << row;
    }
    EXPECT_EQ(0, program.Exit());
}

} // namespace

TEST(ModernJourney, ModernBuildListsForeignNamesFromTheCommandLineAndChecksThemGood) {
    const std::wstring folder = Widened(MakeTestFolder("e2e-modern-check"));
    LoadAndCheckGood("ZAVRIK_MODERN_EXE", WriteListedFiles(folder, CP_UTF8), CP_UTF8);
}

TEST(ModernJourney, StandardBuildReadsTheSameBytesAsCodePageCharacters) {
    const std::wstring folder = Widened(MakeTestFolder("e2e-cp1252-check"));
    LoadAndCheckGood("ZAVRIK_EXE", WriteListedFiles(folder, 1252), 1252);
}

TEST(ModernJourney, ModernBuildMakesAddedForeignNamesIntoUtf8Lines) {
    const std::wstring folder = Widened(MakeTestFolder("e2e-modern-make"));
    std::vector<std::wstring> names;
    for (const ForeignName& name : kForeignNames) {
        ASSERT_TRUE(WriteWideNamedFile(folder + L"\\" + name.wide, name.contents));
        names.push_back(name.wide);
    }
    const std::wstring made = folder + L"\\" + kForeignListWide;
    DeleteFileW(made.c_str());

    RemoteProgram program(
        RemoteProgram::LaunchWide(L"\"" + WideProgramPath("ZAVRIK_MODERN_EXE") + L"\""));
    ASSERT_TRUE(program.Started());
    SendMessageA(program.Control(IDC_SUMMARY), BM_SETCHECK, BST_UNCHECKED, 0);
    program.Command(IDM_ADDFILES);
    ASSERT_TRUE(program.PickFiles(folder, names));
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 4 && IsWindowEnabled(program.Control(IDC_MAKE));
    })) << "rows "
        << program.ListRows();
    program.Command(IDM_MAKESFV);
    ASSERT_TRUE(program.AnswerFileDialog(made));
    ASSERT_TRUE(WaitUntil([&] { return program.ListText(3, 3) == "done"; }));

    const std::string bytes = ReadTestFile(made);
    const std::size_t header = bytes.find("\r\n;\r\n");
    ASSERT_NE(std::string::npos, header) << bytes;
    std::string lines;
    for (const ForeignName& name : kForeignNames) {
        lines += std::string(name.utf8) + " " + name.crc + "\r\n";
    }
    EXPECT_EQ(lines, bytes.substr(header + 5));
    EXPECT_EQ(0, program.Exit());
}
