// The names Add Files forms from what its dialog returns, in the code page of
// the build that runs it: a name is listed whole or left out and counted,
// never cut inside a character. Wine's file system cannot make names of more
// than 255 bytes, so they are formed here from the dialog's own layout.
#include <gtest/gtest.h>

#include "window/jobs/AddFiles_win.h"

#include <string>
#include <vector>

namespace {

struct Formed {
    std::vector<std::string> names;
    zavrik::LeftOutCounts leftOut;
};

// One file's full path, as the dialog returns a single pick.
Formed FormOne(const std::wstring& folder, const std::wstring& name) {
    std::wstring selection = folder + name;
    selection.append(2, L'\0');
    Formed formed;
    FormPickedNames(
        selection.data(), selection.size(), folder.size(),
        [](void* context, const char* n) {
            static_cast<Formed*>(context)->names.push_back(n);
            return true;
        },
        &formed, formed.leftOut);
    return formed;
}

std::wstring Repeat(const wchar_t* piece, int times) {
    std::wstring text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct Case {
    const char* what;
    std::wstring folder;
    std::wstring name;
    std::string listed; // the bytes listed; empty when left out
    std::uint32_t tooLong, notInCodePage;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Formed formed = FormOne(c.folder, c.name);
        EXPECT_EQ(c.listed.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{c.listed},
                  formed.names);
        EXPECT_EQ(c.tooLong, formed.leftOut.tooLong);
        EXPECT_EQ(c.notInCodePage, formed.leftOut.notInCodePage);
    }
}

} // namespace

TEST(PickedNames, AreListedWholeOrLeftOutInTheCodePageOfTheBuild) {
    if (GetACP() == CP_UTF8) {
        // A CJK character is three bytes: 85 of them fill an entry's 255, and
        // the 86th would be cut after its first byte.
        ExpectCases({
            {"85 CJK", L"C:\\", Repeat(L"\u8A9E", 85),
             [] {
                 std::string s;
                 for (int i = 0; i < 85; ++i) {
                     s += "\xE8\xAA\x9E";
                 }
                 return s;
             }(),
             0, 0},
            {"86 CJK", L"C:\\", Repeat(L"\u8A9E", 86), "", 1, 0},
            {"Greek", L"C:\\d\\", L"\u03A9.txt", "\xCE\xA9.txt", 0, 0},
            {"a lone surrogate", L"C:\\d\\", L"\xD800.txt", "", 0, 1},
        });
        return;
    }
    ExpectCases({
        {"255 bytes at a root", L"C:\\", Repeat(L"\u00E9", 251) + L".txt",
         std::string(251, '\xE9') + ".txt", 0, 0},
        {"256 bytes", L"C:\\", Repeat(L"\u00E9", 252) + L".txt", "", 1, 0},
        {"a full path of 259", L"C:\\d\\", Repeat(L"\u00E9", 250) + L".txt",
         std::string(250, '\xE9') + ".txt", 0, 0},
        {"a full path of 260", L"C:\\d\\", Repeat(L"\u00E9", 251) + L".txt", "", 1, 0},
        {"Greek", L"C:\\d\\", L"\u03A9.txt", "", 0, 1},
    });
}

// Several picks come as the folder, then each name; a name left out leaves
// the others listed, in order.
TEST(PickedNames, SeveralPicksKeepTheirOrderAroundOneLeftOut) {
    std::wstring selection = L"C:\\d";
    selection += L'\0';
    const std::size_t offset = selection.size();
    for (const std::wstring& name :
         {std::wstring(L"b.txt"), Repeat(L"x", 256), std::wstring(L"a.txt")}) {
        selection += name;
        selection += L'\0';
    }
    selection += L'\0';
    Formed formed;
    FormPickedNames(
        selection.data(), selection.size(), offset,
        [](void* context, const char* n) {
            static_cast<Formed*>(context)->names.push_back(n);
            return true;
        },
        &formed, formed.leftOut);
    EXPECT_EQ((std::vector<std::string>{"b.txt", "a.txt"}), formed.names);
    EXPECT_EQ(1u, formed.leftOut.tooLong);
}
