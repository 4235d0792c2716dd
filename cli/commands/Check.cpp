/*
 * Checks SFV lists: reads each list, checksums the files its entries name and reports a result per
 * entry, a tally per list and an exit code. CheckCommand::Run reads all lists first, then works
 * through jobs that each tie one entry to a resolved path. ReadJobs runs them through RunReadPass,
 * CheckEntry produces the results, and Emit passes them to the report in job order, opening and
 * closing lists on the way. With extra or renamed files wanted, printing waits until all jobs have
 * been read; otherwise it happens part by part.
 */
#include "cli/commands/Check.h"

#include "cli/commands/CaseMatch.h"
#include "cli/commands/CheckExtras.h"
#include "core/sfv/PathText.h"
#include "cli/platform/Platform.h"
#include "cli/run/Progress.h"
#include "cli/run/ReadSchedule.h"
#include "core/sfv/CrcMatch.h"
#include "core/sfv/SfvFormat.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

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

// Returns false in two cases that the caller tells apart by failure: set after a read error, still
// unset when the size limit was reached. So failure must be unset on entry.
bool ReadAll(InputFile& file, std::vector<std::uint8_t>& text, Failure& failure) {
    constexpr std::size_t kStep = 1u << 20;
    for (;;) {
        if (text.size() >= kMaxListBytes) {
            return false;
        }
        const std::size_t old = text.size();
        // The text grows by a whole step and is cut back to what arrived. With full reads a 1.5
        // MiB list goes to 1 MiB, then 1.5 MiB, and a last read of 0 bytes ends the loop with the
        // size unchanged.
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
    // Failed, missing and stopped reads all become Lost. ReadJobs learns of a stop separately,
    // through CheckEntry's stopped flag.
    if (outcome.kind != FileOutcome::Kind::Read) {
        result.status = EntryStatus::Lost;
        result.error = outcome.error;
        return result;
    }
    // Room for eight digits and the terminating null that the assignment to actual relies on.
    char text[9];
    FormatCrcText(text, outcome.crc);
    result.actual = text;
    result.status =
        CrcTextMatches(entry.listed, result.actual) ? EntryStatus::Good : EntryStatus::Bad;
    return result;
}

// Sums the sizes of the listed files, for the progress line's total.
std::uint64_t TotalBytes(const std::vector<CheckedList>& lists) {
    std::uint64_t total = 0;
    for (const CheckedList& list : lists) {
        for (const ListEntry& entry : list.entries) {
            if (entry.problem == LineProblem::None) {
                total += StatPath(ResolveListedName(list.folder, entry.name)).size;
            }
        }
    }
    return total;
}

std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
    for (const char c : text) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and
        // would flip the upper bits of the hash as well.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// The files a list's entries name, kept as hashes and made on first use: a
// name found only in another case is rare, and the list may be long.
class ExactNames {
  public:
    explicit ExactNames(const CheckedList& list) : list_(list) {}

    bool Contains(const std::string& path) {
        // Reading threads may ask at the same time: call_once makes them wait for the finished
        // vector, which is only read from then on and so needs no lock.
        std::call_once(made_, [this] { Make(); });
        // Two paths with equal hashes could only give a wrong yes, which leaves a file unmatched
        // rather than giving it to the wrong entry.
        return std::binary_search(hashes_.begin(), hashes_.end(), HashOf(path));
    }

  private:
    void Make() {
        for (const ListEntry& entry : list_.entries) {
            if (entry.problem == LineProblem::None) {
                // Paths are hashed in normal form, so callers must pass normal paths too, as
                // CaseMatcher does.
                hashes_.push_back(HashOf(NormalPath(ResolveListedName(list_.folder, entry.name))));
            }
        }
        std::sort(hashes_.begin(), hashes_.end());
    }

    const CheckedList& list_;
    std::once_flag made_;
    std::vector<std::uint64_t> hashes_;
};

// Jobs are made and read this many at a time when no pass after the check
// needs them all, so a list of millions of entries is checked in bounded memory.
constexpr std::size_t kJobsAtOnce = 1u << 16;

class CheckCommand {
  public:
    CheckCommand(const CliOptions& options, CliRun& run) : options_(options), run_(run) {}

    int Run() {
        ReadLists();
        for (const CheckedList& list : lists_) {
            jobCount_ += list.entries.size();
            // Each ExactNames keeps a reference to its list, so lists_ must not grow or shrink
            // after this loop. The vector runs parallel to lists_ and is indexed by a job's list.
            exactNames_.push_back(std::make_unique<ExactNames>(list));
        }
        const bool shown = ProgressWanted(options_.progress, run_.console);
        // The total costs a StatPath call for each well-formed entry, so it is worked out only
        // when the progress line is shown.
        progress_ =
            std::make_unique<ProgressLine>(run_.console, shown, shown ? TotalBytes(lists_) : 0);
        report_ = options_.json ? MakeJsonReport(run_.console, options_.quiet)
                                : MakeTextReport(run_.console, options_.quiet);
        if (options_.extra || options_.findRenamed) {
            RunWithFilesBeside();
        } else {
            RunInParts();
        }
        // Ends the last open list and also begins and ends those that no job reached, such as
        // lists without entries or those left after a stop.
        CloseListsBefore(lists_.size());
        progress_->Clear();
        report_->End(total_, lists_.size(), !stop_.load());
        return ExitCode();
    }

  private:
    void ReadLists() {
        lists_.resize(options_.operands.size());
        for (std::size_t i = 0; i < lists_.size(); ++i) {
            // A list that fails keeps its place, so indices still follow the operands and the
            // other lists are checked; ExitCode looks for its error later.
            ReadCheckedList(options_.operands[i], options_.classic, lists_[i]);
            if (!lists_[i].error.empty()) {
                SayError(run_.console, lists_[i].error);
            }
        }
    }

    // Reads jobs_ into results_, calling emit for each in job order.
    void ReadJobs(const std::function<void(std::size_t)>& emit) {
        std::vector<std::string> paths;
        paths.reserve(jobs_.size());
        for (const CheckJob& job : jobs_) {
            paths.push_back(job.path);
        }
        ReadPass pass;
        pass.paths = paths;
        pass.read = [&](std::size_t i, ChecksumContext& context) {
            bool stopped = false;
            const CheckJob& job = jobs_[i];
            ExactNames& exact = *exactNames_[job.list];
            const NamedExactly named = [&exact](const std::string& path) {
                return exact.Contains(path);
            };
            // Each job writes only its own element, and results_ is sized before the pass, so jobs
            // running at once do not disturb each other.
            results_[i] =
                CheckEntry(lists_[job.list], job, run_.reader, context, matcher_, named, stopped);
            return !stopped;
        };
        pass.emit = emit;
        // Adds up over all parts, for the count in the interrupt message.
        checked_ += RunReadPass(pass, options_, run_, stop_, *progress_);
        // Carries the interrupt over to stop_, which the part loops, the report's end and the exit
        // code look at.
        if (run_.interrupted.load()) {
            stop_.store(true);
        }
    }

    // Each list a part at a time, each part printed once read.
    void RunInParts() {
        for (std::size_t l = 0; l < lists_.size() && !stop_.load(); ++l) {
            const std::size_t count = lists_[l].entries.size();
            // A list of 150000 entries is read in parts of 65536, 65536 and 18928.
            for (std::size_t first = 0; first < count && !stop_.load(); first += kJobsAtOnce) {
                jobs_ = MakeCheckJobs(lists_, l, first, std::min(kJobsAtOnce, count - first));
                // Indices start at 0 again in each part, so results of the part before must be
                // cleared.
                results_.assign(jobs_.size(), EntryResult{});
                ReadJobs([this](std::size_t i) { Emit(i); });
            }
        }
    }

    // The files beside a list are known only once all of its entries are:
    // then the entries are printed, found names included.
    void RunWithFilesBeside() {
        jobs_ = MakeCheckJobs(lists_);
        results_.resize(jobs_.size());
        // Remembers which jobs the pass handed over, so that after a stop only those are printed.
        // Printing at once would be too early, as FindListExtras still receives results_.
        std::vector<std::size_t> finished;
        ReadJobs([&finished](std::size_t i) { finished.push_back(i); });
        ExtrasContext context{options_, run_, stop_, *progress_};
        extras_ = FindListExtras(lists_, jobs_, results_, context);
        for (std::size_t i : finished) {
            Emit(i);
        }
    }

    void EmitExtras(std::size_t list) {
        // extras_ stays empty when RunInParts did the work, so this check is what makes the call
        // harmless there.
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
        // Jobs must arrive in rising list order, because a list that has been closed is not opened
        // again.
        CloseListsBefore(job.list);
        progress_->Clear();
        report_->Entry(lists_[job.list].entries[job.entry], results_[i]);
        tally_.Add(results_[i].status);
    }

    // Ends every list before `list` and opens `list` (all of them for lists_.size()).
    void CloseListsBefore(std::size_t list) {
        for (;;) {
            // If list 0 is open and the next job is in list 2, this ends 0, begins and ends 1,
            // then opens 2 and returns. Further calls for list 2 change nothing. For lists_.size()
            // the last list is ended and none is opened.
            if (openList_ < lists_.size() && !listOpen_) {
                report_->ListBegin(lists_[openList_]);
                listOpen_ = true;
            }
            if (openList_ >= list) {
                return;
            }
            // Extras come before ListEnd so that they count in this list's tally.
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
                                       std::to_string(jobCount_) + " entries checked");
            return kExitInterrupted;
        }
        // An unreadable list outranks bad entries in the lists that could be read.
        for (const CheckedList& list : lists_) {
            if (!list.error.empty()) {
                return kExitTrouble;
            }
        }
        // Extra files change the exit code only under the strict option.
        const bool extrasCount = options_.strict && total_.extra > 0;
        return total_.AllGood() && !extrasCount ? kExitGood : kExitProblems;
    }

    const CliOptions& options_;
    CliRun& run_;
    std::vector<CheckedList> lists_;
    std::vector<CheckJob> jobs_;
    std::vector<EntryResult> results_;
    std::vector<ListExtras> extras_;
    std::vector<std::unique_ptr<ExactNames>> exactNames_;
    CaseMatcher matcher_;
    std::size_t jobCount_ = 0;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<CheckReport> report_;
    // Shared with the read pass and the search for extras; once set, no further part is started.
    std::atomic<bool> stop_{false};
    std::size_t checked_ = 0;
    // The list now open or next to be opened; listOpen_ tells which. tally_ covers this list alone
    // and is added to total_ when it ends.
    std::size_t openList_ = 0;
    bool listOpen_ = false;
    Tally tally_;
    Tally total_;
};

} // namespace

