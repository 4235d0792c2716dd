// The setup program as an administrator runs it, in a Wine prefix made fresh
// for this run: installed silently, its work read back where Windows keeps it
// (the folder, the Start menu, the registry), the installed programs started,
// and uninstalled silently, leaving nothing of its own behind. And the
// portable zip, unpacked, whose programs run where they are.
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/window/TestFiles.h"
#include "window/res/resource.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

const std::string kVersion = Env("ZAVRIK_VERSION");
const std::string kModernExe = Env("ZAVRIK_MODERN_EXE");
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zavrik";

std::string DefaultFolder() {
    char folder[MAX_PATH];
    ExpandEnvironmentStringsA("%ProgramFiles%\\Zavrik", folder, sizeof folder);
    return folder;
}

std::string StartMenuFolder() {
    char programs[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, programs);
    return std::string(programs) + "\\Zavrik";
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a command line to its end; false when it cannot start or outlasts the wait.
bool Run(const std::string& commandLine, DWORD* exitCode, HANDLE output = nullptr,
         DWORD* processId = nullptr) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    const bool ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, exitCode);
    if (processId != nullptr) {
        *processId = process.dwProcessId;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// Runs a command line with its output in a file; returns that output.
std::string RunForOutput(const std::string& commandLine, DWORD* exitCode) {
    const std::string path = TempPath() + "zavrik-install-output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(Run(commandLine, exitCode, file)) << commandLine;
    CloseHandle(file);
    return ReadTestFile(path);
}

// Waits for the processes a process started: the uninstaller copies itself
// to the temporary folder and lets that copy do the work.
void WaitForChildrenOf(DWORD parent) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, snapshot);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent) {
            continue;
        }
        HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (child != nullptr) {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child, 120000)) << entry.szExeFile;
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

void Install(const std::string& folder) {
    std::string line = "\"" + Env("ZAVRIK_SETUP") + "\" /S";
    if (!folder.empty()) {
        line += " /D=" + folder; // last and unquoted, as the setup wants it
    }
    DWORD exitCode = 1;
    ASSERT_TRUE(Run(line, &exitCode)) << line;
    ASSERT_EQ(0u, exitCode) << line;
}

void Uninstall(const std::string& folder) {
    const std::string line = "\"" + folder + "\\Uninstall.exe\" /S";
    DWORD exitCode = 1;
    DWORD processId = 0;
    ASSERT_TRUE(Run(line, &exitCode, nullptr, &processId)) << line;
    ASSERT_EQ(0u, exitCode) << line;
    WaitForChildrenOf(processId);
}

// A string value, or "(none)" when the key or value is missing.
std::string RegString(HKEY root, const std::string& key, const char* value = nullptr) {
    char text[1024] = "";
    DWORD bytes = sizeof text;
    if (RegGetValueA(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS) {
        return "(none)";
    }
    return text;
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

std::string ShortcutTarget(const std::string& link) {
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink)))) {
        return "(no shell link object)";
    }
    std::string target = "(cannot read " + link + ")";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
        char path[MAX_PATH] = "";
        if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
            SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) {
            target = path;
        }
        file->Release();
    }
    shellLink->Release();
    return target;
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    char* text = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) ||
        length == 0) {
        return "(none)";
    }
    return text;
}

// The version as the fixed part of a version resource holds it: "1.0.0.0".
std::string FixedVersion(const std::vector<char>& info) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        return "(none)";
    }
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// kVersion padded to four numbers: "1.0" is "1.0.0.0".
std::string FourPartVersion() {
    std::string version = kVersion;
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) {
        version += ".0";
    }
    return version;
}

ULONGLONG SizeOfFilesIn(const std::string& folder) {
    ULONGLONG total = 0;
    for (const std::string& name : NamesIn(folder)) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA((folder + "\\" + name).c_str(), GetFileExInfoStandard, &data)) {
            total += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    }
    return total;
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == search->processId && IsWindowVisible(window) &&
        std::string(caption) == "Zavrik v1.0") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForMainWindow(DWORD processId) {
    WindowSearch search{processId, nullptr};
    for (int tries = 0; tries < 300 && search.found == nullptr; ++tries) {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(100);
        }
    }
    return search.found;
}

