/*
 * Builds a new SFV list from the given paths and puts it in place through a temporary output.
 * Gathering turns the paths into a vector of items, those that no entry line can name are dropped,
 * and MakeCommand then writes the header, the summary lines and the entry lines in the order of
 * that vector. The output is created before the gathering, so that its temporary path is known and
 * can be left out of the walk. It is committed after the last entry has been written, and
 * discarded when a writing or reading step fails.
 */
#include "cli/commands/Make.h"

#include "core/sfv/PathText.h"
#include "cli/run/Progress.h"
#include "cli/run/ReadSchedule.h"
#include "core/sfv/SfvFormat.h"
#include "core/sfv/WildSfv.h"
#include "core/text/TextBytes.h"

#include <algorithm>
#include <memory>
#include <set>

namespace zavrik::cli {

namespace {

// Room for a summary or entry line with the longest name a system allows.
constexpr std::size_t kLineCapacity = 64 * 1024;

// Collects items over several Add calls. The seen_ set is shared by them, so a file given by name
// and met again inside a given folder is listed once. The item and note vectors belong to the
// caller and must outlive this object; after a failed Add they may hold part of the result.
class Gatherer {
  public:
    Gatherer(const std::string& outputPath, const std::string& ownTemp, char separator,
             std::vector<MakeItem>& items, std::vector<std::string>& notes)
        : output_(AbsolutePath(outputPath)), target_(FileBehindLinks(outputPath)),
          folder_(FolderOf(output_)),
          ownTemp_(ownTemp.empty() ? std::string() : AbsolutePath(ownTemp)), separator_(separator),
          items_(items), notes_(notes) {}

    // A regular file is appended at once, a folder is walked and its files sorted. On false,
    // message names what could not be listed.
    bool Add(const std::string& given, std::string& message) {
        const std::string path = AbsolutePath(given);
        // The list's own folder has no name relative to itself, so RelativeName is passed over and
        // the walk starts with an empty prefix: a file in it is listed as "a.txt", with no folder
        // part in front.
        const bool isFolder = path == folder_;
        std::string name;
        if (!isFolder &&
            !RelativeName(folder_, path, !FileNamesAreCaseSensitive(), separator_, name)) {
            message = "cannot list " + given + ": it is outside " + folder_ +
                      ", the folder of the SFV file, and its names are written relative to it";
            return false;
        }
        const FileStatus status = StatPath(path);
        switch (status.kind) {
        case FileKind::Missing:
            message = "cannot list " + given + ": " +
                      (status.error.empty() ? "no such file or folder" : status.error);
            return false;
        case FileKind::Other:
            message = "cannot list " + given + ": it is not a regular file or a folder";
            return false;
        case FileKind::Regular: AddFile(path, name, status); return true;
        case FileKind::Folder: break;
        }
        // A folder's files in the byte order of their names with '/', the
        // order a sorted listing shows whichever separator is written.
        const std::size_t first = items_.size();
        if (!Walk(path, isFolder ? std::string() : name, message)) {
            return false;
        }
        // The sort starts at the first item this folder added, so the operands keep the order they
        // were given in: with b.txt and then the folder a, b.txt stays ahead of a/1 and a/2.
        std::sort(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
                  [](const MakeItem& a, const MakeItem& b) { return a.path < b.path; });
        return true;
    }

  private:
    void AddFile(const std::string& path, const std::string& name, const FileStatus& status) {
        // The insert stands last in the chain, so the list's own path does not enter seen_. Its
        // second is false when the path was already there.
        if (SamePath(path, output_) || SamePath(path, target_) || !seen_.insert(path).second) {
            return; // the SFV file itself (or the file its link names), or a file given twice
        }
        // listedAs starts out empty, which marks the item as unlistable until the test below
        // passes. The item is appended either way, so that LeaveOutUnlistable can report it.
        MakeItem item{path, ListedNameBytes(name), status, {}};
        // The check resolves a listed name against the list's folder: a name it
        // would take for another file (a '\\' in a name on Linux) is not listed.
        if (SamePath(ResolveListedName(folder_, name), path)) {
            item.listedAs = EntryNameText(item.name);
        }
        items_.push_back(std::move(item));
    }

    bool SamePath(const std::string& a, const std::string& b) const {
        return FileNamesAreCaseSensitive() ? a == b : EqualIgnoringCase(a, b);
    }

