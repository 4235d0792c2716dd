// The check: read every list, make one job per entry, checksum the files on
// the pool and report the results in list order.
#pragma once

#include "cli/commands/CaseMatch.h"
#include "cli/commands/CheckReport.h"
#include "cli/run/CliRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zavrik::cli {

// Lists longer than this are refused rather than read into memory.
inline constexpr std::uint64_t kMaxListBytes = 256u << 20;

// One entry to check, in list order across all lists.
struct CheckJob {
    std::size_t list;  // index into the lists
    std::size_t entry; // index into that list's entries
    std::string
        path; // the listed name resolved against the list's folder; empty for a problem line
};

// Reads one list file; on failure list.error says why, naming the path.
void ReadCheckedList(const std::string& path, bool classic, CheckedList& list);

std::vector<CheckJob> MakeCheckJobs(const std::vector<CheckedList>& lists);
// The jobs of count entries of one list, from entry first on.
std::vector<CheckJob> MakeCheckJobs(const std::vector<CheckedList>& lists, std::size_t list,
                                    std::size_t first, std::size_t count);

// Checks one job's file (a problem line needs no file). A file missing in the
// listed letter case is looked for through matcher, passing over the files
// that another entry names exactly.
EntryResult CheckEntry(const CheckedList& list, const CheckJob& job, FileReader& reader,
                       ChecksumContext& context, CaseMatcher& matcher,
                       const NamedExactly& namedExactly, bool& stopped);

} // namespace zavrik::cli
