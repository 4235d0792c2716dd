// File > Save Results... in the modern window: on only while the window holds
// a check's results, and the results written through the real save dialog as
// a CSV table or the command line's JSON document, replacing a file only whole.
#include "ListFixture.h"

#include "tests/window/ForeignNames.h"
#include "window/flavour/Flavour.h"
#include "window/list/FileList_win.h"

#include <string>
#include <vector>

using Answer = DialogWatcher::Answer;

namespace {

constexpr int kCsvType = 1;
constexpr int kJsonType = 2;

std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The system's text for the error an open of this name meets, as the command
// line gives it.
std::string OpenErrorText(const std::string& name) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file);
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() && std::string("\r\n .").find(message.back()) != std::string::npos) {
        message.pop_back();
    }
    return message;
}

class SaveResults : public LoadAndCheck {
  protected:
    void SetUp() override {
        LoadAndCheck::SetUp();
        ASSERT_TRUE(TheFlavour().savesResults);
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    bool SaveOn() const { return MenuItemEnabled(IDM_SAVERESULTS); }
    // A list with a good, a bad and a lost entry, and names the CSV quotes;
    // a comment line first, so the entries' lines are not their rows.
    std::string LoadFourEntries() {
        File("good.txt", "123456789");
        File("bad.txt", "abc");
        File("x,y.txt", "123456789");
        list = File("list.sfv", "; made by hand\r\n"
                                "good.txt CBF43926\r\n"
                                "bad.txt 00000000\r\n"
                                "x,y.txt cbf43926\r\n"
                                "q\"uote.txt 11111111\r\n");
        Load(list);
        return list;
    }
    // Chooses File > Save Results, types name with the type picked, and
    // answers the boxes that follow as queued.
    void Save(const std::string& name, int type, std::vector<Answer> then = {}) {
        Answer answer{Answer::FileName, name, {}};
        answer.fileType = type;
        watcher.Queue(answer);
        for (const Answer& next : then) {
            watcher.Queue(next);
        }
        SendMessageA(app.mainWindow, WM_COMMAND, IDM_SAVERESULTS, 0);
        PumpFor(50);
    }
    std::string list;
};

} // namespace

TEST_F(SaveResults, IsOnOnlyWhileTheWindowHoldsACheckRunsResults) {
    EXPECT_FALSE(SaveOn()) << "at start-up";
    LoadFourEntries();
    EXPECT_FALSE(SaveOn()) << "a list loaded, not checked";
    Check();
    EXPECT_TRUE(SaveOn()) << "after a check";
    EXPECT_EQ(Describe(zavrik::AvailabilityOf({ListKind::Loaded, false, true})),
              Describe(ReadControlStates()));

    {
        // Off while the next check runs, on again once it has given results.
        ReadGate gate("save-during-run");
        const std::string gated = File("gated.sfv", gate.name + " 00000000\r\n");
        Load(gated);
        EXPECT_FALSE(SaveOn()) << "a new load";
        SendMessageA(app.checkButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(gate.WaitUntilReached());
        EXPECT_FALSE(SaveOn()) << "during a check run";
        gate.Release();
        WaitForWorker();
        EXPECT_TRUE(SaveOn()) << "after the run";
    }

    SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
    WaitForWorker();
    EXPECT_FALSE(SaveOn()) << "after Clear List";

    // A make run's "done" rows are no check's results.
    Load(list);
    Check();
    ASSERT_TRUE(SaveOn());
    const std::string made = folder + "\\made.sfv";
    DeleteFileA(made.c_str());
    watcher.Queue({Answer::FileName, made, {}});
    SendMessageA(app.makeButton, BM_CLICK, 0, 0);
    WaitForWorker();
    EXPECT_EQ("done", ListText(0, 3));
    EXPECT_FALSE(SaveOn()) << "after a make run";

    // A check of no entry at all has no results to save.
    Load(File("empty.sfv", "; nothing listed\r\n"));
    Check();
    EXPECT_FALSE(SaveOn()) << "a check of an empty list";

    // Files dropped on the window replace the list.
    Load(list);
    Check();
    ASSERT_TRUE(SaveOn());
    SendMessageA(app.mainWindow, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({Widened(folder + "\\good.txt")})), 0);
    WaitForWorker();
    EXPECT_FALSE(SaveOn()) << "after a drop";
}

TEST_F(SaveResults, WritesTheCsvTableAndTheCommandLinesJsonDocument) {
    LoadFourEntries();
    Check();
    ASSERT_EQ((Rows{"good", "bad!", "good", "lost"}), Column(3));

    const std::string csv = folder + "\\results.csv";
    Save(csv, kCsvType);
    EXPECT_EQ("\xEF\xBB\xBF"
              "list,name,listed,actual,status\r\n" +
                  list + ",good.txt,CBF43926,CBF43926,good\r\n" + list +
                  ",bad.txt,00000000,352441C2,bad\r\n" + list +
                  ",\"x,y.txt\",cbf43926,CBF43926,good\r\n" + list +
                  ",\"q\"\"uote.txt\",11111111,,lost\r\n",
              ReadTestFile(csv));

    const std::string json = folder + "\\results.json";
    Save(json, kJsonType);
    const std::string lost = JsonEscaped(OpenErrorText(folder + "\\q\"uote.txt"));
    EXPECT_EQ(
        "{\"lists\": [\n"
        "  {\"path\": \"" +
            JsonEscaped(list) +
            "\", \"entries\": [\n"
            "    {\"name\": \"good.txt\", \"listed\": \"CBF43926\", \"actual\": "
            "\"CBF43926\", \"status\": \"good\", \"line\": 2},\n"
            "    {\"name\": \"bad.txt\", \"listed\": \"00000000\", \"actual\": "
            "\"352441C2\", \"status\": \"bad\", \"line\": 3},\n"
            "    {\"name\": \"x,y.txt\", \"listed\": \"cbf43926\", \"actual\": "
            "\"CBF43926\", \"status\": \"good\", \"line\": 4},\n"
            "    {\"name\": \"q\\\"uote.txt\", \"listed\": \"11111111\", \"actual\": null, "
            "\"status\": \"lost\", \"line\": 5, \"error\": \"" +
            lost +
            "\"}\n"
            "  ], \"good\": 2, \"bad\": 1, \"lost\": 1, \"malformed\": 0}\n"
            "], \"good\": 2, \"bad\": 1, \"lost\": 1, \"malformed\": 0, \"complete\": true}\n",
        ReadTestFile(json));
    EXPECT_TRUE(watcher.BoxesSince(0, {}));
}