    // Goes down depth first. The prefix is the folder's listed name without a separator at its
    // end: with prefix "a" and separator '\\', the entry "b" is listed as "a\\b" while its path
    // keeps '/'. One folder that cannot be read, however deep, ends the whole walk with false.
    bool Walk(const std::string& folder, const std::string& prefix, std::string& message) {
        std::vector<FolderEntry> entries;
        if (const Failure failure = ListFolder(folder, entries)) {
            message = "cannot read the folder " + folder + ": " + failure.text;
            return false;
        }
        for (const FolderEntry& entry : entries) {
            // A root such as "/" already ends in a slash. A second one would give "//x", which as
            // text differs from the absolute paths it is compared with.
            const std::string path = folder + (folder.back() == '/' ? "" : "/") + entry.name;
            const std::string name = prefix.empty() ? entry.name : prefix + separator_ + entry.name;
            // Without a temporary file to leave out, ownTemp_ is empty and matches nothing, since
            // path holds at least a slash and a name.
            if (SamePath(path, ownTemp_)) {
                continue; // the list this run is writing
            }
            if (IsLeftoverTempFile(entry.name, path)) {
                notes_.push_back("skipped " + ShownText(path) +
                                 ": a temporary list that an interrupted make or update left "
                                 "behind (it can be removed)");
                continue;
            }
            if (entry.kind == FileKind::Regular) {
                AddFile(path, name, StatPath(path));
            } else if (entry.kind == FileKind::Folder && !entry.isLink) {
                // Links to folders are not entered, so a link pointing back up the tree cannot
                // make this recursion endless.
                if (!Walk(path, name, message)) {
                    return false;
                }
            } else {
                notes_.push_back("skipped " + path +
                                 (entry.kind == FileKind::Folder
                                      ? ": a link to a folder is not followed"
                                      : ": not a regular file"));
            }
        }
        return true;
    }

    // A temporary list another run left beside this output: named as such, and
    // begun with the header every made list begins with. A user's own file of
    // that name and anything else in it is listed as any file is.
    bool IsLeftoverTempFile(const std::string& name, const std::string& path) const {
        // For an output "/d/list.sfv" the base is ".list.sfv.", so ".list.sfv.7.tmp" has the shape
        // of a leftover.
        const std::size_t slash = output_.rfind('/');
        const std::string base = "." + output_.substr(slash + 1) + ".";
        // The size test demands at least one character between the base and ".tmp": here the base
        // has 10, so a name needs 15 or more. It also keeps size() - 4 from wrapping around, and
        // must therefore come first.
        if (name.size() <= base.size() + 4 || name.compare(0, base.size(), base) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0) {
            return false;
        }
        constexpr std::string_view kHeader = ";32-bit CRC calculated by Zavrik ";
        char start[kHeader.size()];
        InputFile file;
        Failure failure;
        // A Failure is true when something went wrong, hence the negated Open. A file shorter than
        // the header gives a short read, and like one that cannot be opened it does not count as a
        // leftover; the walk then treats it as an ordinary entry.
        return !file.Open(path) &&
               file.Read(start, sizeof start, failure) == static_cast<std::int64_t>(sizeof start) &&
               std::string_view(start, sizeof start) == kHeader;
    }

    // The constructor computes folder_ from output_, so output_ has to stay declared before it:
    // members are initialised in the order of declaration.
    std::string output_;
    std::string target_;
    std::string folder_;
    std::string ownTemp_;
    char separator_;
    std::vector<MakeItem>& items_;
    std::vector<std::string>& notes_;
    std::set<std::string> seen_;
};

// Carries one make from the path checks to the commit. The line_ buffer is reused for the header,
// the summary lines and the entry lines, so a formatted line has to be written before the next is
// formatted, and emit calls must not overlap.
class MakeCommand {
  public:
    MakeCommand(const CliOptions& options, CliRun& run)
        : options_(options), run_(run), line_(new char[kLineCapacity]) {}

