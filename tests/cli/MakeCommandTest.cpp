// The make command run in-process: the window's format byte for byte, the
// walk order, names relative to the output's folder, refusals, and that a
// failed or interrupted make leaves nothing under the output's name.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace zavrik::cli {
namespace {

// The summary's time and date texts as the window forms them from a stamp:
// en-US, UTC, no leading zeros.
std::string SummaryStampText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    const std::tm utc = *std::gmtime(&t);
    char text[64];
    const int hour = utc.tm_hour % 12 == 0 ? 12 : utc.tm_hour % 12;
    std::snprintf(text, sizeof text, "%d:%02d:%02d %s %d/%d/%d", hour, utc.tm_min, utc.tm_sec,
                  utc.tm_hour < 12 ? "AM" : "PM", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
    return text;
}

// Gives the file the stamp the summary should show, and returns that stamp:
// on Windows its creation time is set; on Linux the birth time cannot be set,
// so the last-write time is, and the summary shows the birth time where the
// file system keeps one.
std::int64_t StampFile(const std::string& path, std::int64_t seconds) {
#ifdef _WIN32
    const std::int64_t ticks = seconds * 10000000 + 116444736000000000LL;
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    const std::wstring wide = fs::u8path(path).wstring();
    HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    SetFileTime(file, &time, nullptr, nullptr);
    CloseHandle(file);
    // Wine on a Linux file system keeps the birth time, which cannot be set.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data);
    const std::int64_t kept =
        (static_cast<std::int64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
        data.ftCreationTime.dwLowDateTime;
    return (kept - 116444736000000000LL) / 10000000;
#else
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    struct statx sx {};
    statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx);
    return (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
#endif
}

class MakeCommand : public testing::Test {
  protected:
    RunResult Make(std::vector<std::string> args) {
        args.insert(args.begin(), "make");
        return cli.Run(args);
    }
    ScratchFolder dir;
    CliRunner cli;
};

TEST_F(MakeCommand, WritesTheWindowsFormatByteForByte) {
    dir.Write("check.txt", "123456789");
    dir.Write("empty.dat", "");
    const std::int64_t checkStamp = StampFile(dir / "check.txt", 1054539000); // 6/2/2003 7:30:00 AM
    const std::int64_t emptyStamp = StampFile(dir / "empty.dat", 1041377475);
    const RunResult r = Make({"-o", dir / "out.sfv", dir / "check.txt", dir / "empty.dat"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.out);
    const std::string sfv = dir.Read("out.sfv");

    const std::regex header(
        ";32-bit CRC calculated by Zavrik v1\\.0 on \\d{1,2}/\\d{1,2}/\\d{4} at "
        "\\d{1,2}:\\d{2}:\\d{2} [AP]M\r\n");
    const std::size_t headerEnd = sfv.find("\r\n") + 2;
    EXPECT_TRUE(std::regex_match(sfv.substr(0, headerEnd), header)) << sfv;

    // ";%13lu  %10s %9s %s" with the time and date texts at their widths.
    const auto summary = [](const char* size, std::int64_t stamp, const char* name) {
        const std::string text = SummaryStampText(stamp);
        const std::string time = text.substr(0, text.find('M') + 1);
        const std::string date = text.substr(time.size() + 1);
        char line[200];
        std::snprintf(line, sizeof line, ";%13s  %10s %9s %s\r\n", size, time.c_str(), date.c_str(),
                      name);
        return std::string(line);
    };
    EXPECT_EQ(";Get Zavrik at https://zavrik.example.org/\r\n"
              ";\r\n" +
                  summary("9", checkStamp, "check.txt") + summary("0", emptyStamp, "empty.dat") +
                  "check.txt CBF43926\r\n"
                  "empty.dat 00000000\r\n",
              sfv.substr(headerEnd));
    if (checkStamp == 1054539000 && emptyStamp == 1041377475) {
        // Where the creation time could be set: the window's own worked example.
        EXPECT_NE(std::string::npos,
                  sfv.find(";            9  7:30:00 AM  6/2/2003 check.txt\r\n"));
        EXPECT_NE(std::string::npos,
                  sfv.find(";            0  11:31:15 PM 12/31/2002 empty.dat\r\n"));
    }
}

TEST_F(MakeCommand, WalksFoldersInSortedOrderWithEitherSeparator) {
    // a0.txt sorts after the folder a with '/' (0x2F < '0') but before it
    // with '\\' (0x5C): the order follows the paths, not the written names.
    for (const char* name :
         {"b/c.txt", "a/z.txt", "a/y/1.txt", "A.txt", "a b.txt", "a/y/0.txt", "a0.txt"}) {
        dir.Write(name, name);
    }
    const struct {
        const char* option;
        const char* names;
    } cases[] = {
        {"--progress=never", "A.txt a b.txt a/y/0.txt a/y/1.txt a/z.txt a0.txt b/c.txt"},
        {"--backslash", "A.txt a b.txt a\\y\\0.txt a\\y\\1.txt a\\z.txt a0.txt b\\c.txt"},
    };
    for (const auto& c : cases) {
        const RunResult r = Make({c.option, "--no-summary", "-o", dir / "list.sfv", dir / "."});
        ASSERT_EQ(0, r.code) << r.err;
        const std::string sfv = dir.Read("list.sfv");
        std::string names;
        std::size_t pos = 0;
        int lines = 0;
        for (std::size_t end; (end = sfv.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
            if (++lines > 3) { // after the header; the output itself is not listed
                names += (names.empty() ? "" : " ") + sfv.substr(pos, end - pos - 9);
            }
        }
        EXPECT_EQ(c.names, names) << c.option;
    }
}

TEST_F(MakeCommand, NamesAreRelativeToTheOutputsFolderAndReadBack) {
    dir.Write("disc/Track 01.wav", "abc");
    dir.Write("disc/notes.txt", "123456789");
    const RunResult made =
        Make({"-o", dir / "disc/disc.sfv", dir / "disc/Track 01.wav", dir / "disc/notes.txt"});
    ASSERT_EQ(0, made.code) << made.err;
    const std::string sfv = dir.Read("disc/disc.sfv");
    EXPECT_NE(std::string::npos, sfv.find("\r\nTrack 01.wav 352441C2\r\nnotes.txt CBF43926\r\n"));
    const RunResult checked = cli.Run({"check", dir / "disc/disc.sfv"});
    EXPECT_EQ(0, checked.code) << checked.out;
    EXPECT_NE(std::string::npos, checked.out.find(": 2 good, 0 bad, 0 lost, 0 malformed\n"));
}

TEST_F(MakeCommand, AnEmptyFolderWritesTheHeaderOnly) {
    fs::create_directories(dir.Root() / "none");
    const RunResult r = Make({"-o", dir / "none/x.sfv", dir / "none"});
    ASSERT_EQ(0, r.code) << r.err;
    const std::string sfv = dir.Read("none/x.sfv");
    EXPECT_TRUE(EndsWith(sfv, "\r\n;Get Zavrik at https://zavrik.example.org/\r\n;\r\n")) << sfv;
}

// Each refusal names the path, writes nothing and leaves an existing output as it was.
TEST_F(MakeCommand, RefusesWhatItCannotListAndWritesNothing) {
    dir.Write("in/a.txt", "abc");
    dir.Write("in/old.sfv", "old contents\r\n");
    dir.Write("outside.txt", "x");
    dir.Write("plain.txt", "x");
    const std::string out = dir / "in/old.sfv";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-o", out, dir / "outside.txt"},
         "cannot list " + dir / "outside.txt" + ": it is outside " + PathText(dir.Root() / "in")},
        {{"-o", out, dir / "in/../outside.txt"}, "it is outside"},
        {{"-o", out, dir / "in/missing.txt"},
         "cannot list " + dir / "in/missing.txt" + ": no such file or folder"},
#ifndef _WIN32
        {{"-o", out, dir / ("in/" + std::string(300, 'n'))},
         "cannot list " + dir / ("in/" + std::string(300, 'n')) + ": File name too long"},
#endif
        {{"-o", dir / "nowhere/x.sfv", dir / "in/a.txt"},
         "cannot write " + dir / "nowhere/x.sfv" + ": the folder " + dir / "nowhere" +
             " does not exist"},
        {{"-o", dir / "plain.txt/x.sfv", dir / "in/a.txt"}, "does not exist"},
        {{"-o", dir / "in", dir / "in/a.txt"}, "cannot write " + dir / "in" + ": it is a folder"},
    };
    for (const auto& c : cases) {
        const RunResult r = Make(c.args);
        EXPECT_EQ(2, r.code) << c.err;
        EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        EXPECT_EQ("old contents\r\n", dir.Read("in/old.sfv"));
        EXPECT_EQ((std::vector<std::string>{"a.txt", "old.sfv"}),
                  ScratchFolder::NamesOf(dir.Root() / "in"));
    }
}

#ifndef _WIN32
TEST_F(MakeCommand, RefusesADeviceOrPipeGivenAsAFile) {
    ASSERT_EQ(0, mkfifo((dir / "pipe").c_str(), 0600));
    const RunResult r = Make({"-o", dir / "x.sfv", dir / "pipe"});
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find(dir / "pipe" + ": it is not a regular file"));
    EXPECT_FALSE(fs::exists(dir.Root() / "x.sfv"));
}

// /sys cannot be written to, and its folders are full of links a walk notes:
// the refusal comes first and alone, before any walk.
TEST_F(MakeCommand, RefusesAnUnwritableOutputFolderBeforeWalking) {
    const RunResult r = Make({"-o", "/sys/x.sfv", "/sys/kernel"});
    EXPECT_EQ(2, r.code);
    EXPECT_EQ(0u, r.err.find("zavrik-cli: cannot write /sys/x.sfv: ")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
}
#endif

TEST_F(MakeCommand, AFileThatFailsMidRunLeavesTheExistingOutputUntouched) {
    for (int i = 0; i < 5; ++i) {
        dir.Write("f" + std::to_string(i), std::string(1000, 'a'));
    }
    dir.Write("out.sfv", "keep me\r\n");
    cli.hook = FailReadingOf("f3");
    const RunResult r = Make({"-o", dir / "out.sfv", dir / "."});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos,
              r.err.find("cannot read " + dir / "f3" + ": Input/output error; nothing was written"))
        << r.err;
    EXPECT_EQ("keep me\r\n", dir.Read("out.sfv"));
    EXPECT_EQ((std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "out.sfv"}), dir.Names());
}

TEST_F(MakeCommand, CtrlCLeavesNoOutputFile) {
    for (int i = 0; i < 5; ++i) {
        dir.Write("f" + std::to_string(i), "abc");
    }
    cli.hook = [&](const std::string&, int call, ChecksumContext& context, FileOutcome& outcome) {
        return call == 2 && InterruptHere(cli.interrupted, context, outcome);
    };
    const RunResult r = Make({"--jobs=1", "-o", dir / "out.sfv", dir / "."});
    EXPECT_EQ(130, r.code);
    EXPECT_NE(std::string::npos, r.err.find("interrupted; nothing was written to"));
    EXPECT_EQ((std::vector<std::string>{"f0", "f1", "f2", "f3", "f4"}), dir.Names());
}

TEST_F(MakeCommand, ReplacesAnExistingOutputWhenItSucceeds) {
    dir.Write("a.txt", "abc");
    dir.Write("out.sfv", "old\r\n");
    const RunResult r = Make({"--no-summary", "-o", dir / "out.sfv", dir / "a.txt"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(EndsWith(dir.Read("out.sfv"), ";\r\na.txt 352441C2\r\n"));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "out.sfv"}), dir.Names());
}

} // namespace
} // namespace zavrik::cli
