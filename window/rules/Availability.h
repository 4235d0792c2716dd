// Which buttons and menu commands are available, kept as data: one row per
// state of the window, one effect per control. The state is what the window
// holds now (its list and the kind of entries in it, a run in progress), never
// the events that led there, so no sequence of events can leave a control on
// that the state has off. The window applies these rows and its tests compare
// the real controls with them.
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
    CheckSfvItem,    // menu Check SFV File
    MakeSfvItem,     // menu Make SFV File
    OpenSfvItem,     // menu Open SFV File
    AddFilesItem,    // menu Add Files
    ClearListItem,   // menu Clear List
    SaveResultsItem, // menu Save Results (a build without it changes nothing)
};
inline constexpr std::size_t kControlCount = 10;

// The list the window holds, or the one the fill in progress is making.
enum class ListKind : std::uint8_t {
    None,   // start-up or Clear List: no entries to check or make
    Loaded, // an SFV file's entries, each with its listed checksum
    Added,  // Add Files' or a drop's entries: names without checksums
};

// What the window holds: its list (while a fill is in progress, the list it
// makes, so that a check or make pressed meanwhile waits behind it), and
// whether a check or make run is in progress, waiting or running; and whether
// its entries hold the results of the check run that ended last (a good, bad
// or lost entry; a make run's "done" rows are none).
struct WindowHolds {
    ListKind list = ListKind::None;
    bool running = false;
    bool checked = false;
};

enum class WindowState : std::uint8_t { NoList, LoadedList, CheckedList, AddedList, Running };
inline constexpr std::size_t kWindowStateCount = 5;

// The state whose row applies: a run outranks the list, and a check's results
// count only in a loaded list.
WindowState StateOf(WindowHolds holds);

enum class Caption : std::uint8_t { Check, Abort };

struct AvailabilityRow {
    WindowState state;
    std::array<bool, kControlCount> on; // indexed by Control
    Caption checkCaption;
};

// The table, one row per state in WindowState order.
std::span<const AvailabilityRow> AvailabilityTable();

// What the controls show: enabled flags by Control, and the Check button's caption.
struct ControlStates {
    std::array<bool, kControlCount> enabled{};
    Caption checkCaption = Caption::Check;
    bool IsOn(Control c) const { return enabled[static_cast<std::size_t>(c)]; }
};

// The states before start-up: everything enabled, as the resources create them.
ControlStates InitialControlStates();

// What the controls show while the window holds this.
ControlStates AvailabilityOf(WindowHolds holds);

} // namespace zavrik