    int Run() {
        if (!CheckOutputPath()) {
            return kExitTrouble;
        }
        // Before the walk, which can take long: a folder that cannot be
        // written to is told at once.
        if (const Failure failure = output_.Create(options_.output)) {
            SayError(run_.console, "cannot write " + options_.output + ": " + failure.text);
            return kExitTrouble;
        }
        std::string message;
        std::vector<std::string> notes;
        if (!GatherMakeItems(options_.operands, options_.output, output_.TempPath(),
                             options_.backslash ? '\\' : '/', items_, message, notes)) {
            SayError(run_.console, message + "; nothing was written");
            return kExitTrouble;
        }
        for (const std::string& note : notes) {
            SayError(run_.console, note);
        }
        // This has to come before the summary, which would otherwise name files that get no entry
        // line. Dropped items do not stop the make: the list is still committed, and the exit code
        // becomes kExitProblems.
        const bool leftOut = LeaveOutUnlistable(run_.console, items_);
        if (!WriteHeaderAndSummary() || !ChecksumAndWriteEntries()) {
            // The step that failed has already said why and set exitCode_, so no further message
            // is given here.
            output_.Discard();
            return exitCode_;
        }
        if (const Failure failure = output_.Commit()) {
            SayError(run_.console, "cannot write " + options_.output + ": " + failure.text +
                                       "; nothing was written");
            return kExitTrouble;
        }
        return leftOut ? kExitProblems : kExitGood;
    }

  private:
    // Both a missing path and an existing regular file pass. The folder is looked at first, so
    // that a missing folder gets a message of its own.
    bool CheckOutputPath() {
        const std::string absolute = AbsolutePath(options_.output);
        const std::string folder = FolderOf(absolute);
        const FileStatus folderStatus = StatPath(folder);
        if (folderStatus.kind != FileKind::Folder) {
            SayError(run_.console, "cannot write " + options_.output + ": the folder " + folder +
                                       " does not exist");
            return false;
        }
        const FileStatus status = StatPath(absolute);
        if (status.kind == FileKind::Folder || status.kind == FileKind::Other) {
            SayError(run_.console,
                     "cannot write " + options_.output + ": it is " +
                         (status.kind == FileKind::Folder ? "a folder" : "not a regular file"));
            return false;
        }
        return true;
    }

    bool Write(std::string_view text) {
        if (const Failure failure = output_.Write(text)) {
            SayError(run_.console, "cannot write " + output_.TempPath() + ": " + failure.text +
                                       "; nothing was written to " + options_.output);
            exitCode_ = kExitTrouble;
            return false;
        }
        return true;
    }

    // A length of 0 is taken as the formatter's sign that the line did not fit into kLineCapacity;
    // the buffer is then not written. The name serves the message alone.
    bool WriteLine(std::size_t length, const std::string& name) {
        if (length == 0) {
            SayError(run_.console, "the name " + name + " is too long for an SFV line");
            exitCode_ = kExitTrouble;
            return false;
        }
        return Write({line_.get(), length});
    }

    bool WriteHeaderAndSummary() {
        std::string date, time;
        LocalNowTexts(date, time);
        if (!WriteLine(FormatSfvHeader(line_.get(), kLineCapacity, date, time), "header")) {
            return false;
        }
        if (options_.noSummary) {
            return true;
        }
        for (const MakeItem& item : items_) {
            if (item.status.hasStamp) {
                // The date comes before the time here, but FormatSummaryLine below takes the time
                // first. Both are strings, so a mix-up would compile.
                UtcStampTexts(item.status.stampSeconds, date, time);
            } else {
                date = time = "?";
            }
            // The summary line names the file as it is: its name is the rest of that line.
            if (!WriteLine(FormatSummaryLine(line_.get(), kLineCapacity, item.status.size, time,
                                             date, item.name),
                           item.name)) {
                return false;
            }
        }
        return true;
    }

    bool ChecksumAndWriteEntries() {
        std::uint64_t total = 0;
        for (const MakeItem& item : items_) {
            total += item.status.size;
        }
        ProgressLine progress(run_.console, ProgressWanted(options_.progress, run_.console), total);
        // One slot per item, sized before the pass starts: reading item i touches slot i alone, so
        // the vector does not grow or move while reads are under way.
        std::vector<FileOutcome> outcomes(items_.size());
        bool failed = false;
        std::vector<std::string> paths;
        for (const MakeItem& item : items_) {
            paths.push_back(item.path);
        }
        ReadPass pass;
        pass.paths = paths;
        pass.read = [&](std::size_t i, ChecksumContext& context) {
            // A file that cannot be read still returns true, so that its outcome reaches emit and
            // is reported there. A stopped read is the one that returns false.
            outcomes[i] = run_.reader.Checksum(items_[i].path, context);
            return outcomes[i].kind != FileOutcome::Kind::Stopped;
        };
        pass.emit = [&](std::size_t i) {
            // Once failed is set, EmitEntry is no longer called, so the first failure alone is
            // reported and decides the exit code. Setting stop_ tells the pass that the remaining
            // reads are not wanted.
            if (failed || !EmitEntry(items_[i], outcomes[i], progress)) {
                failed = true;
                stop_.store(true);
            }
        };
        const std::size_t written = RunReadPass(pass, options_, run_, stop_, progress);
        progress.Clear();
        // Tested before the interruption: a failure also ends the pass early, and the count below
        // would then report it as an interrupt.
        if (failed) {
            return false;
        }
        if (run_.interrupted.load() || written < items_.size()) {
            SayError(run_.console, "interrupted; nothing was written to " + options_.output);
            exitCode_ = kExitInterrupted;
            return false;
        }
        return true;
    }

