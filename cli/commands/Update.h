// The update: append entries for new files to an SFV file that exists,
// keeping every byte already in it, through a temporary file renamed over it.
#pragma once

#include "cli/run/CliRun.h"

namespace zavrik::cli {

// operands[0] is the list; the rest are the files and folders to add. With
// none, the files under the list's folder that no entry names are added.
int RunUpdate(const CliOptions& options, CliRun& run);

} // namespace zavrik::cli
