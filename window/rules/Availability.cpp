// The availability rows: for each event, what happens to each control.
#include "window/rules/Availability.h"

namespace zavrik {

namespace {

using enum Effect;

// Columns in Control order: Check button, Make button, File: button, path box,
// Check SFV File, Make SFV File, Open SFV File, Add Files, Clear List.
constexpr AvailabilityRow kRows[] = {
    {UiEvent::StartUp, {Off, Off, On, On, Off, Off, On, On, On}, Caption::Check},
    {UiEvent::SfvListed, {On, On, Same, Same, On, On, Same, Same, Same}, Caption::Same},
    {UiEvent::SfvRefused, {Same, Same, Same, Same, Same, Same, Same, Same, Same}, Caption::Same},
    {UiEvent::FilesAdded, {Same, On, Same, Same, Same, On, Same, Same, Same}, Caption::Same},
    {UiEvent::ListCleared, {Off, Off, Same, Same, Off, Off, Same, Same, Same}, Caption::Same},
    // A run switches the caption only; whether Check can be pressed stays as it was.
    {UiEvent::RunStarts, {Same, Off, Off, Off, Off, Off, Off, Off, Off}, Caption::Abort},
    {UiEvent::RunEnds, {Same, On, On, On, On, On, On, On, On}, Caption::Check},
};
static_assert(std::size(kRows) == kUiEventCount);

bool Applied(Effect effect, bool enabled) {
    switch (effect) {
    case Effect::On: return true;
    case Effect::Off: return false;
    case Effect::Same: break;
    }
    return enabled;
}

} // namespace

std::span<const AvailabilityRow> AvailabilityTable() {
    return kRows;
}

const AvailabilityRow& AvailabilityFor(UiEvent event) {
    return kRows[static_cast<std::size_t>(event)];
}

ControlStates InitialControlStates() {
    ControlStates states;
    states.enabled.fill(true);
    states.checkCaption = Caption::Check;
    return states;
}

ControlStates Apply(ControlStates states, UiEvent event) {
    const AvailabilityRow& row = AvailabilityFor(event);
    for (std::size_t control = 0; control < kControlCount; ++control) {
        states.enabled[control] = Applied(row.effects[control], states.enabled[control]);
    }
    if (row.checkCaption != Caption::Same) {
        states.checkCaption = row.checkCaption;
    }
    return states;
}

} // namespace zavrik
