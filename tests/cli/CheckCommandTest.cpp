// The check command run in-process on real files in a scratch folder: its
// lines, --quiet, --json, the exit codes and messages, --classic, bad input,
// failures mid-run, Ctrl+C and the progress line.
#include "tests/cli/CliTesting.h"
#include "tests/cli/StrictJson.h"
#include "core/text/TextBytes.h"

#include "cli/platform/Platform.h"
#include "core/crc/Crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zavrik::cli {
namespace {

using namespace std::string_literals;

// The system's words for a missing file.
#ifdef _WIN32
constexpr const char* kNotFound = "File not found";
#else
constexpr const char* kNotFound = "No such file or directory";
#endif

// check.txt "123456789" CBF43926, empty.dat 00000000, "a b.txt" "abc" 352441C2.
class CheckCommand : public testing::Test {
  protected:
    // The checksum of no bytes is 00000000, so an entry with that checksum is good for empty.dat,
    // and any other value makes it bad without the file having to change.
    void SetUp() override {
        dir.Write("check.txt", "123456789");
        dir.Write("empty.dat", "");
        dir.Write("a b.txt", "abc");
    }
    // Puts the command word in front, so the tests pass only options and list paths.
    RunResult Check(std::vector<std::string> args) {
        args.insert(args.begin(), "check");
        return cli.Run(args);
    }
    ScratchFolder dir;
    CliRunner cli;
};

// One list with each kind of result. The exit code is 1 as soon as one entry is bad, lost or
// malformed, whatever the number of good ones.
TEST_F(CheckCommand, PrintsOneLinePerEntryThenTheListsSummary) {
    dir.Write("mixed.sfv", "; made by hand\r\n"
                           "check.txt CBF43926\r\n"
                           "\"a b.txt\"   352441c2\r\n"
                           "empty.dat 12345678\r\n"
                           "gone.txt 00000000\r\n"
                           "half a line\r\n");
    const RunResult r = Check({dir / "mixed.sfv"});
    EXPECT_EQ(1, r.code);
    // The whole output is compared, so order and spacing are fixed too. The quotes around "a
    // b.txt" belong to the list's syntax and are not printed.
    EXPECT_EQ("good       check.txt\n"
              "good       a b.txt\n"
              "bad        empty.dat  listed 12345678, actual 00000000\n"
              "lost       gone.txt  (" +
                  std::string(kNotFound) +
                  ")\n"
                  "malformed  line 6 (no 8-digit checksum at the end of the line): half a line\n" +
                  dir / "mixed.sfv" + ": 2 good, 1 bad, 1 lost, 1 malformed\n",
              r.out);
    // Bad, lost and malformed entries are results, not errors of the command, so stderr stays
    // empty.
    EXPECT_EQ("", r.err);
}

TEST_F(CheckCommand, QuietPrintsOnlyWhatIsNotGood) {
    dir.Write("q.sfv", "check.txt CBF43926\r\nempty.dat 11111111\r\n");
    const RunResult r = Check({"--quiet", dir / "q.sfv"});
    EXPECT_EQ(1, r.code);
    // The summary line is dropped together with the good line, although the list has a bad entry.
    EXPECT_EQ("bad        empty.dat  listed 11111111, actual 00000000\n", r.out);
    dir.Write("good.sfv", "check.txt CBF43926\r\n");
    const RunResult good = Check({"-q", dir / "good.sfv"});
    EXPECT_EQ(0, good.code);
    // A list with nothing to report prints nothing at all; the exit code alone tells the result.
    EXPECT_EQ("", good.out);
}

TEST_F(CheckCommand, JsonGivesEveryFieldAndTotalsAcrossLists) {
    // The third line is a checksum with no name before it. It is reported as malformed, with the
    // whole line in the name field.
    dir.Write("one.sfv", "check.txt cbf43926\r\nlost.txt 00000000\r\nCBF43926\r\n");
    // An empty list still gets its own object, with an empty entries array and four zero counts.
    dir.Write("two.sfv", "");
    const RunResult r = Check({"--json", dir / "one.sfv", dir / "two.sfv"});
    EXPECT_EQ(1, r.code);
    // The listed checksum keeps the letter case of the list, cbf43926, while the computed one is
    // in capitals, and the two still match. The error and problem fields appear only on the
    // entries that have one.
    EXPECT_EQ(
        "{\"lists\": [\n"
        "  {\"path\": \"" +
            dir / "one.sfv" +
            "\", \"entries\": [\n"
            "    {\"name\": \"check.txt\", \"listed\": \"cbf43926\", \"actual\": \"CBF43926\", "
            "\"status\": \"good\", \"line\": 1},\n"
            "    {\"name\": \"lost.txt\", \"listed\": \"00000000\", \"actual\": null, "
            "\"status\": \"lost\", \"line\": 2, \"error\": \"" +
            kNotFound +
            "\"},\n"
            "    {\"name\": \"CBF43926\", \"listed\": null, \"actual\": null, "
            "\"status\": \"malformed\", \"line\": 3, "
            "\"problem\": \"no file name before the checksum\"}\n"
            "  ], \"good\": 1, \"bad\": 0, \"lost\": 1, \"malformed\": 1},\n"
            "  {\"path\": \"" +
            dir / "two.sfv" +
            "\", \"entries\": [], "
            "\"good\": 0, \"bad\": 0, \"lost\": 0, \"malformed\": 0}\n"
            "], \"good\": 1, \"bad\": 0, \"lost\": 1, \"malformed\": 1, \"complete\": true}\n",
        r.out);
}

TEST_F(CheckCommand, QuietJsonListsOnlyWhatIsNotGoodAndCountsAll) {
    dir.Write("q.sfv", "check.txt CBF43926\r\nempty.dat 11111111\r\n");
    // --quiet filters the entries array but not the counts: check.txt is left out of the array and
    // still counted in "good": 1.
    const RunResult r = Check({"--quiet", "--json", dir / "q.sfv"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(
        "{\"lists\": [\n"
        "  {\"path\": \"" +
            dir / "q.sfv" +
            "\", \"entries\": [\n"
            "    {\"name\": \"empty.dat\", \"listed\": \"11111111\", \"actual\": "
            "\"00000000\", \"status\": \"bad\", \"line\": 2}\n"
            "  ], \"good\": 1, \"bad\": 1, \"lost\": 0, \"malformed\": 0}\n"
            "], \"good\": 1, \"bad\": 1, \"lost\": 0, \"malformed\": 0, \"complete\": true}\n",
        r.out);
}

TEST_F(CheckCommand, JsonShowsANameThatIsNotUtf8WithFffdAndItsBytes) {
#ifdef _WIN32
    // Listed in the ANSI code page (1252), the way the window writes names.
    const std::wstring wide = dir.Root().wstring() + L"\\caf\u00e9.txt";
    // The wide call gives the file its exact Unicode name, independent of the code page in use.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // WriteFile needs somewhere to put the count when it is given no OVERLAPPED structure, even if
    // the count isn't used.
    DWORD written = 0;
    WriteFile(file, "abc", 3, &written, nullptr);
    // The file was opened with share mode 0, so the check couldn't open it while this handle is
    // still open.
    CloseHandle(file);
#else
    dir.Write("caf\xE9.txt", "abc");
#endif
    // The single byte E9 is é in code page 1252. In UTF-8 it would have to be followed by two
    // continuation bytes, but a dot follows, so the name isn't valid UTF-8.
    dir.Write("latin.sfv", "caf\xE9.txt 352441C2\r\n");
    const RunResult r = Check({"--json", dir / "latin.sfv"});
    EXPECT_EQ(0, r.code) << r.out << r.err;
    // The name field has EF BF BD, the UTF-8 form of U+FFFD, in place of the one bad byte.
    // name_hex keeps the bytes as listed, with e9 in fourth place, so a reader can still recover
    // the real name. The entry is good: the replacement affects what is shown, not which file is
    // opened.
    EXPECT_NE(
        std::string::npos,
        r.out.find("{\"name\": \"caf\xEF\xBF\xBD.txt\", \"name_hex\": \"636166e92e747874\", "
                   "\"listed\": \"352441C2\", \"actual\": \"352441C2\", \"status\": \"good\""))
        << r.out;
}

// Names holding each control byte and DEL (line ends aside, which end the
// line): the document reads under a strict parser, with every name as listed.
TEST_F(CheckCommand, JsonWithControlBytesInNamesReadsUnderAStrictParser) {
    std::string list;
    std::vector<std::string> names;
    // Runs from 0 to 1F, jumps to 7F and ends at 80. That makes 33 values, or 31 names once the
    // two line ends are skipped.
    for (int byte = 0; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        if (byte == '\r' || byte == '\n') {
            continue;
        }
        // The s suffix makes this string addition. With a plain literal, adding a char would move
        // the pointer instead. It also lets the zero byte stay inside the name without ending it.
        names.push_back("c"s + static_cast<char>(byte) + "d.txt");
        list += names.back() + " 00000000\r\n";
    }
    dir.Write("control.sfv", list);
    const RunResult r = Check({"--json", dir / "control.sfv"});
    // No such files exist, so the entries are lost and the code is 1. What counts here is how
    // their names are written.
    EXPECT_EQ(1, r.code);
    JsonValue document;
    std::string error;
    // Stops the test on a failed parse, because the lines after it walk through the parsed
    // document.
    ASSERT_TRUE(StrictJsonReader::Read(r.out, document, error)) << error << "\n" << r.out;
    const JsonValue* lists = document.Member("lists");
    ASSERT_TRUE(lists != nullptr && lists->items.size() == 1) << r.out;
    const JsonValue* entries = lists->items[0].Member("entries");
    ASSERT_TRUE(entries != nullptr) << r.out;
    std::vector<std::string> read;
    for (const JsonValue& entry : entries->items) {
        // Names are compared as hex, so that a failure prints readable text and not raw control
        // bytes.
        read.push_back(HexBytes(entry.Member("name")->text));
    }
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back(HexBytes(name));
    }
    // Comparing the whole vectors also proves that no entry was dropped and that the list's order
    // was kept.
    EXPECT_EQ(expected, read);
}

// The same file is listed in both lists and counted once for each: 1 good from inner.sfv and 2
// from top.sfv make the total of 3.
TEST_F(CheckCommand, SeveralListsEndWithATotalLine) {
    dir.Write("sub/inner.txt", "abc");
    dir.Write("sub/inner.sfv", "inner.txt 352441C2\r\n"); // resolved against its own folder
    dir.Write("top.sfv", "check.txt CBF43926\r\nsub\\inner.txt 352441C2\r\n");
    const RunResult r = Check({dir / "sub/inner.sfv", dir / "top.sfv"});
    EXPECT_EQ(0, r.code) << r.out;
    // The total line is printed after the last list's summary.
    EXPECT_TRUE(EndsWith(r.out, dir / "top.sfv" +
                                    ": 2 good, 0 bad, 0 lost, 0 malformed\n"
                                    "total: 3 good, 0 bad, 0 lost, 0 malformed in 2 lists\n"))
        << r.out;
}

// Code 0 means nothing wrong, which includes a list with no entries. Code 1 means some entry isn't
// good, and code 2 that a list couldn't be used or an option was wrong.
TEST_F(CheckCommand, ExitCodesAndMessagesNamingThePath) {
    dir.Write("good.sfv", "check.txt CBF43926\r\n");
    dir.Write("empty.sfv", ";nothing listed\r\n");
    dir.Write("bad.sfv", "check.txt 00000000\r\n");
    dir.Write("lost.sfv", "nothere.txt 00000000\r\n");
    // Seven digits, one short of a checksum, so the line is malformed and the result is 1. The
    // list as a whole is still accepted.
    dir.Write("malformed.sfv", "check.txt CBF4392\r\n");
    // The literal is split after \x7F because a hex escape takes as many hex digits as follow, and
    // the E of ELF is one. The s suffix keeps the zero bytes, which would otherwise end the string
    // at the first of them.
    dir.Write("binary.sfv", "\x7F"
                            "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0"s);
    dir.Write("window.sfv", "check.txt\r\n");
    // A folder whose name ends like a list: it must be refused for what it is, not accepted for
    // its name.
    fs::create_directories(dir.Root() / "folder.sfv");
    // Where a good list is given along with one that can't be opened, code 2 wins. The device
    // cases would hang or read without end if the command didn't ask for a regular file first.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of stderr; "" for none at all
    } cases[] = {
        {{dir / "good.sfv"}, 0, ""},
        {{dir / "empty.sfv"}, 0, ""},
        {{dir / "bad.sfv"}, 1, ""},
        {{dir / "lost.sfv"}, 1, ""},
        {{dir / "malformed.sfv"}, 1, ""},
        {{dir / "good.sfv", dir / "bad.sfv"}, 1, ""},
        {{dir / "missing.sfv"}, 2, "cannot open " + dir / "missing.sfv" + ": no such file"},
        {{dir / "folder.sfv"},
         2,
         "cannot read " + dir / "folder.sfv" + ": it is a folder, not an SFV file"},
        {{dir / "binary.sfv"}, 2, dir / "binary.sfv" + " is not an SFV file: it holds binary data"},
        {{"--classic", dir / "window.sfv"},
         2,
         dir / "window.sfv" + " is not an SFV file the window's reader accepts"},
        {{dir / "good.sfv", dir / "missing.sfv"}, 2, "cannot open " + dir / "missing.sfv"},
#ifdef _WIN32
        {{"NUL"}, 2, "cannot read NUL: it is not a regular file"},
#else
        {{"/dev/zero"}, 2, "cannot read /dev/zero: it is not a regular file"},
#endif
        {{"--jobs=many", dir / "good.sfv"}, 2, "--jobs takes a whole number"},
    };
    for (const auto& c : cases) {
        const RunResult r = Check(c.args);
        // The last argument is the list path, which tells the cases apart when one fails.
        EXPECT_EQ(c.code, r.code) << c.args.back() << "\n" << r.out << r.err;
        if (c.err.empty()) {
            EXPECT_EQ("", r.err) << c.args.back();
        } else {
            EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        }
    }
}

TEST_F(CheckCommand, ClassicReadsWithTheWindowsReader) {
    // The name has a space and no quotes. The default reader takes the checksum from the end of
    // the line, so the rest, "a b.txt", is the name.
    dir.Write("spaces.sfv", "a b.txt 352441C2\r\n");
    EXPECT_EQ(0, Check({dir / "spaces.sfv"}).code);
    const RunResult classic = Check({"--classic", dir / "spaces.sfv"});
    // The same list gives 1 here, as no file is called "a". The two readers split this line at
    // different places.
    EXPECT_EQ(1, classic.code);
    // The window's reader takes "a" as the name and "b.txt 35" as the checksum text.
    EXPECT_EQ(0u, classic.out.find("lost       a  ("));
}

TEST_F(CheckCommand, FindsAFileListedInAnotherLetterCase) {
    // The first entry differs from this path in both the folder and the file name, and nothing
    // else matches it when case is ignored.
    dir.Write("Disc1/Track 01.WAV", "abc");
    dir.Write("Disc1/two.bin", "abc");
    // On a system that tells case apart this is a second file beside two.bin, with other bytes.
    // The entry disc1\Two.bin then fits both names.
    dir.Write("Disc1/TWO.bin", "123456789");
    dir.Write("case.sfv", "disc1\\track 01.wav 352441C2\r\ndisc1\\Two.bin 352441C2\r\n");
    const RunResult r = Check({dir / "case.sfv"});
#ifdef _WIN32
    // Windows itself ignores case: found directly, and Two.bin is one of the two names.
    EXPECT_EQ(0u, r.out.find("good       disc1\\track 01.wav\n")) << r.out;
#else
    // The second entry is lost although two.bin has exactly the listed checksum: the contents
    // aren't used to settle which of two names was meant.
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("good       disc1\\track 01.wav (found as Disc1/Track 01.WAV)\n"
              "lost       disc1\\Two.bin  (" +
                  std::string(kNotFound) + ")\n" + dir / "case.sfv" +
                  ": 1 good, 0 bad, 1 lost, 0 malformed\n",
              r.out); // two names match Two.bin ignoring case: which one was meant is unknown
#endif
}

// Bad input of every kind ends in a line for the entry and the right code,
// never a crash or a hang.
TEST_F(CheckCommand, BadInputGetsAClearLineAndTheRestIsChecked) {
    // 100 << 20 is 104,857,600 characters. A valid entry follows, to prove that the reader finds
    // the end of such a line and goes on.
    const std::string longLine(100u << 20, 'x'); // a 100 MB line with no checksum
    dir.Write("huge.sfv", longLine + "\r\ncheck.txt CBF43926\r\n");
    const RunResult huge = Check({dir / "huge.sfv"});
    EXPECT_EQ(1, huge.code);
    EXPECT_LT(huge.out.size(), 1000u); // the line is shown by its start only
    EXPECT_NE(std::string::npos, huge.out.find("malformed  line 1 (no 8-digit checksum"));
    EXPECT_NE(std::string::npos, huge.out.find("good       check.txt\n"));

    fs::create_directories(dir.Root() / "a folder");
    // Far longer than a file name may be, so opening it fails with an error other than "not
    // found". That must still be a plain lost entry.
    const std::string tooLong(5000, 'n');
    dir.Write("odd.sfv", tooLong + " 00000000\r\n"
#ifdef _WIN32
                                   "NUL 00000000\r\n"
#else
                                   "/dev/null 00000000\r\n"
#endif
                                   "a folder 00000000\r\n"
                                   "check.txt CBF43926\r\n");
    // Three entries can't be read as files, for three reasons: a name too long, a device and a
    // folder. The good one comes last, so it is reached only if none of them stops the run.
    const RunResult odd = Check({dir / "odd.sfv"});
    EXPECT_EQ(1, odd.code);
    EXPECT_TRUE(EndsWith(odd.out, ": 1 good, 0 bad, 3 lost, 0 malformed\n")) << odd.out;
    // Only the start of the system's message is compared, so its exact wording for a folder
    // doesn't matter.
    EXPECT_NE(std::string::npos, odd.out.find("lost       a folder  (Is a")) << odd.out;
#ifdef _WIN32
    EXPECT_NE(std::string::npos, odd.out.find("lost       NUL  (Not a regular file)")) << odd.out;
#else
    EXPECT_NE(std::string::npos, odd.out.find("lost       /dev/null  (Not a regular file)"));
#endif
}

TEST_F(CheckCommand, AFileThatVanishesOrFailsMidRunIsLostAndTheRestChecked) {
    dir.Write("run.sfv", "check.txt CBF43926\r\na b.txt 352441C2\r\nempty.dat 00000000\r\n");
    // The hook runs before a file is read. Returning true makes the outcome it filled in the
    // result; returning false lets the real read go ahead.
    cli.hook = [&](const std::string& path, int, ChecksumContext&, FileOutcome& outcome) {
        // There is no return here on purpose: after the removal the hook returns false, and the
        // real read then fails by itself.
        if (EndsWith(path, "check.txt")) {
            fs::remove(dir.Root() / "check.txt"); // gone between the list and the read
        }
        if (EndsWith(path, "a b.txt")) {
            outcome.kind = FileOutcome::Kind::Failed;
            outcome.error = "Input/output error";
            return true;
        }
        return false;
    };
    // One job keeps the reads one after another, in list order.
    const RunResult r = Check({"--jobs=1", dir / "run.sfv"});
    EXPECT_EQ(1, r.code);
    // The reason in brackets is left open, since it is the system's own message. For a b.txt the
    // text set in the hook must come through unchanged.
    EXPECT_EQ(0u, r.out.find("lost       check.txt  (")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("lost       a b.txt  (Input/output error)\n"));
    EXPECT_NE(std::string::npos, r.out.find("good       empty.dat\n"));
}

TEST_F(CheckCommand, CtrlCReportsWhatFinishedAndExits130) {
    std::string list;
    // Twenty entries for one small file, so the number finished depends on the interrupt and not
    // on differences between files.
    for (int i = 0; i < 20; ++i) {
        list += "check.txt CBF43926\r\n";
    }
    dir.Write("many.sfv", list);
    cli.hook = [&](const std::string&, int call, ChecksumContext& context, FileOutcome& outcome) {
        // Calls are counted from 0, so the fourth read is the one interrupted, after three have
        // finished. For other calls the left side is false, InterruptHere isn't called and the
        // file is read as usual.
        return call == 3 && InterruptHere(cli.interrupted, context, outcome);
    };
    const RunResult r = Check({"--jobs=1", "--json", dir / "many.sfv"});
    // 130 is the shell's convention for a program ended by Ctrl+C: 128 plus signal number 2.
    EXPECT_EQ(130, r.code);
    // The document is still closed properly. The 17 entries that weren't finished are in none of
    // the counts, neither good nor lost, and "complete": false tells a reader that they are
    // absent.
    EXPECT_NE(
        std::string::npos,
        r.out.find(
            "], \"good\": 3, \"bad\": 0, \"lost\": 0, \"malformed\": 0, \"complete\": false}\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.err.find("interrupted: 3 of 20 entries checked")) << r.err;
}

TEST_F(CheckCommand, ManyFilesOnManyThreadsComeOutInListOrder) {
    std::string list;
    std::string expected;
    // Counting down puts the largest file first, 299 * 37 = 11,063 bytes, and the empty f0 last.
    // Later, smaller files can finish before earlier ones, so printing in order of completion
    // would show up, and so would sorting by name.
    for (int i = 299; i >= 0; --i) {
        const std::string name = "f" + std::to_string(i);
        dir.Write("many/" + name, std::string(static_cast<std::size_t>(i) * 37, 'z'));
        // Eight hex digits and the closing zero.
        char crc[9];
        // The temporary string lives until the end of this whole call, so the pointer from data()
        // stays valid while the checksum is computed.
        std::snprintf(crc, sizeof crc, "%08X",
                      Crc32({reinterpret_cast<const std::uint8_t*>(
                                 std::string(static_cast<std::size_t>(i) * 37, 'z').data()),
                             static_cast<std::size_t>(i) * 37}));
        list += name + " " + crc + "\r\n";
        expected += "good       " + name + "\n";
    }
    dir.Write("many/list.sfv", list);
    const RunResult r = Check({"--jobs=8", dir / "many/list.sfv"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(expected + dir / "many/list.sfv" + ": 300 good, 0 bad, 0 lost, 0 malformed\n", r.out);
}

// Big enough to be read by a thread of its own while another checksums, and
// big enough to be read in parts at once (when the cache holds it whole, as it
// holds a file just written), its size no multiple of a block.
TEST_F(CheckCommand, ABigFileReadInOverlapOrInPartsIsRight) {
    for (const std::uint64_t size : {kOverlapFromBytes * 2 + 12345, kPartsFromBytes + 4097}) {
        std::string big(static_cast<std::size_t>(size), '\0');
        // Random bytes make a block that is skipped, repeated or put in the wrong order change the
        // checksum, which equal bytes might hide. Seeding with the size gives the same contents on
        // each run, so a failure can be repeated.
        std::mt19937 random(static_cast<unsigned>(size));
        for (char& c : big) {
            c = static_cast<char>(random());
        }
        dir.Write("big.bin", big);
        char crc[9];
        // The expected value comes from one pass over the bytes in memory, with no file reading
        // involved.
        std::snprintf(crc, sizeof crc, "%08X",
                      Crc32({reinterpret_cast<const std::uint8_t*>(big.data()), big.size()}));
        dir.Write("big.sfv", std::string("big.bin ") + crc + "\r\n");
        const RunResult r = Check({dir / "big.sfv"});
        EXPECT_EQ(0, r.code) << size << ": " << r.out;
    }
}

#ifndef _WIN32
// A list given as a named pipe is read once its writer comes, not taken for
// an empty list before; a writer that comes and goes gives an empty list.
TEST_F(CheckCommand, ReadsAListFromANamedPipeWhoseWriterComesLater) {
    // Made once and used by both cases; each opens it anew.
    ASSERT_EQ(0, ::mkfifo((dir / "list.fifo").c_str(), 0600));
    const struct {
        std::string written;
        const char* summary;
    } cases[] = {
        {"check.txt CBF43926\r\n", ": 1 good, 0 bad, 0 lost, 0 malformed\n"},
        {"", ": 0 good, 0 bad, 0 lost, 0 malformed\n"},
    };
    for (const auto& c : cases) {
        // The writer needs its own thread because the check below blocks this one until the pipe
        // has been written and closed.
        std::thread writer([&] {
            // Gives the check time to reach the pipe first, which is the order this test is about.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Without blocking: a check that gave up early leaves no reader.
            int fd = -1;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Opening a pipe for writing without blocking fails as long as nobody has it open for
            // reading. The loop tries again every 10 ms and gives up after 5 seconds, so a check
            // that has already returned makes the test fail and not hang.
            while ((fd = ::open((dir / "list.fifo").c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Inside the lambda a failed ASSERT leaves only the lambda, so the thread ends and can
            // still be joined.
            ASSERT_GE(fd, 0) << "no reader waited for the writer";
            EXPECT_EQ(static_cast<ssize_t>(c.written.size()),
                      ::write(fd, c.written.data(), c.written.size()));
            ::close(fd);
        });
        const RunResult r = Check({dir / "list.fifo"});
        // Joined before anything is compared: a std::thread destroyed while still joinable ends
        // the whole program.
        writer.join();
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_TRUE(EndsWith(r.out, c.summary)) << r.out;
    }
}

TEST_F(CheckCommand, TellsAFileTheCacheHoldsWholeFromOneItMustRead) {
    dir.Write("cached.bin", std::string(1u << 20, 'c'));
    InputFile file;
    // Open gives back something that is true on an error, so false means the file is open.
    ASSERT_FALSE(file.Open(dir / "cached.bin"));
    EXPECT_TRUE(file.WhollyCached()); // just written
    const int fd = ::open((dir / "cached.bin").c_str(), O_RDONLY);
    // Pages not yet written to disk can't be dropped from the cache, so the advice below would
    // have no effect without this.
    ASSERT_EQ(0, ::fdatasync(fd));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); // the clean pages leave the cache
    ::close(fd);
    // Asked on the same open file as before, so the answer has to come from the cache's present
    // state and not from what was found earlier.
    EXPECT_FALSE(file.WhollyCached());
}

// On a disk that reads one file at a time, a file the cache holds is read
// without waiting for the disk's turn; one that must come from the disk waits.
// Small files are read in one thread, big ones with a reading thread.
TEST_F(CheckCommand, OnlyAReadTheCacheCannotServeWaitsForTheDisksTurn) {
    // One size for each way of reading: 256 KB for the single thread, and one byte more than the
    // limit for the separate reading thread.
    for (const std::size_t size : {std::size_t{256} << 10, kOverlapFromBytes + 1}) {
        const std::string bytes(size, 'd');
        const std::uint32_t crc =
            Crc32({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        dir.Write("cached.bin", bytes);
        dir.Write("ondisk.bin", bytes);
        const int fd = ::open((dir / "ondisk.bin").c_str(), O_RDONLY);
        // Written out first so that the advice below can drop the pages; cached.bin is left as
        // written and stays in the cache.
        ASSERT_EQ(0, ::fdatasync(fd));
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        std::mutex turn;
        // The test holds the disk's turn itself, as another file being read would, and so decides
        // when a waiting read may go on.
        std::unique_lock heldByAnotherFile(turn);
        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> done{0};
        // Starts a read on a thread of its own. The name is captured by value, because the
        // parameter is gone once this lambda returns while the read still uses it; the other
        // captured variables outlive both reads.
        const auto read = [&](const char* name) {
            return std::async(std::launch::async, [&, name] {
                ChecksumContext context{stop, done, PickCrcKernel().update, &turn};
                return PlainFileReader().Checksum(dir / name, context);
            });
        };
        // No ASSERT until the turn is given back: a read left waiting would hang the test.
        auto cached = read("cached.bin");
        // The turn is still held here, so finishing at all proves that the read didn't ask for it.
        // The 5 seconds are just a limit for slow machines.
        EXPECT_EQ(std::future_status::ready, cached.wait_for(std::chrono::seconds(5))) << size;
        auto onDisk = read("ondisk.bin");
        // A timeout is the wanted result: after 300 ms the read is still waiting for its turn.
        EXPECT_EQ(std::future_status::timeout, onDisk.wait_for(std::chrono::milliseconds(300)))
            << size;
        // Must come before get(), which would otherwise wait forever for the read of ondisk.bin.
        heldByAnotherFile.unlock();
        // Both files hold the same bytes, so both ways must end with the same checksum, whether
        // the read waited or not.
        EXPECT_EQ(crc, cached.get().crc) << size;
        EXPECT_EQ(crc, onDisk.get().crc) << size;
    }
}
#endif

TEST_F(CheckCommand, ProgressGoesToAnErrorTerminalOnly) {
    dir.Write("p.sfv", "check.txt CBF43926\r\n");
    // The file has only nine bytes and would be done before a progress line was ever drawn, so the
    // hook holds the read back.
    cli.hook = [](const std::string&, int, ChecksumContext&, FileOutcome&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(350)); // a few ticks
        return false;
    };
    // auto follows the terminal, while always and never decide against it. The third and fourth
    // cases use the terminal setting that would give the opposite result under auto.
    const struct {
        bool terminal;
        const char* mode;
        bool shown;
    } cases[] = {
        {true, "--progress=auto", true},
        {false, "--progress=auto", false},
        {false, "--progress=always", true},
        {true, "--progress=never", false},
    };
    for (const auto& c : cases) {
        cli.terminal = c.terminal;
        const RunResult r = Check({c.mode, dir / "p.sfv"});
        EXPECT_EQ(0, r.code);
        // Nine bytes round to 0.0 MB, both for the part done and for the whole. The leading return
        // is part of the search, as each drawing starts over at the left edge.
        EXPECT_EQ(c.shown, r.err.find("\r0.0 MB of 0.0 MB") != std::string::npos)
            << c.mode << " terminal " << c.terminal << ": " << r.err;
        if (c.shown) {
            // Ending on a return leaves the cursor at the start of the cleared line, ready for
            // whatever is printed next.
            EXPECT_TRUE(EndsWith(r.err, "\r")) << "the line is cleared at the end";
        }
    }
}

} // namespace
} // namespace zavrik::cli
