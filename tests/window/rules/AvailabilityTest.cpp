/*
 * Checks which controls are enabled, and whether the check button's caption is Check or Abort, for
 * what the window holds: the kind of list, a run, and a check's results. Expected and actual
 * states both pass through Describe, so they are compared as text and a failure names the controls
 * that differ. Further tests cover the states before start-up and the order of the table's rows.
 */
#include "window/rules/Availability.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zavrik {
namespace {

// Indexed by Control's numeric value, so the names must keep that enum's order. A name left out
// would leave a null pointer at the end, which Describe would append to a string.
constexpr const char* kControlNames[kControlCount] = {
    "CheckButton", "MakeButton",  "BrowseButton", "PathEdit",      "CheckSfvItem",
    "MakeSfvItem", "OpenSfvItem", "AddFilesItem", "ClearListItem", "SaveResultsItem",
};

// "caption Abort; on: CheckButton ..." so a failure shows which control differs.
std::string Describe(const ControlStates& states) {
    std::string text =
        states.checkCaption == Caption::Abort ? "caption Abort; on:" : "caption Check; on:";
    for (std::size_t control = 0; control < kControlCount; ++control) {
        if (states.enabled[control]) {
            text += std::string(" ") + kControlNames[control];
        }
    }
    return text;
}

// The controls may be given in any order, since the text follows their index. Those not named keep
// the value of a default ControlStates, which the expectations need to be off.
std::string Describe(Caption caption, std::initializer_list<Control> on) {
    ControlStates states;
    states.checkCaption = caption;
    for (Control control : on) {
        states.enabled[static_cast<std::size_t>(control)] = true;
    }
    return Describe(states);
}

using enum Control;
using enum ListKind;

// These strings are built at run time, in the order they are defined, and kCases copies them; they
// must stay above it or it would copy strings not yet constructed.
const std::string kLoaded =
    Describe(Caption::Check, {CheckButton, MakeButton, BrowseButton, PathEdit, CheckSfvItem,
                              MakeSfvItem, OpenSfvItem, AddFilesItem, ClearListItem});
const std::string kAllOn = Describe(
    Caption::Check, {CheckButton, MakeButton, BrowseButton, PathEdit, CheckSfvItem, MakeSfvItem,
                     OpenSfvItem, AddFilesItem, ClearListItem, SaveResultsItem});
const std::string kNoList =
    Describe(Caption::Check, {BrowseButton, PathEdit, OpenSfvItem, AddFilesItem, ClearListItem});

struct Case {
    const char* name;
    // Filled in as the kind of list, whether a run is active, and whether a check left results;
    // the cases without results leave the last one out.
    WindowHolds holds;
    std::string expected;
};

const Case kCases[] = {
    {"no list: start-up or Clear List", {None, false}, kNoList},
    {"a loaded list, or a load in progress", {Loaded, false}, kLoaded},
    {"a loaded list with a check's results: they can be saved", {Loaded, false, true}, kAllOn},
    // Only a loaded list's entries are checked: results elsewhere are none to save.
    {"no list, whatever was checked", {None, false, true}, kNoList},
    {"an added list, whatever was checked",
     {Added, false, true},
     Describe(Caption::Check, {MakeButton, BrowseButton, PathEdit, MakeSfvItem, OpenSfvItem,
                               AddFilesItem, ClearListItem})},
    {"an added list, or Add Files in progress: Make, never Check",
     {Added, false},
     Describe(Caption::Check, {MakeButton, BrowseButton, PathEdit, MakeSfvItem, OpenSfvItem,
                               AddFilesItem, ClearListItem})},
    // Whatever the list, a run can be aborted and nothing else can be started.
    {"a run of a loaded list", {Loaded, true}, Describe(Caption::Abort, {CheckButton})},
    {"a run of an added list", {Added, true}, Describe(Caption::Abort, {CheckButton})},
    {"a run of no list", {None, true}, Describe(Caption::Abort, {CheckButton})},
    {"a run of a list with results: nothing is saved meanwhile",
     {Loaded, true, true},
     Describe(Caption::Abort, {CheckButton})},
};

TEST(AvailabilityTest, FollowsWhatTheWindowHolds) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Describe(AvailabilityOf(c.holds)));
    }
}

// This differs from the state with no list: going from here to kNoList turns off five controls,
// Check and Make, their two menu items, and the saving of results.
TEST(AvailabilityTest, BeforeStartUpEverythingIsOnAsTheResourcesCreateIt) {
    EXPECT_EQ(kAllOn, Describe(InitialControlStates()));
}

TEST(AvailabilityTest, HasOneRowPerStateInOrder) {
    const std::span<const AvailabilityRow> table = AvailabilityTable();
    ASSERT_EQ(kWindowStateCount, table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Each row's position must equal its state's numeric value, so two swapped rows fail here
        // even though the table's size is right.
        EXPECT_EQ(row, static_cast<std::size_t>(table[row].state));
    }
}

} // namespace
} // namespace zavrik
