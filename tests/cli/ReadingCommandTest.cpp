// How check reads: --uncached gives the lines the page cache gives, and
// --io and --jobs set how many files are read at once.
#include "cli/run/UncachedReader.h"
#include "tests/cli/CliTesting.h"

#include "core/crc/Crc32.h"
#include "core/sfv/SfvFormat.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

// Seeding with the size makes the content repeatable: the same size gives the same bytes on every
// run, so a failure can be reproduced. Size 0 gives an empty string.
std::string Bytes(std::size_t size) {
    std::mt19937 generator(static_cast<std::uint32_t>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

std::string EntryLine(const std::string& name, const std::string& bytes) {
    // Eight hex digits and the terminating NUL that the concatenation below relies on.
    char crc[9];
    FormatCrcText(crc, Crc32({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    return name + " " + crc + "\r\n";
}

TEST(ReadingCommand, UncachedGivesTheLinesOfACachedCheck) {
    ScratchFolder dir;
    std::string list;
    // Sizes sit on and just beside the edges where block reading can go wrong: nothing, one byte,
    // either side of 4096, and one and two whole blocks with and without a byte over. The size is
    // also the file name, so each must be different.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4097}, kUncachedBlockBytes,
          kUncachedBlockBytes + 1, 2 * kUncachedBlockBytes, 2 * kUncachedBlockBytes + 1}) {
        const std::string name = "f" + std::to_string(size);
        const std::string bytes = Bytes(size);
        dir.Write(name, bytes);
        list += EntryLine(name, bytes);
    }
    // One entry with a wrong CRC and one whose file is never written give the 1 bad and 1 lost
    // expected below, and with them exit code 1.
    dir.Write("changed", "abc");
    list += "changed 00000000\r\nmissing 00000000\r\n";
    dir.Write("list.sfv", list);
    CliRunner cli;
    const RunResult cached = cli.Run({"check", dir / "list.sfv"});
    std::atomic<int> cachedReads{0};
    // Set only after the cached run, so it counts just the second one. Returning false lets a
    // counted file still be read normally, which means a silent fallback would show in the counter
    // and not in the output.
    cli.hook = [&](const std::string&, int, ChecksumContext&, FileOutcome&) {
        ++cachedReads;
        return false;
    };
    const RunResult uncached = cli.Run({"check", "--uncached", dir / "list.sfv"});
    EXPECT_EQ(0, cachedReads.load()); // not one file went through the page-cache reader
    EXPECT_EQ(1, cached.code);
    EXPECT_EQ(cached.code, uncached.code);
    EXPECT_EQ(cached.out, uncached.out);
    EXPECT_NE(std::string::npos, uncached.out.find(": 8 good, 1 bad, 1 lost, 0 malformed\n"))
        << uncached.out;
}

// Counts the files being read at once.
struct ReadsAtOnce {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    int awaited = 1; // each read waits (a while at most) until this many run together

    // Raises the peak with a compare-exchange loop: a failed exchange reloads seen, so a thread at
    // 3 stops trying once another has stored 3 or more.
    bool Read() {
        const int running = ++now;
        for (int seen = most.load();
             running > seen && !most.compare_exchange_weak(seen, running);) {
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits on the peak, not on the current count. With 8 files and 3 awaited, the last two
        // reads could never be three together and would sit out the full five seconds.
        while (most.load() < awaited && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Keeps the read open briefly even when nothing is awaited, so a second reader that should
        // not exist has time to overlap and push the peak above 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --now;
        return false; // then the plain reader reads the file
    }
};

TEST(ReadingCommand, IoAndJobsSetTheFilesReadAtOnce) {
    ScratchFolder dir;
    std::string list;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "f" + std::to_string(i);
        dir.Write(name, name);
        list += EntryLine(name, name);
    }
    dir.Write("list.sfv", list);
    // The last two rows show that --jobs decides over --io, whichever comes first.
    const struct {
        std::vector<std::string> options;
        int awaited;
        int most;
    } cases[] = {
        {{"--io=sequential"}, 1, 1},
        {{"--io=parallel"}, 2, 2}, // a one-processor machine still reads two at once
        {{"--io=sequential", "--jobs=3"}, 3, 3},
        {{"--jobs=1", "--io=parallel"}, 1, 1},
    };
    for (const auto& c : cases) {
        // Fresh for each row so peaks do not carry over, and declared before the runner because
        // the hook holds a reference to it.
        ReadsAtOnce reads;
        reads.awaited = c.awaited;
        CliRunner cli;
        cli.hook = [&](const std::string&, int, ChecksumContext&, FileOutcome&) {
            return reads.Read();
        };
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "list.sfv");
        const RunResult r = cli.Run(args);
        EXPECT_EQ(0, r.code) << r.out << r.err;
        EXPECT_TRUE(EndsWith(r.out, ": 8 good, 0 bad, 0 lost, 0 malformed\n")) << r.out;
        // Above one, the peak is only a lower bound, as parallel reading may use more than two. A
        // limit of one is exact: any overlap at all breaks it.
        if (c.awaited > 1) {
            EXPECT_GE(reads.most.load(), c.most) << c.options[0];
        } else {
            EXPECT_EQ(reads.most.load(), c.most) << c.options[0];
        }
    }
    CliRunner cli;
    const RunResult bad = cli.Run({"check", "--io=fast", dir / "list.sfv"});
    EXPECT_EQ(2, bad.code);
    EXPECT_NE(std::string::npos,
              bad.err.find("--io takes auto, sequential or parallel, not 'fast'"));
}

} // namespace
} // namespace zavrik::cli
