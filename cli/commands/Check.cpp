#include "cli/commands/Check.h"

#include "cli/commands/CaseMatch.h"
#include "cli/commands/CheckExtras.h"
#include "core/sfv/PathText.h"
#include "cli/platform/Platform.h"
#include "cli/run/Progress.h"
#include "cli/run/ReadSchedule.h"
#include "core/sfv/CrcMatch.h"
#include "core/sfv/SfvFormat.h"

#include <memory>

namespace zavrik::cli {

namespace {

std::string ListFailureText(const std::string& path, const Failure& failure) {
    switch (failure.kind) {
    case FailureKind::NotFound: return "cannot open " + path + ": no such file";
    case FailureKind::Folder: return "cannot read " + path + ": it is a folder, not an SFV file";
    case FailureKind::NotRegular: return "cannot read " + path + ": it is not a regular file";
    default: break;
    }
    return "cannot read " + path + ": " + failure.text;
}

bool ReadAll(InputFile& file, std::vector<std::uint8_t>& text, Failure& failure) {
    constexpr std::size_t kStep = 1u << 20;
    for (;;) {
        if (text.size() >= kMaxListBytes) {
            return false;
        }
        const std::size_t old = text.size();
        text.resize(old + kStep);
        const std::int64_t got = file.Read(text.data() + old, kStep, failure);
        text.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
    }
}

std::string VerdictText(ListVerdict verdict, const std::string& path) {
    if (verdict == ListVerdict::Refused) {
        return path + " is not an SFV file the window's reader accepts (--classic)";
    }
    return path + " is not an SFV file: it holds binary data and no entry";
}

EntryResult ResultOf(const ListEntry& entry, const FileOutcome& outcome) {
    EntryResult result;
    if (outcome.kind != FileOutcome::Kind::Read) {
        result.status = EntryStatus::Lost;
        result.error = outcome.error;
        return result;
    }
    char text[9];
    FormatCrcText(text, outcome.crc);
    result.actual = text;
    result.status =
        CrcTextMatches(entry.listed, result.actual) ? EntryStatus::Good : EntryStatus::Bad;
    return result;
}

// Sums the sizes of the listed files, for the progress line's total.
std::uint64_t TotalBytes(const std::vector<CheckJob>& jobs) {
    std::uint64_t total = 0;
    for (const CheckJob& job : jobs) {
        if (!job.path.empty()) {
            total += StatPath(job.path).size;
        }
    }
    return total;
}

class CheckCommand {
  public:
    CheckCommand(const CliOptions& options, CliRun& run) : options_(options), run_(run) {}

    int Run() {
        ReadLists();
        jobs_ = MakeCheckJobs(lists_);
        results_.resize(jobs_.size());
        const bool shown = ProgressWanted(options_.progress, run_.console);
        progress_ =
            std::make_unique<ProgressLine>(run_.console, shown, shown ? TotalBytes(jobs_) : 0);
        report_ = options_.json ? MakeJsonReport(run_.console, options_.quiet)
                                : MakeTextReport(run_.console, options_.quiet);
        RunJobs();
        CloseListsBefore(lists_.size());
        progress_->Clear();
        report_->End(total_, lists_.size(), !stop_.load());
        return ExitCode();
    }

  private:
    void ReadLists() {
        lists_.resize(options_.operands.size());
        for (std::size_t i = 0; i < lists_.size(); ++i) {
            ReadCheckedList(options_.operands[i], options_.classic, lists_[i]);
            if (!lists_[i].error.empty()) {
                SayError(run_.console, lists_[i].error);
            }
        }
    }

    void RunJobs() {
        std::vector<std::string> paths;
        for (const CheckJob& job : jobs_) {
            paths.push_back(job.path);
        }
        ReadPass pass;
        pass.paths = paths;
        pass.read = [&](std::size_t i, ChecksumContext& context) {
            bool stopped = false;
            results_[i] =
                CheckEntry(lists_[jobs_[i].list], jobs_[i], run_.reader, context, stopped);
            return !stopped;
        };
        // The files beside a list are known only once all of its entries are:
        // then the entries are printed, found names included.
        const bool beside = options_.extra || options_.findRenamed;
        std::vector<std::size_t> finished;
        pass.emit = [&](std::size_t i) { beside ? finished.push_back(i) : Emit(i); };
        checked_ = RunReadPass(pass, options_, run_, stop_, *progress_);
        if (run_.interrupted.load()) {
            stop_.store(true);
        }
        if (beside) {
            ExtrasContext context{options_, run_, stop_, *progress_};
            extras_ = FindListExtras(lists_, jobs_, results_, context);
            for (std::size_t i : finished) {
                Emit(i);
            }
        }
    }

