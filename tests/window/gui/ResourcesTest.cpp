// The resources of the built zavrik.exe, read back from the file itself:
// the dialog template, the menu, the icon group and the version, and nothing
// else.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "window/res/resource.h"
#include "tests/window/TestFiles.h"

namespace {

class Reader {
  public:
    explicit Reader(const BYTE* p) : p_(p), start_(p) {}
    WORD Word() {
        WORD w;
        std::memcpy(&w, p_, 2);
        p_ += 2;
        return w;
    }
    DWORD Dword() {
        DWORD d;
        std::memcpy(&d, p_, 4);
        p_ += 4;
        return d;
    }
    short Short() { return static_cast<short>(Word()); }
    // A string or an ordinal, as the template stores either.
    std::string SzOrOrd() {
        WORD first = Word();
        if (first == 0xFFFF) {
            return "#" + std::to_string(Word());
        }
        std::string text;
        for (WORD c = first; c != 0; c = Word()) {
            text += static_cast<char>(c);
        }
        return text;
    }
    void AlignDword() { p_ = start_ + ((p_ - start_ + 3) & ~3); }
    BYTE Byte() { return *p_++; }

  private:
    const BYTE* p_;
    const BYTE* start_;
};

class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << "cannot load " << ProgramPath();
    }
    void TearDown() override {
        if (module) {
            FreeLibrary(module);
        }
    }
    const BYTE* Resource(LPCSTR type, int id, DWORD* size = nullptr) {
        HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (found == nullptr) {
            return nullptr;
        }
        if (size) {
            *size = SizeofResource(module, found);
        }
        return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    }
    HMODULE module = nullptr;
};

BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR list) {
    reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(type));
    return TRUE;
}

} // namespace

TEST_F(ProgramResources, DialogTemplateHoldsTheEightControlsInOrder) {
    const BYTE* data = Resource(RT_DIALOG, IDD_MAIN);
    ASSERT_NE(nullptr, data);
    Reader r(data);
    EXPECT_EQ(1, r.Word());
    EXPECT_EQ(0xFFFF, r.Word());
    EXPECT_EQ(0u, r.Dword());          // help id
    EXPECT_EQ(0u, r.Dword());          // extended style
    EXPECT_EQ(0x90CA0840u, r.Dword()); // style
    const WORD count = r.Word();
    EXPECT_EQ(8, count);
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(240, r.Short());
    EXPECT_EQ(157, r.Short());
    EXPECT_EQ("", r.SzOrOrd()); // no menu: it comes with the class
    EXPECT_EQ("DLGCLASS", r.SzOrOrd());
    EXPECT_EQ("Zavrik v1.0", r.SzOrOrd());
    EXPECT_EQ(8, r.Word());
    EXPECT_EQ(0, r.Word());
    EXPECT_EQ(0, r.Byte());
    EXPECT_EQ(0, r.Byte());
    EXPECT_EQ("MS Sans Serif", r.SzOrOrd());

    struct Control {
        DWORD id;
        const char* cls;
        const char* text;
        short x, y, cx, cy;
        DWORD style, exStyle;
    };
    const Control expected[8] = {
        {IDC_FILELIST, "SysListView32", "List2", 7, 65, 226, 65, 0x50818201, 0},
        {65535, "#128", "SFV Options", 7, 2, 226, 51, 0x50000007, 0},
        {IDC_SFVPATH, "#129", "", 43, 13, 184, 13, 0x50810080, 0},
        {IDC_BROWSE, "#128", "File:", 13, 13, 28, 13, 0x50010000, 0x200},
        {IDC_PROGRESS, "msctls_progress32", "Progress", 7, 56, 226, 6, 0x50000001, 0},
        {IDC_SUMMARY, "#128", "Include Summary", 13, 33, 70, 10, 0x50010003, 0},
        {IDC_CHECK, "#128", "Check", 181, 32, 46, 14, 0x50010000, 0},
        {IDC_MAKE, "#128", "Make", 132, 32, 46, 14, 0x50010000, 0},
    };
    for (int i = 0; i < count && i < 8; ++i) {
        SCOPED_TRACE(i);
        r.AlignDword();
        EXPECT_EQ(0u, r.Dword()); // help id
        EXPECT_EQ(expected[i].exStyle, r.Dword());
        EXPECT_EQ(expected[i].style, r.Dword());
        EXPECT_EQ(expected[i].x, r.Short());
        EXPECT_EQ(expected[i].y, r.Short());
        EXPECT_EQ(expected[i].cx, r.Short());
        EXPECT_EQ(expected[i].cy, r.Short());
        EXPECT_EQ(expected[i].id, r.Dword());
        // The resource compiler stores class names in upper case; the system
        // matches window classes without regard to case.
        EXPECT_EQ(0, lstrcmpiA(expected[i].cls, r.SzOrOrd().c_str())) << expected[i].cls;
        EXPECT_EQ(expected[i].text, r.SzOrOrd());
        EXPECT_EQ(0, r.Word()); // no creation data
    }
}

