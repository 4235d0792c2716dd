// The option table and the parser that reads a command line through it.
#include "cli/run/Options.h"
#include "cli/run/ReadingOptions.h"

#include "ZavrikVersion.h"

#include <algorithm>
#include <charconv>

namespace zavrik::cli {

namespace {

// SetJobs both tests against this limit and quotes it in its message.
constexpr unsigned kMaxJobs = 256;

// Like the other plain flags below, this returns the true it has just assigned, which
// Parser::Apply passes on as success. Value and message go unused, and giving the flag twice
// changes nothing.
bool SetQuiet(CliOptions& o, std::string_view, std::string&) {
    return o.quiet = true;
}
bool SetJson(CliOptions& o, std::string_view, std::string&) {
    return o.json = true;
}
bool SetClassic(CliOptions& o, std::string_view, std::string&) {
    return o.classic = true;
}
bool SetNoSummary(CliOptions& o, std::string_view, std::string&) {
    return o.noSummary = true;
}
bool SetBackslash(CliOptions& o, std::string_view, std::string&) {
    return o.backslash = true;
}
bool SetHelp(CliOptions& o, std::string_view, std::string&) {
    return o.help = true;
}
bool SetVersion(CliOptions& o, std::string_view, std::string&) {
    return o.version = true;
}

bool SetOutput(CliOptions& o, std::string_view value, std::string& message) {
    // Refused here because CheckOperands takes an empty output to mean that the option was not
    // given. "--output=" arrives with such a value.
    if (value.empty()) {
        message = "the output path is empty";
        return false;
    }
    o.output = std::string(value);
    return true;
}

bool SetJobs(CliOptions& o, std::string_view value, std::string& message) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    // The number must fill the whole value: "8x" parses as 8 but leaves end at the x. Signs,
    // spaces, an empty value and overflow fail in from_chars itself. A 0 is refused because in
    // CliOptions it stands for a size chosen by the program.
    if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > kMaxJobs) {
        message = "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                  std::string(value) + "'";
        return false;
    }
    o.jobs = jobs;
    return true;
}

// Matches the exact lower-case words; for others the earlier setting stays as it was.
bool SetProgress(CliOptions& o, std::string_view value, std::string& message) {
    if (value == "auto") {
        o.progress = ProgressMode::Auto;
    } else if (value == "always") {
        o.progress = ProgressMode::Always;
    } else if (value == "never") {
        o.progress = ProgressMode::Never;
    } else {
        message = "--progress takes auto, always or never, not '" + std::string(value) + "'";
        return false;
    }
    return true;
}

// Compares whole names, so "--no" does not find "no-summary". The pointer leads into the static
// table and stays valid.
const OptionRow* FindLong(std::string_view name) {
    for (const OptionRow& row : OptionTable()) {
        if (name == row.longName) {
            return &row;
        }
    }
    return nullptr;
}

const OptionRow* FindShort(char name) {
    for (const OptionRow& row : OptionTable()) {
        // Rows without a short name hold 0, so they are passed over before the comparison.
        if (row.shortName != 0 && row.shortName == name) {
            return &row;
        }
    }
    return nullptr;
}

const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : CommandTable()) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

unsigned MaskOf(Command command) {
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added command. None gives 0, which shares no bit with an option's mask.
    switch (command) {
    case Command::Check: return kForCheck;
    case Command::Make: return kForMake;
    case Command::Update: return kForUpdate;
    case Command::None: break;
    }
    return 0;
}

// An option met on the line, kept until the command is known.
struct SeenOption {
    const OptionRow* row;
    std::string spelling; // as typed, for messages
};

// Works in two passes. Run first takes the arguments from left to right and applies options at
// once, noting them in seen_; only then does it check them against the command, because options
// may stand before it, as in "--json check a.sfv". It keeps references to the caller's arguments,
// options and message, so these must outlive it.
class Parser {
  public:
    Parser(const std::vector<std::string>& args, CliOptions& options, std::string& message)
        : args_(args), options_(options), message_(message) {}

    bool Run() {
        // The index is a member because ApplyNextArg moves it on past a value.
        for (index_ = 0; index_ < args_.size(); ++index_) {
            if (!Take(args_[index_])) {
                return false;
            }
        }
        // The command is checked first, so CheckOperands can count on one being set unless help or
        // version was asked for.
        return CheckAgainstCommand() && CheckOperands();
    }

  private:
    bool Take(const std::string& arg) {
        // The size test also catches an empty argument before arg[0] is looked at. A lone "-" is
        // an operand, not an option.
        if (onlyOperands_ || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            return TakeOperand(arg);
        }
        if (arg == "--") {
            // Later arguments are operands even with a leading dash, which allows file names such
            // as "-a.txt". If no command has been met yet, the next argument is still read as one.
            onlyOperands_ = true;
            return true;
        }
        return arg[1] == '-' ? TakeLong(arg) : TakeShorts(arg);
    }

