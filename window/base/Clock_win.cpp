/*
 * Each 100 ms timer tick advances the counters in app, then sends the clock, percentage and bar
 * position to their controls.
 */
#include "window/base/Clock_win.h"

#include "window/base/AppState_win.h"
#include "window/rules/ClockText.h"
#include "window/base/StatusBar_win.h"
#include "window/base/PaintThrottle_win.h"

void StartRunClock() {
    app.clockSeconds = 0;
    app.clockMinutes = 0;
    app.clockTenths = 0;
    // Setting a timer that is still running replaces it, so a restart never doubles the ticks.
    SetTimer(app.mainWindow, IDT_CLOCK, 100, nullptr);
}

void OnClockTick() {
    zavrik::AdvanceClock(app.clockTenths, app.clockSeconds, app.clockMinutes);
    zavrik::FormatClockText(app.clockText, sizeof app.clockText, app.clockMinutes, app.clockSeconds,
                            app.clockTenths);
    SetStatusText(kStatusClockPart, app.clockText);
    zavrik::FormatPercentText(app.percentText, sizeof app.percentText, app.filePercent);
    SetStatusText(kStatusPercentPart, app.percentText);
    SendMessageA(app.progressBar, PBM_SETPOS, static_cast<WPARAM>(app.overallPercent.load()), 0);
    PaintIfDue();
    // Tested last, so the tick that finds the run over has already shown the figures.
    if (app.runActive == 0) {
        KillTimer(app.mainWindow, IDT_CLOCK);
    }
}
