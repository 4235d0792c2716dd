// The sizes of listed files as folder listings answer them: a size only when
// the listing can give the one an open would, missing only when no open could
// find the file, and each folder listed once.
#include <gtest/gtest.h>

#include "tests/window/TestFiles.h"
#include "window/checksum/FolderSizes_win.h"

#include <string>
#include <vector>

namespace {

// A name in the process code page, from UTF-16.
std::string InCodePage(const std::wstring& wide) {
    char bytes[MAX_PATH * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

// A tree in a fresh folder, made the current folder while a test runs:
//   a.txt (3 bytes), empty.bin (0), Sub/deep.dat (5000), Sub/Inner/x.txt (7),
//   été.txt (11), "a long file name.text" (2), folder.txt/ (a folder)
class FolderSizesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GetCurrentDirectoryA(sizeof before, before);
        root = MakeTestFolder("folder-sizes");
        ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
        CreateDirectoryA("Sub", nullptr);
        CreateDirectoryA("Sub\\Inner", nullptr);
        CreateDirectoryA("folder.txt", nullptr);
        WriteTestFile("a.txt", "abc");
        WriteTestFile("empty.bin", "");
        WriteTestFile("Sub\\deep.dat", std::string(5000, 'd'));
        WriteTestFile("Sub\\Inner\\x.txt", "1234567");
        WriteTestFile("a long file name.text", "ln");
        HANDLE file = CreateFileW(L"\u00E9t\u00E9.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << "no name beyond ASCII on this disk";
        DWORD written = 0;
        WriteFile(file, "eleven byte", 11, &written, nullptr);
        CloseHandle(file);
        sizes = NewFolderSizes();
        ASSERT_NE(nullptr, sizes);
    }
    void TearDown() override {
        FreeFolderSizes(sizes);
        SetCurrentDirectoryA(before);
    }

    char before[MAX_PATH] = "";
    std::string root;
    FolderSizes* sizes = nullptr;
};

struct Case {
    std::string name;
    SizeKnown known;
    uint64_t size;
};

const char* KnownText(SizeKnown known) {
    switch (known) {
    case SizeKnown::Found: return "Found";
    case SizeKnown::NotThere: return "NotThere";
    case SizeKnown::Unknown: return "Unknown";
    }
    return "?";
}

void ExpectAnswers(FolderSizes& sizes, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeAnswer answer = SizeOfListedName(sizes, c.name.c_str());
        EXPECT_STREQ(KnownText(c.known), KnownText(answer.known));
        EXPECT_EQ(c.size, answer.size);
    }
}

} // namespace

TEST_F(FolderSizesTest, GivesTheSizesOfListedFilesInAnyLetterCase) {
    ExpectAnswers(*sizes, {
                              {"a.txt", SizeKnown::Found, 3},
                              {"A.TXT", SizeKnown::Found, 3},
                              {"empty.bin", SizeKnown::Found, 0},
                              {"Sub\\deep.dat", SizeKnown::Found, 5000},
                              {"sub/DEEP.dat", SizeKnown::Found, 5000},
                              {"SUB/Inner\\X.txt", SizeKnown::Found, 7},
                              {InCodePage(L"\u00E9t\u00E9.txt"), SizeKnown::Found, 11},
                              {InCodePage(L"\u00C9T\u00C9.TXT"), SizeKnown::Found, 11},
                          });
}

// A folder that is not there holds no file: answering Unknown would have the
// caller open every one of its names only to fail, and nothing there can open.
TEST_F(FolderSizesTest, AnswersMissingWhenNoOpenCouldFindTheFile) {
    ExpectAnswers(*sizes, {
                              {"b.txt", SizeKnown::NotThere, 0},
                              {"Sub\\a.txt", SizeKnown::NotThere, 0},
                              {"Sub/Inner/y.txt", SizeKnown::NotThere, 0},
                              {"Nowhere\\a.txt", SizeKnown::NotThere, 0},
                              {"Nowhere\\Deeper\\a.txt", SizeKnown::NotThere, 0},
                          });
}

