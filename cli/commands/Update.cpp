/*
 * Adds entries for new files to an existing list and replaces it in one step. After the lock
 * attempt the list is read into list_, the files it already names are taken out of the gathered
 * ones, and the rest are checksummed and composed behind the old text. The list itself is not
 * touched before the commit, so an earlier failure leaves it as it was. The lock is not a
 * condition: if it cannot be taken for a reason other than an interrupt, the run says so and goes
 * on, and a second reading before the commit looks for changes made meanwhile.
 */
#include "cli/commands/Update.h"

#include "cli/commands/CaseMatch.h"
#include "cli/commands/Check.h"
#include "cli/commands/ExtraFiles.h"
#include "cli/commands/ListUpdate.h"
#include "cli/commands/Make.h"
#include "core/sfv/PathText.h"
#include "cli/platform/Platform.h"
#include "cli/run/Progress.h"
#include "cli/run/ReadSchedule.h"
#include "core/text/TextBytes.h"

#include <set>

namespace zavrik::cli {

namespace {

// Makes paths comparable in sets: where file names ignore case, "D/A.txt" and "d/a.TXT" share one
// key. The stored paths and the one looked up must both go through it.
std::string PathKey(const std::string& path) {
    return FileNamesAreCaseSensitive() ? path : FoldAsciiCase(path);
}

// Carries one update and the state its steps share. The constructor reads operands[0], so the
// operands must not be empty.
class UpdateCommand {
  public:
    UpdateCommand(const CliOptions& options, CliRun& run)
        : options_(options), run_(run), listPath_(options.operands[0]) {}

    int Run() {
        const Failure locked = lock_.Take(listPath_, run_.interrupted, &SayWaiting, this);
        if (locked && run_.interrupted.load()) {
            SayError(run_.console, "interrupted; " + ShownText(listPath_) + " was not changed");
            return kExitInterrupted;
        }
        ReadCheckedList(listPath_, false, list_);
        if (!list_.error.empty()) {
            SayError(run_.console, list_.error + "; nothing was changed");
            return kExitTrouble;
        }
        // A lock failure is told only now, after the list was read, so that a list that cannot be
        // read gives its own message and not one about updating it.
        if (locked) {
            SayError(run_.console, "cannot lock " + ShownText(listPath_) + " (" + locked.text +
                                       "); updating it without a lock");
        }
        // Before the reads, which can take long: a list that cannot be replaced
        // is told at once. The temporary list is made only once its text is
        // known, so a run killed while reading leaves none behind.
        if (const Failure failure = OutputFile::CheckReplaceable(listPath_)) {
            SayError(run_.console, "cannot write " + ShownText(listPath_) + ": " + failure.text +
                                       "; it was not changed");
            return kExitTrouble;
        }
        if (!GatherNewFiles()) {
            return kExitTrouble;
        }
        // Done before the test for an empty set: if none of the new files can be named in a list,
        // the run says there is nothing to add but still returns kExitProblems.
        const bool leftOut = LeaveOutUnlistable(run_.console, items_);
        const int done = leftOut ? kExitProblems : kExitGood;
        if (items_.empty()) {
            run_.console.Out(ShownText(listPath_) + ": nothing to add\n");
            return done;
        }
        std::vector<NewListEntry> added;
        if (!Checksum(added)) {
            return exitCode_;
        }
        const int written = Write(added);
        // A failed write outranks the code for files left out.
        return written == kExitGood ? done : written;
    }

  private:
    // The lock calls this with the pointer handed to Take, which is this object, so the cast back
    // is valid.
    static void SayWaiting(void* self) {
        const UpdateCommand& update = *static_cast<const UpdateCommand*>(self);
        SayError(update.run_.console,
                 "waiting: another program holds the lock on " + ShownText(update.listPath_));
    }

    // Whether the list still holds what was read, so replacing it loses
    // nothing another program wrote in the meantime.
    bool ListUnchanged() const {
        // Compares the whole text and not the parsed entries, so a changed comment counts as well.
        // A list that can no longer be read counts as changed.
        CheckedList now;
        ReadCheckedList(listPath_, false, now);
        return now.error.empty() && now.text == list_.text;
    }

    // The files the list's entries name, as the check finds them.
    std::set<std::string> ListedFiles() const {
        std::set<std::string> listed;
        for (const CheckJob& job : MakeCheckJobs({list_})) {
            if (job.path.empty()) {
                continue;
            }
            std::string path = NormalPath(job.path);
            // Where case matters, an entry "Readme.TXT" may stand for a file "readme.txt". The
            // file's real path goes into the set, as the listed spelling would not match it and
            // the file would be added a second time. If none is found, the listed spelling stays.
            if (StatPath(path).kind == FileKind::Missing && FileNamesAreCaseSensitive()) {
                const std::string found = FindIgnoringCase(list_.folder, path);
                path = found.empty() ? path : NormalPath(found);
            }
            listed.insert(PathKey(path));
        }
        return listed;
    }