    bool TakeOperand(const std::string& arg) {
        // The first operand names the command; those after it are kept in order.
        if (options_.command == Command::None) {
            const CommandRow* row = FindCommand(arg);
            if (row == nullptr) {
                message_ = "unknown command '" + arg + "'";
                return false;
            }
            options_.command = row->command;
            return true;
        }
        options_.operands.push_back(arg);
        return true;
    }

    bool TakeLong(const std::string& arg) {
        const std::size_t equals = arg.find('=');
        // Cuts at the first '=': in "--jobs=4" it is at 6, so 4 characters from position 2 give
        // "jobs". Further ones belong to the value, as in "--output=a=b.sfv". Without one, npos as
        // the length takes the rest.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionRow* row = FindLong(name);
        if (row == nullptr) {
            message_ = "unknown option '--" + name + "'";
            return false;
        }
        if (!row->takesValue) {
            // Even an empty value, as in "--quiet=", is refused for a plain flag.
            if (equals != std::string::npos) {
                message_ = "option '--" + name + "' takes no value";
                return false;
            }
            return Apply(*row, "--" + name, {});
        }
        if (equals != std::string::npos) {
            // An empty value after '=' is passed on as it is; the next argument is not taken in
            // its place.
            return Apply(*row, "--" + name, std::string_view(arg).substr(equals + 1));
        }
        return ApplyNextArg(*row, "--" + name);
    }

    bool TakeShorts(const std::string& arg) {
        // Letters can be bundled until one takes a value, which then claims the rest: "-qj4" sets
        // quiet and 4 jobs, while "-qj 4" takes the next argument. An '=' has no meaning here, so
        // "-j=4" hands "=4" to SetJobs, which refuses it.
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const OptionRow* row = FindShort(arg[at]);
            const std::string spelling = std::string("-") + arg[at];
            if (row == nullptr) {
                message_ = "unknown option '" + spelling + "'";
                return false;
            }
            if (!row->takesValue) {
                if (!Apply(*row, spelling, {})) {
                    return false;
                }
                continue;
            }
            if (at + 1 < arg.size()) {
                return Apply(*row, spelling, std::string_view(arg).substr(at + 1));
            }
            return ApplyNextArg(*row, spelling);
        }
        return true;
    }

    bool ApplyNextArg(const OptionRow& row, const std::string& spelling) {
        if (index_ + 1 >= args_.size()) {
            message_ = "option '" + spelling + "' needs a value (" + row.valueName + ")";
            return false;
        }
        // Moves Run's loop past the value, which would otherwise be read again as an operand or
        // option. The value is taken whatever it looks like: "-o --json" names a file "--json".
        ++index_;
        return Apply(row, spelling, args_[index_]);
    }

    bool Apply(const OptionRow& row, const std::string& spelling, std::string_view value) {
        // Recorded with the spelling used, so that a later message can say "-q" or "--quiet" as
        // the user did.
        seen_.push_back({&row, spelling});
        return row.apply(options_, value, message_);
    }

    bool CheckAgainstCommand() {
        // Help and version need no command and excuse misplaced options, but a fault met while
        // taking the arguments has already ended the parse.
        if (options_.help || options_.version) {
            return true;
        }
        if (options_.command == Command::None) {
            message_ = "no command given (check, make or update)";
            return false;
        }
        for (const SeenOption& seen : seen_) {
            // With make, "-q" gives kForCheck & kForMake, 1 & 2 = 0, and is refused; "--backslash"
            // has mask 6 and passes. The first misfit in the order typed is the one reported.
            if ((seen.row->commands & MaskOf(options_.command)) == 0) {
                message_ = "option '" + seen.spelling + "' does not apply to this command";
                return false;
            }
        }
        return true;
    }

    bool CheckOperands() {
        if (options_.help || options_.version) {
            return true;
        }
        // Comes before the operand test, so a bare "make" is told about the output file first.
        if (options_.command == Command::Make && options_.output.empty()) {
            message_ = "make needs the output file: -o OUT.sfv";
            return false;
        }
        // Must stay ahead of CheckStdinOperand, which reads operands[0] for an update.
        if (options_.operands.empty()) {
            message_ = options_.command == Command::Check ? "check needs at least one SFV file"
                       : options_.command == Command::Update
                           ? "update needs the SFV file"
                           : "make needs at least one file or folder";
            return false;
        }
        return CheckStdinOperand() && CheckReadingOptions(options_, message_);
    }

    // "-" names standard input: a list to check, read once; never a list to replace.
    bool CheckStdinOperand() {
        const auto stdinOperands =
            std::count(options_.operands.begin(), options_.operands.end(), "-");
        // For an update only the first operand is the list; the rest are paths to add to it. For a
        // check all operands are lists, so there they are counted.
        if (options_.command == Command::Update && options_.operands[0] == "-") {
            message_ = "update needs an SFV file it can replace, not standard input ('-')";
            return false;
        }
        if (options_.command == Command::Check && stdinOperands > 1) {
            message_ = "standard input ('-') can be given only once";
            return false;
        }
        return true;
    }

    const std::vector<std::string>& args_;
    CliOptions& options_;
    std::string& message_;
    std::size_t index_ = 0;
    // Set by "--" and not cleared again, so it holds to the end of the line.
    bool onlyOperands_ = false;
    std::vector<SeenOption> seen_;
};

} // namespace

