// zavrik-modern.exe: the window for today's Windows and today's SFV files.
#include "window/flavour/Flavour.h"

#include "ZavrikVersion.h"

const WindowFlavour& TheFlavour() {
    static const WindowFlavour modern{
        .programName = ZAVRIK_MODERN_EXE,
        .label = "modern",
        .listReading = ListReading::Wild,
        .scalesWithDpi = true,
        .sortsColumns = true,
        .opensSeveralLists = true,
        .savesResults = true,
    };
    return modern;
}
