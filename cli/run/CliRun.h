// What a run of the command line works with: its console, the interrupt flag
// and the file reader; tests give their own to run commands in-process.
#pragma once

#include "cli/run/FileChecksum.h"
#include "cli/run/Options.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli {

class Console {
  public:
    virtual ~Console() = default;
    virtual void Out(std::string_view bytes) = 0;
    virtual void Err(std::string_view bytes) = 0; // unbuffered: progress lines go here
    virtual bool ErrIsTerminal() = 0;
};

struct CliRun {
    Console& console;
    const std::atomic<bool>& interrupted; // Ctrl+C
    FileReader& reader;
};

// Exit codes.
inline constexpr int kExitGood = 0;
inline constexpr int kExitProblems = 1;
inline constexpr int kExitTrouble = 2;       // usage, or a list or output that cannot be used
inline constexpr int kExitInterrupted = 130; // as a shell reports a process ended by Ctrl+C

// Runs the command line (without the program's name) and returns the exit code.
int RunCli(const std::vector<std::string>& args, CliRun& run);
// The same for the program itself: on the process's standard output and error,
// reading with the plain reader, Ctrl+C caught.
int RunCliOnStdStreams(const std::vector<std::string>& args);

int RunCheck(const CliOptions& options, CliRun& run);
int RunMake(const CliOptions& options, CliRun& run);

// "zavrik-cli: " and the message, on stderr.
void SayError(Console& console, std::string_view message);

} // namespace zavrik::cli
