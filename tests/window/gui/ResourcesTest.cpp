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

// A cursor over packed resource data: each read moves it past the field, so the calls must follow
// the layout exactly. It knows no length and does not check for the end. Fields are copied with
// memcpy because they need not lie on an aligned address.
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
    // Reads the same 16 bits as Word but as a signed number, which is how a template stores
    // positions and sizes.
    short Short() { return static_cast<short>(Word()); }
    // A string or an ordinal, as the template stores either.
    std::string SzOrOrd() {
        // The first word decides. FFFF means that an ordinal follows, so FFFF 0080 gives "#128". 0
        // is an empty string and takes up just that word. Anything else is the first UTF-16
        // character of a text ending in 0; each is cut to one byte, which is enough for the ASCII
        // texts compared here.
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
    // Rounds the offset from the start of the resource up to a multiple of 4: 170 becomes 172,
    // while 104 stays.
    void AlignDword() { p_ = start_ + ((p_ - start_ + 3) & ~3); }
    BYTE Byte() { return *p_++; }

  private:
    const BYTE* p_;
    const BYTE* start_;
};

class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loaded as data, the program's code does not run; only its resources can be read.
        module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << "cannot load " << ProgramPath();
    }
    void TearDown() override {
        if (module) {
            FreeLibrary(module);
        }
    }
    // Finds a resource in US English only and gives null when there is none, leaving size
    // untouched. The bytes belong to the loaded module, so the pointer is good until TearDown
    // frees it.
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

// The standard types arrive as small integers in place of a string pointer, so they are kept as
// numbers. The last argument carries the caller's vector, and TRUE asks for the next type.
BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR list) {
    reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(type));
    return TRUE;
}

} // namespace

TEST_F(ProgramResources, DialogTemplateHoldsTheEightControlsInOrder) {
    const BYTE* data = Resource(RT_DIALOG, IDD_MAIN);
    ASSERT_NE(nullptr, data);
    Reader r(data);
    // Version 1 and then FFFF mark the extended form of a dialog template. In it the help id and
    // the extended style come before the style, and each control has a help id too.
    EXPECT_EQ(1, r.Word());
    EXPECT_EQ(0xFFFF, r.Word());
    EXPECT_EQ(0u, r.Dword());          // help id
    EXPECT_EQ(0u, r.Dword());          // extended style
    // Bit 0x40 of this style is DS_SETFONT. Because it is set, the font's size, weight, italic
    // flag, character set and name follow the caption and have to be read before the first
    // control.
    EXPECT_EQ(0x90CA0840u, r.Dword()); // style
    const WORD count = r.Word();
    EXPECT_EQ(8, count);
    // Position, then width and height, in dialog units rather than pixels.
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
    // #128 is the system's button class and #129 its edit class. The group box, the check box and
    // the push buttons are all #128; the low bits of the style tell them apart: 7, 3 and 0.
    const Control expected[8] = {
        {IDC_FILELIST, "SysListView32", "List2", 7, 65, 226, 65, 0x50819201, 0},
        {65535, "#128", "SFV Options", 7, 2, 226, 51, 0x50000007, 0},
        {IDC_SFVPATH, "#129", "", 43, 13, 184, 13, 0x50810080, 0},
        {IDC_BROWSE, "#128", "File:", 13, 13, 28, 13, 0x50010000, 0x200},
        {IDC_PROGRESS, "msctls_progress32", "Progress", 7, 56, 226, 6, 0x50000001, 0},
        {IDC_SUMMARY, "#128", "Include Summary", 13, 33, 70, 10, 0x50010003, 0},
        {IDC_CHECK, "#128", "Check", 181, 32, 46, 14, 0x50010000, 0},
        {IDC_MAKE, "#128", "Make", 132, 32, 46, 14, 0x50010000, 0},
    };
    // Bounded by the file's count and by the table, so a template with more controls does not read
    // past expected.
    for (int i = 0; i < count && i < 8; ++i) {
        SCOPED_TRACE(i);
        // Each control starts on a multiple of 4, while the texts before it can end between two.
        // The header ends at offset 104, so the list starts there; it ends at 170, and the next
        // control starts at 172. Without this step every field after the first control would be
        // read 2 bytes too early.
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
    // The loop below runs to 4, so a different count has to stop the test here.
    ASSERT_EQ(static_cast<int>(expected.size()), GetMenuItemCount(menu));
    for (int i = 0; i < 4; ++i) {
        char text[64] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(expected[i].first, text);
        HMENU sub = GetSubMenu(menu, i);
        ASSERT_NE(nullptr, sub);
        ASSERT_EQ(static_cast<int>(expected[i].second.size()), GetMenuItemCount(sub));
        // Items are asked for by position, since a separator has no id of its own to find it by.
        // An empty text in the table must go with the separator flag, and its 0 skips the checks
        // of state and id.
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
    // This frees the drop-downs as well; the handles from GetSubMenu are not destroyed on their
    // own.
    DestroyMenu(menu);
}

TEST_F(ProgramResources, IconGroupHoldsTwoSixteenColourImagesOfTheirExactSizes) {
    DWORD groupSize = 0;
    // The group is only a directory: three words (0, then 1 for icons, then the number of images)
    // and one entry for each image. The pixels are in RT_ICON resources of their own.
    const BYTE* group = Resource(RT_GROUP_ICON, IDI_MAIN, &groupSize);
    ASSERT_NE(nullptr, group);
    Reader r(group);
    EXPECT_EQ(0, r.Word());
    EXPECT_EQ(1, r.Word());
    ASSERT_EQ(2, r.Word());
    const int sizes[2] = {32, 16};
    // Each size is the sum of header, palette, pixels and mask. For 32 by 32: 40 + 16 * 4 + 512 +
    // 128 = 744. For 16 by 16: 40 + 64 + 128 + 64 = 296, where each mask row of 2 bytes is padded
    // to 4.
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
        // Where an .ico file has an offset, the resource has the id of the image, which is looked
        // up with it here.
        const WORD imageId = r.Word();
        DWORD imageSize = 0;
        const BYTE* image = Resource(RT_ICON, imageId, &imageSize);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(bytes[i], imageSize);
        Reader header(image);
        // The image starts with a BITMAPINFOHEADER of 40 bytes, followed in it by width and
        // height.
        EXPECT_EQ(40u, header.Dword());
        EXPECT_EQ(static_cast<DWORD>(sizes[i]), header.Dword());
        // An icon's height counts the colour image and the mask below it, so the 32 pixel icon
        // says 64.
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
    // Both are sorted, so the comparison does not depend on the order in which the types are
    // reported.
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, types);
}

// ---- zavrik-modern.exe: the same resources but its menu, which adds Save
// Results..., and its version, which names it; and one more, its manifest.

namespace {

// Every resource of a module by type, id and language, with its bytes.
using ResourceMap = std::map<std::string, std::string>;

// A number gets a "#" before it, which keeps it apart from a name: the manifest, type 24 and id 1
// in US English, becomes "#24/#1/1033". The test for a number comes first, since such a value is
// not a pointer to any text.
std::string ResourceKey(LPCSTR type, LPCSTR name, WORD language) {
    auto part = [](LPCSTR id) {
        return IS_INTRESOURCE(id) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id))
                                  : std::string(id);
    };
    return part(type) + "/" + part(name) + "/" + std::to_string(language);
}

