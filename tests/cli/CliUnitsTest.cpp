// The command line's portable pieces: option parsing, JSON text, time texts,
// path texts, the progress text and the ordered pool.
#include "cli/run/FileChecksum.h"
#include "cli/run/OrderedPool.h"
#include "cli/run/Options.h"
#include "core/sfv/PathText.h"
#include "cli/run/Progress.h"
#include "core/text/TextBytes.h"
#include "core/text/TimeText.h"
#include "core/crc/Crc32.h"
#include "tests/cli/StrictJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zavrik::cli {
namespace {

using namespace std::string_literals;

// Checks small functions by calling them directly and comparing exact results, mostly from tables
// of cases in which a failure prints the case's input. The parser tests pass a line through Words
// to get the argument list, then look at the filled CliOptions or the refusal message. The JSON
// tests feed JsonString's output to StrictJsonReader, which has a test of its own because the
// round trip rests on it. The pool tests fill a PoolJobs, call RunOrdered with a stop flag, and
// compare what the callbacks recorded with what was returned.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find(' ', pos);
        // The last word has no space after it, so the line's end closes it; pos then lands one
        // past the end and the loop stops.
        end = end == std::string::npos ? line.size() : end;
        // A second space in a row gives end == pos and adds no word, so an empty line yields an
        // empty list. An argument that is empty or holds a space can't be written this way.
        if (end > pos) {
            words.push_back(line.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return words;
}

TEST(CommandLine, ReadsOptionsThroughTheTable) {
    CliOptions o;
    std::string message;
    // Options may stand before the command or after an operand, and a value may follow as its own
    // word or after '='. After "--" a leading dash no longer marks an option, so -b.sfv is an
    // operand.
    ASSERT_TRUE(
        ParseCommandLine(Words("--json check -j 3 a.sfv --progress=never -- -b.sfv"), o, message))
        << message;
    EXPECT_EQ(Command::Check, o.command);
    EXPECT_TRUE(o.json);
    EXPECT_EQ(3u, o.jobs);
    EXPECT_EQ(ProgressMode::Never, o.progress);
    EXPECT_EQ((std::vector<std::string>{"a.sfv", "-b.sfv"}), o.operands);

    CliOptions m;
    // Short options also take their value attached: -oout.sfv and -j4 mean the same as -o out.sfv
    // and -j 4.
    ASSERT_TRUE(
        ParseCommandLine(Words("make -oout.sfv --no-summary --backslash -j4 x y"), m, message))
        << message;
    EXPECT_EQ(Command::Make, m.command);
    EXPECT_EQ("out.sfv", m.output);
    EXPECT_TRUE(m.noSummary && m.backslash);
    EXPECT_EQ(4u, m.jobs);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), m.operands);

    CliOptions q;
    ASSERT_TRUE(ParseCommandLine(Words("check -q --classic a.sfv"), q, message)) << message;
    EXPECT_TRUE(q.quiet && q.classic);
}

TEST(CommandLine, RefusesWithAMessageNamingTheFault) {
    // Messages are compared whole, so a change of wording must be made here too. An option is
    // named as it was typed, but a bad job count is reported under --jobs even when given as -j.
    // The 4x row makes sure that a number with trailing letters is refused and not read as 4.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"", "no command given (check, make or update)"},
        {"verify a.sfv", "unknown command 'verify'"},
        {"check", "check needs at least one SFV file"},
        {"check --frobnicate a.sfv", "unknown option '--frobnicate'"},
        {"check -x a.sfv", "unknown option '-x'"},
        {"check --json=yes a.sfv", "option '--json' takes no value"},
        {"check a.sfv -j", "option '-j' needs a value (N)"},
        {"check -j 0 a.sfv", "--jobs takes a whole number from 1 to 256, not '0'"},
        {"check --jobs=4x a.sfv", "--jobs takes a whole number from 1 to 256, not '4x'"},
        {"check --progress=sometimes a.sfv",
         "--progress takes auto, always or never, not 'sometimes'"},
        {"check -o x.sfv a.sfv", "option '-o' does not apply to this command"},
        {"make --json -o x.sfv a", "option '--json' does not apply to this command"},
        {"make a b", "make needs the output file: -o OUT.sfv"},
        {"make -o x.sfv", "make needs at least one file or folder"},
    };
    for (const auto& c : cases) {
        // Fresh options for each row, so that nothing parsed from one line can affect the next.
        CliOptions o;
        std::string message;
        EXPECT_FALSE(ParseCommandLine(Words(c.line), o, message)) << c.line;
        EXPECT_EQ(c.message, message) << c.line;
    }
}

