// The main window as a user meets it: first state, layout, commands,
// availability and the clock, driven with the messages a user's actions make.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "app/AppState_win.h"
#include "app/Availability.h"
#include "app/Clock_win.h"
#include "app/MainWndProc_win.h"
#include "app/RunControl_win.h"
#include "sfv/FileList_win.h"
#include "sfv/SfvFormat.h"

#include <sstream>

using zavrik::Apply;
using zavrik::ControlStates;
using zavrik::UiEvent;

namespace {

// The watcher is a member, so it exists before SetUp opens the window and until after TearDown has
// closed it.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override { OpenMainWindow(); }
    void TearDown() override { CloseMainWindow(); }

    // Derives the expected states from the availability rules themselves, so the tests check that
    // the real controls follow those rules.
    ControlStates StartUpStates() const {
        return Apply(zavrik::InitialControlStates(), UiEvent::StartUp);
    }
    void ExpectStates(const ControlStates& expected) {
        const ControlStates actual = ReadControlStates();
        EXPECT_EQ(Describe(expected), Describe(actual));
    }
    void AppendEntries(int count) {
        // Static storage keeps the names valid after the call, but a second call overwrites them.
        // There are eight rows, so count must not exceed 8.
        static char names[8][16];
        for (int i = 0; i < count; ++i) {
            std::snprintf(names[i], sizeof names[i], "file%d.bin", i);
            LVITEMA record{};
            ListAppendName(record, i, names[i]);
        }
        app.entryCount = count;
    }

    DialogWatcher watcher;
};

// Thread entry that turns the parameter back into the function pointer RunOnWorker passed.
DWORD WINAPI RunBody(LPVOID body) {
    reinterpret_cast<void (*)()>(body)();
    return 0;
}

// Runs body on a worker thread, as the runs do, pumping until it is done.
[[maybe_unused]] void RunOnWorker(void (*body)()) {
    // The wait must pump: a worker that sends a message to a window of this thread blocks until
    // the message is handled, and a plain wait here would deadlock with it.
    HANDLE thread = CreateThread(nullptr, 0, RunBody, reinterpret_cast<LPVOID>(body), 0, nullptr);
    PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread);
}

// Splits at line feeds; a final line feed adds no empty line, while empty lines in between are
// kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, '\n');) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(MainWindow, StartsIdleWithItsFirstControlStates) {
    ExpectStates(StartUpStates());
    EXPECT_EQ("Zavrik v1.0", WindowText(app.mainWindow));
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ("", WindowText(app.pathEdit));
    EXPECT_EQ(BST_CHECKED, SendMessageA(app.summaryCheck, BM_GETCHECK, 0, 0));
    EXPECT_EQ("Check", WindowText(app.checkButton));
    for (UINT id : {IDM_ASSOCIATE, IDM_EXIT, IDM_ABOUT}) {
        EXPECT_TRUE(MenuItemEnabled(id)) << id;
    }
    EXPECT_TRUE(IsWindowEnabled(app.fileList));
    EXPECT_TRUE(IsWindowEnabled(app.summaryCheck));
    EXPECT_EQ(1, app.checkAll);
    EXPECT_EQ(100, app.percentScale);
    EXPECT_EQ(0, app.runActive);
}

