// What File > Save Results writes: the entries the window holds after a
// check, as the records of the shared writer of a check's results (so the
// saved JSON document is the one `zavrik-cli check --json` prints for the
// same lists), and the format a name chosen in the save dialog gets.
#pragma once

#include "core/report/CheckDocument.h"
#include "window/model/EntryTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zavrik {

enum class ResultsFormat { Csv, Json };

// The format of a results file to be saved as path, with the dialog's type
// chosen: a name ending in .csv or .json, in any letter case, is of that
// format whatever the type; any other name gets the chosen type's extension
// added to path. Returns the format; added says whether path was changed.
ResultsFormat SettleResultsPath(std::wstring& path, ResultsFormat chosen, bool& added);

// The text of a system error code, as the command line gives it for a file
// it could not open.
using ErrorTextOf = std::string (*)(std::uint32_t error);

// One record per list the entries came from, in the order the lists were
// read, each with its entries that hold a check's result (good, bad!, lost)
// and its malformed lines, in line order. An entry not checked, a make run's
// "done" and "output" rows and added files are left out: they have no result
// to save. A lost entry has no actual checksum, and the text of its error.
std::vector<report::ListRecord> CheckRecords(const EntryTable& entries, ErrorTextOf errorText);

// Whether every entry read from a list holds a check's result.
bool EveryListedEntryChecked(const EntryTable& entries);

} // namespace zavrik