// A folder with one file that matches its entry and one that does not.
std::string MakeListFolder() {
    const std::string folder = MakeTestFolder("install");
    WriteTestFile(folder + "\\check.txt", "123456789");
    WriteTestFile(folder + "\\bad.txt", "abc");
    WriteTestFile(folder + "\\list.sfv", "check.txt CBF43926\r\nbad.txt 00000000\r\n");
    return folder;
}

// The window program in `process` is `program`, its window shows `list` in
// the path box, and it ends with code 0 when the window is closed.
void ExpectWindowShowsListThenCloses(HANDLE process, const std::string& program,
                                     const std::string& list) {
    ASSERT_NE(nullptr, process);
    char image[MAX_PATH] = "";
    DWORD length = sizeof image;
    EXPECT_TRUE(QueryFullProcessImageNameA(process, 0, image, &length));
    EXPECT_STRCASEEQ(program.c_str(), image);
    HWND window = WaitForMainWindow(GetProcessId(process));
    EXPECT_NE(nullptr, window) << "no window of " << program;
    if (window != nullptr) {
        char path[MAX_PATH] = "";
        SendMessageA(GetDlgItem(window, IDC_SFVPATH), WM_GETTEXT, sizeof path,
                     reinterpret_cast<LPARAM>(path));
        EXPECT_STRCASEEQ(list.c_str(), path);
        PostMessageA(window, WM_CLOSE, 0, 0);
    } else {
        TerminateProcess(process, 1);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
    DWORD exitCode = 1;
    GetExitCodeProcess(process, &exitCode);
    EXPECT_EQ(0u, exitCode);
    CloseHandle(process);
}

// zavrik-cli.exe at `cli` tells the build's version and checks a list with
// one good and one bad entry.
void ExpectCommandLineChecksAList(const std::string& cli) {
    const std::string quoted = "\"" + cli + "\"";
    DWORD exitCode = 2;
    // A Windows console program ends its lines with CRLF.
    EXPECT_EQ("zavrik-cli " + kVersion + "\r\n", RunForOutput(quoted + " --version", &exitCode));
    EXPECT_EQ(0u, exitCode);

    const std::string list = MakeListFolder() + "\\list.sfv";
    const std::string output = RunForOutput(quoted + " check \"" + list + "\"", &exitCode);
    EXPECT_EQ(1u, exitCode) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("good +check\\.txt"))) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("bad +bad\\.txt"))) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("1 good, 1 bad, 0 lost"))) << output;
}

// ---- One silent install into the default folder, read back in every part.

class InstalledSetup : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        Install("");
    }
    static void TearDownTestSuite() {
        Uninstall(DefaultFolder());
        CoUninitialize();
    }
    void SetUp() override {
        ASSERT_FALSE(kVersion.empty() || kModernExe.empty() || Env("ZAVRIK_SETUP").empty())
            << "run through install-layer.sh, which sets ZAVRIK_SETUP and the build's names";
    }
    const std::string folder = DefaultFolder();
};

TEST_F(InstalledSetup, PutsTheThreeProgramsTheirTextsAndTheUninstallerInProgramFiles) {
    std::vector<std::string> expected = {"LICENSE.txt",    "README.txt", "Uninstall.exe",
                                         "zavrik-cli.exe", "zavrik.exe", kModernExe};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, NamesIn(folder)) << folder;
    // The texts open in Notepad: CRLF line ends, none bare.
    const std::string license = ReadTestFile(folder + "\\LICENSE.txt");
    EXPECT_NE(std::string::npos, license.find("MIT License\r\n")) << license.substr(0, 40);
    EXPECT_EQ(std::string::npos, std::regex_replace(license, std::regex("\r\n"), "").find('\n'));
    EXPECT_NE(std::string::npos, ReadTestFile(folder + "\\README.txt").find("# Zavrik\r\n"));
}

