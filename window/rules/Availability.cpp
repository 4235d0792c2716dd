// The availability rows: for each state of the window, which controls are on.
#include "window/rules/Availability.h"

namespace zavrik {

namespace {

constexpr bool On = true;
constexpr bool Off = false;

// Columns in Control order: Check button, Make button, File: button, path box,
// Check SFV File, Make SFV File, Open SFV File, Add Files, Clear List, Save Results.
constexpr AvailabilityRow kRows[] = {
    {WindowState::NoList, {Off, Off, On, On, Off, Off, On, On, On, Off}, Caption::Check},
    {WindowState::LoadedList, {On, On, On, On, On, On, On, On, On, Off}, Caption::Check},
    // A check has given results: they can be saved.
    {WindowState::CheckedList, {On, On, On, On, On, On, On, On, On, On}, Caption::Check},
    // Names without checksums can be made into a list, never checked.
    {WindowState::AddedList, {Off, On, On, On, Off, On, On, On, On, Off}, Caption::Check},
    // The run owns the list; its Abort can always be pressed.
    {WindowState::Running, {On, Off, Off, Off, Off, Off, Off, Off, Off, Off}, Caption::Abort},
};
static_assert(std::size(kRows) == kWindowStateCount);

WindowState StateOfList(ListKind list, bool checked) {
    switch (list) {
    case ListKind::Loaded: return checked ? WindowState::CheckedList : WindowState::LoadedList;
    case ListKind::Added: return WindowState::AddedList;
    case ListKind::None: break;
    }
    return WindowState::NoList;
}

} // namespace

WindowState StateOf(WindowHolds holds) {
    return holds.running ? WindowState::Running : StateOfList(holds.list, holds.checked);
}

std::span<const AvailabilityRow> AvailabilityTable() {
    return kRows;
}

ControlStates InitialControlStates() {
    ControlStates states;
    states.enabled.fill(true);
    states.checkCaption = Caption::Check;
    return states;
}

ControlStates AvailabilityOf(WindowHolds holds) {
    const AvailabilityRow& row = kRows[static_cast<std::size_t>(StateOf(holds))];
    ControlStates states;
    states.enabled = row.on;
    states.checkCaption = row.checkCaption;
    return states;
}

} // namespace zavrik
