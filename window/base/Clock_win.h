// The elapsed-time clock and progress display, ticking ten times a second
// while a run is active.
#pragma once

// Zeroes the clock and (re)starts its 100 ms timer on the main window.
void StartRunClock();

// One tick: advance and show the clock, the file percentage and the bar, and
// stop the timer at the first tick that finds no run active.
void OnClockTick();
