/*
 * Stores the reading options in CliOptions and reports whether each was accepted. Options that
 * imply another set both fields at once, so later code can test either alone. Combinations are
 * checked separately, after all setters have run, because options may come in any order.
 */
#include "cli/run/ReadingOptions.h"

namespace zavrik::cli {

bool SetIo(CliOptions& o, std::string_view value, std::string& message) {
    if (value == "auto") {
        o.io = IoMode::Auto;
    } else if (value == "sequential") {
        o.io = IoMode::Sequential;
    } else if (value == "parallel") {
        o.io = IoMode::Parallel;
    } else {
        // An unknown value leaves o.io as it was.
        message = "--io takes auto, sequential or parallel, not '" + std::string(value) + "'";
        return false;
    }
    return true;
}

bool SetUncached(CliOptions& o, std::string_view, std::string&) {
    // The assignment yields true, which also serves as the "accepted" result.
    return o.uncached = true;
}

bool SetExtra(CliOptions& o, std::string_view, std::string&) {
    return o.extra = true;
}

bool SetStrict(CliOptions& o, std::string_view, std::string&) {
    // Strict implies extra, so --strict works alone.
    o.extra = true;
    return o.strict = true;
}

bool SetFindRenamed(CliOptions& o, std::string_view, std::string&) {
    return o.findRenamed = true;
}

bool SetRename(CliOptions& o, std::string_view, std::string&) {
    o.findRenamed = true;
    return o.rename = true;
}

bool SetDryRun(CliOptions& o, std::string_view, std::string&) {
    return o.dryRun = true;
}

bool CheckReadingOptions(const CliOptions& options, std::string& message) {
    if (options.dryRun && !options.rename) {
        message = "--dry-run shows the renames of --rename; give both";
        return false;
    }
    return true;
}

} // namespace zavrik::cli
