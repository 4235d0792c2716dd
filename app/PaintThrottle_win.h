// While a fill or a run changes many rows, the window is painted at most ten
// times a second instead of after every row: under a busy display, painting a
// row, scrolling to it or redrawing the activity text costs far more than
// changing the texts. The rows, texts, order and scroll position shown are the
// same; only the moments of painting differ, and the end of every fill and
// run paints at once.
#pragma once

#include <windows.h>

// Any thread: hold painting back (true), or paint now and resume (false).
void HoldPainting(bool hold);
// Any thread: scroll entry index wholly into view, now or at the next paint.
void ShowEntry(int index);
// Any thread: a run's activity text for status part 0, now or at the next paint.
void ShowRunStatus(const char* text);

// Interface thread: paints what was held back once 100 ms have passed.
void PaintIfDue();

// Interface thread: the handlers of UM_HOLDPAINT, UM_SHOWENTRY, UM_RUNSTATUS.
LRESULT OnHoldPainting(WPARAM hold);
LRESULT OnShowEntry(WPARAM index);
LRESULT OnRunStatus(LPARAM text);
