// Reads at an offset, which the reading of a big file in parts uses: past
// 4 GiB, where a 32-bit offset wraps, and at the end.
#include "cli/platform/Platform.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zavrik::cli {
namespace {

TEST(InputFile, ReadAtReadsPast4GiBAndGivesNothingAtTheEnd) {
    ScratchFolder dir;
    dir.Write("big.bin", "head");
    const std::uint64_t tailAt = (std::uint64_t{1} << 32) + 3; // wrong in a 32-bit offset
    fs::resize_file(dir.Root() / "big.bin", tailAt);           // a hole: costs no disk
    {
        std::ofstream out(dir.Root() / "big.bin", std::ios::binary | std::ios::in);
        out.seekp(static_cast<std::streamoff>(tailAt));
        out << "tail";
    }
    InputFile file;
    ASSERT_FALSE(file.Open(dir / "big.bin")) << "cannot open";
    ASSERT_EQ(tailAt + 4, file.Size());
    Failure failure;
    char bytes[8] = {};
    ASSERT_EQ(4, file.ReadAt(tailAt, bytes, sizeof bytes, failure)) << failure.text;
    EXPECT_EQ("tail", std::string(bytes, 4));
    EXPECT_EQ(0, file.ReadAt(tailAt + 4, bytes, sizeof bytes, failure)) << "past the end";
    ASSERT_EQ(4, file.ReadAt(0, bytes, 4, failure)) << failure.text;
    EXPECT_EQ("head", std::string(bytes, 4));
}

} // namespace
} // namespace zavrik::cli
