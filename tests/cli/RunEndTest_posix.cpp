// The program's own entry run in a child process, as a shell runs it: a list
// read from standard input, and the exit code and JSON mark of a run that a
// signal stops.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

struct ChildRun {
    int status = -1; // as waitpid gives it
    std::string out;
    std::string err;
};

// Whether signal's bit is set in any of the process's signal masks named.
bool InMasks(pid_t pid, int signal, std::initializer_list<std::string> masks) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool set = false;
    while (std::getline(status, line)) {
        for (const std::string& mask : masks) {
            if (line.rfind(mask + ":", 0) == 0) {
                set |= ((std::stoull(line.substr(mask.size() + 1), nullptr, 16) >> (signal - 1)) &
                        1) != 0;
            }
        }
    }
    return set;
}

// Waits up to 10 s for the process's masks to show (or no longer show) signal.
void WaitForMasks(pid_t pid, int signal, std::initializer_list<std::string> masks, bool set) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (InMasks(pid, signal, masks) != set && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the command line in a child in folder, with input on its standard
// input. With a signal, it is sent once the child catches it and before the
// input ends, so the child is still reading its list.
ChildRun RunChild(const std::vector<std::string>& args, const ScratchFolder& folder,
                  const std::string& input, int signal = 0) {
    int in[2];
    if (::pipe(in) != 0) {
        return {};
    }
    const std::string outPath = folder / "child.out";
    const std::string errPath = folder / "child.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(PathText(folder.Root()).c_str()) != 0) {
            ::_exit(99);
        }
        ::dup2(in[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(in[0]);
        ::close(in[1]);
        ::_exit(RunCliOnStdStreams(args));
    }
    ::close(in[0]);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN); // the child may end before reading all
    if (signal != 0) {
        WaitForMasks(pid, signal, {"SigCgt"}, true);                // its handler is in place
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // and it waits in its read
        ::kill(pid, signal);
        WaitForMasks(pid, signal, {"SigPnd", "ShdPnd"}, false); // handled: the read gave up
    }
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
        ADD_FAILURE() << "cannot write the child's input";
    }
    ::close(in[1]);
    ChildRun run;
    ::waitpid(pid, &run.status, 0);
    std::signal(SIGPIPE, oldPipe);
    run.out = folder.Read("child.out");
    run.err = folder.Read("child.err");
    return run;
}

int ExitCodeOf(const ChildRun& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

TEST(RunEnd, ListOnStandardInputResolvesNamesInTheCurrentFolder) {
    ScratchFolder dir;
    dir.Write("check.txt", "123456789");
    dir.Write("sub/abc.txt", "abc");
    const ChildRun run = RunChild(
        {"check", "-"}, dir, "check.txt CBF43926\r\nsub\\abc.txt 352441C2\r\nno.txt 00000000\n");
    EXPECT_EQ(1, ExitCodeOf(run)) << run.err;
    EXPECT_EQ("good       check.txt\ngood       sub\\abc.txt\n"
              "lost       no.txt  (No such file or directory)\n"
              "-: 2 good, 0 bad, 1 lost, 0 malformed\n",
              run.out);
}

TEST(RunEnd, StoppedBySignalExitsAsTheShellReportsIt) {
    const struct {
        int signal;
        int code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        ScratchFolder dir;
        dir.Write("check.txt", "123456789");
        dir.Write("good.sfv", "check.txt CBF43926\r\n");
        // The list on standard input is still being read when the signal
        // comes, so it cannot be read: the stop wins over that list's error.
        const ChildRun run =
            RunChild({"check", "--json", "good.sfv", "-"}, dir, "check.txt CBF43926\n", c.signal);
        EXPECT_EQ(c.code, ExitCodeOf(run)) << c.signal << ": " << run.err;
        EXPECT_TRUE(EndsWith(run.out, ", \"complete\": false}\n")) << run.out;
    }
}

} // namespace
} // namespace zavrik::cli
