// zavrik-modern.exe against zavrik.exe, both started as a user starts them.
// Names beyond the code page: the modern one lists, checks and makes them as
// UTF-8; the classic one reads the same bytes as characters of its code page,
// as it always has.
#include <gtest/gtest.h>

#include "RemoteProgram.h"
#include "window/res/resource.h"
#include "tests/window/ForeignNames.h"
#include "tests/window/ShellRegistry.h"

#include <commctrl.h>

#include <cstdlib>
#include <ostream>
#include <string>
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

// ---- Started on a screen of 144 DPI, zavrik-modern.exe lays its list's
// columns and its status bar's parts out 1.5 times as wide; zavrik.exe keeps
// the pixel sizes it has always had. (The font, the controls' places and the
// icons are checked in the window's own process, tests/window/gui.)

namespace {

// The screen's DPI in this prefix, which Wine reads from the registry as each
// program starts: set for one test and put back as it was.
class ScreenDpi {
  public:
    explicit ScreenDpi(DWORD dpi) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = sizeof previous_;
        hadValue_ = RegQueryValueExA(key_, "LogPixels", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
        set_ = RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                              sizeof dpi) == ERROR_SUCCESS;
    }
    ~ScreenDpi() {
        if (hadValue_) {
            RegSetValueExA(key_, "LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
        } else {
            RegDeleteValueA(key_, "LogPixels");
        }
        RegCloseKey(key_);
    }
    bool Set() const { return set_; }

  private:
    HKEY key_ = nullptr;
    DWORD previous_ = 0;
    bool hadValue_ = false;
    bool set_ = false;
};

struct StartSizes {
    std::vector<int> columns;
    std::vector<int> statusEdges;
};

std::ostream& operator<<(std::ostream& out, const StartSizes& sizes) {
    out << "columns";
    for (int width : sizes.columns) {
        out << " " << width;
    }
    out << "; status edges";
    for (int edge : sizes.statusEdges) {
        out << " " << edge;
    }
    return out;
}

// Starts the program, reads its sizes once its controls are set, and ends it.
StartSizes SizesAtStart(const char* programVariable) {
    StartSizes sizes;
    RemoteProgram program(RemoteProgram::Launch(ProgramPath(programVariable), ""));
    EXPECT_TRUE(program.Started()) << programVariable;
    if (!program.Started()) {
        return sizes;
    }
    const HWND list = program.Control(IDC_FILELIST);
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) == 4; }));
    // The sizes are set right after the columns; the window answers in turn.
    SendMessageA(program.Window(), WM_NULL, 0, 0);
    for (int i = 0; i < 4; ++i) {
        sizes.columns.push_back(static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0)));
    }
    // The status bar writes its edges into memory of its own process.
    DWORD processId = 0;
    GetWindowThreadProcessId(program.Window(), &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    void* remote = process != nullptr ? VirtualAllocEx(process, nullptr, 8 * sizeof(INT),
                                                       MEM_COMMIT, PAGE_READWRITE)
                                      : nullptr;
    if (remote != nullptr) {
        INT edges[8] = {};
        const int parts = static_cast<int>(SendMessageA(program.Control(IDC_STATUSBAR), SB_GETPARTS,
                                                        8, reinterpret_cast<LPARAM>(remote)));
        ReadProcessMemory(process, remote, edges, sizeof edges, nullptr);
        sizes.statusEdges.assign(edges, edges + (parts > 0 ? parts : 0));
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    if (process != nullptr) {
        CloseHandle(process);
    }
    EXPECT_EQ(0, program.Exit()) << programVariable;
    return sizes;
}

std::vector<int> OneAndAHalfTimes(const std::vector<int>& values) {
    std::vector<int> scaled;
    for (int value : values) {
        scaled.push_back(value < 0 ? value : MulDiv(value, 3, 2));
    }
    return scaled;
}

} // namespace

TEST(ModernJourney, ModernBuildStartedAt144DpiScalesItsLayoutAndTheClassicKeepsItsPixels) {
    const StartSizes classic96 = SizesAtStart("ZAVRIK_EXE");
    const StartSizes modern96 = SizesAtStart("ZAVRIK_MODERN_EXE");
    ASSERT_EQ(3u, classic96.statusEdges.size()) << classic96;
    EXPECT_EQ(classic96.columns, modern96.columns) << modern96;
    EXPECT_EQ(classic96.statusEdges, modern96.statusEdges) << modern96;

    StartSizes classic144;
    StartSizes modern144;
    {
        const ScreenDpi screen(144);
        ASSERT_TRUE(screen.Set());
        classic144 = SizesAtStart("ZAVRIK_EXE");
        modern144 = SizesAtStart("ZAVRIK_MODERN_EXE");
    }
    EXPECT_EQ(classic96.columns, classic144.columns) << classic144;
    EXPECT_EQ(classic96.statusEdges, classic144.statusEdges) << classic144;
    EXPECT_EQ(OneAndAHalfTimes(modern96.columns), modern144.columns) << modern144;
    EXPECT_EQ(OneAndAHalfTimes(modern96.statusEdges), modern144.statusEdges) << modern144;

    // Back at 96 DPI the modern window starts as it did.
    const StartSizes again = SizesAtStart("ZAVRIK_MODERN_EXE");
    EXPECT_EQ(modern96.columns, again.columns) << again;
    EXPECT_EQ(modern96.statusEdges, again.statusEdges) << again;
}

