/*
 * Parses the arguments, answers help and version directly and hands the rest to the check, the
 * update or the make. RunCli works with the console, interrupt flag and reader it is given;
 * RunCliOnStdStreams supplies those of the process and turns the result into its exit code.
 */
#include "cli/run/CliRun.h"

#include "cli/platform/Platform.h"
#include "cli/run/UncachedReader.h"
#include "cli/commands/Update.h"
#include "core/text/TextBytes.h"

namespace zavrik::cli {

void SayError(Console& console, std::string_view message) {
    std::string line = "zavrik-cli: ";
    line += ShownText(message, message.size()); // a name in it cannot drive the terminal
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
    UncachedFileReader uncachedReader;
    // Shares the caller's console and interrupt flag and replaces the reader alone. Both locals
    // live until the chosen command has returned.
    CliRun uncachedRun{run.console, run.interrupted, uncachedReader};
    CliRun& used = options.uncached ? uncachedRun : run;
    switch (options.command) {
    case Command::Check: return RunCheck(options, used);
    case Command::Update: return RunUpdate(options, used);
    default: break;
    }
    return RunMake(options, used);
}

namespace {

class StdConsole final : public Console {
  public:
    void Out(std::string_view bytes) override { WriteStdout(bytes); }
    void Err(std::string_view bytes) override { WriteStderr(bytes); }
    bool ErrIsTerminal() override { return StderrIsTerminal(); }
};

} // namespace

int RunCliOnStdStreams(const std::vector<std::string>& args) {
    // Static, so that the address given to CatchInterrupt stays valid after this function returns.
    static std::atomic<bool> interrupted{false};
    CatchInterrupt(&interrupted);
    StdConsole console;
    PlainFileReader reader;
    CliRun run{console, interrupted, reader};
    const int code = RunCli(args, run);
    const bool stopped = code == kExitInterrupted;
    // A failure to finish the output turns even a good result into kExitTrouble, but an interrupt
    // keeps its own exit code.
    if (const Failure failure = FinishStdout()) {
        SayError(console, "cannot write to standard output: " + failure.text);
        return stopped ? InterruptExitCode() : kExitTrouble;
    }
    return stopped ? InterruptExitCode() : code;
}

} // namespace zavrik::cli
