// What make and update write, read back by check: every name a written line
// gives back is the file's own, names no line can carry are left out and
// said so, and text output shows names safe for a terminal.
#include "cli/commands/Make.h"
#include "core/sfv/SummaryLines.h"
#include "core/text/TextBytes.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <map>

namespace zavrik::cli {
namespace {

using namespace std::string_literals;

// Names the list's reader would take otherwise if they were written as they are.
std::vector<std::string> ListableNames() {
    std::vector<std::string> names = {
        " lead.bin", ";semi.bin", "two  blanks.bin", "deadbeef", "x 0123abcd", "plain.bin",
    };
#ifndef _WIN32
    // Names Windows cannot hold: blanks at the end, quotes, tabs, a drive letter.
    for (const char* name : {"trail.bin ", "\"quoted.bin\"", "tab\tin.bin", "A:Side.flac", "  "}) {
        names.push_back(name);
    }
#endif
    return names;
}

// Names no line can carry here.
std::vector<std::string> UnlistableNames() {
#ifdef _WIN32
    return {};
#else
    return {"cr\rin.bin", "lf\nin.bin", "back\\slash.bin"};
#endif
}

std::string Tally(std::size_t good) {
    return std::to_string(good) + " good, 0 bad, 0 lost, 0 malformed\n";
}

class ListWriting : public testing::Test {
  protected:
    void WriteFiles() {
        for (const std::string& name : ListableNames()) {
            dir.Write("files/" + name, "content of " + name);
        }
        for (const std::string& name : UnlistableNames()) {
            dir.Write("files/" + name, "content of " + name);
        }
    }
    // Every listable name is good, each on its own line, and nothing else is listed.
    void ExpectAllGood(const std::string& list) {
        const RunResult check = cli.Run({"check", list});
        EXPECT_EQ(0, check.code) << check.out << check.err;
        EXPECT_TRUE(EndsWith(check.out, Tally(ListableNames().size()))) << check.out;
        for (const std::string& name : ListableNames()) {
            EXPECT_NE(std::string::npos, check.out.find("good       " + ShownText(name) + "\n"))
                << ShownText(name) << " in\n"
                << check.out;
        }
    }
    // The summary lines give each file's size under its own name, for the
    // search for renamed files (a name's blanks at its end are not kept there).
    void ExpectSummariesByName(const std::string& listName) {
        const std::string text = dir.Read(listName);
        std::map<std::string, std::uint64_t> sizes;
        for (const SummaryLine& line : FindSummaryLines(text)) {
            sizes[std::string(line.name)] = line.size;
        }
        for (const std::string& name : ListableNames()) {
            if (name.back() != ' ') {
                EXPECT_EQ(("content of " + name).size(), sizes[name]) << ShownText(name);
            }
        }
    }
    void ExpectLeftOutSaid(const RunResult& r) {
        EXPECT_EQ(UnlistableNames().empty() ? 0 : 1, r.code) << r.err;
        for (const std::string& name : UnlistableNames()) {
            EXPECT_NE(std::string::npos, r.err.find("left out " + ShownText(dir / "files") + "/" +
                                                    ShownText(name) + ": "))
                << r.err;
        }
    }
    ScratchFolder dir;
    CliRunner cli;
};

TEST_F(ListWriting, MadeListReadsBackEveryNameAsItsOwnFile) {
    WriteFiles();
    for (const char* summary : {"--progress=never", "--no-summary"}) {
        const RunResult make =
            cli.Run({"make", summary, "-o", dir / "files/all.sfv", dir / "files"});
        ExpectLeftOutSaid(make);
        ExpectAllGood(dir / "files/all.sfv");
        if (summary == std::string("--progress=never")) {
            ExpectSummariesByName("files/all.sfv");
        }
    }
}

TEST_F(ListWriting, UpdatedListReadsBackEveryNameAsItsOwnFile) {
    WriteFiles();
    dir.Write("files/all.sfv", "");
    const RunResult update = cli.Run({"update", dir / "files/all.sfv"});
    ExpectLeftOutSaid(update);
    ExpectAllGood(dir / "files/all.sfv");
    ExpectSummariesByName("files/all.sfv");
    // Nothing left to add but the names no line can carry: said again each time.
    const RunResult again = cli.Run({"update", dir / "files/all.sfv"});
    ExpectLeftOutSaid(again);
    EXPECT_TRUE(EndsWith(again.out, ": nothing to add\n")) << again.out;
}

TEST_F(ListWriting, TextShowsNamesEscapedAndCutWhileJsonKeepsThemExact) {
    const std::string painted = "\x1b[1A\x1b[2K\x07good       x.bin";
    const std::string huge(100000, 'n');
    dir.Write("l.sfv", painted + " 00000000\r\n" + huge + " 00000000\r\n");
    const RunResult text = cli.Run({"check", dir / "l.sfv"});
    EXPECT_EQ(1, text.code);
    EXPECT_EQ(std::string::npos, text.out.find_first_of("\x1b\x07")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find("lost       \\x1b[1A\\x1b[2K\\x07good       x.bin"))
        << text.out;
    EXPECT_NE(std::string::npos, text.out.find("... (cut: 100000 bytes in all)")) << text.out;
    EXPECT_LT(text.out.size(), 2 * kShownNameBytes);

    // Messages on stderr name paths the same way.
    const RunResult missing = cli.Run({"check", dir / "\x1b[2Jgone.sfv"});
    EXPECT_EQ(std::string::npos, missing.err.find('\x1b')) << missing.err;
    EXPECT_NE(std::string::npos, missing.err.find("\\x1b[2Jgone.sfv: ")) << missing.err;

    const RunResult json = cli.Run({"check", "--json", dir / "l.sfv"});
    EXPECT_NE(std::string::npos, json.out.find("\"name\": " + JsonString(painted) + ","));
    EXPECT_NE(std::string::npos, json.out.find("\"name\": \"" + huge + "\","));
}

TEST(EntryNameText, QuotesOnlyWhereTheReaderNeedsItAndRefusesLineEnds) {
    const struct {
        std::string name;
        std::string spelled; // empty: no line can carry it
    } cases[] = {
        {"a b.txt", "a b.txt"}, {"sub/a.txt", "sub/a.txt"},
        {" a", "\" a\""},       {"a\t", "\"a\t\""},
        {";a", "\";a\""},       {"\"a\"", "\"\"a\"\""},
        {"a\"", "a\""}, // one quote alone is kept by the reader
        {"a\rb", ""},           {"a\nb", ""},
        {"a\0b"s, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.spelled, EntryNameText(c.name)) << HexBytes(c.name);
    }
}

} // namespace
} // namespace zavrik::cli
