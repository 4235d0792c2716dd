#include "cli/UncachedReader.h"

#include "cli/UncachedFile.h"

#include <algorithm>

namespace zavrik::cli {

FileOutcome UncachedFileReader::Checksum(const std::string& path, ChecksumContext& context) {
    FileOutcome outcome;
    UncachedFile file;
    switch (file.Open(path, outcome.error)) {
    case OpenStatus::Missing: outcome.kind = FileOutcome::Kind::NotFound; return outcome;
    case OpenStatus::Failed: outcome.kind = FileOutcome::Kind::Failed; return outcome;
    case OpenStatus::Opened: break;
    }
    // Sized to the file, so a small file costs no long buffer; one byte more
    // than the file lets a single read also find its end.
    AlignedBuffer buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size() + 1, kUncachedBlockBytes)));
    for (;;) {
        if (context.stop.load(std::memory_order_relaxed)) {
            outcome.kind = FileOutcome::Kind::Stopped;
            return outcome;
        }
        const std::int64_t got = file.Read(buffer.bytes(), outcome.error);
        if (got < 0) {
            outcome.kind = FileOutcome::Kind::Failed;
            return outcome;
        }
        if (got == 0) {
            outcome.kind = FileOutcome::Kind::Read;
            return outcome;
        }
        const auto count = static_cast<std::size_t>(got);
        outcome.crc = context.kernel(outcome.crc, buffer.bytes().first(count));
        outcome.bytes += count;
        context.bytesDone.fetch_add(count, std::memory_order_relaxed);
    }
}

} // namespace zavrik::cli