TEST_F(SaveResults, MalformedLinesGoInLineOrderAndAPartialCheckIsIncomplete) {
    File("good.txt", "123456789");
    // Lines 1 and 4 stand for the lines the loader could not read.
    list = File("list.sfv", ";\r\ngood.txt CBF43926\r\nlost.txt 00000000\r\n;\r\n");
    Load(list);
    // What the loader keeps of lines it could not read.
    WindowEntries().Source(0).malformed = {
        {1, " no checksum, here", zavrik::cli::LineProblem::NoChecksum},
        {4, "DEADBEEF", zavrik::cli::LineProblem::NoName}};
    Select(0, true); // only the first entry is checked
    Check();
    ASSERT_EQ((Rows{"good", ""}), Column(3));

    const std::string csv = folder + "\\partial.csv";
    Save(csv, kCsvType);
    EXPECT_EQ("\xEF\xBB\xBF"
              "list,name,listed,actual,status\r\n" +
                  list + ",\" no checksum, here\",,,malformed\r\n" + list +
                  ",good.txt,CBF43926,CBF43926,good\r\n" + list + ",DEADBEEF,,,malformed\r\n",
              ReadTestFile(csv));
    const std::string json = folder + "\\partial.json";
    Save(json, kJsonType);
    const std::string document = ReadTestFile(json);
    EXPECT_NE(
        std::string::npos,
        document.find("{\"name\": \" no checksum, here\", \"listed\": null, \"actual\": null, "
                      "\"status\": \"malformed\", \"line\": 1, \"problem\": "))
        << document;
    EXPECT_NE(std::string::npos, document.find("\"malformed\": 2, \"complete\": false}\n"))
        << document;
}

TEST_F(SaveResults, TheNameTypedDecidesTheFormatAndOtherwiseTheTypeChosen) {
    LoadFourEntries();
    Check();
    struct Case {
        const char* typed;
        int type;
        const char* written;
        bool json;
    };
    const Case cases[] = {
        {"typed-csv.csv", kJsonType, "typed-csv.csv", false},
        {"typed-json.JSON", kCsvType, "typed-json.JSON", true},
        {"Typed.Csv", kJsonType, "Typed.Csv", false},
        {"plain", kCsvType, "plain.csv", false},
        {"plain", kJsonType, "plain.json", true},
        {"other.txt", kJsonType, "other.txt.json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " with type " + std::to_string(c.type));
        const std::string written = folder + "\\" + c.written;
        DeleteFileA(written.c_str());
        Save(folder + "\\" + c.typed, c.type);
        const std::string bytes = ReadTestFile(written);
        EXPECT_EQ(c.json ? "{\"lists\": [" : "\xEF\xBB\xBFlist,", bytes.substr(0, c.json ? 11 : 8));
    }
    EXPECT_EQ("", ReadTestFile(folder + "\\plain")) << "a file without the extension was written";
}

TEST_F(SaveResults, AFailedWriteLeavesTheEarlierFileAndSaysWhy) {
    LoadFourEntries();
    Check();
    // Named with its extension added: the window asks before replacing it.
    const std::string kept = File("kept.csv", "earlier results");
    SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::size_t mark = watcher.Mark();
    Save(folder + "\\kept", kCsvType, {{Answer::Yes, "", {}}});
    SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("earlier results", ReadTestFile(kept));
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_ACCESS_DENIED, 0, reason, sizeof reason, nullptr);
    EXPECT_TRUE(watcher.BoxesSince(
        mark, {{"Save Results", kept + " already exists.\nDo you want to replace it?"},
               {"Save Results", "The results could not be saved to\n" + kept + "\n\n" + reason}}));

    // Nothing is left beside it: the temporary file went with the failure.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }

    // A file another program holds open cannot be replaced: the results
    // written beside it go again.
    HANDLE held = CreateFileA(kept.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const std::size_t heldMark = watcher.Mark();
    Save(kept, kCsvType, {{Answer::Yes, "", {}}});
    CloseHandle(held);
    EXPECT_EQ("earlier results", ReadTestFile(kept));
    const std::vector<SeenDialog> seen = watcher.Seen();
    ASSERT_LT(heldMark + 2, seen.size());
    EXPECT_EQ(0u, seen.back().text.find("The results could not be saved to\n" + kept + "\n\n"))
        << seen.back().text;
    search = FindFirstFileA((folder + "\\*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }

    // Declined, the file is not touched and nothing is written.
    Save(folder + "\\kept", kCsvType, {{Answer::Cancel, "", {}}});
    EXPECT_EQ("earlier results", ReadTestFile(kept));
}
