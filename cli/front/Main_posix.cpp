// zavrik-cli's entry on Linux: arguments are bytes and go through unchanged.
#include "cli/run/CliRun.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return zavrik::cli::RunCliOnStdStreams(std::vector<std::string>(argv + 1, argv + argc));
}
