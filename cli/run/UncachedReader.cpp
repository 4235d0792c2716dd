/*
 * Checksums a file in large blocks, reporting a missing file, a failure or a stop through the
 * outcome. Smaller files are read and folded in turn on the calling thread. From two blocks
 * upward, a second thread reads while the caller folds, with two buffers alternating between them.
 * Both paths fold through the same helper, so the byte counter and stop flag are handled once per
 * block either way.
 */
#include "cli/run/UncachedReader.h"

#include "cli/platform/UncachedFile.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zavrik::cli {

namespace {

// Files from this size are read on a thread of their own, one block ahead of
// the checksum, so the disk never waits for the checksum of the block before.
constexpr std::uint64_t kReadAheadFromBytes = 2 * kUncachedBlockBytes;

// While full is false the block belongs to the reading thread, and while true to the checksumming
// one; neither touches the bytes out of turn.
struct Block {
    AlignedBuffer bytes{kUncachedBlockBytes};
    std::int64_t count = 0; // 0 at the end, -1 after a failed read
    bool full = false;
};

// Two blocks passed between the reading thread and the checksumming one.
class BlockPair {
  public:
    explicit BlockPair(UncachedFile& file) : file_(file) {}

    // Fills blocks 0, 1, 0, 1 and so on, and returns after handing over an end or failure block,
    // or once abandoned.
    void Fill() {
        for (std::size_t n = 0;; ++n) {
            Block& block = blocks_[n % 2];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !block.full || abandoned_; });
                if (abandoned_) {
                    return;
                }
            }
            // Reads without the lock, so the other block can be released meanwhile. Mark then
            // takes the mutex, which makes the bytes, count and error_ visible to WaitFull.
            block.count = file_.Read(block.bytes.bytes(), error_);
            Mark(block, true);
            if (block.count <= 0) {
                return;
            }
        }
    }

    // Callers must count n up from 0 as Fill does, since the order of blocks comes from n % 2
    // alone.
    Block& WaitFull(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return blocks_[n % 2].full; });
        return blocks_[n % 2];
    }
    void Release(Block& block) { Mark(block, false); }
    void Abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }
    const std::string& Error() const { return error_; } // once a block says -1

  private:
    void Mark(Block& block, bool full) {
        std::lock_guard lock(mutex_);
        block.full = full;
        changed_.notify_all();
    }

    UncachedFile& file_;
    Block blocks_[2];
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool abandoned_ = false;
};

// Returns false once stop is set, with this block already counted. Relaxed order is enough because
// neither atomic publishes other data.
bool Fold(FileOutcome& outcome, std::span<const std::uint8_t> bytes, ChecksumContext& context) {
    outcome.crc = context.kernel(outcome.crc, bytes);
    outcome.bytes += bytes.size();
    context.bytesDone.fetch_add(bytes.size(), std::memory_order_relaxed);
    return !context.stop.load(std::memory_order_relaxed);
}

// A 100-byte file asks for a 101-byte buffer, and an empty one for a single byte; the cap is one
// block.
void ChecksumInOneThread(UncachedFile& file, ChecksumContext& context, FileOutcome& outcome) {
    // Sized to the file, so a small file costs no long buffer; one byte more
    // than the file lets a single read also find its end.
    AlignedBuffer buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size() + 1, kUncachedBlockBytes)));
    for (;;) {
        const std::int64_t got = file.Read(buffer.bytes(), outcome.error);
        if (got <= 0) {
            outcome.kind = got < 0 ? FileOutcome::Kind::Failed : FileOutcome::Kind::Read;
            return;
        }
        if (!Fold(outcome, buffer.bytes().first(static_cast<std::size_t>(got)), context)) {
            outcome.kind = FileOutcome::Kind::Stopped;
            return;
        }
    }
}

void ChecksumReadingAhead(UncachedFile& file, ChecksumContext& context, FileOutcome& outcome) {
    BlockPair pair(file);
    std::thread reader([&] { pair.Fill(); });
    outcome.kind = FileOutcome::Kind::Read;
    for (std::size_t n = 0;; ++n) {
        Block& block = pair.WaitFull(n);
        if (block.count <= 0) {
            if (block.count < 0) {
                outcome.kind = FileOutcome::Kind::Failed;
                outcome.error = pair.Error();
            }
            break;
        }
        // Folding must finish before Release, because the reader may overwrite the block straight
        // after. A stop seen on the last data block still gives Stopped, as the end is only found
        // in the next one.
        const bool goOn = Fold(
            outcome, block.bytes.bytes().first(static_cast<std::size_t>(block.count)), context);
        pair.Release(block);
        if (!goOn) {
            outcome.kind = FileOutcome::Kind::Stopped;
            break;
        }
    }
    // After a stop, the reader may be waiting for a free block, and join would hang without this
    // wake-up. The join must come before returning, since the thread uses pair and file by
    // reference.
    pair.Abandon();
    reader.join();
}

} // namespace

FileOutcome UncachedFileReader::Checksum(const std::string& path, ChecksumContext& context) {
    FileOutcome outcome;
    UncachedFile file;
    switch (file.Open(path, outcome.error)) {
    case OpenStatus::Missing: outcome.kind = FileOutcome::Kind::NotFound; return outcome;
    case OpenStatus::Failed: outcome.kind = FileOutcome::Kind::Failed; return outcome;
    case OpenStatus::Opened: break;
    }
    if (context.stop.load(std::memory_order_relaxed)) {
        outcome.kind = FileOutcome::Kind::Stopped;
    } else if (file.size() >= kReadAheadFromBytes) {
        ChecksumReadingAhead(file, context, outcome);
    } else {
        ChecksumInOneThread(file, context, outcome);
    }
    return outcome;
}

} // namespace zavrik::cli