TEST_F(InstalledSetup, EachProgramCarriesTheProjectVersionAndItsOwnDescription) {
    const std::string setup = Env("ZAVRIK_SETUP");
    const std::string programs[][2] = {
        {folder + "\\zavrik.exe", "zavrik.exe"},
        {folder + "\\" + kModernExe, kModernExe},
        {folder + "\\zavrik-cli.exe", "zavrik-cli.exe"},
        {setup, setup.substr(setup.rfind('\\') + 1)},
    };
    std::vector<std::string> descriptions;
    for (const auto& [path, name] : programs) {
        SCOPED_TRACE(name);
        DWORD ignored = 0;
        std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), &ignored));
        ASSERT_FALSE(info.empty()) << "no version resource";
        ASSERT_TRUE(
            GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        EXPECT_EQ(FourPartVersion(), FixedVersion(info));
        EXPECT_EQ(kVersion, VersionString(info, "FileVersion"));
        EXPECT_EQ(kVersion, VersionString(info, "ProductVersion"));
        EXPECT_EQ("Zavrik", VersionString(info, "ProductName"));
        EXPECT_EQ(name, VersionString(info, "OriginalFilename"));
        EXPECT_NE(std::string::npos,
                  VersionString(info, "LegalCopyright").find("The Zavrik developers"));
        descriptions.push_back(VersionString(info, "FileDescription"));
    }
    const std::set<std::string> distinct(descriptions.begin(), descriptions.end());
    EXPECT_EQ(descriptions.size(), distinct.size()) << "two programs share a description";
    EXPECT_EQ(0u, distinct.count("(none)"));
}

TEST_F(InstalledSetup, StartMenuHoldsOneEntryPerWindowProgram) {
    const std::string menu = StartMenuFolder();
    const std::vector<std::string> links = {"Zavrik (classic).lnk", "Zavrik.lnk"};
    EXPECT_EQ(links, NamesIn(menu)) << menu;
    EXPECT_EQ(folder + "\\zavrik.exe", ShortcutTarget(menu + "\\" + links[0]));
    EXPECT_EQ(folder + "\\" + kModernExe, ShortcutTarget(menu + "\\" + links[1]));
}

TEST_F(InstalledSetup, RegistersInTheListOfInstalledPrograms) {
    struct Value {
        const char* name;
        std::string expected;
    };
    const Value values[] = {
        {"DisplayName", "Zavrik"},
        {"DisplayVersion", kVersion},
        {"Publisher", "The Zavrik developers"},
        {"DisplayIcon", folder + "\\" + kModernExe + ",0"},
        {"InstallLocation", folder},
        {"UninstallString", "\"" + folder + "\\Uninstall.exe\""},
        {"QuietUninstallString", "\"" + folder + "\\Uninstall.exe\" /S"},
    };
    for (const Value& value : values) {
        EXPECT_EQ(value.expected, RegString(HKEY_LOCAL_MACHINE, kUninstallKey, value.name))
            << value.name;
    }
    DWORD kilobytes = 0;
    DWORD bytes = sizeof kilobytes;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize",
                                          RRF_RT_REG_DWORD, nullptr, &kilobytes, &bytes));
    const ULONGLONG installed = SizeOfFilesIn(folder) / 1024;
    EXPECT_GE(kilobytes + 8, installed);
    EXPECT_LE(kilobytes, installed + 8);
}

TEST_F(InstalledSetup, OpensSfvFilesWithTheInstalledModernProgram) {
    const std::string program = folder + "\\" + kModernExe;
    EXPECT_EQ("Zavrik", RegString(HKEY_CLASSES_ROOT, ".sfv"));
    EXPECT_EQ("SFV File", RegString(HKEY_CLASSES_ROOT, "Zavrik"));
    EXPECT_EQ("\"" + program + "\" \"%1\"",
              RegString(HKEY_CLASSES_ROOT, "Zavrik\\shell\\open\\command"));
    EXPECT_EQ(program + ",0", RegString(HKEY_CLASSES_ROOT, "Zavrik\\DefaultIcon"));

    // Opened as the shell opens it, the list starts the installed program,
    // whose window shows the list's path.
    const std::string list = MakeListFolder() + "\\list.sfv";
    SHELLEXECUTEINFOA request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS;
    request.lpVerb = "open";
    request.lpFile = list.c_str();
    request.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&request)) << GetLastError();
    ExpectWindowShowsListThenCloses(request.hProcess, program, list);
}

TEST_F(InstalledSetup, InstalledCommandLineChecksAList) {
    ExpectCommandLineChecksAList(folder + "\\zavrik-cli.exe");
}