TEST_F(ProgramResources, MenuHasFourDropDownsWithTheirItems) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(IDR_MAINMENU));
    ASSERT_NE(nullptr, menu);
    struct Item {
        const char* text; // empty for a separator
        UINT id;
    };
    const std::vector<std::pair<std::string, std::vector<Item>>> expected = {
        {"File", {{"Associate *.sfv", IDM_ASSOCIATE}, {"", 0}, {"Exit", IDM_EXIT}}},
        {"Check", {{"Open SFV File", IDM_OPENSFV}, {"Check SFV File", IDM_CHECKSFV}}},
        {"Make",
         {{"Add Files", IDM_ADDFILES},
          {"Make SFV File", IDM_MAKESFV},
          {"", 0},
          {"Clear List", IDM_CLEARLIST}}},
        {"Help", {{"About", IDM_ABOUT}}},
    };
    ASSERT_EQ(static_cast<int>(expected.size()), GetMenuItemCount(menu));
    for (int i = 0; i < 4; ++i) {
        char text[64] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(expected[i].first, text);
        HMENU sub = GetSubMenu(menu, i);
        ASSERT_NE(nullptr, sub);
        ASSERT_EQ(static_cast<int>(expected[i].second.size()), GetMenuItemCount(sub));
        for (int j = 0; j < GetMenuItemCount(sub); ++j) {
            SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(j));
            const Item& item = expected[i].second[j];
            const UINT state = GetMenuState(sub, j, MF_BYPOSITION);
            GetMenuStringA(sub, j, text, sizeof text, MF_BYPOSITION);
            EXPECT_EQ(item.text, std::string(text));
            EXPECT_EQ(*item.text == '\0', (state & MF_SEPARATOR) != 0);
            if (item.id != 0) {
                EXPECT_EQ(0u, state & (MF_GRAYED | MF_DISABLED)); // all enabled in the resource
                EXPECT_EQ(item.id, GetMenuItemID(sub, j));
            }
        }
    }
    DestroyMenu(menu);
}

TEST_F(ProgramResources, IconGroupHoldsTwoSixteenColourImagesOfTheirExactSizes) {
    DWORD groupSize = 0;
    const BYTE* group = Resource(RT_GROUP_ICON, IDI_MAIN, &groupSize);
    ASSERT_NE(nullptr, group);
    Reader r(group);
    EXPECT_EQ(0, r.Word());
    EXPECT_EQ(1, r.Word());
    ASSERT_EQ(2, r.Word());
    const int sizes[2] = {32, 16};
    const DWORD bytes[2] = {744, 296};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sizes[i], r.Byte());
        EXPECT_EQ(sizes[i], r.Byte());
        EXPECT_EQ(16, r.Byte()); // colours
        EXPECT_EQ(0, r.Byte());
        EXPECT_EQ(1, r.Word()); // planes
        EXPECT_EQ(4, r.Word()); // bits per pixel
        EXPECT_EQ(bytes[i], r.Dword());
        const WORD imageId = r.Word();
        DWORD imageSize = 0;
        const BYTE* image = Resource(RT_ICON, imageId, &imageSize);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(bytes[i], imageSize);
        Reader header(image);
        EXPECT_EQ(40u, header.Dword());
        EXPECT_EQ(static_cast<DWORD>(sizes[i]), header.Dword());
        EXPECT_EQ(static_cast<DWORD>(sizes[i] * 2), header.Dword()); // image and mask
    }
}

TEST_F(ProgramResources, HoldsNoOtherKindsOfResource) {
    std::vector<ULONG_PTR> types;
    EnumResourceTypesA(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
    std::vector<ULONG_PTR> expected = {
        reinterpret_cast<ULONG_PTR>(RT_ICON), reinterpret_cast<ULONG_PTR>(RT_MENU),
        reinterpret_cast<ULONG_PTR>(RT_DIALOG), reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON),
        reinterpret_cast<ULONG_PTR>(RT_VERSION)};
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, types);
}

// ---- zavrik-modern.exe: the same program with one more resource, its manifest,
// and a version resource that names it.