TEST_F(FolderSizesTest, LeavesToAnOpenWhatAListingCannotTell) {
    wchar_t shortName[MAX_PATH] = L"";
    GetShortPathNameW(L"a long file name.text", shortName, MAX_PATH);
    ASSERT_STRNE(L"a long file name.text", shortName);
    ASSERT_TRUE(FileExists(InCodePage(shortName)));
    ExpectAnswers(*sizes, {
                              {"", SizeKnown::Unknown, 0},
                              {"folder.txt", SizeKnown::Unknown, 0}, // a folder, not a file
                              {"Sub\\Inner", SizeKnown::Unknown, 0}, // the same in a subfolder
                              {"Sub\\..\\a.txt", SizeKnown::Unknown, 0},
                              {".\\a.txt", SizeKnown::Unknown, 0},
                              {"Sub\\.\\deep.dat", SizeKnown::Unknown, 0},
                              {"Sub\\\\deep.dat", SizeKnown::Unknown, 0},
                              {"Sub\\", SizeKnown::Unknown, 0},
                              {"a.txt.", SizeKnown::Unknown, 0}, // opens a.txt
                              {"a.txt ", SizeKnown::Unknown, 0}, // the same
                              {"Sub.\\deep.dat", SizeKnown::Unknown, 0},
                              {"a*.txt", SizeKnown::Unknown, 0},
                              {"a?txt", SizeKnown::Unknown, 0},
                              {"a.txt:stream", SizeKnown::Unknown, 0},
                              {"C:a.txt", SizeKnown::Unknown, 0},
                              {"\\a.txt", SizeKnown::Unknown, 0},
                              {"/a.txt", SizeKnown::Unknown, 0},
                              {root + "\\a.txt", SizeKnown::Unknown, 0},
                              {"\\\\server\\share\\a.txt", SizeKnown::Unknown, 0},
                              {"\\\\?\\" + root + "\\a.txt", SizeKnown::Unknown, 0},
                              {"\\\\.\\NUL", SizeKnown::Unknown, 0},
                              // Not in the listing, yet opens as the short name of one.
                              {InCodePage(shortName), SizeKnown::Unknown, 0},
                              // Beyond ASCII the file system's case folding may match
                              // what the listing's does not.
                              {InCodePage(L"\u00E0.txt"), SizeKnown::Unknown, 0},
                          });
}

TEST_F(FolderSizesTest, ListsEachFolderOnceInWhateverCaseAndSeparatorsItIsNamed) {
    ExpectAnswers(*sizes, {
                              {"a.txt", SizeKnown::Found, 3},
                              {"b.txt", SizeKnown::NotThere, 0},
                              {"empty.bin", SizeKnown::Found, 0},
                              {"Sub\\deep.dat", SizeKnown::Found, 5000},
                              {"sub/nothing", SizeKnown::NotThere, 0},
                              {"SUB\\DEEP.DAT", SizeKnown::Found, 5000},
                              {"Sub/Inner/x.txt", SizeKnown::Found, 7},
                              {"sub\\inner\\X.TXT", SizeKnown::Found, 7},
                              {"Nowhere\\a.txt", SizeKnown::NotThere, 0},
                              {"nowhere\\b.txt", SizeKnown::NotThere, 0},
                          });
    // The current folder, Sub, Sub\Inner and Nowhere.
    EXPECT_EQ(4u, FolderListingsMade(*sizes));
}

// Enough names in one folder that the tables grow several times over.
TEST_F(FolderSizesTest, KeepsEveryNameOfAFolderOfThousands) {
    CreateDirectoryA("Many", nullptr);
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i) {
        WriteTestFile("Many\\f" + std::to_string(i), std::string(i % 17, 'x'));
    }
    for (int i = 0; i < kFiles; ++i) {
        const SizeAnswer answer = SizeOfListedName(*sizes, ("many\\F" + std::to_string(i)).c_str());
        ASSERT_EQ(SizeKnown::Found, answer.known) << i;
        ASSERT_EQ(static_cast<uint64_t>(i % 17), answer.size) << i;
    }
    EXPECT_EQ(SizeKnown::NotThere, SizeOfListedName(*sizes, "Many\\missing").known);
    EXPECT_EQ(1u, FolderListingsMade(*sizes));
}