// Built on the first call and unchanged after, so the row pointers in seen_ stay good. The row
// order is the order in the help, and names must be unique, as the lookups return the first match.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = {
        {"quiet", 'q', false, kForCheck, "", "print only the entries that are not good", SetQuiet},
        {"json", 0, false, kForCheck, "", "print one JSON document instead of lines", SetJson},
        {"classic", 0, false, kForCheck, "",
         "read lists with the window's reader (name up to the first space)", SetClassic},
        {"output", 'o', true, kForMake, "OUT.sfv", "the SFV file to write", SetOutput},
        {"no-summary", 0, false, kForMake | kForUpdate, "",
         "leave out the size and time comment lines", SetNoSummary},
        {"backslash", 0, false, kForMake | kForUpdate, "",
         "write '\\' between folder names instead of '/'", SetBackslash},
        {"jobs", 'j', true, kForAll, "N",
         "read N files at a time in all, whatever the disks (default: per disk, see --io)",
         SetJobs},
        {"progress", 0, true, kForAll, "WHEN",
         "show progress on stderr: auto (on a terminal), always, never", SetProgress},
        {"io", 0, true, kForAll, "POLICY",
         "files read at once per disk: auto (by the kind of disk), sequential, parallel", SetIo},
        {"uncached", 0, false, kForAll, "",
         "read from the disk itself, not from the page cache (to verify a fresh copy)",
         SetUncached},
        {"extra", 0, false, kForCheck, "",
         "also list the files under the list's folder that no entry names", SetExtra},
        {"strict", 0, false, kForCheck, "", "extra files count as problems (implies --extra)",
         SetStrict},
        {"find-renamed", 0, false, kForCheck, "",
         "look for lost entries among the extra files, by size and CRC-32", SetFindRenamed},
        {"rename", 0, false, kForCheck, "",
         "rename each lost entry found so back to its listed name (implies --find-renamed)",
         SetRename},
        {"dry-run", 'n', false, kForCheck, "", "show the renames of --rename without making them",
         SetDryRun},
        {"help", 'h', false, kForAll, "", "show this help and exit", SetHelp},
        {"version", 'V', false, kForAll, "", "show the version and exit", SetVersion},
    };
    return table;
}

const std::vector<CommandRow>& CommandTable() {
    // The line break inside the help of check is followed by nine spaces, to line up with the
    // column HelpText pads names to.
    static const std::vector<CommandRow> table = {
        {"check", Command::Check, "[OPTIONS] LIST.sfv...",
         "check the files each list names, resolved against the list's folder\n"
         "         ('-' reads a list from standard input; its names resolve in the current "
         "folder)"},
        {"make", Command::Make, "-o OUT.sfv [OPTIONS] PATH...",
         "write an SFV file for the files and folders given (folders recursively)"},
        {"update", Command::Update, "[OPTIONS] LIST.sfv [PATH...]",
         "add the files given, or else the files no entry names, to the list"},
    };
    return table;
}

// Options are filled in as the line is read, so after a false they may hold those taken before the
// fault.
bool ParseCommandLine(const std::vector<std::string>& args, CliOptions& options,
                      std::string& message) {
    return Parser(args, options, message).Run();
}

std::string HelpText() {
    std::string text = "Usage:\n";
    for (const CommandRow& row : CommandTable()) {
        text += std::string("  zavrik-cli ") + row.name + " " + row.synopsis + "\n";
    }
    text += "\nChecks and makes SFV files (file names with their CRC-32 checksums).\n\n";
    for (const CommandRow& row : CommandTable()) {
        std::string name = std::string("  ") + row.name;
        // Cuts as well as pads: "  update" is 8 characters and keeps one space, but a name of more
        // than 7 letters would lose its end.
        name.resize(9, ' ');
        text += name + row.help + "\n";
    }
    text += "\nOptions:\n";
    for (const OptionRow& row : OptionTable()) {
        std::string left =
            row.shortName != 0 ? std::string("  -") + row.shortName + ", " : std::string("      ");
        left += std::string("--") + row.longName;
        if (row.takesValue) {
            left += std::string("=") + row.valueName;
        }
        // Help starts at column 26. A left side already that long gets one space more instead of
        // being cut.
        left.resize(left.size() < 26 ? 26 : left.size() + 1, ' ');
        text += left + row.help + "\n";
    }
    text += "\nExit status: 0 when every entry is good, 1 when any is bad, lost or malformed\n"
            "(or a make could not read a file), 2 for a usage error or a list or output\n"
            "that cannot be opened, read or written.\n";
    return text;
}

std::string VersionText() {
    // ZAVRIK_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return "zavrik-cli " ZAVRIK_VERSION "\n";
}

} // namespace zavrik::cli