TEST(CommandLine, HelpAndVersionNeedNoCommand) {
    // "check --help" has no operand, yet it must parse, although "check" alone is refused: asking
    // for help lifts the need for a file.
    for (const char* line : {"--help", "-h", "check --help", "--version", "-V"}) {
        CliOptions o;
        std::string message;
        EXPECT_TRUE(ParseCommandLine(Words(line), o, message)) << line << ": " << message;
        EXPECT_TRUE(o.help || o.version) << line;
    }
    EXPECT_NE(std::string::npos, HelpText().find("--backslash"));
    EXPECT_EQ("zavrik-cli 1.0\n", VersionText());
}

TEST(JsonText, EscapesAndReplacesEachBadByteWithFffd) {
    // EF BF BD is U+FFFD in UTF-8, and there is one for each bad byte, not one for each bad
    // sequence: C0 AF gives two, ED A0 80 three. F4 90 80 80 would decode to U+110000, just past
    // the last code point, so it gives four. The nul row needs the s suffix, or the string would
    // end before its zero byte.
    const struct {
        std::string bytes;
        std::string json;
        bool valid;
    } cases[] = {
        {"plain.txt", "\"plain.txt\"", true},
        {"q\"b\\s/t\tn\nc\x01", "\"q\\\"b\\\\s/t\\tn\\nc\\u0001\"", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", true},
        {"caf\xE9.txt", "\"caf\xEF\xBF\xBD.txt\"", false},                   // Latin-1 byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},                 // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
        {"end\xE2\x82", "\"end\xEF\xBF\xBD\xEF\xBF\xBD\"", false}, // cut short
        {"nul\0"s, "\"nul\\u0000\"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.json, JsonString(c.bytes)) << HexBytes(c.bytes);
        // A replaced byte can't be recovered from the JSON text, so validity is tested alongside
        // it; HexBytes, checked below, keeps the exact bytes.
        EXPECT_EQ(c.valid, IsValidUtf8(c.bytes)) << HexBytes(c.bytes);
    }
    EXPECT_EQ("636166e9", HexBytes("caf\xE9"));
}

// Every control byte and DEL, alone and between letters: a strict reader
// takes the text and gives the bytes back.
TEST(JsonText, EveryControlByteReadsBackThroughAStrictReader) {
    std::vector<char> bytes;
    for (int byte = 0; byte < 0x20; ++byte) {
        bytes.push_back(static_cast<char>(byte));
    }
    bytes.push_back('\x7F');
    for (const char byte : bytes) {
        // Letters on both sides show that an escape ends where it should and doesn't swallow the
        // character after it.
        for (const std::string& name : {std::string(1, byte), "a"s + byte + "b"}) {
            JsonValue value;
            std::string error;
            const std::string json = JsonString(name);
            ASSERT_TRUE(StrictJsonReader::Read(json, value, error))
                << HexBytes(name) << " as " << HexBytes(json) << ": " << error;
            EXPECT_EQ(HexBytes(name), HexBytes(value.text));
        }
    }
}

// The reader the test above trusts refuses what a strict parser refuses.
TEST(JsonText, TheStrictReaderRefusesWhatJsonDoesNotAllow) {
    // In order: two raw control bytes, an unknown escape, a lone high and a lone low surrogate, a
    // truncated UTF-8 sequence, a trailing comma, a missing colon, a leading zero, text after the
    // value and an unclosed string.
    for (const std::string& bad :
         {"\"a\x1F\""s, "\"a\tb\""s, "\"\\x41\""s, "\"\\ud800\""s, "\"\\udc00\""s, "\"\xC3\""s,
          "[1,]"s, "{\"a\" 1}"s, "01"s, "\"a\" x"s, "\"open"s}) {
        JsonValue value;
        std::string error;
        EXPECT_FALSE(StrictJsonReader::Read(bad, value, error)) << HexBytes(bad);
    }
    JsonValue value;
    std::string error;
    ASSERT_TRUE(StrictJsonReader::Read(
        " {\"a\": [null, true, -1.5e3, \"\\ud83d\\ude00\\u00e9\"], \"b\": {}} ", value, error))
        << error;
    // The surrogate pair d83d de00 must join into the single code point U+1F600, four bytes in
    // UTF-8, and not come out as two three-byte halves.
    EXPECT_EQ("\xF0\x9F\x98\x80\xC3\xA9", value.Member("a")->items.at(3).text);
}

TEST(ShownText, EscapesWhatATerminalWouldObeyAndCutsOnACharacter) {
    // With max 5, the third two-byte character would be split, so the text is cut back to 4 bytes.
    // The cut mark comes on top of max and counts the whole input. The csi literal is in two
    // pieces because \x9B would otherwise take the following 2 as another hex digit.
    const struct {
        std::string bytes;
        std::size_t max;
        std::string shown;
    } cases[] = {
        {"plain name.txt", 100, "plain name.txt"},
        {"sub\\a.txt", 100, "sub\\a.txt"}, // a backslash is a name's own
        {"a\tb\nc\rd", 100, "a\\tb\\nc\\rd"},
        {"\x1b[32mgood\x1b[0m", 100, "\\x1b[32mgood\\x1b[0m"},
        {"del\x7f nul\0"s, 100, "del\\x7f nul\\x00"},
        {"csi\xC2\x9B"
         "2J",
         100, "csi\\u009b2J"},                                         // C1 control in UTF-8
        {"caf\xC3\xA9 \xE2\x82\xAC", 100, "caf\xC3\xA9 \xE2\x82\xAC"}, // printable UTF-8 stays
        {"caf\xE9", 100, "caf\xE9"},                                   // a code page's byte stays
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9... (cut: 6 bytes in all)"},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef... (cut: 7 bytes in all)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, ShownText(c.bytes, c.max)) << HexBytes(c.bytes);
    }
}

TEST(TimeText, FormsTheWindowsEnUsTimeAndDate) {
    // Hours 0 and 12 both show as 12, and only minutes and seconds are padded. Second -1 belongs
    // to the day before the epoch, so the split into days must round down: day -1 with 86399
    // seconds left, which is 11:59:59 PM.
    const struct {
        std::int64_t seconds;
        const char* time;
        const char* date;
    } cases[] = {
        {1054539000, "7:30:00 AM", "6/2/2003"},    // 2003-06-02 07:30:00, the worked example
        {1041377475, "11:31:15 PM", "12/31/2002"}, // 2002-12-31 23:31:15
        {1055606709, "4:05:09 PM", "6/14/2003"},   {0, "12:00:00 AM", "1/1/1970"},
        {951825600, "12:00:00 PM", "2/29/2000"}, // noon on a leap day
        {-1, "11:59:59 PM", "12/31/1969"},         {4102444800, "12:00:00 AM", "1/1/2100"},
    };
    for (const auto& c : cases) {
        const CivilTime t = CivilFromUnixSeconds(c.seconds);
        EXPECT_EQ(c.time, EnUsTimeText(t)) << c.seconds;
        EXPECT_EQ(c.date, EnUsDateText(t)) << c.seconds;
    }
}

TEST(PathText, NormalFormsAndFolders) {
    // A ".." at the root is dropped instead of climbing above it. The folder loses its trailing
    // slash except at a root, where "/" and "C:/" keep theirs, and the double slash before a
    // server name isn't collapsed.
    const struct {
        const char* path;
        const char* normal;
        const char* folder;
    } cases[] = {
        {"/a/b/c.sfv", "/a/b/c.sfv", "/a/b"},
        {"/a/./b//c/../d.sfv", "/a/b/d.sfv", "/a/b"},
        {"/x.sfv", "/x.sfv", "/"},
        {"/../x", "/x", "/"},
        {"C:/dir/x.sfv", "C:/dir/x.sfv", "C:/dir"},
        {"C:/x.sfv", "C:/x.sfv", "C:/"},
        {"//server/share/dir/x.sfv", "//server/share/dir/x.sfv", "//server/share/dir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.normal, NormalPath(c.path)) << c.path;
        // FolderOf is given the normalized path, so these rows say nothing about how it treats "."
        // or ".." itself.
        EXPECT_EQ(c.folder, FolderOf(NormalPath(c.path))) << c.path;
    }
}

TEST(PathText, ResolvesListedNamesWithEitherSeparator) {
    EXPECT_EQ("/data/CD1/a b.r00", ResolveListedName("/data", "CD1\\a b.r00"));
    EXPECT_EQ("/data/x/y", ResolveListedName("/data", "x/y"));
    // A root folder already ends in a slash, so no second one is added.
    EXPECT_EQ("/x", ResolveListedName("/", "x"));
    // A listed name that is already absolute stands by itself and the folder is not used.
    EXPECT_EQ("/etc/x", ResolveListedName("/data", "/etc/x"));
#ifdef _WIN32
    EXPECT_EQ("C:/x", ResolveListedName("/data", "C:\\x"));
    // A drive letter without a slash after it is also left as it is, not joined to the folder.
    EXPECT_EQ("A:Side.flac", ResolveListedName("/data", "A:Side.flac"));
#else
    // A drive letter is only a drive on Windows; here it begins a file's name.
    EXPECT_EQ("/data/C:/x", ResolveListedName("/data", "C:\\x"));
    EXPECT_EQ("/data/A:Side.flac", ResolveListedName("/data", "A:Side.flac"));
#endif
}

TEST(PathText, NamesRelativeToTheOutputsFolderOrRefuses) {
    // The separator shapes only the resulting name; the inputs use forward slashes. A folder isn't
    // inside itself, as no name would be left. When case is ignored, the name still keeps the
    // path's own spelling, Sub and not sub.
    const struct {
        const char* folder;
        const char* path;
        bool caseInsensitive;
        char separator;
        const char* name; // nullptr: refused
    } cases[] = {
        {"/data", "/data/a.txt", false, '/', "a.txt"},
        {"/data", "/data/sub/a.txt", false, '\\', "sub\\a.txt"},
        {"/", "/a/b", false, '/', "a/b"},
        {"/data", "/database/a.txt", false, '/', nullptr}, // a sibling sharing the prefix
        {"/data", "/data", false, '/', nullptr},
        {"/data", "/other/a.txt", false, '/', nullptr},
        {"/data", "/Data/a.txt", false, '/', nullptr},
        {"C:/Data", "c:/data/Sub/a.txt", true, '/', "Sub/a.txt"},
    };
    for (const auto& c : cases) {
        std::string name;
        const bool inside = RelativeName(c.folder, c.path, c.caseInsensitive, c.separator, name);
        EXPECT_EQ(c.name != nullptr, inside) << c.folder << " " << c.path;
        // A refused row has a null name, which must not be compared with a std::string.
        if (c.name != nullptr && inside) {
            EXPECT_EQ(c.name, name);
        }
    }
}

TEST(ProgressText, ShowsBytesSpeedAndTimeLeft) {
    // Arguments are bytes done, total bytes and seconds elapsed, in decimal units. 500 MB in 2 s
    // is 250 MB/s, and the remaining 1500 MB at that speed take 6 s. In the next case 8500 MB at 1
    // MB/s take 8500 s, or 2:21:40.
    EXPECT_EQ("500.0 MB of 2.00 GB, 250 MB/s, 0:06 left", ProgressText(500000000, 2000000000, 2.0));
    EXPECT_EQ("1.50 GB of 10.00 GB, 1 MB/s, 2:21:40 left",
              ProgressText(1500000000, 10000000000, 1500.0));
    // With no time elapsed there is no speed to divide by, so both the speed and the time left are
    // omitted.
    EXPECT_EQ("0.0 MB of 1.0 MB", ProgressText(0, 1000000, 0.0));
    EXPECT_EQ("3.0 MB, 3 MB/s", ProgressText(3000000, 0, 1.0)); // total unknown
}

// Jobs finish in a scrambled order; they are emitted in job order, each once.
TEST(OrderedPool, EmitsInJobOrderWhateverOrderJobsFinish) {
    constexpr std::size_t kJobs = 200;
    std::vector<std::size_t> emitted;
    std::atomic<bool> stop{false};
    PoolJobs jobs;
    jobs.count = kJobs;
    jobs.threads = 8;
    jobs.work = [](std::size_t i) {
        // Sleeps range from 0 to 600 microseconds and don't rise with i: job 6 sleeps 600 and job
        // 7 only 50, so job 7 can finish first and has to be held back.
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
        return true;
    };
    // The vector has no lock, so this relies on emit calls not overlapping, even with eight
    // threads.
    jobs.emit = [&](std::size_t i) { emitted.push_back(i); };
    EXPECT_EQ(kJobs, RunOrdered(jobs, stop));
    ASSERT_EQ(kJobs, emitted.size());
    for (std::size_t i = 0; i < kJobs; ++i) {
        EXPECT_EQ(i, emitted[i]);
    }
}

TEST(OrderedPool, StartsJobsInTheGivenOrder) {
    const std::vector<std::size_t> order = {3, 0, 2, 1};
    std::vector<std::size_t> started;
    std::vector<std::size_t> emitted;
    std::atomic<bool> stop{false};
    PoolJobs jobs;
    jobs.count = order.size();
    // One thread makes the start order exact and lets work append to started without a lock.
    jobs.threads = 1;
    jobs.startOrder = order;
    jobs.work = [&](std::size_t i) {
        started.push_back(i);
        return true;
    };
    jobs.emit = [&](std::size_t i) { emitted.push_back(i); };
    RunOrdered(jobs, stop);
    EXPECT_EQ(order, started);
    // Job 3 finishes first but is emitted last, since startOrder changes only when jobs start.
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3}), emitted);
}

