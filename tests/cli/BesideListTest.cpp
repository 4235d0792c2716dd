// check with the files beside a list: --extra and --strict, --find-renamed,
// --rename and --dry-run, run in-process on real files.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace zavrik::cli {
namespace {

// a.txt "abc" 352441C2, sub/b.txt "123456789" CBF43926.
class BesideList : public testing::Test {
  protected:
    // Both files exist before each test, so one that a test's list doesn't name becomes an extra
    // file of that list. The first holds 3 bytes and the second 9; the size and checksum cases
    // below rely on that.
    void SetUp() override {
        dir.Write("a.txt", "abc");
        dir.Write("sub/b.txt", "123456789");
    }
    // Puts the command word in front, so a test passes only options and list paths. The arguments
    // are taken by value because the insert changes them.
    RunResult Check(std::vector<std::string> args) {
        args.insert(args.begin(), "check");
        return cli.Run(args);
    }
    bool Exists(const std::string& name) const { return fs::exists(dir.Root() / name); }

    ScratchFolder dir;
    CliRunner cli;
};

// One list and one folder, four option sets. Both extra files are found whether the list names a
// subfolder or not, and the same two extras give exit code 0 under --extra but 1 under --strict.
TEST_F(BesideList, ExtraFilesFollowTheEntriesAndCountOnlyWhenStrict) {
    dir.Write("list.sfv", "a.txt 352441C2\r\nsub\\b.txt CBF43926\r\n");
    dir.Write("c.txt", "c");
    dir.Write("sub/deep/d.bin", "d");
    dir.Write("other.sfv", "c.txt 00000000\r\n"); // SFV files are never extra
    dir.Write("sub/old.SFV", "");
    // Extra names are printed with forward slashes, while entries keep the backslash their list
    // uses. The file beside the list comes before the one two folders down.
    const std::string extras = "extra      c.txt\nextra      sub/deep/d.bin\n";
    // The slash operator binds tighter than the plus, so the full path of the list is built first
    // and the counts are appended to it.
    const std::string summary = dir / "list.sfv" + ": 2 good, 0 bad, 0 lost, 0 malformed";
    // The first case shows that extras go unreported unless asked for. With --quiet the good lines
    // and the summary both go, and just the extra lines remain.
    const struct {
        std::vector<std::string> options;
        int code;
        std::string out;
    } cases[] = {
        {{}, 0, "good       a.txt\ngood       sub\\b.txt\n" + summary + "\n"},
        {{"--extra"},
         0,
         "good       a.txt\ngood       sub\\b.txt\n" + extras + summary + ", 2 extra\n"},
        {{"--extra", "--quiet"}, 0, extras},
        {{"--strict"},
         1,
         "good       a.txt\ngood       sub\\b.txt\n" + extras + summary + ", 2 extra\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        // The list path follows the options on the command line, as in the other tests.
        args.push_back(dir / "list.sfv");
        const RunResult r = Check(args);
        EXPECT_EQ(c.code, r.code) << r.out << r.err;
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
    }
}

// The list names a.txt alone, which leaves sub/b.txt as the single extra file: one good and one
// extra in both the list's counts and the totals.
TEST_F(BesideList, ExtraFilesInJsonHaveNoLineAndTheirOwnCount) {
    dir.Write("list.sfv", "a.txt 352441C2\r\n");
    const RunResult r = Check({"--json", "--extra", dir / "list.sfv"});
    EXPECT_EQ(0, r.code);
    // An extra file has no listed checksum and isn't read for one, so both checksum fields are
    // null, and so is its line. The text runs on into the closing bracket, which also proves that
    // the extra entry comes last.
    EXPECT_NE(
        std::string::npos,
        r.out.find("{\"name\": \"sub/b.txt\", \"listed\": null, \"actual\": null, "
                   "\"status\": \"extra\", \"line\": null}\n"
                   "  ], \"good\": 1, \"bad\": 0, \"lost\": 0, \"malformed\": 0, \"extra\": 1}"))
        << r.out;
    EXPECT_TRUE(EndsWith(r.out, "\"good\": 1, \"bad\": 0, \"lost\": 0, \"malformed\": 0, "
                                "\"extra\": 1, \"complete\": true}\n"))
        << r.out;
}

// An entry that names its file in other letter cases claims that file.
TEST_F(BesideList, AFileFoundInAnotherCaseIsNotExtra) {
    // Both the folder and the file names differ in case from those on disk. If extras were
    // compared by exact spelling, a.txt and sub/b.txt would each be reported although their
    // entries had just been checked good.
    dir.Write("list.sfv", "A.TXT 352441C2\r\nSUB\\B.TXT CBF43926\r\n");
    const RunResult r = Check({"--extra", dir / "list.sfv"});
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("extra ")) << r.out;
}

// big.bin (10,000 bytes) was renamed; the list's summary line gives its size,
// so of the extra files only those of that size are read.
TEST_F(BesideList, FindRenamedReadsOnlyExtrasOfTheListedSize) {
    // The size is what matters here: three files of 10,000 bytes play a part, the lost one under
    // its old name, the moved one and a decoy.
    dir.Write("big.bin", std::string(10000, 'b'));
    // The list comes from the make command instead of being written by hand, because the search
    // needs the sizes that make puts into its summary lines.
    ASSERT_EQ(0, cli.Run({"make", "-o", dir / "list.sfv", dir / "a.txt", dir / "big.bin"}).code);
    fs::create_directories(dir.Root() / "moved");
    fs::rename(dir.Root() / "big.bin", dir.Root() / "moved/big.renamed");
    // Same size but other bytes: the size can't rule this file out, so it has to be read and then
    // rejected by its checksum.
    dir.Write("same-size.bin", std::string(10000, 'x'));
    // One byte long, so its size alone rules it out and it must not show up among the files read.
    dir.Write("small.bin", "b");
    // Files may be read on several threads at once, and the hook runs on them, so the set needs a
    // lock.
    std::mutex mutex;
    std::set<std::string> read;
    cli.hook = [&](const std::string& path, int, ChecksumContext&, FileOutcome&) {
        std::lock_guard lock(mutex);
        // Keeps the part after the last slash. In a path without one, npos + 1 wraps to 0 and the
        // whole path is kept.
        read.insert(path.substr(path.find_last_of('/') + 1));
        return false;
    };
    const RunResult r = Check({"--find-renamed", dir / "list.sfv"});
    EXPECT_EQ(1, r.code); // the entry stays lost
    EXPECT_NE(std::string::npos, r.out.find("lost       big.bin (found as moved/big.renamed)"))
        << r.out;
    // big.bin is in the set because the entry itself was tried before it was found lost. small.bin
    // and sub/b.txt are extra files too, but with 1 and 9 bytes they aren't read.
    EXPECT_EQ((std::set<std::string>{"a.txt", "big.bin", "big.renamed", "same-size.bin"}), read);
    EXPECT_TRUE(Exists("moved/big.renamed")); // found, not renamed

    // This second run adds to the set as well, which is why the set is compared before it.
    const RunResult json = Check({"--find-renamed", "--json", dir / "list.sfv"});
    EXPECT_NE(
        std::string::npos,
        json.out.find("\"status\": \"lost\", \"line\": 7, \"found_as\": \"moved/big.renamed\""))
        << json.out;
}

// One folder, one run and what must be true afterwards. The output fields hold fragments, since
// full lines would contain the scratch folder's path.
struct RenameCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string list;
    std::vector<std::string> options;
    std::vector<std::string> present; // afterwards
    std::vector<std::string> absent;
    std::string out; // a part of stdout; "" for no rename line
    std::string err; // a part of stderr; "" for nothing
    // Comes last and has a default, so that just a case whose list lies in a subfolder has to name
    // it.
    std::string listName = "list.sfv";
};

