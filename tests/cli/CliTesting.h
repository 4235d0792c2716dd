// What the command tests share: a scratch folder, a console that keeps what
// it is given, in-process runs of the command line, and file readers that
// fail, vanish or are interrupted on cue.
#pragma once

#include "cli/run/CliRun.h"
#include "cli/run/FileChecksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zavrik::cli {

namespace fs = std::filesystem;

// The path as the command line takes it: UTF-8 on Windows, bytes elsewhere.
inline std::string PathText(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
#else
    return path.generic_string();
#endif
}

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("zavrik-cli-test-" + std::to_string(random()));
        fs::create_directories(root_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::all, ignored);
        fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }
    std::string operator/(const std::string& name) const { return PathText(root_ / name); }

    void Write(const std::string& name, const std::string& bytes) const {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Every name in the root folder, for spotting a file left behind.
    std::vector<std::string> Names() const { return NamesOf(root_); }
    static std::vector<std::string> NamesOf(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.push_back(PathText(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path root_;
};

class StringConsole final : public Console {
  public:
    explicit StringConsole(bool terminal = false) : terminal_(terminal) {}
    void Out(std::string_view bytes) override { out.append(bytes); }
    void Err(std::string_view bytes) override { err.append(bytes); }
    bool ErrIsTerminal() override { return terminal_; }
    std::string out;
    std::string err;

  private:
    bool terminal_;
};

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// Hands every call to the plain reader, except that hook may act first: it
// gets the path and the call's number and may return an outcome of its own.
class HookedReader final : public FileReader {
  public:
    using Hook = std::function<bool(const std::string& path, int call, ChecksumContext& context,
                                    FileOutcome& outcome)>;
    explicit HookedReader(Hook hook) : hook_(std::move(hook)) {}

    FileOutcome Checksum(const std::string& path, ChecksumContext& context) override {
        FileOutcome outcome;
        if (hook_ && hook_(path, calls_++, context, outcome)) {
            return outcome;
        }
        return plain_.Checksum(path, context);
    }

  private:
    Hook hook_;
    std::atomic<int> calls_{0};
    PlainFileReader plain_;
};

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A hook under which reading the file whose path ends in nameEnd fails with an
// input/output error, as a bad sector's read does; every other file is read.
inline HookedReader::Hook FailReadingOf(std::string nameEnd) {
    return [nameEnd](const std::string& path, int, ChecksumContext&, FileOutcome& outcome) {
        if (!EndsWith(path, nameEnd)) {
            return false;
        }
        outcome.kind = FileOutcome::Kind::Failed;
        outcome.error = "Input/output error";
        return true;
    };
}

struct CliRunner {
    std::atomic<bool> interrupted{false};
    bool terminal = false;
    HookedReader::Hook hook;

    RunResult Run(const std::vector<std::string>& args) {
        StringConsole console(terminal);
        HookedReader reader(hook);
        CliRun run{console, interrupted, reader};
        const int code = RunCli(args, run);
        return {code, console.out, console.err};
    }
};

// Waits, as a file being read when Ctrl+C comes would, until the run has seen
// the interrupt; then gives up as the plain reader does.
inline bool InterruptHere(std::atomic<bool>& interrupted, ChecksumContext& context,
                          FileOutcome& outcome) {
    interrupted.store(true);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!context.stop.load() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    outcome.kind = FileOutcome::Kind::Stopped;
    return true;
}

} // namespace zavrik::cli
