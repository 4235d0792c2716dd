#include "cli/commands/CaseMatch.h"

#include "core/sfv/PathText.h"
#include "cli/platform/Platform.h"

#include <vector>

namespace zavrik::cli {

namespace {

// The one entry of folder named like part ignoring case, or empty.
std::string UniqueMatch(const std::string& folder, std::string_view part) {
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.empty() ? "/" : folder, entries)) {
        return {};
    }
    std::string found;
    for (const FolderEntry& entry : entries) {
        if (EqualIgnoringCase(entry.name, part)) {
            if (!found.empty()) {
                return {}; // several: which one was meant cannot be told
            }
            found = entry.name;
        }
    }
    return found;
}

} // namespace

std::string FindIgnoringCase(const std::string& folder, const std::string& path) {
    std::string base = folder;
    if (path.compare(0, folder.size(), folder) != 0) {
        base.clear(); // an absolute listed name: match from the root
    }
    std::string current = base;
    std::size_t pos = base.size();
    while (pos < path.size()) {
        if (path[pos] == '/') {
            current += '/';
            ++pos;
            continue;
        }
        std::size_t end = path.find('/', pos);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(pos, end - pos);
        const std::string exact = current + part;
        if (part == "." || part == ".." || StatPath(exact).kind != FileKind::Missing) {
            current = exact;
        } else {
            const std::string match = UniqueMatch(current, part);
            if (match.empty()) {
                return {};
            }
            current += match;
        }
        pos = end;
    }
    return current;
}

} // namespace zavrik::cli
