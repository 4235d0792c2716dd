// zavrik.exe: the window as it has always been.
#include "window/flavour/Flavour.h"

#include "ZavrikVersion.h"

// Hands out a reference to one constant record, built on the first call, with classic name reading
// and the four feature switches off.
const WindowFlavour& TheFlavour() {
    static const WindowFlavour classic{
        .programName = ZAVRIK_CLASSIC_EXE,
        .label = "classic",
        .listReading = ListReading::Classic,
        .scalesWithDpi = false,
        .sortsColumns = false,
        .opensSeveralLists = false,
        .savesResults = false,
    };
    return classic;
}
