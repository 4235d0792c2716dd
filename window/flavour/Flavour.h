// The one place where the two window programs differ. Both are built from the
// same sources; zavrik.exe links ClassicFlavour_win.cpp and zavrik-modern.exe
// links ModernFlavour_win.cpp, and the program's code asks TheFlavour() where
// they differ rather than testing a build switch.
//
// Their resources differ as well: res/zavrik-modern.rc takes every resource
// of res/zavrik.rc and adds or replaces these:
//   - an application manifest (res/zavrik-modern.manifest): common controls
//     version 6 for visual styles, per-monitor DPI awareness, UTF-8 as the
//     ANSI code page, and the Windows versions it is written for;
//   - the menu: "Save Results..." (IDM_SAVERESULTS) heads the File menu,
//     greyed until there are results to save;
//   - the version resource's file name and description;
//   - the file list's style: its header's items are buttons (no
//     LVS_NOSORTHEADER), so that a click on one sorts the list.
// zavrik.exe carries no manifest and keeps its resources as they have always been.
#pragma once

// How the window reads the names of an SFV file.
enum class ListReading {
    Classic, // a name ends at its first space, bytes in the process's code page
    Wild,    // names as today's tools write them, spaces and all
};

struct WindowFlavour {
    const char* programName; // the exe's file name
    const char* label;       // a word for the program in texts: "classic", "modern"
    ListReading listReading;
    bool scalesWithDpi;     // lays the window out again for the monitor's DPI
    bool sortsColumns;      // a click on a column's header sorts the list by it
    bool opensSeveralLists; // one window lists the entries of several SFV files
    bool savesResults;      // File > Save Results... writes a run's results out
};

// The flavour of the program this code is linked into.
const WindowFlavour& TheFlavour();
