// The folder a check makes current for an SFV file's path: roots name the
// root itself, either slash separates, and a path without a folder gives none.
#include <gtest/gtest.h>

#include "core/sfv/SfvPath.h"

#include <string>

namespace {

TEST(FolderOfPath, GivesTheTextBeforeTheLastSeparatorAndKeepsRootsWhole) {
    struct Case {
        const char* path;
        const char* folder; // nullptr: no folder
    };
    const Case cases[] = {
        {"C:\\data\\set.sfv", "C:\\data"},
        {"C:\\set.sfv", "C:\\"},
        {"C:/set.sfv", "C:/"},
        {"C:/data/lists/set.sfv", "C:/data/lists"},
        {"C:\\data/set.sfv", "C:\\data"},
        {"\\\\server\\share\\set.sfv", "\\\\server\\share\\"},
        {"\\\\server\\share\\lists\\set.sfv", "\\\\server\\share\\lists"},
        {"//server/share/set.sfv", "//server/share/"},
        {"lists\\set.sfv", "lists"},
        {"set.sfv", nullptr},
        {"\\set.sfv", nullptr},
        {"", nullptr},
        {"C:set.sfv", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char folder[64] = "untouched";
        EXPECT_EQ(c.folder != nullptr, zavrik::FolderOfPath(c.path, folder, sizeof folder));
        EXPECT_STREQ(c.folder != nullptr ? c.folder : "untouched", folder);
    }
}

TEST(FolderOfPath, AFolderThatDoesNotFitIsNone) {
    const std::string path = "C:\\" + std::string(20, 'f') + "\\set.sfv";
    char small[23] = "untouched";
    EXPECT_FALSE(zavrik::FolderOfPath(path.c_str(), small, sizeof small));
    EXPECT_STREQ("untouched", small);
    char fits[24];
    EXPECT_TRUE(zavrik::FolderOfPath(path.c_str(), fits, sizeof fits));
    EXPECT_EQ(path.substr(0, 23), fits);
}

} // namespace
