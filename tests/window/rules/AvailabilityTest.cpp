#include "window/rules/Availability.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zavrik {
namespace {

constexpr const char* kControlNames[kControlCount] = {
    "CheckButton", "MakeButton",  "BrowseButton", "PathEdit",      "CheckSfvItem",
    "MakeSfvItem", "OpenSfvItem", "AddFilesItem", "ClearListItem",
};

// "caption Abort; on: CheckButton ..." so a failure shows which control differs.
std::string Describe(const ControlStates& states) {
    std::string text = states.checkCaption == Caption::Abort   ? "caption Abort; on:"
                       : states.checkCaption == Caption::Check ? "caption Check; on:"
                                                               : "caption Same; on:";
    for (std::size_t control = 0; control < kControlCount; ++control) {
        if (states.enabled[control]) {
            text += std::string(" ") + kControlNames[control];
        }
    }
    return text;
}

std::string Describe(Caption caption, std::initializer_list<Control> on) {
    ControlStates states;
    states.checkCaption = caption;
    for (Control control : on) {
        states.enabled[static_cast<std::size_t>(control)] = true;
    }
    return Describe(states);
}

ControlStates AfterEvents(const std::vector<UiEvent>& events) {
    ControlStates states = InitialControlStates();
    for (UiEvent event : events) {
        states = Apply(states, event);
    }
    return states;
}

using enum Control;
using enum UiEvent;

const std::string kAllOn =
    Describe(Caption::Check, {CheckButton, MakeButton, BrowseButton, PathEdit, CheckSfvItem,
                              MakeSfvItem, OpenSfvItem, AddFilesItem, ClearListItem});
const std::string kStartUp =
    Describe(Caption::Check, {BrowseButton, PathEdit, OpenSfvItem, AddFilesItem, ClearListItem});

struct Scenario {
    const char* name;
    std::vector<UiEvent> events;
    std::string expected;
};

const Scenario kScenarios[] = {
    {"before start-up, as the resources create them", {}, kAllOn},
    {"start-up", {StartUp}, kStartUp},
    {"Add Files at start-up makes only Make available",
     {StartUp, FilesAdded},
     Describe(Caption::Check, {MakeButton, BrowseButton, PathEdit, MakeSfvItem, OpenSfvItem,
                               AddFilesItem, ClearListItem})},
    {"a listed SFV file, then a run starts",
     {StartUp, SfvListed, RunStarts},
     Describe(Caption::Abort, {CheckButton})},
    {"a listed SFV file, then a run ends", {StartUp, SfvListed, RunStarts, RunEnds}, kAllOn},
    {"Add Files, then a run starts: Abort that cannot be pressed",
     {StartUp, FilesAdded, RunStarts},
     Describe(Caption::Abort, {})},
    {"Add Files, then a run ends: the Check item is on, the button stays off",
     {StartUp, FilesAdded, RunStarts, RunEnds},
     Describe(Caption::Check, {MakeButton, BrowseButton, PathEdit, CheckSfvItem, MakeSfvItem,
                               OpenSfvItem, AddFilesItem, ClearListItem})},
    {"Add Files after a load keeps Check on", {StartUp, SfvListed, FilesAdded}, kAllOn},
    {"Clear List after a load", {StartUp, SfvListed, ListCleared}, kStartUp},
};

TEST(AvailabilityTest, FollowsEachScenario) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        EXPECT_EQ(scenario.expected, Describe(AfterEvents(scenario.events)));
    }
}

TEST(AvailabilityTest, RefusedLoadChangesNothing) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(std::string("refused after: ") + scenario.name);
        const ControlStates before = AfterEvents(scenario.events);
        EXPECT_EQ(Describe(before), Describe(Apply(before, SfvRefused)));
    }
}

TEST(AvailabilityTest, HasOneRowPerEventInOrder) {
    const std::span<const AvailabilityRow> table = AvailabilityTable();
    ASSERT_EQ(kUiEventCount, table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(row, static_cast<std::size_t>(table[row].event));
        EXPECT_EQ(&table[row], &AvailabilityFor(static_cast<UiEvent>(row)));
    }
}

} // namespace
} // namespace zavrik
