// The modern window's lists: read as today's tools write them, several at
// once, and with the same entries and results as zavrik-cli's check.
#include "CodePageFixture.h"

#include "tests/cli/StrictJson.h"
#include "window/base/AppState_win.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

// The entries a run of zavrik-cli check --json gave: name and status word as
// the window shows them, malformed lines left out as the window lists none.
struct CliEntries {
    // Entry i of names belongs to entry i of statuses: the two are filled together, so each can be
    // compared with one column of the window's list.
    Rows names;
    Rows statuses;
    std::size_t malformed = 0;
    // Stays empty when the run's document could be read. The caller asserts this first, since the
    // other fields mean nothing after an error.
    std::string error;
};

// Only "bad" changes, to "bad!". "good" and "lost" are the same word in both programs.
std::string ShownStatus(const std::string& word) {
    return word == "bad" ? "bad!" : word;
}

// Runs the built command line on the list; its JSON document read back.
CliEntries CheckWithCli(const std::string& folder, const std::string& list) {
    CliEntries found;
    const char* exe = std::getenv("ZAVRIK_CLI_EXE");
    if (exe == nullptr) {
        found.error = "ZAVRIK_CLI_EXE is not set";
        return found;
    }
    const std::string outPath = folder + "\\cli-out.json";
    // The TRUE makes the file handle inheritable. Without it the child could not write through the
    // handle it is given as standard output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Both paths are quoted, so a space in either does not split it into two arguments.
    std::string command = std::string("\"") + exe + "\" check --json \"" + list + "\"";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    // The three handles below count only with this flag set. Standard error goes to the same file
    // as the JSON document.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = out;
    start.hStdError = out;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // The command line has to be a writable buffer, hence data() of a string that is not const.
    // The TRUE after the two null security arguments lets the child inherit the output handle.
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    if (started) {
        // The output is read only after this wait, which lasts 60 seconds at most.
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Closed before the file is read back, because an open handle with write access can make a
    // later open for reading fail on sharing.
    CloseHandle(out);
    zavrik::cli::JsonValue document;
    // The order matters: when the process did not start, nothing is parsed and the error holds
    // just the command in brackets.
    if (!started ||
        !zavrik::cli::StrictJsonReader::Read(ReadTestFile(outPath), document, found.error)) {
        found.error += " (" + command + ")";
        return found;
    }
    const zavrik::cli::JsonValue* lists = document.Member("lists");
    // The command line was given one list, so its entries are those of item 0.
    for (const zavrik::cli::JsonValue& entry : lists->items[0].Member("entries")->items) {
        const std::string status = entry.Member("status")->text;
        // Counted and then skipped, so that names and statuses stay in step with the window's
        // rows, which leave such lines out.
        if (status == "malformed") {
            ++found.malformed;
            continue;
        }
        found.names.push_back(entry.Member("name")->text);
        found.statuses.push_back(ShownStatus(status));
    }
    return found;
}

class ModernLists : public CodePageNames {
  protected:
    // Makes a folder inside the test's own and returns its full path. If the folder is already
    // there, the call fails without harm and the path is the same.
    std::string Folder(const char* name) {
        const std::string path = folder + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }
    // The Summary box's text of the check just run.
    std::string CheckedSummary() {
        // The mark is taken before the check, so a box shown earlier, such as the one about lines
        // not read, cannot pass for the summary.
        const std::size_t before = watcher.Mark();
        Check();
        const std::vector<SeenDialog> seen = watcher.Seen();
        return seen.size() > before ? seen.back().text : "(no summary)";
    }
};

} // namespace

