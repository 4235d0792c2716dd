/*
 * Decides, from names, sizes and checksums alone, which scanned files are extra and which lost
 * entry each could be. It reads no files: the caller asks ExtrasWorthChecksumming which extras to
 * read and passes their CRCs to MatchLostEntries. Both apply the same size test in MayBe, so a
 * file that was passed over for reading could not have matched anyway.
 */
#include "cli/commands/ExtraFiles.h"

#include <unordered_set>

namespace zavrik::cli {
namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// An entry without a listed size accepts a file of any size but zero.
bool MayBe(const LostEntry& entry, const FoundFile& file) {
    return file.size > 0 && !file.listedElsewhere && (!entry.size || *entry.size == file.size);
}

} // namespace

std::string NormalizeListedName(std::string_view name) {
    std::string normal;
    normal.reserve(name.size());
    std::size_t start = 0;
    // The bound includes name.size(), where substr still gives a valid empty part, so a trailing
    // separator adds nothing. A leading one is dropped as well: "/a/" becomes "a".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!normal.empty())
                normal += '/';
            normal += part;
        }
        start = end + 1;
    }
    return normal;
}

bool IsSfvFileName(std::string_view name) {
    return name.size() >= 4 && FoldAsciiCase(name.substr(name.size() - 4)) == ".SFV";
}

std::string FoldAsciiCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = AsciiUpper(c);
    return folded;
}

std::vector<FoundFile> FindExtraFiles(std::span<const FoundFile> found,
                                      std::span<const std::string> claimed,
                                      std::string (*fold)(std::string_view)) {
    // Only the claimed names are normalized; the scanned names must already be in that form.
    auto key = [fold](std::string_view name) { return fold ? fold(name) : std::string(name); };
    std::unordered_set<std::string> claimedKeys;
    for (const std::string& name : claimed)
        claimedKeys.insert(key(NormalizeListedName(name)));
    std::vector<FoundFile> extras;
    for (const FoundFile& file : found)
        if (!IsSfvFileName(file.name) && !claimedKeys.contains(key(file.name)))
            extras.push_back(file);
    return extras;
}

std::vector<bool> ExtrasWorthChecksumming(std::span<const LostEntry> lost,
                                          std::span<const FoundFile> extras) {
    std::vector<bool> worth(extras.size(), false);
    for (std::size_t i = 0; i < extras.size(); ++i)
        for (const LostEntry& entry : lost)
            if (MayBe(entry, extras[i])) {
                worth[i] = true;
                break;
            }
    return worth;
}

// crcs must be as long as extras. If lost entries 0 and 1 have the same CRC and both fit extra 0,
// each match lists it, its claim count is 2 and neither is renamable. One entry that fits two
// extras is not renamable either.
std::vector<RenameMatch> MatchLostEntries(std::span<const LostEntry> lost,
                                          std::span<const FoundFile> extras,
                                          std::span<const std::optional<std::uint32_t>> crcs) {
    std::vector<RenameMatch> matches(lost.size());
    std::vector<int> claimsOfExtra(extras.size(), 0);
    for (std::size_t e = 0; e < lost.size(); ++e)
        for (std::size_t x = 0; x < extras.size(); ++x)
            if (crcs[x] && *crcs[x] == lost[e].crc && MayBe(lost[e], extras[x])) {
                matches[e].extras.push_back(x);
                ++claimsOfExtra[x];
            }
    // A file that two lost entries could be cannot go back to both names.
    for (RenameMatch& match : matches)
        match.renamable = match.extras.size() == 1 && claimsOfExtra[match.extras[0]] == 1;
    return matches;
}

} // namespace zavrik::cli
