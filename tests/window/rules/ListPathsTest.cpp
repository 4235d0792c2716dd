/*
 * Checks how several list files are passed and shown: their paths travel as one text of quoted
 * paths, and each list's names are shown with the part of its folder below the common one. A
 * further rule tells names that carry their own drive or root from relative ones.
 */
#include <gtest/gtest.h>

#include "window/rules/ListPaths.h"

#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

TEST(ListPathsTest, QuotedPathsSplitOnlyWhenEveryPathIsQuoted) {
    // Splitting is all or nothing: one bare, empty or unclosed path gives no paths at all, not the
    // valid ones before it. Blanks and tabs both separate, and may also surround the whole.
    const struct {
        const char* text;
        Paths paths;
    } cases[] = {
        {R"("C:\R\CD1\a.sfv" "C:\R\CD2\b c.sfv")", {R"(C:\R\CD1\a.sfv)", R"(C:\R\CD2\b c.sfv)"}},
        {R"(  "x.sfv"	"y.sfv"  )", {"x.sfv", "y.sfv"}},
        {R"("one.sfv")", {"one.sfv"}},
        {R"(C:\R\a.sfv)", {}},     // one bare path: not this form
        {R"("a.sfv" b.sfv)", {}},  // a bare path among quoted ones
        {R"("a.sfv""b.sfv")", {}}, // no blank between them
        {R"("a.sfv" "b.sfv)", {}}, // a quote left open
        {R"("" "b.sfv")", {}},     // an empty path
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.paths, zavrik::SplitQuotedPaths(c.text)) << c.text;
    }
    const Paths paths = {R"(C:\R\CD1\a.sfv)", R"(C:\R\CD2\b c.sfv)"};
    EXPECT_EQ(paths, zavrik::SplitQuotedPaths(zavrik::JoinQuotedPaths(paths)));
}

TEST(ListPathsTest, EachListShowsItsFolderBelowTheDeepestCommonOne) {
    // CD1 and CD10 agree up to "CD1", yet the common part is cut back to "C:\Rel\", spelled as in
    // the first path. Without a common folder each prefix is the list's full folder.
    const struct {
        Paths paths;
        std::string common;
        std::vector<std::string> prefixes;
    } cases[] = {
        {{R"(C:\R\CD1\a.sfv)", R"(C:\R\CD2\b.sfv)"}, R"(C:\R\)", {R"(CD1\)", R"(CD2\)"}},
        // The common folder ends at a whole folder name, in either letter case.
        {{R"(C:\Rel\CD1\a.sfv)", R"(c:\rel\CD10\b.sfv)"}, R"(C:\Rel\)", {R"(CD1\)", R"(CD10\)"}},
        {{R"(C:\R\a.sfv)", R"(C:\R\sub\b.sfv)"}, R"(C:\R\)", {"", R"(sub\)"}},
        {{R"(C:\R\a.sfv)", R"(C:\R\b.sfv)"}, R"(C:\R\)", {"", ""}},
        {{R"(C:\a\x.sfv)", R"(D:\b\y.sfv)"}, "", {R"(C:\a\)", R"(D:\b\)"}},
    };
    for (const auto& c : cases) {
        const std::string common = zavrik::DeepestCommonFolder(c.paths);
        EXPECT_EQ(c.common, common) << c.paths[0];
        std::vector<std::string> prefixes;
        for (const std::string& path : c.paths) {
            prefixes.push_back(zavrik::ShownPrefix(path, common));
        }
        EXPECT_EQ(c.prefixes, prefixes) << c.paths[0];
    }
}

TEST(ListPathsTest, NamesWithADriveOrARootNameTheirFileByThemselves) {
    for (const char* name : {R"(C:\x.bin)", "c:x.bin", R"(\x.bin)", "/x.bin"}) {
        EXPECT_TRUE(zavrik::NamesFileByItself(name)) << name;
    }
    // A drive needs a letter, so "1:x" is relative; so is the empty name.
    for (const char* name : {"x.bin", R"(sub\x.bin)", R"(..\x.bin)", "", "1:x"}) {
        EXPECT_FALSE(zavrik::NamesFileByItself(name)) << name;
    }
}

} // namespace
