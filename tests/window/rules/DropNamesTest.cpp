/*
 * Checks the rules that turn dropped paths into list entries: which folder the names are relative
 * to, which items are left out and why, how that is reported, and in what order a folder's entries
 * are listed. The folder rules return a length that is applied to the first path, so that path
 * decides the drive and the letter case. Folders are written with their trailing backslash
 * throughout, which is what keeps "C:\ab" apart from "C:\a\".
 */
#include "window/rules/DropNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zavrik {
namespace {

TEST(DropNames, CommonFolderIsTheDeepestFolderHoldingEveryItem) {
    struct Case {
        std::vector<std::string_view> paths;
        std::string_view folder; // empty: none
    };
    const Case cases[] = {
        {{"C:\\a\\x.txt"}, "C:\\a\\"},
        {{"C:\\a\\photos"}, "C:\\a\\"}, // a dropped folder is named from its parent
        {{"C:\\a\\x.txt", "C:\\a\\y.txt"}, "C:\\a\\"},
        {{"C:\\a\\b\\x.txt", "C:\\a\\c\\y.txt"}, "C:\\a\\"},
        {{"C:\\a\\b\\x.txt", "C:\\a\\x.txt"}, "C:\\a\\"},
        {{"C:\\ab\\x.txt", "C:\\ac\\y.txt"}, "C:\\"},  // a common prefix is not a folder
        {{"C:\\A\\x.txt", "c:\\a\\y.txt"}, "C:\\A\\"}, // letter case does not part them
        {{"C:\\x.txt"}, "C:\\"},
        {{"C:\\x.txt", "D:\\y.txt"}, ""},
        {{"\\\\server\\share\\a\\x", "\\\\server\\share\\b\\y"}, "\\\\server\\share\\"},
        {{"\\\\server\\one\\x", "\\\\server\\two\\y"}, ""},
        {{"x.txt"}, ""}, // no folder at all
        {{}, ""},
    };
    for (const Case& c : cases) {
        const std::size_t length = CommonFolderLength(c.paths);
        // The length counts characters of the first path, trailing backslash included, so the
        // folder keeps that path's spelling. An empty drop has no first path to cut; its row shows
        // only that the call copes with no paths.
        const std::string_view folder =
            c.paths.empty() ? std::string_view() : c.paths[0].substr(0, length);
        EXPECT_EQ(c.folder, folder) << (c.paths.empty() ? "(none)" : c.paths[0]);
    }
}

TEST(DropNames, DropFolderHoldsTheItemsOnTheFirstItemsDrive) {
    struct Case {
        std::vector<std::string_view> paths;
        std::string_view folder;
    };
    // Items on another drive than the first are passed over instead of leaving no folder: in the
    // third row "D:\y.txt" is ignored and the two C: paths share "C:\a\". CommonFolderLength gives
    // nothing for such a mix.
    const Case cases[] = {
        {{"C:\\a\\x.txt", "C:\\a\\b\\y.txt"}, "C:\\a\\"}, // as the common folder
        {{"C:\\a\\x.txt", "D:\\y.txt", "C:\\a\\z.txt"}, "C:\\a\\"},
        {{"C:\\a\\b\\x.txt", "D:\\y.txt", "C:\\a\\c\\z.txt"}, "C:\\a\\"},
        {{"x.txt", "D:\\y.txt"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder, c.paths[0].substr(0, DropFolderLength(c.paths))) << c.paths[0];
    }
}

TEST(DropNames, NamesAListEntryCannotHoldAreLeftOutWithTheirReason) {
    struct Case {
        std::string name;
        std::size_t fullPathLength;
        LeftOutReason reason;
    };
    // Two limits apply separately: a name may have 255 bytes, any "sub\" before it included, and a
    // full path 259. A question mark marks a name the code page could not hold, and that reason
    // comes before length: the last name has 301 bytes and is still NotInCodePage.
    const Case cases[] = {
        {"x.txt", 8, LeftOutReason::None},
        {std::string(255, 'n'), 258, LeftOutReason::None},
        {std::string(256, 'n'), 259, LeftOutReason::TooLong},
        {"sub\\" + std::string(251, 'n'), 258, LeftOutReason::None}, // 255 with "sub\"
        {"sub\\" + std::string(252, 'n'), 259, LeftOutReason::TooLong},
        {std::string(155, 'n'), 259, LeftOutReason::None},
        {std::string(156, 'n'), 260, LeftOutReason::TooLong}, // past what file calls take
        {"d?j\xE0.txt", 12, LeftOutReason::NotInCodePage},
        {"?" + std::string(300, 'n'), 304, LeftOutReason::NotInCodePage},
    };
    for (const Case& c : cases) {
        // Compared as int so that a mismatch prints readable numbers.
        EXPECT_EQ(static_cast<int>(c.reason),
                  static_cast<int>(WhyLeftOut(c.name, c.fullPathLength)))
            << c.name.size() << " bytes: " << c.name.substr(0, 40);
    }
}

TEST(DropNames, OnlyPathsInsideTheFolderAreInIt) {
    EXPECT_TRUE(IsInFolder("C:\\a\\x.txt", "C:\\a\\"));
    EXPECT_TRUE(IsInFolder("c:\\A\\b\\x.txt", "C:\\a\\")); // either letter case
    EXPECT_FALSE(IsInFolder("D:\\a\\x.txt", "C:\\a\\"));
    EXPECT_FALSE(IsInFolder("C:\\ab\\x.txt", "C:\\a\\"));
    EXPECT_FALSE(IsInFolder("C:\\a\\", "C:\\a\\")); // the folder itself names nothing
    // An empty folder, the result when dropped paths share none, holds nothing; a plain prefix
    // test would accept every path here.
    EXPECT_FALSE(IsInFolder("C:\\a\\x.txt", ""));
}

TEST(DropNames, LeftOutTextSaysHowManyAndWhyOneLinePerReason) {
    char text[300];
    struct Case {
        LeftOutCounts counts;
        std::string text;
    };
    // The counts stand in the order of the reason lines, and the heading gives their sum, as 3 + 4
    // = 7. A reason with a count of zero gets no line.
    const Case cases[] = {
        {{0, 0}, ""},
        {{2, 0},
         "2 dropped file(s) or folder(s) were left out of the list:\n\n"
         "  2 with a name longer than the 255 bytes a list entry holds"},
        {{0, 1},
         "1 dropped file(s) or folder(s) were left out of the list:\n\n"
         "  1 with a name that this system's code page cannot write"},
        {{0, 0, 1},
         "1 dropped file(s) or folder(s) were left out of the list:\n\n"
         "  1 with a path on another drive or share than the first"},
        {{0, 0, 0, 2},
         "2 dropped file(s) or folder(s) were left out of the list:\n\n"
         "  2 with a folder link or junction, which is not followed"},
        {{3, 4},
         "7 dropped file(s) or folder(s) were left out of the list:\n\n"
         "  3 with a name longer than the 255 bytes a list entry holds\n"
         "  4 with a name that this system's code page cannot write"},
    };
    for (const Case& c : cases) {
        // The returned length leaves out the terminator.
        EXPECT_EQ(c.text.size(), FormatLeftOutText(text, sizeof text, c.counts));
        EXPECT_EQ(c.text, text);
    }
    // The heading alone is longer than 40 bytes. The buffer still holds the last case's text, so
    // the empty string below shows that it was cleared and not just left alone.
    EXPECT_EQ(0u, FormatLeftOutText(text, 40, {3, 4})); // does not fit: nothing
    EXPECT_STREQ("", text);
}

TEST(DropNames, FolderEntriesAreListedWithoutRegardToCaseThenByBytes) {
    // "A.txt" and "a.txt" differ only in case, so bytes decide and the capital comes first. The
    // names starting with \xE9 must come last, which a comparison of signed chars would put first.
    std::vector<std::string> names = {"b.txt", "A.txt", "a.txt", "\xE9t\xE9.txt", "Z", "_x", "a"};
    std::sort(names.begin(), names.end(), ListedBefore);
    // '_' stands between the upper- and the lower-case letters in bytes, before both here.
    const std::vector<std::string> expected = {"_x",    "a", "A.txt",        "a.txt",
                                               "b.txt", "Z", "\xE9t\xE9.txt"};
    EXPECT_EQ(expected, names);
}

} // namespace
} // namespace zavrik
