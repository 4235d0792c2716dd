/*
 * Looks in each checked list's folder for files that no entry was checked against, tries to pair
 * lost entries with them by size and CRC-32, and on request renames a paired file back to its
 * listed name. FindListExtras runs one ListSearch per list without an error; Run collects the
 * claimed names, scans the folder and keeps the unclaimed files in extras_, with their checksums
 * in crcs_ under the same index. The search reads the check's results and writes foundAs into
 * them, so it has to follow the check.
 */
#include "cli/commands/CheckExtras.h"

#include "cli/commands/CaseMatch.h"
#include "cli/commands/ExtraFiles.h"
#include "cli/commands/Make.h"
#include "core/sfv/PathText.h"
#include "cli/platform/Platform.h"
#include "cli/run/ReadSchedule.h"
#include "cli/platform/RenameFile.h"
#include "core/sfv/SummaryLines.h"
#include "core/sfv/SfvFormat.h"
#include "core/text/TextBytes.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <unordered_set>

namespace zavrik::cli {

namespace {

// Null means that names are compared byte for byte, so callers test the pointer first. Both sides
// of a comparison need the same fold, or a file claimed as a.txt would look extra when the scan
// gives A.TXT.
std::string (*NameFold())(std::string_view) {
    return FileNamesAreCaseSensitive() ? nullptr : FoldAsciiCase;
}

// folder must not be empty, as back() is undefined on an empty string. A root keeps its single
// slash: "/" and "a" give "/a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Gives nothing unless the text has exactly the expected length and from_chars used all of it, so
// an entry with a stray character in its CRC takes no part in the matching.
std::optional<std::uint32_t> ListedCrc(std::string_view listed) {
    std::uint32_t crc = 0;
    const auto [end, error] =
        std::from_chars(listed.data(), listed.data() + listed.size(), crc, 16);
    if (listed.size() != kSfvCrcTextBytes || error != std::errc() ||
        end != listed.data() + listed.size())
        return std::nullopt;
    return crc;
}

// Every file under the list's folder, names relative to it; the list itself left out.
std::vector<FoundFile> ScanListFolder(const CheckedList& list, Console& console) {
    std::vector<MakeItem> items;
    std::vector<std::string> notes;
    std::string message;
    if (!GatherMakeItems({list.folder}, list.path, '/', items, message, notes)) {
        SayError(console, message + "; the files found before it are still looked at");
    }
    std::vector<FoundFile> found;
    for (const MakeItem& item : items) {
        found.push_back({item.name, item.status.size});
    }
    return found;
}

// Serves one list for one Run and holds only references to its inputs, which must outlive it.
// jobs_ and results_ cover all lists and share an index, hence the filtering by listIndex_.
class ListSearch {
  public:
    ListSearch(const CheckedList& list, std::size_t listIndex, const std::vector<CheckJob>& jobs,
               std::vector<EntryResult>& results, ExtrasContext& context)
        : list_(list), listIndex_(listIndex), jobs_(jobs), results_(results), context_(context) {}

    // The claimed names are taken before FindRenamed sets any foundAs; taken later, a file paired
    // with a lost entry would count as claimed instead of extra. Marking comes before pairing
    // because pairing passes over marked files. Without the extra option the entries come back
    // empty, but the changes to results_ and the renames still happen.
    ListExtras Run() {
        std::vector<std::string> claimed;
        for (std::size_t j = 0; j < jobs_.size(); ++j) {
            if (jobs_[j].list == listIndex_) {
                claimed.push_back(CheckedName(list_, jobs_[j], results_[j]));
            }
        }
        const std::vector<FoundFile> found = ScanListFolder(list_, context_.run.console);
        extras_ = FindExtraFiles(found, claimed, NameFold());
        crcs_.assign(extras_.size(), std::nullopt);
        if (context_.options.findRenamed) {
            MarkListedElsewhere(found);
            FindRenamed();
        }
        return context_.options.extra ? AsEntries() : ListExtras{};
    }

