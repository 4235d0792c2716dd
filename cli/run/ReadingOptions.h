// The option setters for reading (--io, --uncached) and for the files beside
// a list (--extra, --strict, --find-renamed, --rename, --dry-run), with the
// rule for how they combine. The option table in Options.cpp names them.
#pragma once

#include "cli/run/Options.h"

#include <string>
#include <string_view>

namespace zavrik::cli {

bool SetIo(CliOptions& options, std::string_view value, std::string& message);
bool SetUncached(CliOptions& options, std::string_view value, std::string& message);
bool SetExtra(CliOptions& options, std::string_view value, std::string& message);
bool SetStrict(CliOptions& options, std::string_view value, std::string& message);
bool SetFindRenamed(CliOptions& options, std::string_view value, std::string& message);
bool SetRename(CliOptions& options, std::string_view value, std::string& message);
bool SetDryRun(CliOptions& options, std::string_view value, std::string& message);

// After the whole line is read: false with a message for options that make no
// sense together.
bool CheckReadingOptions(const CliOptions& options, std::string& message);

} // namespace zavrik::cli