    bool EmitEntry(const MakeItem& item, const FileOutcome& outcome, ProgressLine& progress) {
        if (outcome.kind != FileOutcome::Kind::Read) {
            // The progress line is cleared first so that the message does not run into it.
            progress.Clear();
            SayError(run_.console, "cannot read " + item.path + ": " + outcome.error +
                                       "; nothing was written to " + options_.output);
            exitCode_ = kExitProblems;
            return false;
        }
        return WriteLine(FormatEntryLine(line_.get(), kLineCapacity, item.listedAs, outcome.crc),
                         item.name);
    }

    const CliOptions& options_;
    CliRun& run_;
    std::unique_ptr<char[]> line_;
    std::vector<MakeItem> items_;
    OutputFile output_;
    std::atomic<bool> stop_{false};
    int exitCode_ = kExitTrouble;
};

} // namespace

// Builds a trial entry line with a dummy checksum and lets the list's reader judge it, first with
// the plain name and then with the quoted one. For ";a" the plain line does not give the name
// back, but "\";a\" 00000000" does. A name holding a line end breaks the line in both forms, so
// the result is empty.
std::string EntryNameText(std::string_view name) {
    const std::string plain(name);
    for (const std::string& spelling : {plain, '"' + plain + '"'}) {
        const std::string line = spelling + " 00000000\r\n";
        std::size_t entries = 0;
        bool same = false;
        ReadWildSfv({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()},
                    [&](const WildEntry& entry) {
                        ++entries;
                        same = entry.problem == LineProblem::None && entry.name == name;
                    });
        // The flag tells about the last entry read, so the count is needed too: a name that splits
        // the line into several entries must not pass.
        if (entries == 1 && same) {
            return spelling;
        }
    }
    return {};
}

bool LeaveOutUnlistable(Console& console, std::vector<MakeItem>& items) {
    const auto unlistable = [](const MakeItem& item) { return item.listedAs.empty(); };
    for (const MakeItem& item : items) {
        if (unlistable(item)) {
            SayError(console, "left out " + ShownText(item.path) +
                                  ": no SFV line can name it so that a check reads that name "
                                  "back (a line end in it, or a '\\' that would be read as a "
                                  "folder separator)");
        }
    }
    // The messages were given in a loop of their own because remove_if moves later items over the
    // dropped ones. It keeps the order of the rest, so the sorted listing holds.
    const auto kept = std::remove_if(items.begin(), items.end(), unlistable);
    const bool leftOut = kept != items.end();
    items.erase(kept, items.end());
    return leftOut;
}

bool GatherMakeItems(const std::vector<std::string>& paths, const std::string& outputPath,
                     char separator, std::vector<MakeItem>& items, std::string& message,
                     std::vector<std::string>& notes) {
    // With an empty ownTemp the walk has no temporary file to leave out. The update calls this
    // form, as it gathers before it creates its output.
    return GatherMakeItems(paths, outputPath, {}, separator, items, message, notes);
}

bool GatherMakeItems(const std::vector<std::string>& paths, const std::string& outputPath,
                     const std::string& ownTemp, char separator, std::vector<MakeItem>& items,
                     std::string& message, std::vector<std::string>& notes) {
    Gatherer gatherer(outputPath, ownTemp, separator, items, notes);
    // The first path that cannot be listed ends the gathering, and items may then be partly
    // filled.
    for (const std::string& path : paths) {
        if (!gatherer.Add(path, message)) {
            return false;
        }
    }
    return true;
}

int RunMake(const CliOptions& options, CliRun& run) {
    return MakeCommand(options, run).Run();
}

} // namespace zavrik::cli