  private:
    // Marks the extra files that another SFV file under the folder names: they
    // are that list's, and never taken for this one's lost entries.
    void MarkListedElsewhere(const std::vector<FoundFile>& found) {
        const auto key = [fold = NameFold()](const std::string& name) {
            return fold ? fold(name) : name;
        };
        std::unordered_set<std::string> listed;
        CaseMatcher matcher;
        for (const FoundFile& file : found) {
            if (!IsSfvFileName(file.name)) {
                continue;
            }
            CheckedList other;
            ReadCheckedList(JoinPath(list_.folder, file.name), false, other);
            for (const CheckJob& job : MakeCheckJobs({other})) {
                std::string path = NormalPath(job.path);
                // On a case-sensitive system a list that says Data.bin still owns the file
                // data.bin. An empty match leaves the path as listed.
                if (!job.path.empty() && FileNamesAreCaseSensitive() &&
                    StatPath(path).kind == FileKind::Missing) {
                    const std::string match = matcher.Find(other.folder, path);
                    path = match.empty() ? path : NormalPath(match);
                }
                std::string name;
                // The name is made relative to this list's folder, not the other list's, so that
                // it compares with the scan: an entry x.bin of sub/b.sfv marks sub/x.bin.
                if (!job.path.empty() &&
                    RelativeName(list_.folder, path, !FileNamesAreCaseSensitive(), '/', name)) {
                    listed.insert(key(name));
                }
            }
        }
        for (FoundFile& extra : extras_) {
            extra.listedElsewhere = listed.contains(key(extra.name));
        }
    }

    void FindRenamed() {
        // Keyed by normalized name, so a summary line for sub\a.bin gives the size of an entry
        // sub/a.bin. Of several summary lines for one name, the last wins.
        std::map<std::string, std::uint64_t> listedSizes;
        const std::string_view text(reinterpret_cast<const char*>(list_.text.data()),
                                    list_.text.size());
        for (const SummaryLine& line : FindSummaryLines(text)) {
            listedSizes[NormalizeListedName(line.name)] = line.size;
        }
        // lostJobs[m], lost[m] and later matches[m] belong to the same entry; lostJobs leads back
        // to its index in jobs_ and results_.
        std::vector<std::size_t> lostJobs;
        std::vector<LostEntry> lost;
        for (std::size_t j = 0; j < jobs_.size(); ++j) {
            // A job of another list indexes that list's entries, not these.
            if (jobs_[j].list != listIndex_ || results_[j].status != EntryStatus::Lost) {
                continue;
            }
            const ListEntry& entry = list_.entries[jobs_[j].entry];
            const std::optional<std::uint32_t> crc = ListedCrc(entry.listed);
            if (!crc) {
                continue;
            }
            const auto size = listedSizes.find(NormalizeListedName(entry.name));
            lostJobs.push_back(j);
            lost.push_back(
                {*crc, size == listedSizes.end() ? std::nullopt : std::optional(size->second)});
        }
        if (lost.empty()) {
            return;
        }
        // All checksums must be in before the matching, and the whole matching must be done before
        // the first Settle, since one file's claims from every lost entry decide whether it may be
        // renamed.
        ChecksumExtras(ExtrasWorthChecksumming(lost, extras_));
        const std::vector<RenameMatch> matches = MatchLostEntries(lost, extras_, crcs_);
        for (std::size_t m = 0; m < matches.size(); ++m) {
            Settle(lostJobs[m], matches[m]);
        }
    }

    // The pass sees only the dense paths, and wanted maps its index back to extras_: with the
    // flags no, yes, yes, path 1 is extra 2.
    void ChecksumExtras(const std::vector<bool>& worth) {
        std::vector<std::size_t> wanted;
        std::vector<std::string> paths;
        for (std::size_t x = 0; x < extras_.size(); ++x) {
            if (worth[x]) {
                wanted.push_back(x);
                paths.push_back(JoinPath(list_.folder, extras_[x].name));
            }
        }
        ReadPass pass;
        pass.paths = paths;
        pass.read = [&](std::size_t i, ChecksumContext& checksum) {
            const FileOutcome outcome = context_.run.reader.Checksum(paths[i], checksum);
            // Each call writes only its own slot. A file that could not be read leaves the slot
            // empty and so matches nothing; it does not end the pass, as only Stopped returns
            // false.
            if (outcome.kind == FileOutcome::Kind::Read) {
                crcs_[wanted[i]] = outcome.crc;
            }
            return outcome.kind != FileOutcome::Kind::Stopped;
        };
        RunReadPass(pass, context_.options, context_.run, context_.stop, context_.progress);
    }