// ---- File > Associate *.sfv in zavrik-modern.exe writes the classic one's
// four keys, naming the modern program's own path: here a copy in a folder
// whose name is beyond any one code page, which the UTF-8 code page keeps whole.

namespace {

std::wstring WideDefaultValue(const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    wchar_t text[1024] = L"";
    DWORD bytes = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? text : L"<not a string>";
}

std::string Utf8Of(const std::wstring& text) {
    char bytes[2048] = "";
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

} // namespace

TEST(ModernJourney, AssociateRegistersTheModernProgramsOwnPathWithTheClassicKeys) {
    RemoveAssociation();
    const std::wstring folder = Widened(MakeTestFolder("e2e-modern-associate")) +
                                L"\\\u03BB\u03AF\u03C3\u03C4\u03B1-\u8868";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\zavrik-modern.exe";
    ASSERT_TRUE(CopyFileW(WideProgramPath("ZAVRIK_MODERN_EXE").c_str(), exe.c_str(), FALSE));
    {
        RemoteProgram program(RemoteProgram::LaunchWide(L"\"" + exe + L"\""));
        ASSERT_TRUE(program.Started());
        program.Command(IDM_ASSOCIATE);
        EXPECT_EQ("done", program.AnswerBox().text);
        EXPECT_EQ(0, program.Exit());
    }
    const std::wstring expected[4][2] = {
        {L"Zavrik", L"SFV File"},
        {L".sfv", L"Zavrik"},
        {L"Zavrik\\shell\\open\\command", L"\"" + exe + L"\" \"%1\""},
        {L"Zavrik\\DefaultIcon", exe + L",0"},
    };
    for (const auto& [subKey, value] : expected) {
        EXPECT_EQ(Utf8Of(value), Utf8Of(WideDefaultValue(subKey.c_str()))) << Utf8Of(subKey);
    }
    RemoveAssociation();
    DeleteFileW(exe.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Two discs' lists from the command line, each as today's tools write it: the
// modern program lists and checks them together.
TEST(ModernJourney, ModernBuildChecksSeveralListsFromTheCommandLineAsTheirToolsWroteThem) {
    const std::string folder = MakeTestFolder("e2e-modern-discs");
    CreateDirectoryA((folder + "\\CD1").c_str(), nullptr);
    CreateDirectoryA((folder + "\\CD2").c_str(), nullptr);
    WriteTestFile(folder + "\\CD1\\Track 01.flac", "123456789");
    WriteTestFile(folder + "\\CD2\\Track 01.flac", "");
    const std::string one =
        WriteTestFile(folder + "\\CD1\\cd1.sfv", "; disc one\n\"Track 01.flac\" cbf43926\n");
    const std::string two =
        WriteTestFile(folder + "\\CD2\\cd2.sfv", "Track 01.flac 00000000\r\nnot a line\r\n");
    RemoteProgram program(
        RemoteProgram::Launch(ProgramPath("ZAVRIK_MODERN_EXE"), "\"" + one + "\" \"" + two + "\""));
    ASSERT_TRUE(program.Started());
    const RemoteProgram::Box lines = program.AnswerBox(); // the line not read
    EXPECT_EQ("Lines Not Read", lines.caption);
    ASSERT_TRUE(WaitUntil([&] {
        return program.ListRows() == 2 && IsWindowEnabled(program.Control(IDC_CHECK));
    })) << "rows "
        << program.ListRows();
    EXPECT_EQ("CD1\\Track 01.flac", program.ListText(0, 0));
    EXPECT_EQ("CD2\\Track 01.flac", program.ListText(1, 0));
    program.Command(IDM_CHECKSFV);
    const std::string summary = program.AnswerBox().text;
    EXPECT_NE(std::string::npos, summary.find("CD2\\cd2.sfv:\n  1 file(s) Good")) << summary;
    EXPECT_NE(std::string::npos,
              summary.find("Total:\n  2 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost\n"
                           "  1 line(s) Malformed"))
        << summary;
    EXPECT_EQ("good", program.ListText(0, 3));
    EXPECT_EQ("good", program.ListText(1, 3));
    EXPECT_EQ(0, program.Exit());
}
