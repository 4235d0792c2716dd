// While a fill or a run changes many rows, the window is painted at most ten
// times a second instead of after every row: under a busy display, painting a
// row, scrolling to it or redrawing the activity text costs far more than
// changing the texts. The rows, texts, order and scroll position shown are the
// same; only the moments of painting differ, and the end of every fill and
// run paints at once.
#pragma once

#include <windows.h>

#include <atomic>

// All on the interface thread. Hold painting back (true), or paint now and
// resume (false); holding twice, or resuming twice, is the same as once.
void HoldPainting(bool hold);
// Resume as HoldPainting(false) does, but leave the list's paint to the
// message loop of a modal box about to show over it: the list ends the same,
// painted once, and the box comes up without waiting for that paint.
void ResumePaintingBehindBox();
// Scroll entry index wholly into view, now or at the next paint.
void ShowEntry(int index);
// A run's activity text for status part 0 that names the entry in hand: at
// every paint, format (with one %s) filled with the name that the run's worker
// publishes in name. A null name leaves the text as it is; a null format stops
// following, after which name is no longer read.
void FollowRunStatus(const char* format, const std::atomic<const char*>* name);
// Interface thread: work that brings the list up to date before every paint
// (a run's results); nullptr for none.
void CatchUpBeforePaint(void (*catchUp)());
// Paints what was held back once 100 ms have passed.
void PaintIfDue();