    // Several candidates leave foundAs unset, since it can hold just one name. A single candidate
    // sets it even when the file also fits another lost entry; then only the rename is withheld.
    void Settle(std::size_t job, const RenameMatch& match) {
        if (match.extras.empty()) {
            return;
        }
        const std::string& listed = jobs_[job].path;
        if (match.extras.size() > 1) {
            std::string names;
            for (std::size_t x : match.extras) {
                names += (names.empty() ? "" : ", ") + N(extras_[x].name);
            }
            Tell(N(Shown(listed)) + " may be any of " + names + "; not renamed");
            return;
        }
        const std::string& found = extras_[match.extras[0]].name;
        results_[job].foundAs = found;
        if (!match.renamable) {
            Tell(N(found) + " may be more than one lost entry; not renamed to " + N(Shown(listed)));
            return;
        }
        if (context_.options.rename) {
            RenameBack(found, listed);
        }
    }

    // A list written on Windows may name a folder that exists in another letter
    // case: the file goes into that folder rather than a new one beside it.
    std::string TargetOf(const std::string& listed) const {
        // With /l/Sub/x listed and only /l/sub on disk, parent is /l/Sub, found is /l/sub and the
        // target becomes /l/sub/x.
        const std::string parent = FolderOf(listed);
        if (!FileNamesAreCaseSensitive() || StatPath(parent).kind == FileKind::Folder) {
            return listed;
        }
        const std::string found = FindIgnoringCase(list_.folder, parent);
        if (found.empty() || StatPath(found).kind != FileKind::Folder) {
            return listed;
        }
        // Where that folder holds the name already, the list tells the two
        // folders apart: the file goes back into its own.
        const std::string target = JoinPath(found, listed.substr(parent.size() + 1));
        return StatPath(target).kind == FileKind::Missing ? target : listed;
    }

    // The target is judged as text first, and only then does anything touch the disk under it.
    // inside is the target relative to the list's folder, the form that the probe and the rename
    // take. A refusal is only told: foundAs stays set.
    void RenameBack(const std::string& found, const std::string& listed) {
        const std::string to = TargetOf(NormalPath(listed));
        std::string inside;
        if (!RelativeName(list_.folder, to, !FileNamesAreCaseSensitive(), '/', inside)) {
            Tell(N(found) + " not renamed to " + N(to) + ": it lies outside the list's folder");
            return;
        }
        // A check reads "a/../b" through a as it is on disk (a link, or a
        // folder that is missing); a rename to the text's "b" would repair nothing.
        if (HasParentPart(listed)) {
            std::string asListed = listed; // relative to the list's folder, ".." kept
            RelativeName(list_.folder, listed, !FileNamesAreCaseSensitive(), '/', asListed);
            Tell(N(found) + " not renamed to " + N(asListed) +
                 ": a name through '..' is never a rename's target");
            return;
        }
        std::string error;
        if (context_.options.dryRun) {
            if (ProbeRenameBelowFolder(list_.folder, inside, error) == RenameOutcome::Outside) {
                TellOutside(found, inside, error);
            } else {
                Say("would rename " + N(found) + " -> " + N(inside));
            }
            return;
        }
        switch (RenameBelowFolder(list_.folder, found, inside, error)) {
        case RenameOutcome::Renamed: Say("renamed " + N(found) + " -> " + N(inside)); break;
        case RenameOutcome::NameTaken:
            Tell(N(found) + " not renamed to " + N(inside) + ": that name is taken");
            break;
        case RenameOutcome::Outside: TellOutside(found, inside, error); break;
        case RenameOutcome::Failed:
            Tell(N(found) + " not renamed to " + N(inside) + ": " + error);
            break;
        }
    }