// What the three callbacks below hand on to each other through their LONG_PTR argument. It lives
// on the stack of ResourcesOf, which is enough because the enumeration ends before that function
// returns.
struct Collecting {
    HMODULE module;
    ResourceMap* resources;
};

// The innermost callback, called once for each language of a resource. It copies the bytes, since
// the map is used after the module is freed, and gives their length so that zero bytes do not end
// the copy.
BOOL CALLBACK CollectLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language,
                              LONG_PTR context) {
    auto* collecting = reinterpret_cast<Collecting*>(context);
    HRSRC found = FindResourceExA(module, type, name, language);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    (*collecting->resources)[ResourceKey(type, name, language)] =
        std::string(bytes, SizeofResource(module, found));
    return TRUE;
}

// The middle step: one call for each name of a type, going on to its languages. Returning TRUE
// here and in the others keeps the enumeration going.
BOOL CALLBACK CollectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
    EnumResourceLanguagesA(module, type, name, CollectLanguage, context);
    return TRUE;
}

// The outermost step: one call for each type, going on to its names.
BOOL CALLBACK CollectTypeNames(HMODULE module, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(module, type, CollectName, context);
    return TRUE;
}

ResourceMap ResourcesOf(const std::string& path) {
    ResourceMap resources;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // ASSERT_NE returns without a value and so cannot stand in a function that returns one. A
    // failed load is recorded and gives an empty map.
    EXPECT_NE(nullptr, module) << "cannot load " << path;
    if (module != nullptr) {
        Collecting collecting{module, &resources};
        EnumResourceTypesA(module, CollectTypeNames, reinterpret_cast<LONG_PTR>(&collecting));
        FreeLibrary(module);
    }
    return resources;
}

// A menu bar as lines "popup/item: text id state", separators as "-".
std::vector<std::string> MenuLines(const std::string& path) {
    std::vector<std::string> lines;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMENU menu = module != nullptr ? LoadMenuA(module, MAKEINTRESOURCEA(IDR_MAINMENU)) : nullptr;
    EXPECT_NE(nullptr, menu) << path;
    // A menu that did not load skips the loop, so the clean-up below is reached either way and the
    // result is empty.
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        HMENU sub = GetSubMenu(menu, i);
        for (int j = 0; sub != nullptr && j < GetMenuItemCount(sub); ++j) {
            char item[64] = "";
            GetMenuStringA(sub, j, item, sizeof item, MF_BYPOSITION);
            const UINT state = GetMenuState(sub, j, MF_BYPOSITION);
            // A separator in File gives "File: -". Other items carry their id, so two programs
            // compare equal only if the commands match as well as the texts.
            lines.push_back(std::string(text) + ": " +
                            ((state & MF_SEPARATOR) != 0
                                 ? std::string("-")
                                 : std::string(item) + " " + std::to_string(GetMenuItemID(sub, j)) +
                                       ((state & MF_GRAYED) != 0 ? " greyed" : "")));
        }
    }
    if (menu != nullptr) {
        DestroyMenu(menu);
    }
    if (module != nullptr) {
        FreeLibrary(module);
    }
    return lines;
}

