// zavrik-cli's entry on Linux: arguments are bytes and go through unchanged.
#include "cli/CliRun.h"
#include "cli/Platform.h"

#include <atomic>

namespace {

class StdConsole final : public zavrik::cli::Console {
  public:
    void Out(std::string_view bytes) override { zavrik::cli::WriteStdout(bytes); }
    void Err(std::string_view bytes) override { zavrik::cli::WriteStderr(bytes); }
    bool ErrIsTerminal() override { return zavrik::cli::StderrIsTerminal(); }
};

} // namespace

int main(int argc, char** argv) {
    // Static storage keeps the flag valid for as long as the process runs, since CatchInterrupt is
    // given its address.
    static std::atomic<bool> interrupted{false};
    zavrik::cli::CatchInterrupt(&interrupted);
    StdConsole console;
    zavrik::cli::PlainFileReader reader;
    zavrik::cli::CliRun run{console, interrupted, reader};
    // The program's own name is skipped; with no arguments the vector is empty.
    const int code = zavrik::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), run);
    // Output still held back has to go out before the exit code is returned.
    zavrik::cli::FlushStdout();
    return code;
}