// A rename needs one candidate file, one lost entry that wants it, a free name and a target inside
// the list's folder. Each refusal below breaks one of these, and the files must then stay where
// they were.
TEST_F(BesideList, RenamesBackOnlyOneFileToAFreeName) {
    const std::string abc = "abc";
    const RenameCase cases[] = {
        {"a nested folder that is missing is made",
         {{"x.bin", abc}},
         "deep/er/x.bin 352441C2\r\n",
         {"--rename"},
         {"deep/er/x.bin"},
         {"x.bin"},
         "renamed x.bin -> deep/er/x.bin\n",
         ""},
        {"dry run shows the rename and makes none",
         {{"x.bin", abc}},
         "deep/er/x.bin 352441C2\r\n",
         {"--rename", "--dry-run"},
         {"x.bin"},
         {"deep"},
         "would rename x.bin -> deep/er/x.bin\n",
         ""},
        {"two files with the listed CRC: a tie",
         {{"copy1", abc}, {"copy2", abc}},
         "gone.bin 352441C2\r\n",
         {"--rename"},
         {"copy1", "copy2"},
         {"gone.bin"},
         "",
         "gone.bin may be any of copy1, copy2; not renamed"},
        {"the listed name is taken by a folder",
         {{"x.bin", abc}, {"taken.bin/keep", "k"}},
         "taken.bin 352441C2\r\n",
         {"--rename"},
         {"x.bin", "taken.bin/keep"},
         {},
         "",
         "x.bin not renamed to taken.bin: that name is taken"},
        {"one file, two lost entries",
         {{"x.bin", abc}},
         "one.bin 352441C2\r\ntwo.bin 352441C2\r\n",
         {"--rename"},
         {"x.bin"},
         {"one.bin", "two.bin"},
         "",
         "x.bin may be more than one lost entry; not renamed to one.bin"},
        {"a folder listed in another letter case is the one used",
         {{"x.bin", abc}, {"sub/keep", "k"}},
         "SUB\\X.bin 352441C2\r\n",
         {"--rename"},
         {"sub/X.bin"},
#ifdef _WIN32
         {"x.bin"},
         "renamed x.bin -> SUB/X.bin\n", // the system puts it into sub
#else
         {"x.bin", "SUB"},
         "renamed x.bin -> sub/X.bin\n",
#endif
         ""},
        {"a listed name outside the list's folder is left alone",
         {{"in/x.bin", abc}},
         "../outside.bin 352441C2\r\n",
         {"--rename"},
         {"in/x.bin"},
         {"outside.bin"},
         "",
         "it lies outside the list's folder",
         "in/list.sfv"},
#ifndef _WIN32
        {"two names that differ only in case: a tie",
         {{"copy.bin", abc}, {"COPY.BIN", abc}},
         "gone.bin 352441C2\r\n",
         {"--rename"},
         {"copy.bin", "COPY.BIN"},
         {"gone.bin"},
         "",
         "gone.bin may be any of COPY.BIN, copy.bin; not renamed"},
#endif
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, not the fixture's: there a.txt also holds "abc" with
        // checksum 352441C2, so it would be a second candidate and turn each plain rename into a
        // tie.
        ScratchFolder folder;
        for (const auto& [name, bytes] : c.files) {
            folder.Write(name, bytes);
        }
        // Names in the list are relative to the list's own folder. For in/list.sfv the entry
        // ../outside.bin therefore means a file directly in the scratch folder, outside the folder
        // being checked.
        folder.Write(c.listName, c.list);
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(folder / c.listName);
        const RunResult r = cli.Run(args);
        EXPECT_EQ(1, r.code) << r.out << r.err; // lost entries stay lost in this run
        if (c.out.empty()) {
            // Refusals are told on stderr, so stdout must not hold the word at all, neither
            // "renamed" nor "would rename".
            EXPECT_EQ(std::string::npos, r.out.find("rename")) << r.out;
        } else {
            // Position 0 means that the rename is told before the lines for the entries.
            EXPECT_EQ(0u, r.out.find(c.out)) << r.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ("", r.err);
        } else {
            EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        }
        for (const std::string& name : c.present) {
            EXPECT_TRUE(fs::exists(folder.Root() / name)) << name;
        }
        // For the dry run this also proves that the folder deep was not made on the way.
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(fs::exists(folder.Root() / name)) << name;
        }
    }
}

