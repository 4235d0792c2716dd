// check - on Windows, in-process: the list comes from the standard input
// handle, its names resolved against the current folder.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace zavrik::cli {
namespace {

TEST(StdinList, ReadsTheListFromStandardInputInTheCurrentFolder) {
    ScratchFolder dir;
    dir.Write("check.txt", "123456789");
    dir.Write("sub/abc.txt", "abc");
    dir.Write("list.sfv", "check.txt CBF43926\r\nsub/abc.txt 352441C2\r\nno.txt 00000000\r\n");
    const HANDLE list = CreateFileW((dir.Root() / "list.sfv").wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Asserted before the standard input and current folder are changed, so a return here leaves
    // nothing to put back.
    ASSERT_NE(INVALID_HANDLE_VALUE, list);
    const HANDLE oldIn = GetStdHandle(STD_INPUT_HANDLE);
    const fs::path oldFolder = fs::current_path();
    SetStdHandle(STD_INPUT_HANDLE, list);
    fs::current_path(dir.Root());
    CliRunner cli;
    const RunResult r = cli.Run({"check", "-"});
    // Both settings belong to the whole process, so they are restored, and the list closed, before
    // the results are checked. Windows also refuses to remove a folder that is a process's current
    // one.
    fs::current_path(oldFolder);
    SetStdHandle(STD_INPUT_HANDLE, oldIn);
    CloseHandle(list);
    EXPECT_EQ(1, r.code) << r.err;
    // Position 0 means the output has to begin with these lines; what follows no.txt is left open.
    EXPECT_EQ(0u, r.out.find("good       check.txt\ngood       sub/abc.txt\nlost       no.txt"))
        << r.out;
    EXPECT_TRUE(EndsWith(r.out, "-: 2 good, 0 bad, 1 lost, 0 malformed\n")) << r.out;
}

} // namespace
} // namespace zavrik::cli
