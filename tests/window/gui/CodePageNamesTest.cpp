// The standard build reads the UTF-8 bytes of tests/ForeignNames.h as
// characters of its code page, as it always has: the names it lists and the
// files it opens are those that the bytes spell in Windows-1252.
#include "CodePageFixture.h"

TEST_F(CodePageNames, StandardBuildListsUtf8BytesAsCodePageCharactersAndOpensThoseNames) {
    ASSERT_EQ(1252u, GetACP());
    LoadWide(WriteListedFiles(WideFolder(), 1252));
    WideRows shown;
    Rows bytes;
    for (const ForeignName& name : kForeignNames) {
        shown.push_back(DecodedAs(1252, name.utf8)); // "été" shows as "Ã©tÃ©"
        bytes.push_back(name.utf8);
    }
    EXPECT_EQ(shown, WideColumn(0));
    EXPECT_EQ(bytes, Column(0));

    Check();
    ASSERT_TRUE(watcher.WaitForDialogs(1));
    EXPECT_EQ(Statuses("good"), Column(3));
}
