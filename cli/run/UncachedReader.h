// The file reader for --uncached: the same checksums and the same progress as
// the plain reader, read around the page cache in long aligned blocks.
#pragma once

#include "cli/run/FileChecksum.h"

namespace zavrik::cli {

// Long reads: few requests per file, which also suits a spinning disk.
inline constexpr std::size_t kUncachedBlockBytes = 4u << 20;

class UncachedFileReader final : public FileReader {
  public:
    FileOutcome Checksum(const std::string& path, ChecksumContext& context) override;
};

} // namespace zavrik::cli
