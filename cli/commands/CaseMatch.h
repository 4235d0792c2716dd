// Finding a listed file whose name differs only in letter case, for lists
// written on Windows and checked on a case-sensitive file system.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zavrik::cli {

// Says whether a path (absolute and normal) is a name some entry of the list
// gives exactly: such a file is that entry's, never another's match in case.
using NamedExactly = std::function<bool(const std::string& path)>;

// Matches names ignoring case against folder listings that are each read once
// and kept, so many missing names in one folder cost one listing. Safe to use
// from several threads at once.
class CaseMatcher {
  public:
    // For each folder name and the file name of path below folder (path as
    // ResolveListedName made it): the exact name when it exists, else the one
    // name in that folder equal to it ignoring ASCII case and not named
    // exactly. Returns the path found, or an empty string when a part is
    // missing or matches several names.
    std::string Find(const std::string& folder, const std::string& path,
                     const NamedExactly& namedExactly = {});

  private:
    struct Listing {
        bool read = false;
        bool listed = false; // false when the folder could not be listed
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::vector<std::string>> byFolded;
    };
    const Listing& ListingOf(const std::string& folder);
    bool Exists(const std::string& folder, const std::string& name);
    std::string UniqueMatch(const std::string& folder, const std::string& part,
                            const NamedExactly& namedExactly);

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

// One lookup with a matcher of its own (lists the folders it passes through).
std::string FindIgnoringCase(const std::string& folder, const std::string& path);

} // namespace zavrik::cli
