// The .sfv association written into this Wine prefix's registry, read back
// value by value, and the box that reports the outcome.
#include <gtest/gtest.h>

#include "ShellRegistry.h"
#include "window/base/AppState_win.h"
#include "gui/GuiHarness.h"
#include "window/shell/Associate_win.h"

#include <cstring>

namespace {

// Gives each test a registry without the association and a fresh global app state, which the
// command under test works from. The association is removed both before and after, so neither an
// earlier aborted run nor the last test leaves keys behind that would change a result.
class Associate : public ::testing::Test {
  protected:
    void SetUp() override {
        RemoveAssociation();
        ResetAppState();
        app.instance = GetModuleHandleA(nullptr);
        // A plain window stands in as the owner of the result box.
        app.mainWindow = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100,
                                         nullptr, nullptr, app.instance, nullptr);
        char path[MAX_PATH] = "";
        // The stored command and icon name the running program, which here is the test executable,
        // so the expected values are built from its path.
        GetModuleFileNameA(nullptr, path, sizeof path);
        modulePath = path;
    }
    void TearDown() override {
        DestroyWindow(app.mainWindow);
        app.mainWindow = nullptr;
        RemoveAssociation();
    }

    // Runs the command; returns the one box it showed, answered with OK.
    SeenDialog RunAssociate() {
        // The watcher has to exist before the command runs: the box waits for an answer, and the
        // call returns only after it is closed.
        DialogWatcher watcher;
        AssociateSfvFiles();
        const auto seen = watcher.Seen();
        EXPECT_EQ(1u, seen.size()) << "boxes shown by one Associate command";
        // With no box seen, an empty SeenDialog lets the caller's comparisons fail instead of
        // reading from an empty vector.
        return seen.empty() ? SeenDialog{} : seen.back();
    }

    std::string modulePath;
};

struct Expected {
    const char* subKey;
    std::string text;
    // Size of the stored data with its terminator: "Zavrik" has six letters and takes 7.
    DWORD bytes;
};

void ExpectStored(const Expected& expected) {
    const StoredValue stored = ReadDefaultValue(expected.subKey);
    // All parts are tested in one expectation, so a failure prints the whole stored value once.
    EXPECT_TRUE(stored.found && stored.type == REG_SZ && stored.bytes == expected.bytes &&
                stored.text == expected.text)
        << expected.subKey << ": expected \"" << expected.text << "\" REG_SZ, " << expected.bytes
        << " bytes; stored " << Describe(stored);
}

void ExpectBox(const SeenDialog& box, const char* text, const char* caption, LPCSTR icon) {
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(caption, box.caption);
    EXPECT_TRUE(box.hasOwner) << "the box is owned by the main window";
    // System icons are shared, so loading the same one again gives the same handle and the handles
    // can be compared.
    EXPECT_EQ(LoadIconA(nullptr, icon), box.icon);
}

} // namespace

TEST_F(Associate, WritesTheFourDefaultValuesWithTheirTerminatorsAndSaysDone) {
    ExpectBox(RunAssociate(), "done", "Summary", IDI_INFORMATION);

    // Both paths are quoted so that blanks in them do not split the command line; "%1" is where
    // the shell puts the opened file.
    const std::string command = "\"" + modulePath + "\" \"%1\"";
    const std::string icon = modulePath + ",0";
    const Expected expected[] = {
        {"Zavrik", "SFV File", 9},
        {".sfv", "Zavrik", 7},
        {"Zavrik\\shell\\open\\command", command, static_cast<DWORD>(command.size() + 1)},
        {"Zavrik\\DefaultIcon", icon, static_cast<DWORD>(icon.size() + 1)},
    };
    for (const Expected& entry : expected) {
        ExpectStored(entry);
    }
}

TEST_F(Associate, SecondRunOpensTheExistingKeysAndLeavesTheSameValues) {
    ExpectBox(RunAssociate(), "done", "Summary", IDI_INFORMATION);
    StoredValue first[4];
    for (int i = 0; i < 4; ++i) {
        first[i] = ReadDefaultValue(kAssociationKeys[i]);
    }

    ExpectBox(RunAssociate(), "done", "Summary", IDI_INFORMATION);
    // Shows that the second run found a key already there and did not create it anew.
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), app.regDisposition);
    for (int i = 0; i < 4; ++i) {
        const StoredValue again = ReadDefaultValue(kAssociationKeys[i]);
        // Requires the first value to have been found, since two missing values would otherwise
        // compare as equal.
        EXPECT_TRUE(first[i].found && again.text == first[i].text &&
                    again.bytes == first[i].bytes && again.type == first[i].type)
            << kAssociationKeys[i] << ": first " << Describe(first[i]) << ", then "
            << Describe(again);
    }
}

TEST_F(Associate, SfvThatPointedAtAnotherTypeNowPointsAtZavrik) {
    // Without this earlier value the test would only repeat the case of an empty registry, so a
    // failure to write it ends the test.
    ASSERT_TRUE(WriteDefaultText(".sfv", "txtfile"));

    ExpectBox(RunAssociate(), "done", "Summary", IDI_INFORMATION);
    ExpectStored({".sfv", "Zavrik", 7});
}

// A "Zavrik" key that everyone may read but nobody may write: the first step
// fails, so the box says "ERROR!" and nothing is written, not even the
// extension that comes after it.
TEST_F(Associate, TypeKeyThatDeniesWritingEndsWithErrorAndWritesNothing) {
    ASSERT_TRUE(WriteDefaultText(".sfv", "txtfile"));
    ASSERT_TRUE(RestrictKey("Zavrik", KEY_READ));

    ExpectBox(RunAssociate(), "ERROR!", "Error", IDI_WARNING);
    EXPECT_FALSE(ReadDefaultValue("Zavrik").found) << Describe(ReadDefaultValue("Zavrik"));
    // The earlier type is still in place: seven letters and the terminator make 8 bytes.
    ExpectStored({".sfv", "txtfile", 8});
    for (const char* subKey : {"Zavrik\\shell\\open\\command", "Zavrik\\DefaultIcon"}) {
        // Opens the keys themselves, because a key created without a value would also be a trace
        // of the failed run.
        HKEY key = nullptr;
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key))
            << subKey << " was created";
    }
}