TEST_F(MainWindow, ListHasFourColumnsWithCaptionsWidthsAndAlignment) {
    struct Column {
        const char* caption;
        int width;
        int format;
    };
    const Column expected[] = {{"File", 109, LVCFMT_LEFT},
                               {"Listed CRC", 80, LVCFMT_CENTER},
                               {"Actual CRC", 80, LVCFMT_CENTER},
                               {"Status", 50, LVCFMT_CENTER}};
    for (int i = 0; i < 4; ++i) {
        char caption[64] = "";
        LVCOLUMNA column{};
        // The mask selects the fields the list fills in; the caption also needs a buffer and its
        // size.
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = caption;
        column.cchTextMax = sizeof caption;
        ASSERT_TRUE(SendMessageA(app.fileList, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        SCOPED_TRACE(i);
        EXPECT_STREQ(expected[i].caption, caption);
        EXPECT_EQ(expected[i].width, column.cx);
        // The format can carry flags besides the alignment, so they are masked off.
        EXPECT_EQ(expected[i].format, column.fmt & LVCFMT_JUSTIFYMASK);
    }
    // Asking for index 4 must fail, which shows that there is no fifth column.
    LVCOLUMNA none{};
    none.mask = LVCF_WIDTH;
    EXPECT_FALSE(SendMessageA(app.fileList, LVM_GETCOLUMNA, 4, reinterpret_cast<LPARAM>(&none)));
}

TEST_F(MainWindow, StatusBarHasThreePartsReadingIdle) {
    // One slot more than expected. The message returns the number of parts, so a fourth part would
    // fail the check.
    INT edges[4] = {};
    ASSERT_EQ(3, SendMessageA(app.statusBar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)));
    // These are right edges, not widths: the second part spans 280 to 315, and -1 extends the last
    // one to the window's border.
    EXPECT_EQ(280, edges[0]);
    EXPECT_EQ(315, edges[1]);
    EXPECT_EQ(-1, edges[2]);
    EXPECT_EQ("Idle", StatusText(0));
    EXPECT_EQ("", StatusText(1));
    EXPECT_EQ("", StatusText(2));
    EXPECT_EQ(IDC_STATUSBAR, GetDlgCtrlID(app.statusBar));
}

TEST_F(MainWindow, TabVisitsTheEnabledControlsInTemplateOrder) {
    auto tabOrder = [] {
        std::vector<int> ids;
        // The list comes last in the order, so starting there makes the first Tab wrap to the path
        // box.
        SetFocus(app.fileList);
        for (int step = 0; step < 7; ++step) {
            // The key press is built by hand and given straight to the dialog handling, which
            // moves the focus without real keyboard input.
            MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
            IsDialogMessageA(app.mainWindow, &msg);
            PumpFor(0);
            ids.push_back(GetDlgCtrlID(GetFocus()));
        }
        return ids;
    };
    // Check and Make are disabled at first and get skipped. Four stops remain, so seven steps show
    // one full round and three stops of the next.
    EXPECT_EQ((std::vector<int>{IDC_SFVPATH, IDC_BROWSE, IDC_SUMMARY, IDC_FILELIST, IDC_SFVPATH,
                                IDC_BROWSE, IDC_SUMMARY}),
              tabOrder());
    // With both buttons enabled there are six stops, and the seventh step shows the wrap.
    SendEnableControl(app.checkButton, TRUE);
    SendEnableControl(app.makeButton, TRUE);
    EXPECT_EQ((std::vector<int>{IDC_SFVPATH, IDC_BROWSE, IDC_SUMMARY, IDC_CHECK, IDC_MAKE,
                                IDC_FILELIST, IDC_SFVPATH}),
              tabOrder());
}

TEST_F(MainWindow, AboutShowsNineLinesWithTheSharedWebAddress) {
    // Must be queued before the command: SendMessageA does not return until the message box is
    // closed. The default answer is OK.
    watcher.Queue({});
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_ABOUT, 0);
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog about = watcher.Seen()[0];
    EXPECT_EQ("About", about.caption);
    EXPECT_TRUE(about.hasOwner);
    // Predefined system icons are shared, so loading the same one again gives an equal handle.
    EXPECT_EQ(LoadIconA(nullptr, IDI_INFORMATION), about.icon);
    const auto lines = Lines(about.text);
    ASSERT_EQ(9u, lines.size()) << about.text;
    EXPECT_EQ("Zavrik v1.0", lines[0]);
    EXPECT_EQ("Calculates 32-bit checksums.", lines[1]);
    EXPECT_EQ("", lines[2]);
    // A reverse search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(0u, lines[4].rfind("Author: ", 0)) << lines[4];
    EXPECT_NE(std::string::npos, lines[5].find('@')) << lines[5];
    EXPECT_EQ(zavrik::kWebAddress, lines[6]);
    EXPECT_EQ("", lines[7]);
    EXPECT_EQ("Please email bugs/suggestions.", lines[8]);
}