    void EmitExtras(std::size_t list) {
        if (list >= extras_.size()) {
            return;
        }
        for (std::size_t x = 0; x < extras_[list].entries.size(); ++x) {
            report_->Entry(extras_[list].entries[x], extras_[list].results[x]);
            tally_.Add(EntryStatus::Extra);
        }
    }

    void Emit(std::size_t i) {
        const CheckJob& job = jobs_[i];
        CloseListsBefore(job.list);
        progress_->Clear();
        report_->Entry(lists_[job.list].entries[job.entry], results_[i]);
        tally_.Add(results_[i].status);
    }

    // Ends every list before `list` and opens `list` (all of them for lists_.size()).
    void CloseListsBefore(std::size_t list) {
        for (;;) {
            if (openList_ < lists_.size() && !listOpen_) {
                report_->ListBegin(lists_[openList_]);
                listOpen_ = true;
            }
            if (openList_ >= list) {
                return;
            }
            EmitExtras(openList_);
            report_->ListEnd(lists_[openList_], tally_);
            total_.Add(tally_);
            tally_ = Tally{};
            listOpen_ = false;
            ++openList_;
        }
    }

    // An interrupt wins over a list that could not be read: the run was stopped.
    int ExitCode() const {
        if (stop_.load()) {
            SayError(run_.console, "interrupted: " + std::to_string(checked_) + " of " +
                                       std::to_string(jobs_.size()) + " entries checked");
            return kExitInterrupted;
        }
        for (const CheckedList& list : lists_) {
            if (!list.error.empty()) {
                return kExitTrouble;
            }
        }
        const bool extrasCount = options_.strict && total_.extra > 0;
        return total_.AllGood() && !extrasCount ? kExitGood : kExitProblems;
    }

    const CliOptions& options_;
    CliRun& run_;
    std::vector<CheckedList> lists_;
    std::vector<CheckJob> jobs_;
    std::vector<EntryResult> results_;
    std::vector<ListExtras> extras_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<CheckReport> report_;
    std::atomic<bool> stop_{false};
    std::size_t checked_ = 0;
    std::size_t openList_ = 0;
    bool listOpen_ = false;
    Tally tally_;
    Tally total_;
};

} // namespace

void ReadCheckedList(const std::string& path, bool classic, CheckedList& list) {
    list.path = path;
    list.folder = FolderOf(AbsolutePath(path));
    InputFile file;
    Failure failure = file.OpenList(path);
    if (failure) {
        list.error = ListFailureText(path, failure);
        return;
    }
    if (!ReadAll(file, list.text, failure)) {
        list.error = failure ? ListFailureText(path, failure)
                             : "cannot read " + path + ": it is larger than " +
                                   std::to_string(kMaxListBytes >> 20) +
                                   " MiB, too large for an SFV file";
        list.text.clear();
        return;
    }
    const ListVerdict verdict = ReadListEntries(list.text, classic, list.entries);
    if (verdict != ListVerdict::Read) {
        list.error = VerdictText(verdict, path);
    }
}

std::vector<CheckJob> MakeCheckJobs(const std::vector<CheckedList>& lists) {
    std::vector<CheckJob> jobs;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (std::size_t e = 0; e < lists[l].entries.size(); ++e) {
            const ListEntry& entry = lists[l].entries[e];
            jobs.push_back({l, e,
                            entry.problem == LineProblem::None
                                ? ResolveListedName(lists[l].folder, entry.name)
                                : std::string()});
        }
    }
    return jobs;
}

EntryResult CheckEntry(const CheckedList& list, const CheckJob& job, FileReader& reader,
                       ChecksumContext& context, bool& stopped) {
    const ListEntry& entry = list.entries[job.entry];
    if (entry.problem != LineProblem::None) {
        return EntryResult{EntryStatus::Malformed, {}, {}, {}};
    }
    FileOutcome outcome = reader.Checksum(job.path, context);
    std::string foundAs;
    if (outcome.kind == FileOutcome::Kind::NotFound && FileNamesAreCaseSensitive()) {
        const std::string found = FindIgnoringCase(list.folder, job.path);
        if (!found.empty() && found != job.path) {
            outcome = reader.Checksum(found, context);
            std::string name;
            foundAs = RelativeName(list.folder, found, false, '/', name) ? name : found;
        }
    }
    stopped = outcome.kind == FileOutcome::Kind::Stopped;
    EntryResult result = ResultOf(entry, outcome);
    result.foundAs = foundAs;
    return result;
}

int RunCheck(const CliOptions& options, CliRun& run) {
    return CheckCommand(options, run).Run();
}

} // namespace zavrik::cli
