// Which buttons and menu commands are available when, kept as data: one row
// per event, one effect per control. The window code applies the same events
// and its tests compare the real controls with these rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zavrik {

enum class Control : std::uint8_t {
    CheckButton,
    MakeButton,
    BrowseButton, // the File: button
    PathEdit,
    CheckSfvItem,  // menu Check SFV File
    MakeSfvItem,   // menu Make SFV File
    OpenSfvItem,   // menu Open SFV File
    AddFilesItem,  // menu Add Files
    ClearListItem, // menu Clear List
};
inline constexpr std::size_t kControlCount = 9;

enum class UiEvent : std::uint8_t {
    StartUp,    // after InitControls
    SfvListed,  // a load was accepted
    SfvRefused, // a load was refused as malformed
    FilesAdded, // Add Files has listed its files
    ListCleared,
    RunStarts, // a check or make run is accepted
    RunEnds,   // a check or make run ends
};
inline constexpr std::size_t kUiEventCount = 7;

enum class Effect : std::uint8_t { Same, On, Off };
enum class Caption : std::uint8_t { Same, Check, Abort };

struct AvailabilityRow {
    UiEvent event;
    std::array<Effect, kControlCount> effects; // indexed by Control
    Caption checkCaption;
};

// The table, one row per event in UiEvent order.
std::span<const AvailabilityRow> AvailabilityTable();
const AvailabilityRow& AvailabilityFor(UiEvent event);

// What the controls show: enabled flags by Control, and the Check button's caption.
struct ControlStates {
    std::array<bool, kControlCount> enabled{};
    Caption checkCaption = Caption::Check;
    bool IsOn(Control c) const { return enabled[static_cast<std::size_t>(c)]; }
};

// The states before start-up: everything enabled, as the resources create them.
ControlStates InitialControlStates();

// Applies one event's row: On and Off set the flag, Same keeps it.
ControlStates Apply(ControlStates states, UiEvent event);

} // namespace zavrik
