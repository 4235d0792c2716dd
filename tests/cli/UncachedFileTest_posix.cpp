// What --uncached leaves in the page cache on Linux: nothing of the file it
// read, whether it read directly or dropped the file's pages first.
#include "cli/platform/UncachedFile.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

constexpr std::size_t kFileBytes = 64 * 1024 + 100;

// The pages of the file the page cache holds now.
std::size_t ResidentPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    void* map = ::mmap(nullptr, kFileBytes, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    EXPECT_NE(map, MAP_FAILED);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((kFileBytes + page - 1) / page);
    EXPECT_EQ(::mincore(map, kFileBytes, resident.data()), 0);
    ::munmap(map, kFileBytes);
    std::size_t count = 0;
    for (unsigned char flags : resident) {
        count += flags & 1;
    }
    return count;
}

// A file system whose files live in memory cannot drop what it holds.
bool HeldInMemory(const std::string& path) {
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 &&
           (fs.f_type == 0x01021994 /* tmpfs */ || fs.f_type == 0x858458F6 /* ramfs */);
}

// Whether the file system takes aligned O_DIRECT reads at all.
bool TakesDirectReads(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) {
        return false;
    }
    AlignedBuffer buffer(kUncachedAlignment);
    const bool read = ::read(fd, buffer.bytes().data(), buffer.bytes().size()) >= 0;
    ::close(fd);
    return read;
}

void ReadToTheEnd(UncachedFile& file) {
    AlignedBuffer buffer(16 * 1024);
    std::string error;
    std::uint64_t total = 0;
    for (std::int64_t n; (n = file.Read(buffer.bytes(), error)) != 0;) {
        ASSERT_GT(n, 0) << error;
        total += static_cast<std::uint64_t>(n);
    }
    EXPECT_EQ(total, kFileBytes);
}

TEST(UncachedFilePosix, ReadsLeaveNoPageOfTheFileCached) {
    ScratchFolder folder;
    folder.Write("f", std::string(kFileBytes, 'u'));
    const std::string path = folder / "f";
    if (HeldInMemory(path)) {
        GTEST_SKIP() << "the temporary folder is held in memory";
    }
    ASSERT_GT(ResidentPages(path), 0u); // just written: in the cache
    std::string error;
    {
        UncachedFile dropped;
        ASSERT_EQ(dropped.Open(path, error, false), OpenStatus::Opened) << error;
        EXPECT_EQ(dropped.bypass(), CacheBypass::DropCache);
        EXPECT_EQ(ResidentPages(path), 0u); // its dirty pages written back, then dropped
    }
    UncachedFile direct;
    ASSERT_EQ(direct.Open(path, error), OpenStatus::Opened) << error;
    if (!TakesDirectReads(path)) {
        GTEST_SKIP() << "the temporary folder's file system refuses direct reads";
    }
    EXPECT_EQ(direct.bypass(), CacheBypass::Direct);
    ReadToTheEnd(direct);
    EXPECT_EQ(ResidentPages(path), 0u); // read from the disk, around the cache
}

} // namespace
} // namespace zavrik::cli