void ReadCheckedList(const std::string& path, bool classic, CheckedList& list) {
    list.path = path;
    // Made absolute first, so that listed names resolve against the list's own folder and not the
    // current one.
    list.folder = FolderOf(AbsolutePath(path));
    InputFile file;
    Failure failure = file.OpenList(path);
    if (failure) {
        list.error = ListFailureText(path, failure);
        return;
    }
    if (!ReadAll(file, list.text, failure)) {
        // An unset failure here means the size limit stopped the read.
        list.error = failure ? ListFailureText(path, failure)
                             : "cannot read " + path + ": it is larger than " +
                                   std::to_string(kMaxListBytes >> 20) +
                                   " MiB, too large for an SFV file";
        // Drops the partial text so that a failed list does not keep it in memory.
        list.text.clear();
        return;
    }
    const ListVerdict verdict = ReadListEntries(list.text, classic, list.entries);
    if (verdict != ListVerdict::Read) {
        list.error = VerdictText(verdict, path);
    }
}

std::vector<CheckJob> MakeCheckJobs(const std::vector<CheckedList>& lists, std::size_t list,
                                    std::size_t first, std::size_t count) {
    std::vector<CheckJob> jobs;
    jobs.reserve(count);
    for (std::size_t e = first; e < first + count; ++e) {
        const ListEntry& entry = lists[list].entries[e];
        // A malformed entry still gets a job, with an empty path, so that it is reported in its
        // place; CheckEntry returns before using the path. The caller keeps first + count within
        // the list.
        jobs.push_back({list, e,
                        entry.problem == LineProblem::None
                            ? ResolveListedName(lists[list].folder, entry.name)
                            : std::string()});
    }
    return jobs;
}

