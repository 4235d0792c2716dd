// After a check: the files under each list's folder that no entry names
// (--extra), the lost entries found among them under another name
// (--find-renamed), and renaming those back (--rename, --dry-run).
#pragma once

#include "cli/commands/Check.h"
#include "cli/run/Progress.h"

#include <atomic>
#include <string>
#include <vector>

namespace zavrik::cli {

// The extra files of one list, as entries the report prints after the list's own.
struct ListExtras {
    std::vector<std::string> names; // the storage the entries' names view
    std::vector<ListEntry> entries;
    std::vector<EntryResult> results;
};

struct ExtrasContext {
    const CliOptions& options;
    CliRun& run;
    std::atomic<bool>& stop;
    ProgressLine& progress;
};

// One ListExtras per list (empty without --extra). Sets foundAs on each lost
// result found under another name; renames as --rename says, telling every
// rename on stdout (stderr under --json, which keeps stdout for the document).
std::vector<ListExtras> FindListExtras(const std::vector<CheckedList>& lists,
                                       const std::vector<CheckJob>& jobs,
                                       std::vector<EntryResult>& results, ExtrasContext& context);

// The file a job's entry was checked against, relative to its list's folder
// ('/' between folders); empty for a line with no file or a name outside it.
std::string CheckedName(const CheckedList& list, const CheckJob& job, const EntryResult& result);

} // namespace zavrik::cli