namespace {

// Every resource of a module by type, id and language, with its bytes.
using ResourceMap = std::map<std::string, std::string>;

std::string ResourceKey(LPCSTR type, LPCSTR name, WORD language) {
    auto part = [](LPCSTR id) {
        return IS_INTRESOURCE(id) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id))
                                  : std::string(id);
    };
    return part(type) + "/" + part(name) + "/" + std::to_string(language);
}

struct Collecting {
    HMODULE module;
    ResourceMap* resources;
};

BOOL CALLBACK CollectLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language,
                              LONG_PTR context) {
    auto* collecting = reinterpret_cast<Collecting*>(context);
    HRSRC found = FindResourceExA(module, type, name, language);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    (*collecting->resources)[ResourceKey(type, name, language)] =
        std::string(bytes, SizeofResource(module, found));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
    EnumResourceLanguagesA(module, type, name, CollectLanguage, context);
    return TRUE;
}

BOOL CALLBACK CollectTypeNames(HMODULE module, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(module, type, CollectName, context);
    return TRUE;
}

ResourceMap ResourcesOf(const std::string& path) {
    ResourceMap resources;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(nullptr, module) << "cannot load " << path;
    if (module != nullptr) {
        Collecting collecting{module, &resources};
        EnumResourceTypesA(module, CollectTypeNames, reinterpret_cast<LONG_PTR>(&collecting));
        FreeLibrary(module);
    }
    return resources;
}

// The sections an exe maps into memory to run, resources left out, by name,
// each with its address and bytes.
std::map<std::string, std::string> RunningSections(const std::string& image) {
    std::map<std::string, std::string> sections;
    if (image.size() < sizeof(IMAGE_DOS_HEADER)) {
        return sections;
    }
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
    const std::size_t table = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    sections["entry point"] = std::to_string(nt.OptionalHeader.AddressOfEntryPoint);
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER header;
        std::memcpy(&header, image.data() + table + i * sizeof header, sizeof header);
        const std::string name(reinterpret_cast<const char*>(header.Name),
                               strnlen(reinterpret_cast<const char*>(header.Name), 8));
        if ((header.Characteristics & IMAGE_SCN_MEM_DISCARDABLE) != 0 || name == ".rsrc") {
            continue;
        }
        const DWORD size = std::min(header.SizeOfRawData, header.Misc.VirtualSize);
        sections[name] = std::to_string(header.VirtualAddress) + ":" +
                         image.substr(header.PointerToRawData, size);
    }
    return sections;
}

const char kActiveCodePageUtf8[] =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
    "UTF-8</activeCodePage>";

} // namespace

TEST(ModernBuildResources, HoldsEveryResourceOfTheStandardBuildByteForBytePlusItsManifest) {
    const ResourceMap standard = ResourcesOf(ProgramPath());
    ResourceMap utf8 = ResourcesOf(ProgramPath("ZAVRIK_MODERN_EXE"));
    ASSERT_FALSE(standard.empty());
    const std::string manifestKey = ResourceKey(RT_MANIFEST, MAKEINTRESOURCEA(1), 1033);
    ASSERT_EQ(1u, utf8.count(manifestKey));
    const std::string manifest = utf8[manifestKey];
    EXPECT_NE(std::string::npos, manifest.find(kActiveCodePageUtf8)) << manifest;
    utf8.erase(manifestKey);
    // Each program's version resource names its own file and description.
    const std::string versionKey = ResourceKey(RT_VERSION, MAKEINTRESOURCEA(1), 1033);
    ASSERT_EQ(1u, standard.count(versionKey));
    ASSERT_EQ(1u, utf8.count(versionKey));
    EXPECT_NE(standard.at(versionKey), utf8.at(versionKey));
    ResourceMap standardWithoutVersion = standard;
    standardWithoutVersion.erase(versionKey);
    utf8.erase(versionKey);
    EXPECT_TRUE(standardWithoutVersion == utf8)
        << standardWithoutVersion.size() << " resources against " << utf8.size();
}

TEST(ModernBuildResources, RunsTheSameCodeAndDataAsTheStandardBuild) {
    const auto standard = RunningSections(ReadTestFile(ProgramPath()));
    const auto utf8 = RunningSections(ReadTestFile(ProgramPath("ZAVRIK_MODERN_EXE")));
    ASSERT_GT(standard.size(), 3u);
    ASSERT_EQ(standard.size(), utf8.size());
    for (const auto& [name, bytes] : standard) {
        const auto other = utf8.find(name);
        ASSERT_NE(utf8.end(), other) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}