std::vector<CheckJob> MakeCheckJobs(const std::vector<CheckedList>& lists) {
    std::vector<CheckJob> jobs;
    // The order, by list and then by entry, is what Emit depends on.
    for (std::size_t l = 0; l < lists.size(); ++l) {
        std::vector<CheckJob> part = MakeCheckJobs(lists, l, 0, lists[l].entries.size());
        jobs.insert(jobs.end(), std::make_move_iterator(part.begin()),
                    std::make_move_iterator(part.end()));
    }
    return jobs;
}

EntryResult CheckEntry(const CheckedList& list, const CheckJob& job, FileReader& reader,
                       ChecksumContext& context, CaseMatcher& matcher,
                       const NamedExactly& namedExactly, bool& stopped) {
    const ListEntry& entry = list.entries[job.entry];
    if (entry.problem != LineProblem::None) {
        // stopped is left as the caller set it, so it must start out false.
        return EntryResult{EntryStatus::Malformed, {}, {}, {}};
    }
    FileOutcome outcome = reader.Checksum(job.path, context);
    std::string foundAs;
    // Where case does not matter to the file system, a missing file cannot turn up under another
    // case, so the lookup is skipped.
    if (outcome.kind == FileOutcome::Kind::NotFound && FileNamesAreCaseSensitive()) {
        const std::string found = matcher.Find(list.folder, job.path, namedExactly);
        // The same path again would be no new name: the file was merely there at the second look,
        // and the first outcome stands.
        if (!found.empty() && found != job.path) {
            outcome = reader.Checksum(found, context);
            std::string name;
            // The name is shown relative to the list's folder where RelativeName can make it so,
            // otherwise as the full path found.
            foundAs = RelativeName(list.folder, found, false, '/', name) ? name : found;
        }
    }
    // Judged after the possible second read, so a stop during either one is passed on.
    stopped = outcome.kind == FileOutcome::Kind::Stopped;
    EntryResult result = ResultOf(entry, outcome);
    result.foundAs = foundAs;
    return result;
}

int RunCheck(const CliOptions& options, CliRun& run) {
    return CheckCommand(options, run).Run();
}

} // namespace zavrik::cli