// ---- The portable zip, unpacked: one folder named for the release, whose
// programs run from where they were unpacked.

std::string UnpackedFolder() {
    return Env("ZAVRIK_UNPACKED") + "\\Zavrik-" + kVersion + "-win32";
}

TEST(PortableZip, HoldsOneFolderWithTheThreeProgramsAndTheTexts) {
    ASSERT_FALSE(Env("ZAVRIK_UNPACKED").empty()) << "run through install-layer.sh";
    const std::vector<std::string> top = {"Zavrik-" + kVersion + "-win32"};
    EXPECT_EQ(top, NamesIn(Env("ZAVRIK_UNPACKED")));
    std::vector<std::string> expected = {"LICENSE.txt", "README.txt", "zavrik-cli.exe",
                                         "zavrik.exe", kModernExe};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, NamesIn(UnpackedFolder()));
}

TEST(PortableZip, ProgramsRunWhereTheyWereUnpacked) {
    ExpectCommandLineChecksAList(UnpackedFolder() + "\\zavrik-cli.exe");

    const std::string program = UnpackedFolder() + "\\" + kModernExe;
    const std::string list = MakeListFolder() + "\\list.sfv";
    std::string line = "\"" + program + "\" \"" + list + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << line;
    CloseHandle(process.hThread);
    ExpectWindowShowsListThenCloses(process.hProcess, program, list);
}

// ---- Install, perhaps a change of the user's, uninstall: what stays.

struct UninstallCase {
    const char* name;
    const char* folder;                            // "" for the default folder
    void (*userChange)(const std::string& folder); // between install and uninstall
    const char* sfvAfter;                          // HKCR\.sfv's value after it
    const char* commandAfter;                      // the open command after it
};

void PrintTo(const UninstallCase& c, std::ostream* out) {
    *out << c.name;
}

void NoChange(const std::string&) {}

void ChooseAnotherProgram(const std::string&) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, ".sfv", REG_SZ, "OtherTool.sfv", 13));
}

void AssociateACopyElsewhere(const std::string&) {
    const char command[] = "\"C:\\Tools\\zavrik.exe\" \"%1\"";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "Zavrik\\shell\\open\\command", REG_SZ,
                                          command, sizeof command - 1));
}

class UninstallKeeps : public testing::TestWithParam<UninstallCase> {
  protected:
    void TearDown() override {
        // What the user's change kept, so the next case starts clean.
        SHDeleteKeyA(HKEY_CLASSES_ROOT, ".sfv");
        SHDeleteKeyA(HKEY_CLASSES_ROOT, "Zavrik");
    }
};

TEST_P(UninstallKeeps, OnlyWhatIsNotItsOwn) {
    const UninstallCase& c = GetParam();
    const std::string folder = *c.folder != '\0' ? c.folder : DefaultFolder();
    Install(c.folder);
    ASSERT_TRUE(Exists(folder + "\\Uninstall.exe")) << "not installed in " << folder;
    c.userChange(folder);
    Uninstall(folder);

    EXPECT_FALSE(Exists(folder)) << folder;
    EXPECT_FALSE(Exists(StartMenuFolder()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ(c.sfvAfter, RegString(HKEY_CLASSES_ROOT, ".sfv"));
    EXPECT_EQ(c.commandAfter, RegString(HKEY_CLASSES_ROOT, "Zavrik\\shell\\open\\command"));
    if (std::string(c.commandAfter) == "(none)") {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Zavrik"));
    }
}

const UninstallCase kUninstallCases[] = {
    {"NothingWhenTheAssociationIsUnchanged", "", NoChange, "(none)", "(none)"},
    {"AnotherProgramTheUserChoseForSfvFiles", "C:\\Tools\\Zavrik Test", ChooseAnotherProgram,
     "OtherTool.sfv", "(none)"},
    {"AnAssociationWithACopyElsewhere", "", AssociateACopyElsewhere, "Zavrik",
     "\"C:\\Tools\\zavrik.exe\" \"%1\""},
};

INSTANTIATE_TEST_SUITE_P(Setup, UninstallKeeps, testing::ValuesIn(kUninstallCases),
                         [](const testing::TestParamInfo<UninstallCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