std::string ManifestOf(const std::string& path) {
    // Looking up a missing key gives an empty string, not an error; the searches for the settings
    // then fail. 1033 is US English.
    return ResourcesOf(path)[ResourceKey(RT_MANIFEST, MAKEINTRESOURCEA(1), 1033)];
}

} // namespace

TEST(ModernBuildResources,
     HoldsEveryResourceOfTheClassicBuildByteForByteButMenuVersionAndListStyle) {
    const ResourceMap classic = ResourcesOf(ProgramPath());
    // Not const, because each resource is taken out once it is accounted for. What remains at the
    // end has to match the classic build's remainder byte for byte.
    ResourceMap modern = ResourcesOf(ProgramPath("ZAVRIK_MODERN_EXE"));
    ASSERT_FALSE(classic.empty());
    const std::string manifestKey = ResourceKey(RT_MANIFEST, MAKEINTRESOURCEA(1), 1033);
    // The manifest is the one resource the modern build has in addition, so it must be there and
    // is removed before the comparison.
    ASSERT_EQ(1u, modern.count(manifestKey));
    modern.erase(manifestKey);
    // Each program's version resource names its own file and description; the
    // menus are compared item by item below.
    ResourceMap classicRest = classic;
    for (const std::string& key : {ResourceKey(RT_VERSION, MAKEINTRESOURCEA(1), 1033),
                                   ResourceKey(RT_MENU, MAKEINTRESOURCEA(IDR_MAINMENU), 1033)}) {
        // Both are asserted first, because at() throws on a missing key. The contents are expected
        // to differ; equal ones would mean the modern build did not get its own.
        ASSERT_EQ(1u, classic.count(key)) << key;
        ASSERT_EQ(1u, modern.count(key)) << key;
        EXPECT_NE(classic.at(key), modern.at(key)) << key;
        classicRest.erase(key);
        modern.erase(key);
    }
    // The dialog differs in its list's style alone: without LVS_NOSORTHEADER,
    // the header's items are buttons.
    const std::string dialogKey = ResourceKey(RT_DIALOG, MAKEINTRESOURCEA(IDD_MAIN), 1033);
    ASSERT_EQ(1u, classic.count(dialogKey));
    ASSERT_EQ(1u, modern.count(dialogKey));
    std::string dialog = classic.at(dialogKey);
    const std::string classicList("\x01\x92\x81\x50", 4); // 0x50819201, little-endian
    const std::size_t at = dialog.find(classicList);
    ASSERT_NE(std::string::npos, at);
    // The four bytes must occur just once, or the replacement below could change something other
    // than the list's style.
    ASSERT_EQ(std::string::npos, dialog.find(classicList, at + 1));
    // 0x50819201 without 0x8000, the LVS_NOSORTHEADER bit, is 0x50811201, so only the second byte
    // changes, from 92 to 12. The patched classic dialog must equal the modern one, which shows
    // any other difference as a failure.
    EXPECT_EQ(dialog.replace(at, 4, "\x01\x12\x81\x50", 4), modern.at(dialogKey));
    classicRest.erase(dialogKey);
    modern.erase(dialogKey);
    // Compared inside EXPECT_TRUE so that a failure prints the two counts and not the raw bytes of
    // every resource.
    EXPECT_TRUE(classicRest == modern)
        << classicRest.size() << " resources against " << modern.size();
}

TEST(ModernBuildResources, MenuIsTheClassicOneWithSaveResultsGreyedAtTheHeadOfFile) {
    std::vector<std::string> expected = MenuLines(ProgramPath());
    ASSERT_FALSE(expected.empty());
    // Both lines go in before the first, in this order, so the classic items follow with texts,
    // ids and order unchanged.
    expected.insert(
        expected.begin(),
        {"File: Save Results... " + std::to_string(IDM_SAVERESULTS) + " greyed", "File: -"});
    EXPECT_EQ(expected, MenuLines(ProgramPath("ZAVRIK_MODERN_EXE")));
}

// What the manifest asks of the system, each a setting Windows reads from it.
TEST(ModernBuildResources, ManifestAsksForVisualStylesDpiAwarenessUtf8AndTheSupportedSystems) {
    const std::string manifest = ManifestOf(ProgramPath("ZAVRIK_MODERN_EXE"));
    // Each is searched for as plain text, so the spacing and the order of attributes in the
    // manifest count too. dpiAware is what older systems read; those that know dpiAwareness take
    // the first value in its list that they support.
    const char* settings[] = {
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        R"(publicKeyToken="6595b64144ccf1df")",
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
        "PerMonitorV2, PerMonitor</dpiAwareness>",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
        "UTF-8</activeCodePage>",
        R"(<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">)",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    for (const char* setting : settings) {
        EXPECT_NE(std::string::npos, manifest.find(setting)) << setting << "\n" << manifest;
    }
}