    // For the Outside outcome the error text holds the link's name, so it is shown as a name and
    // not as a message.
    void TellOutside(const std::string& found, const std::string& inside, const std::string& link) {
        Tell(N(found) + " not renamed to " + N(inside) + ": " + N(link) +
             " is a link, and a rename never leaves the list's folder");
    }

    // A name as the terminal is shown it: control characters escaped, a very
    // long one cut.
    static std::string N(const std::string& name) { return ShownText(name); }

    // Compares whole parts, so "..b" does not count. In "a/../b" the first part ends at 1 and the
    // next runs from 2 to 4, which matches. The min turns a missing slash into the end of the
    // text, so the last part is tested too and the loop then ends.
    static bool HasParentPart(const std::string& path) {
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            if (path.compare(at, slash - at, "..") == 0 && slash - at == 2) {
                return true;
            }
            at = slash + 1;
        }
        return false;
    }

    std::string Shown(const std::string& path) const {
        std::string name;
        return RelativeName(list_.folder, NormalPath(path), !FileNamesAreCaseSensitive(), '/', name)
                   ? name
                   : path;
    }

    // A rename made or shown: part of the output.
    void Say(const std::string& line) {
        context_.progress.Clear();
        if (context_.options.json) {
            SayError(context_.run.console, line);
        } else {
            context_.run.console.Out(line + "\n");
        }
    }

    // A rename not made, and why.
    void Tell(const std::string& line) {
        context_.progress.Clear();
        SayError(context_.run.console, line);
    }

    // All names go in before the first entry is made: entries view the strings in out.names, and
    // growing that vector would move the strings and leave views of short ones dangling. Moving
    // the finished ListExtras keeps the storage, but the entries of a copy would still view the
    // original's names.
    ListExtras AsEntries() const {
        ListExtras out;
        for (const FoundFile& file : extras_) {
            out.names.push_back(file.name);
        }
        for (std::size_t x = 0; x < extras_.size(); ++x) {
            EntryResult result;
            result.status = EntryStatus::Extra;
            if (crcs_[x]) {
                char text[9];
                FormatCrcText(text, *crcs_[x]);
                result.actual = text;
            }
            out.entries.push_back(ListEntry{out.names[x], {}, 0, LineProblem::None});
            out.results.push_back(result);
        }
        return out;
    }

    const CheckedList& list_;
    std::size_t listIndex_;
    const std::vector<CheckJob>& jobs_;
    std::vector<EntryResult>& results_;
    ExtrasContext& context_;
    std::vector<FoundFile> extras_;
    // Parallel to extras_; empty where the file was not worth reading, could not be read or was
    // not reached before a stop.
    std::vector<std::optional<std::uint32_t>> crcs_;
};

} // namespace

// foundAs is relative to the list's folder and is joined to it first. With folder /d, a listed
// A.TXT found as a.txt gives a.txt, the name the scan reports, so the file is not taken for an
// extra one.
std::string CheckedName(const CheckedList& list, const CheckJob& job, const EntryResult& result) {
    if (job.path.empty()) {
        return {};
    }
    // A name found ignoring case (the check's own foundAs) is the file checked.
    const std::string path =
        result.foundAs.empty() ? job.path : JoinPath(list.folder, result.foundAs);
    std::string name;
    if (!RelativeName(list.folder, NormalPath(path), !FileNamesAreCaseSensitive(), '/', name)) {
        return {};
    }
    return name;
}

// There is a slot for each list, left empty where a list has an error or the stop flag ended the
// loop, so the caller can index the answer by list.
std::vector<ListExtras> FindListExtras(const std::vector<CheckedList>& lists,
                                       const std::vector<CheckJob>& jobs,
                                       std::vector<EntryResult>& results, ExtrasContext& context) {
    std::vector<ListExtras> extras(lists.size());
    for (std::size_t l = 0; l < lists.size() && !context.stop.load(); ++l) {
        if (lists[l].error.empty()) {
            extras[l] = ListSearch(lists[l], l, jobs, results, context).Run();
        }
    }
    return extras;
}

} // namespace zavrik::cli