// One table of lists as other tools write them; the window lists and judges
// each exactly as the command line does.
TEST_F(ModernLists, ListsTheSameEntriesAndFindsTheSameResultsAsTheCommandLine) {
    // The checksums are known beforehand: the nine digits give CBF43926 and an empty file
    // 00000000. So 11111111 for the empty Track 01.flac must come out as "bad!".
    File("My Song.mp3", "123456789"); // CBF43926
    File("Track 01.flac", "");        // 00000000
    Folder("Disc 2");
    File("Disc 2\\b.bin", "123456789");
    File("semi;colon.txt", "");
    const struct {
        const char* what;
        const char* text;
        Rows names;
        Rows statuses;
        std::size_t malformed;
    } cases[] = {
        {"names with spaces, lower-case digits, LF only",
         "My Song.mp3 cbf43926\nTrack 01.flac 00000000\n",
         {"My Song.mp3", "Track 01.flac"},
         {"good", "good"},
         0},
        {"quoted names, comments and blank lines, CR only",
         "; made by a tool of today\r\"My Song.mp3\" CBF43926\r\r;another\r\"Track 01.flac\" "
         "11111111\r",
         {"My Song.mp3", "Track 01.flac"},
         {"good", "bad!"},
         0},
        {"either slash between folders, a missing file",
         "Disc 2/b.bin CBF43926\r\nDisc 2\\b.bin CBF43926\r\nDisc 2/gone.bin 00000000\r\n",
         {"Disc 2/b.bin", "Disc 2\\b.bin", "Disc 2/gone.bin"},
         {"good", "good", "lost"},
         0},
        {"lines that cannot be read get no row",
         "no checksum here\r\nsemi;colon.txt 00000000\r\nCBF43926\r\nMy Song.mp3 CBF43926\r\n",
         {"semi;colon.txt", "My Song.mp3"},
         {"good", "good"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = File("wild.sfv", c.text);
        const std::size_t boxes = watcher.Mark();
        Load(list);
        EXPECT_EQ(c.names, Column(0));
        // A box after the load says how many lines were left out.
        EXPECT_EQ(boxes + (c.malformed > 0 ? 1 : 0), watcher.Seen().size());
        // The text is not used here. The call is made for its check, which fills the status column
        // read next.
        CheckedSummary();
        EXPECT_EQ(c.statuses, Column(3));

        const CliEntries cli = CheckWithCli(folder, list);
        ASSERT_EQ("", cli.error);
        EXPECT_EQ(cli.names, Column(0));
        EXPECT_EQ(cli.statuses, Column(3));
        EXPECT_EQ(c.malformed, cli.malformed);
    }
}

TEST_F(ModernLists, LinesThatCannotBeReadAreCountedInABoxAndInTheSummary) {
    File("a.txt", "123456789");
    const std::string list = File("some.sfv", "a.txt CBF43926\r\nbroken line\r\n"
                                              "b.txt\r\nCBF43926\r\n");
    const std::size_t mark = watcher.Mark();
    Load(list);
    EXPECT_TRUE(watcher.BoxesSince(
        mark,
        {{"Lines Not Read",
          "3 line(s) of the SFV file could not be read and are not listed.\nLine(s): 2, 3, 4"}}));
    EXPECT_EQ((Rows{"a.txt"}), Column(0));
    EXPECT_EQ("  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost\n  3 line(s) Malformed",
              CheckedSummary());
    // A list where every line reads has no such line.
    Load(File("clean.sfv", "a.txt CBF43926\r\n"));
    EXPECT_EQ("  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost", CheckedSummary());
}

TEST_F(ModernLists, NamesThatAreNotUtf8AreReadInTheLegacyCodePage) {
    ASSERT_TRUE(WriteWideNamedFile(WideFolder() + L"\\caf\u00E9 cr\u00E8me.txt", "123456789"));
    // The two lines are encoded differently. E9 followed by a space is not valid UTF-8, so the
    // first name is converted and shows C3 A9; the second already is UTF-8 and stays as it is. The
    // choice therefore cannot be made once for the whole list.
    Load(File("old.sfv", "caf\xE9 cr\xE8me.txt CBF43926\r\ncaf\xC3\xA9.txt 00000000\r\n"));
    EXPECT_EQ((Rows{"caf\xC3\xA9 cr\xC3\xA8me.txt", "caf\xC3\xA9.txt"}), Column(0));
    CheckedSummary();
    EXPECT_EQ((Rows{"good", "lost"}), Column(3));
}

// Two discs' lists in folders of their own: each name under its list's folder,
// each resolved there, one run, each list's figures and the total.
TEST_F(ModernLists, SeveralListsShowEachNameUnderItsListsFolderAndCheckInOneRun) {
    Folder("CD1");
    Folder("CD2");
    // Both discs have a file of the same name and contents. Only the checksums in the lists
    // differ, so one row is good and the other bad.
    File("CD1\\track01.flac", "123456789");
    File("CD2\\track01.flac", "123456789");
    const std::string one = File("CD1\\cd1.sfv", "track01.flac CBF43926\r\nbad line\r\n");
    const std::string two =
        File("CD2\\cd2.sfv", "track01.flac 00000000\r\nmissing.flac 00000000\r\n");
    const std::string both = "\"" + one + "\" \"" + two + "\"";
    Load(both);
    EXPECT_EQ((Rows{"CD1\\track01.flac", "CD2\\track01.flac", "CD2\\missing.flac"}), Column(0));
    EXPECT_EQ(both, WindowText(app.pathEdit)); // the path box holds every list, each quoted
    EXPECT_EQ("CD1\\cd1.sfv:\n  1 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost\n"
              "  1 line(s) Malformed\n\n"
              "CD2\\cd2.sfv:\n  0 file(s) Good\n  1 file(s) Bad\n  1 file(s) Lost\n\n"
              "Total:\n  1 file(s) Good\n  1 file(s) Bad\n  1 file(s) Lost\n  1 line(s) Malformed",
              CheckedSummary());
    EXPECT_EQ((Rows{"good", "bad!", "lost"}), Column(3));
}

TEST_F(ModernLists, OpenTakesSeveralListsAndADropOfSeveralListsLoadsThemAll) {
    File("a.txt", "123456789");
    File("b.txt", "");
    const std::string one = File("one.sfv", "a.txt CBF43926\r\n");
    const std::string two = File("two.sfv", "b.txt 00000000\r\n");
    // The answer is queued before the command is sent, because the command opens the dialog that
    // the watcher has to answer.
    watcher.Queue({Answer::Files, folder, {"one.sfv", "two.sfv"}});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_OPENSFV, 0);
    WaitForWorker();
    EXPECT_EQ((Rows{"a.txt", "b.txt"}), Column(0)) << WindowText(app.pathEdit);
    EXPECT_EQ("\"" + one + "\" \"" + two + "\"", WindowText(app.pathEdit));

    SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
    // Cleared so that a value other than 0 can only come from the load the drop starts. The drop
    // is posted, not sent, so it is handled only while messages are pumped; waiting for the worker
    // at once could end before there is one.
    app.threadId = 0;
    PostMessageA(app.mainWindow, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({Widened(two), Widened(one)})), 0);
    PumpUntil([] { return app.threadId != 0; }, 1000);
    WaitForWorker();
    EXPECT_EQ((Rows{"b.txt", "a.txt"}), Column(0)); // in the order dropped
    // The comma runs the check first and then yields the status column. The extra brackets keep
    // the macro from taking it as a separator of arguments.
    EXPECT_EQ((Rows{"good", "good"}), (CheckedSummary(), Column(3)));
}
