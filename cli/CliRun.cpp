/*
 * Parses the command line, then carries out one action and returns its exit code; help comes
 * before version, and both come before the check or make command.
 */
#include "cli/CliRun.h"

namespace zavrik::cli {

void SayError(Console& console, std::string_view message) {
    // The line is assembled first so that prefix, message and newline go out in one Err call.
    std::string line = "zavrik-cli: ";
    line.append(message);
    line += '\n';
    console.Err(line);
}

int RunCli(const std::vector<std::string>& args, CliRun& run) {
    CliOptions options;
    std::string message;
    if (!ParseCommandLine(args, options, message)) {
        SayError(run.console, message);
        run.console.Err("Try 'zavrik-cli --help' for more information.\n");
        return kExitTrouble;
    }
    if (options.help) {
        run.console.Out(HelpText());
        return kExitGood;
    }
    if (options.version) {
        run.console.Out(VersionText());
        return kExitGood;
    }
    return options.command == Command::Check ? RunCheck(options, run) : RunMake(options, run);
}

} // namespace zavrik::cli
