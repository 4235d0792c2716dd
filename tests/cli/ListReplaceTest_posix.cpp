// Replacing a list on Linux: its mode, owner and symbolic links stay, an
// update waits for the lock another program holds and keeps what it wrote,
// and a second Ctrl+C leaves no temporary list behind.
#include "tests/cli/CliTesting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

const std::string kListed = "a.txt 352441C2\r\n";

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

class ListReplacePosix : public testing::Test {
  protected:
    void SetUp() override {
        dir.Write("a.txt", "abc");
        dir.Write("new.txt", "123456789");
        dir.Write("list.sfv", kListed);
    }
    std::vector<std::vector<std::string>> Replacers(const std::string& list) const {
        return {{"update", list, dir / "new.txt"},
                {"make", "-o", list, dir / "a.txt", dir / "new.txt"}};
    }
    ScratchFolder dir;
    CliRunner cli;
};

TEST_F(ListReplacePosix, ReplacedListKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0; // only root may give a file to another owner
    for (const std::vector<std::string>& args : Replacers(dir / "list.sfv")) {
        dir.Write("list.sfv", kListed);
        ::chmod((dir / "list.sfv").c_str(), 0640);
        if (root) {
            ASSERT_EQ(0, ::chown((dir / "list.sfv").c_str(), 4242, 4343));
        }
        const RunResult r = cli.Run(args);
        ASSERT_EQ(0, r.code) << args[0] << ": " << r.err;
        const struct stat st = StatOf(dir / "list.sfv");
        EXPECT_EQ(0640u, st.st_mode & 07777) << args[0];
        if (root) {
            EXPECT_EQ(4242u, st.st_uid) << args[0];
            EXPECT_EQ(4343u, st.st_gid) << args[0];
        }
        EXPECT_NE(std::string::npos, dir.Read("list.sfv").find("new.txt CBF43926")) << args[0];
    }
}

TEST_F(ListReplacePosix, ListBehindASymbolicLinkIsWrittenThrough) {
    fs::create_directories(dir.Root() / "real");
    for (const std::vector<std::string>& args : Replacers(dir / "link.sfv")) {
        dir.Write("real/list.sfv", kListed);
        fs::remove(dir.Root() / "link.sfv");
        fs::create_symlink("real/list.sfv", dir.Root() / "link.sfv");
        const RunResult r = cli.Run(args);
        ASSERT_EQ(0, r.code) << args[0] << ": " << r.err;
        EXPECT_TRUE(S_ISLNK(StatOf(dir / "link.sfv").st_mode)) << args[0];
        EXPECT_NE(std::string::npos, dir.Read("real/list.sfv").find("new.txt CBF43926")) << args[0];
        EXPECT_EQ((std::vector<std::string>{"list.sfv"}),
                  ScratchFolder::NamesOf(dir.Root() / "real"));
    }
    // A list made of its own folder leaves out the file its link names, as it
    // leaves out itself: that file is the list being written.
    dir.Write("real/list.sfv", kListed);
    const RunResult r = cli.Run({"make", "-o", dir / "link.sfv", PathText(dir.Root())});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(std::string::npos, dir.Read("real/list.sfv").find("real/list.sfv"))
        << dir.Read("real/list.sfv");
    EXPECT_NE(std::string::npos, dir.Read("real/list.sfv").find("\r\nnew.txt CBF43926\r\n"));
}

// Links that lead back to each other end at no file: the list is refused and
// both links stay links, never replaced by a regular file.
TEST_F(ListReplacePosix, ListBehindLinksInALoopIsRefused) {
    fs::create_symlink("loop2.sfv", dir.Root() / "loop1.sfv");
    fs::create_symlink("loop1.sfv", dir.Root() / "loop2.sfv");
    for (const std::vector<std::string>& args : Replacers(dir / "loop1.sfv")) {
        const RunResult r = cli.Run(args);
        EXPECT_EQ(2, r.code) << args[0] << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.Root() / "loop1.sfv")) << args[0];
        EXPECT_TRUE(fs::is_symlink(dir.Root() / "loop2.sfv")) << args[0];
    }
}

// A console that, when update says it waits for the lock, plays the other
// program: appends its own line to the list and lets the lock go.
class LockHolderConsole final : public Console {
  public:
    LockHolderConsole(int lockFd, fs::path list) : lockFd_(lockFd), list_(std::move(list)) {}
    void Out(std::string_view bytes) override { out.append(bytes); }
    void Err(std::string_view bytes) override {
        err.append(bytes);
        if (lockFd_ >= 0 && err.find("waiting") != std::string::npos) {
            std::ofstream(list_, std::ios::binary | std::ios::app) << "other.txt 00000000\r\n";
            ::close(lockFd_);
            lockFd_ = -1;
        }
    }
    bool ErrIsTerminal() override { return false; }
    std::string out, err;

  private:
    int lockFd_;
    fs::path list_;
};

TEST_F(ListReplacePosix, UpdateWaitsForTheLockAndKeepsTheLockHoldersLines) {
    const int fd = ::open((dir / "list.sfv").c_str(), O_RDONLY);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX));
    LockHolderConsole console(fd, dir.Root() / "list.sfv");
    HookedReader reader(nullptr);
    std::atomic<bool> interrupted{false};
    CliRun run{console, interrupted, reader};
    const int code = RunCli({"update", dir / "list.sfv", dir / "new.txt"}, run);
    EXPECT_EQ(0, code) << console.err;
    EXPECT_NE(std::string::npos, console.err.find("waiting: another program holds the lock on "))
        << console.err;
    EXPECT_EQ(kListed + "other.txt 00000000\r\n", dir.Read("list.sfv").substr(0, 36));
    EXPECT_NE(std::string::npos, dir.Read("list.sfv").find("\r\nnew.txt CBF43926\r\n"));
}

TEST(SecondInterrupt, EndsTheProcessAsTheSignalWouldAndLeavesNoTemporaryList) {
    ScratchFolder dir;
    { // long enough to read that the signals come while it is read
        std::ofstream(dir.Root() / "big.bin");
        fs::resize_file(dir.Root() / "big.bin", 8ull << 30);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::_exit(RunCliOnStdStreams(
            {"make", "--progress=never", "-o", dir / "out.sfv", dir / "big.bin"}));
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Begun: the header is written once the files to read are known.
    auto tempThere = [&] {
        for (const std::string& name : dir.Names()) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(dir.Root() / name, error);
            if (EndsWith(name, ".tmp") && !error && size > 0) {
                return true;
            }
        }
        return false;
    };
    while (!tempThere() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(tempThere());
    // Stopped, it takes both as one burst: a second stop request before the
    // run can act on the first. It ends by whichever its handlers took second.
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT))
        << status;
    EXPECT_EQ((std::vector<std::string>{"big.bin"}), dir.Names());
}

} // namespace
} // namespace zavrik::cli
