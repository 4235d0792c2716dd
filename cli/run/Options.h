// The command line: the command, its options and operands, read through one
// table of options so a new option is one row.
#pragma once

#include "cli/platform/IoPolicy.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli {

enum class Command { None, Check, Make, Update };
enum class ProgressMode { Auto, Always, Never };

struct CliOptions {
    Command command = Command::None;
    std::vector<std::string> operands; // the lists to check, or the paths to make from
    bool help = false;
    bool version = false;
    // check
    bool quiet = false;
    bool json = false;
    bool classic = false;
    // make
    std::string output;
    bool noSummary = false;
    bool backslash = false;
    // check: the files beside the list's entries
    bool extra = false;       // list the files no entry names
    bool strict = false;      // extra files count as problems
    bool findRenamed = false; // look for lost entries among the extra files
    bool rename = false;      // and rename each found one back
    bool dryRun = false;      // show those renames without making them
    // both
    unsigned jobs = 0; // 0: sized to the machine
    ProgressMode progress = ProgressMode::Auto;
    IoMode io = IoMode::Auto;
    bool uncached = false; // read around the page cache
};

// Which commands an option belongs to.
enum CommandMask : unsigned {
    kForCheck = 1u << 0,
    kForMake = 1u << 1,
    kForUpdate = 1u << 2,
    kForAll = kForCheck | kForMake | kForUpdate,
};

struct OptionRow {
    const char* longName;  // without the leading "--"
    char shortName;        // 0 when none
    bool takesValue;       // "--name=VALUE", "--name VALUE", "-x VALUE", "-xVALUE"
    unsigned commands;     // CommandMask
    const char* valueName; // for the help text
    const char* help;
    // Stores the option; false with a message for a value it cannot take.
    bool (*apply)(CliOptions& options, std::string_view value, std::string& message);
};

const std::vector<OptionRow>& OptionTable();

struct CommandRow {
    const char* name;
    Command command;
    const char* synopsis; // operands, after the command's name
    const char* help;
};

const std::vector<CommandRow>& CommandTable();

// Reads argv[1..] into options; false with a message naming the fault
// (unknown option, missing value, option of another command, no operands).
bool ParseCommandLine(const std::vector<std::string>& args, CliOptions& options,
                      std::string& message);

std::string HelpText();
std::string VersionText();

} // namespace zavrik::cli
