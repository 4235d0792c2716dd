/*
 * Walks a path one part at a time, keeping each part that exists as written and otherwise taking
 * the single name in that folder which differs only in ASCII case. Find drives the walk and holds
 * the mutex throughout; Exists and UniqueMatch do the lookups through ListingOf, which fills the
 * cache on first use. The private methods take no lock themselves and rely on Find's.
 */
#include "cli/commands/CaseMatch.h"

#include "cli/commands/ExtraFiles.h"
#include "cli/platform/Platform.h"
#include "core/sfv/PathText.h"

namespace zavrik::cli {

const CaseMatcher::Listing& CaseMatcher::ListingOf(const std::string& folder) {
    // References to unordered_map elements survive later insertions, so a returned listing stays
    // valid while other folders are added.
    Listing& listing = listings_[folder];
    if (!listing.read) {
        // Set before the attempt, so a folder that cannot be listed is not tried again.
        listing.read = true;
        std::vector<FolderEntry> entries;
        listing.listed = !ListFolder(folder.empty() ? "/" : folder, entries);
        if (listing.listed) {
            for (FolderEntry& entry : entries) {
                // The copy comes first because the next line moves the name away.
                listing.byFolded[FoldAsciiCase(entry.name)].push_back(entry.name);
                listing.names.insert(std::move(entry.name));
            }
        }
    }
    return listing;
}

bool CaseMatcher::Exists(const std::string& folder, const std::string& name) {
    const Listing& listing = ListingOf(folder);
    if (listing.listed) {
        return listing.names.contains(name);
    }
    // A folder that cannot be listed may still be passed through.
    return StatPath(folder + name).kind != FileKind::Missing;
}

std::string CaseMatcher::UniqueMatch(const std::string& folder, const std::string& part,
                                     const NamedExactly& namedExactly) {
    const Listing& listing = ListingOf(folder);
    const auto names = listing.byFolded.find(FoldAsciiCase(part));
    if (names == listing.byFolded.end()) {
        return {};
    }
    std::string found;
    for (const std::string& name : names->second) {
        if (namedExactly && namedExactly(NormalPath(folder + name))) {
            continue; // another entry's own file
        }
        if (!found.empty()) {
            // README.txt and Readme.TXT both match readme.txt, so neither is taken; if another
            // entry names one of them exactly, the other is the match.
            return {}; // several: which one was meant cannot be told
        }
        found = name;
    }
    return found;
}

std::string CaseMatcher::Find(const std::string& folder, const std::string& path,
                              const NamedExactly& namedExactly) {
    const std::lock_guard lock(mutex_);
    std::string current = folder;
    if (path.compare(0, folder.size(), folder) != 0) {
        current.clear(); // an absolute listed name: match from the root
    }
    // The walk starts behind the folder prefix, whose own case is taken as given. For folder /d/
    // and path /d/Sub/A.TXT, Sub may become sub, and A.TXT is then looked up in /d/sub/.
    std::size_t pos = current.size();
    while (pos < path.size()) {
        if (path[pos] == '/') {
            current += '/';
            ++pos;
            continue;
        }
        std::size_t end = path.find('/', pos);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(pos, end - pos);
        const std::string base = current.empty() || current.back() == '/' ? current : current + '/';
        // Dot parts are kept without a lookup, since they are not names to match.
        if (part == "." || part == ".." || Exists(base, part)) {
            current += part;
        } else {
            const std::string match = UniqueMatch(base, part, namedExactly);
            if (match.empty()) {
                return {};
            }
            current += match;
        }
        pos = end;
    }
    // A match in a folder's case can still end at a file another entry names
    // exactly: that file is that entry's.
    if (namedExactly && NormalPath(current) != NormalPath(path) &&
        namedExactly(NormalPath(current))) {
        // If one entry names Sub/a.txt and another sub/a.txt, and only sub exists, the first entry
        // must not claim the second's file.
        return {};
    }
    return current;
}

std::string FindIgnoringCase(const std::string& folder, const std::string& path) {
    CaseMatcher matcher;
    return matcher.Find(folder, path);
}

} // namespace zavrik::cli