// A stop during job 5 of 1000: no job starts afterwards, the finished ones are
// emitted in order, the one that gave up is not, and the run does not hang.
TEST(OrderedPool, StopsStartingJobsAndEmitsWhatFinished) {
    std::atomic<bool> stop{false};
    std::vector<std::size_t> emitted;
    std::atomic<std::size_t> startedAfterStop{0};
    PoolJobs jobs;
    jobs.count = 1000;
    // With a single thread, jobs 0 to 4 are finished before job 5 raises the stop, so the expected
    // count of 5 is exact.
    jobs.threads = 1;
    jobs.work = [&](std::size_t i) {
        // Tested before job 5 sets the flag, so job 5 doesn't count itself; only a job started
        // later would.
        if (stop.load()) {
            ++startedAfterStop;
        }
        if (i == 5) {
            stop.store(true);
            return false; // gave up
        }
        return true;
    };
    jobs.emit = [&](std::size_t i) { emitted.push_back(i); };
    EXPECT_EQ(5u, RunOrdered(jobs, stop));
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4}), emitted);
    EXPECT_EQ(0u, startedAfterStop.load());
}

TEST(OrderedPool, TicksWhileAJobRuns) {
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    PoolJobs jobs;
    jobs.count = 1;
    jobs.threads = 1;
    jobs.tickInterval = std::chrono::milliseconds(10);
    jobs.work = [&](std::size_t) {
        // The job ends only after three ticks, so they must arrive while it is still running. If
        // ticks came only between jobs, this loop would never finish.
        while (ticks.load() < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    jobs.emit = [](std::size_t) {};
    jobs.tick = [&] { ++ticks; };
    EXPECT_EQ(1u, RunOrdered(jobs, stop));
    // Another tick may land between the job's last look and this line, so the count can be above
    // 3.
    EXPECT_GE(ticks.load(), 3);
}

// A file read in parts is summed part by part and the parts joined: every
// split of one run of bytes joins to the CRC of the whole.
TEST(Crc32Concat, JoinsTheCrcsOfTwoRunsAtAnySplit) {
    std::vector<std::uint8_t> bytes(3u << 20);
    // The fixed seed gives the same bytes on each run, so a failing split can be reproduced.
    std::mt19937 random(11);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::uint32_t whole = Crc32(bytes);
    // Splits at 0 and at the full size leave one side empty, and joining with an empty run must
    // leave the other side's CRC unchanged.
    for (const std::size_t split :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20,
          bytes.size() - 1, bytes.size()}) {
        const std::span<const std::uint8_t> all(bytes);
        const std::uint32_t first = Crc32(all.first(split));
        const std::uint32_t second = Crc32(all.subspan(split));
        // The length passed is that of the second run, not the first: for a split at 4096 it is
        // 3145728 - 4096 = 3141632.
        EXPECT_EQ(whole, Crc32Concat(first, second, bytes.size() - split)) << split;
    }
}

} // namespace
} // namespace zavrik::cli