    bool GatherNewFiles() {
        const std::vector<std::string> given(options_.operands.begin() + 1,
                                             options_.operands.end());
        const bool wholeFolder = given.empty();
        std::vector<MakeItem> items;
        std::vector<std::string> notes;
        std::string message;
        // With no operands beyond the list, its folder is the one path gathered, so the walk
        // covers the whole tree below it.
        if (!GatherMakeItems(wholeFolder ? std::vector<std::string>{list_.folder} : given,
                             listPath_, options_.backslash ? '\\' : '/', items, message, notes)) {
            SayError(run_.console, message + "; nothing was changed");
            return false;
        }
        for (const std::string& note : notes) {
            SayError(run_.console, note);
        }
        std::set<std::string> named; // files given by name: added even when they are SFV files
        for (const std::string& path : given) {
            named.insert(PathKey(AbsolutePath(path)));
        }
        const std::set<std::string> listed = ListedFiles();
        for (MakeItem& item : items) {
            const std::string key = PathKey(item.path);
            // An SFV file met in a walk is passed over, while one given by name is added. Being
            // listed already comes first: such a file is skipped even when it was named.
            if (listed.contains(key) || (IsSfvFileName(item.name) && !named.contains(key))) {
                continue;
            }
            items_.push_back(std::move(item));
        }
        return true;
    }

    // No emit is set, unlike in the make: the outcomes are kept and looked at after the pass. On
    // success added holds one entry per item, in the same order.
    bool Checksum(std::vector<NewListEntry>& added) {
        std::uint64_t total = 0;
        std::vector<std::string> paths;
        for (const MakeItem& item : items_) {
            total += item.status.size;
            paths.push_back(item.path);
        }
        ProgressLine progress(run_.console, ProgressWanted(options_.progress, run_.console), total);
        std::vector<FileOutcome> outcomes(items_.size());
        ReadPass pass;
        pass.paths = paths;
        pass.read = [&](std::size_t i, ChecksumContext& context) {
            outcomes[i] = run_.reader.Checksum(items_[i].path, context);
            return outcomes[i].kind != FileOutcome::Kind::Stopped;
        };
        const std::size_t done = RunReadPass(pass, options_, run_, stop_, progress);
        progress.Clear();
        // This must come before the loop below, since after an early end some slots may hold no
        // real outcome.
        if (run_.interrupted.load() || done < items_.size()) {
            SayError(run_.console, "interrupted; " + listPath_ + " was not changed");
            exitCode_ = kExitInterrupted;
            return false;
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            // One unreadable file calls off the whole update, and the first in item order is the
            // one reported.
            if (outcomes[i].kind != FileOutcome::Kind::Read) {
                SayError(run_.console, "cannot read " + items_[i].path + ": " + outcomes[i].error +
                                           "; " + listPath_ + " was not changed");
                exitCode_ = kExitProblems;
                return false;
            }
            added.push_back(NewEntry(items_[i], outcomes[i].crc));
        }
        return true;
    }

    static NewListEntry NewEntry(const MakeItem& item, std::uint32_t crc) {
        // The summary line names the file as it is: its name is the rest of that line.
        NewListEntry entry{item.name, item.status.size, "?", "?", crc, item.listedAs};
        if (item.status.hasStamp) {
            UtcStampTexts(item.status.stampSeconds, entry.dateText, entry.timeText);
        }
        return entry;
    }

    int Write(const std::vector<NewListEntry>& added) {
        const std::string_view text(reinterpret_cast<const char*>(list_.text.data()),
                                    list_.text.size());
        // Lines with a problem are not counted. A list with nothing but such lines thus counts as
        // having no entries, and its new files get summary lines.
        std::size_t entries = 0;
        for (const ListEntry& entry : list_.entries) {
            entries += entry.problem == LineProblem::None ? 1 : 0;
        }
        const bool summary = !options_.noSummary && ListWantsSummary(text, entries);
        const std::string updated = ComposeUpdatedList(text, added, summary);
        Failure failure = output_.Create(listPath_);
        if (!failure) {
            failure = output_.Write(updated);
        }
        // The list is read again as late as possible, after the new text was written and just
        // before the commit, which keeps the gap small in which another program's change could be
        // lost. It matters most when the update runs without a lock.
        if (!failure && !ListUnchanged()) {
            failure = Failure{FailureKind::Other,
                              "another program changed it while it was being updated"};
        }
        if (!failure) {
            failure = output_.Commit();
        }
        if (failure) {
            output_.Discard();
            SayError(run_.console, "cannot write " + ShownText(listPath_) + ": " + failure.text +
                                       "; it was not changed");
            return kExitTrouble;
        }
        // The added files are named after the commit, so the output does not claim an addition
        // that failed.
        std::string lines;
        for (const MakeItem& item : items_) {
            lines += "added      " + ShownText(item.name) + "\n";
        }
        run_.console.Out(lines + ShownText(listPath_) + ": " + std::to_string(added.size()) +
                         " added\n");
        return kExitGood;
    }

    const CliOptions& options_;
    CliRun& run_;
    std::string listPath_;
    ListLock lock_; // held from the first read of the list to its replacement
    OutputFile output_;
    CheckedList list_;
    std::vector<MakeItem> items_;
    std::atomic<bool> stop_{false};
    int exitCode_ = kExitTrouble;
};

} // namespace

int RunUpdate(const CliOptions& options, CliRun& run) {
    return UpdateCommand(options, run).Run();
}

} // namespace zavrik::cli
