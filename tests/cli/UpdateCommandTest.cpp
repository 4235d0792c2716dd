// update LIST.sfv [PATH...] run in-process on real files: what it adds, that
// every byte already in the list stays, and that a failure changes nothing.
#include "core/sfv/SummaryLines.h"
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

namespace zavrik::cli {
namespace {

const std::string kHeader = ";32-bit CRC calculated by Zavrik v1.0 on 6/14/2003 at 4:05:09 PM\r\n"
                            ";Get Zavrik at https://zavrik.example.org/\r\n;\r\n";
// The size is set to the right in 13 columns after the semicolon, the layout that WithoutStamps
// rebuilds.
const std::string kSummaryOfA = ";            3  7:30:00 AM  6/2/2003 a.txt\r\n";

// a.txt "abc" 352441C2 is listed; new.txt "123456789" CBF43926 and
// sub/n.bin "" 00000000 are not; other.sfv is another list.
class UpdateCommand : public testing::Test {
  protected:
    void SetUp() override {
        dir.Write("a.txt", "abc");
        dir.Write("new.txt", "123456789");
        dir.Write("sub/n.bin", "");
        dir.Write("other.sfv", "a.txt 352441C2\r\n");
    }
    // Puts the command's name in front, so the tests list only its options and paths.
    RunResult Update(std::vector<std::string> args) {
        args.insert(args.begin(), "update");
        return cli.Run(args);
    }
    ScratchFolder dir;
    CliRunner cli;
};

// The summary lines' time and date come from the files; they become STAMP.
std::string WithoutStamps(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // Makes end one past the line feed, or the end of the text when the last line has none, so
        // each turn moves on and no byte is dropped.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(pos, end - pos);
        // The parser gets the line without its end; body.size() then marks where the end begins.
        const std::string_view body = std::string_view(line).substr(0, line.find_first_of("\r\n"));
        if (const std::optional<SummaryLine> summary = ParseSummaryLine(body)) {
            std::string size = std::to_string(summary->size);
            // Pads the size to 13 columns, so 9 becomes twelve blanks and "9"; this holds for
            // sizes of up to 13 digits. The line's own end is put back unchanged, so the
            // comparison still tells CR LF from LF.
            out += ";" + std::string(13 - size.size(), ' ') + size + "  STAMP " +
                   std::string(summary->name) + line.substr(body.size());
        } else {
            out += line;
        }
        pos = end;
    }
    return out;
}

// In each case a.txt is claimed by an entry, so new.txt and sub/n.bin are added and the printed
// result is the same. What varies is the form of the new lines: they take the list's line ends,
// and get summary lines only where the list has them. A list that stops without a line end gets
// one first, or the new entry would run into the old one. The SFV files in the folder are not
// added, as no argument names them.
TEST_F(UpdateCommand, AppendsTheFilesNoEntryNamesAndKeepsEveryByte) {
    const struct {
        const char* what;
        std::string list;
        std::string added;
    } cases[] = {
        {"with summary lines", kHeader + kSummaryOfA + "a.txt 352441C2\r\n",
         ";            9  STAMP new.txt\r\n"
         ";            0  STAMP sub/n.bin\r\n"
         "new.txt CBF43926\r\nsub/n.bin 00000000\r\n"},
        {"made without summary lines", kHeader + "a.txt 352441C2\r\n",
         "new.txt CBF43926\r\nsub/n.bin 00000000\r\n"},
        {"LF line ends and no line end at the end", "; by hand\na.txt 352441C2",
         "\nnew.txt CBF43926\nsub/n.bin 00000000\n"},
        {"an entry in another letter case claims its file", kHeader + "A.TXT 352441C2\r\n",
         "new.txt CBF43926\r\nsub/n.bin 00000000\r\n"},
        {"blank lines and a line ended by CR CR LF at the end",
         kHeader + "a.txt 352441C2\r\r\n\r\n\n\n", "new.txt CBF43926\r\nsub/n.bin 00000000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("list.sfv", c.list);
        const RunResult r = Update({dir / "list.sfv"});
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_EQ("added      new.txt\nadded      sub/n.bin\n" + dir / "list.sfv" + ": 2 added\n",
                  r.out);
        const std::string updated = dir.Read("list.sfv");
        // Has to hold before going on: if the file were shorter than the old list, the substr
        // below would throw.
        ASSERT_EQ(c.list, updated.substr(0, c.list.size()));
        EXPECT_EQ(c.added, WithoutStamps(updated.substr(c.list.size())));
        // Lets the program check its own work: code 0 means that the added names and checksums
        // match the files.
        EXPECT_EQ(0, cli.Run({"check", dir / "list.sfv"}).code) << updated;
    }
}

// sub/n.bin is given twice, by its folder and by its own name, yet gets one entry; a.txt is listed
// already and gets none.
TEST_F(UpdateCommand, AddsWhatIsGivenOnceAndNothingListedAlready) {
    dir.Write("list.sfv", "a.txt 352441C2\r\n");
    const RunResult r = Update({"--no-summary", "--backslash", dir / "list.sfv", dir / "a.txt",
                                dir / "sub", dir / "sub/n.bin", dir / "other.sfv"});
    EXPECT_EQ(0, r.code) << r.err;
    // other.sfv is added because it was named; a folder's SFV files are not.
    EXPECT_EQ("a.txt 352441C2\r\nsub\\n.bin 00000000\r\nother.sfv 28F93B57\r\n",
              dir.Read("list.sfv"));
    // Run without --backslash, so the entry written as sub\n.bin must be recognised as the file
    // sub/n.bin, and the list must not be written differently.
    const RunResult again = Update({dir / "list.sfv", dir / "sub"});
    EXPECT_EQ(0, again.code);
    EXPECT_EQ(dir / "list.sfv" + ": nothing to add\n", again.out);
    EXPECT_EQ("a.txt 352441C2\r\nsub\\n.bin 00000000\r\nother.sfv 28F93B57\r\n",
              dir.Read("list.sfv"));
}

// Code 1 stands for a file that could not be read, code 2 for a request that is refused. One bad
// path is enough to refuse the whole update, even beside a.txt, which is fine.
TEST_F(UpdateCommand, AFailureLeavesTheListAsItWas) {
    const std::string list = kHeader + "a.txt 352441C2\r\n";
    dir.Write("list.sfv", list);
    // Taken after the list is written and before the first run, so a file left over by any of the
    // runs shows up as a difference.
    const std::vector<std::string> names = dir.Names();
    cli.hook = FailReadingOf("new.txt");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{dir / "list.sfv"}, 1, "cannot read " + dir / "new.txt" + ": Input/output error; "},
        {{dir / "list.sfv", dir / "a.txt", dir / "../elsewhere"}, 2, "it is outside"},
        {{dir / "list.sfv", dir / "nothing"}, 2, "no such file or folder"},
        {{dir / "missing.sfv"}, 2, "cannot open " + dir / "missing.sfv" + ": no such file"},
        {{}, 2, "update needs the SFV file"},
        {{"--dry-run", dir / "list.sfv"}, 2, "does not apply to this command"},
    };
    for (const auto& c : cases) {
        const RunResult r = Update(c.args);
        EXPECT_EQ(c.code, r.code) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        EXPECT_EQ(list, dir.Read("list.sfv"));
        EXPECT_EQ(names, dir.Names()); // no temporary file left behind
    }
}

TEST_F(UpdateCommand, CtrlCLeavesTheListAsItWas) {
    dir.Write("list.sfv", "a.txt 352441C2\r\n");
    // Raises the interrupt from within the checksum of a file, when the command has begun its work
    // but must not have touched the list.
    cli.hook = [&](const std::string&, int, ChecksumContext& context, FileOutcome& outcome) {
        return InterruptHere(cli.interrupted, context, outcome);
    };
    const RunResult r = Update({dir / "list.sfv"});
    // 130 is 128 + 2, the shells' usual code for a program ended by SIGINT.
    EXPECT_EQ(130, r.code);
    EXPECT_NE(std::string::npos,
              r.err.find("interrupted; " + dir / "list.sfv" + " was not changed"));
    EXPECT_EQ("a.txt 352441C2\r\n", dir.Read("list.sfv"));
}

} // namespace
} // namespace zavrik::cli