TEST_F(BesideList, ARenamedFileChecksGoodNextTime) {
    dir.Write("list.sfv", "a.txt 352441C2\r\nsub\\b.txt CBF43926\r\n");
    // Makes sub/b.txt lost and puts its bytes at the top of the folder under a new name, so the
    // rename has to cross folders.
    fs::rename(dir.Root() / "sub/b.txt", dir.Root() / "b-copy.txt");
    const RunResult renamed = Check({"--rename", "--json", dir / "list.sfv"});
    EXPECT_EQ(1, renamed.code);
    // Under --json the rename is told on stderr: stdout holds only the document.
    EXPECT_EQ("zavrik-cli: renamed b-copy.txt -> sub/b.txt\n", renamed.err);
    EXPECT_EQ('{', renamed.out.front());
    // A new run over the unchanged list. --extra would also report b-copy.txt if the rename had
    // left a copy behind.
    const RunResult again = Check({"--extra", dir / "list.sfv"});
    EXPECT_EQ(0, again.code) << again.out;
    // With no extra file found, the summary ends after the malformed count and doesn't say ", 0
    // extra".
    EXPECT_EQ("good       a.txt\ngood       sub\\b.txt\n" + dir / "list.sfv" +
                  ": 2 good, 0 bad, 0 lost, 0 malformed\n",
              again.out);
}

// The option alone is a usage error with code 2, and not a check that ignores it: a.txt is good
// here, so an ignored option would give 0.
TEST_F(BesideList, DryRunGoesWithRename) {
    dir.Write("list.sfv", "a.txt 352441C2\r\n");
    const RunResult r = Check({"--dry-run", dir / "list.sfv"});
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("--dry-run shows the renames of --rename")) << r.err;
}

} // namespace
} // namespace zavrik::cli
