/*
 * Reads a file block by block through a checksum kernel, either in the calling thread or with a
 * second thread that reads ahead. PlainFileReader::Checksum opens the file and picks the way by
 * size. In the overlapped way FillRing fills the slots of a BlockRing while the caller checksums
 * them in the same order, and a slot's filled flag says which of the two owns it. Both ways poll
 * the context's stop flag before each block and add to its byte count after each block.
 */
#include "cli/FileChecksum.h"

#include "cli/Platform.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zavrik::cli {

namespace {

// The reader gets at most this many blocks ahead of the checksum.
constexpr std::size_t kOverlapBuffers = 4;

FileOutcome FailedRead(const Failure& failure) {
    FileOutcome outcome;
    // NotFound is kept apart from other failures because CheckEntry looks for a name in another
    // case only after that kind.
    outcome.kind = failure.kind == FailureKind::NotFound ? FileOutcome::Kind::NotFound
                                                         : FileOutcome::Kind::Failed;
    outcome.error = failure.text;
    return outcome;
}

std::uint8_t* ThreadBuffer() {
    // One buffer per thread, reused for each file that thread reads and freed when the thread
    // ends. Plain new[] leaves the bytes unset, where make_unique would zero them first.
    thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kReadBlockBytes]);
    return buffer.get();
}

FileOutcome ChecksumInOneThread(InputFile& file, ChecksumContext& context) {
    std::uint8_t* buffer = ThreadBuffer();
    FileOutcome outcome;
    Failure failure;
    for (;;) {
        // Relaxed order is enough, as no other data is published through the flag. A stop takes
        // effect at the next block, not inside a read.
        if (context.stop.load(std::memory_order_relaxed)) {
            outcome.kind = FileOutcome::Kind::Stopped;
            return outcome;
        }
        const std::int64_t got = file.Read(buffer, kReadBlockBytes, failure);
        if (got < 0) {
            return FailedRead(failure);
        }
        if (got == 0) {
            outcome.kind = FileOutcome::Kind::Read;
            return outcome;
        }
        const auto count = static_cast<std::size_t>(got);
        // The running value is fed back in, so blocks must reach the kernel in file order.
        outcome.crc = context.kernel(outcome.crc, {buffer, count});
        outcome.bytes += count;
        context.bytesDone.fetch_add(count, std::memory_order_relaxed);
    }
}

// A ring of buffers between one reading thread and one checksumming thread.
class BlockRing {
  public:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kReadBlockBytes]};
        std::int64_t count = 0; // bytes held; 0 at the end, -1 after a failed read
        bool filled = false;
    };

    Slot& WaitFree(std::size_t index) {
        std::unique_lock lock(mutex_);
        // After Abandon this can return a slot that is still filled, so the caller must ask
        // Abandoned before writing to it.
        changed_.wait(lock, [&] { return !slots_[index].filled || abandoned_; });
        return slots_[index];
    }
    void MarkFilled(std::size_t index) { Mark(index, true); }
    Slot& WaitFilled(std::size_t index) {
        std::unique_lock lock(mutex_);
        // This needs no test of abandoned_: only the checksummer, which waits here, abandons the
        // ring, and the reader marks a final slot filled at the end or on failure.
        changed_.wait(lock, [&] { return slots_[index].filled; });
        return slots_[index];
    }
    void MarkFree(std::size_t index) { Mark(index, false); }
    // The checksummer gives up early: the reader must not wait for it.
    void Abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }
    bool Abandoned() {
        std::lock_guard lock(mutex_);
        return abandoned_;
    }

  private:
    void Mark(std::size_t index, bool filled) {
        std::lock_guard lock(mutex_);
        slots_[index].filled = filled;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // The mutex guards filled, not bytes or count. Those belong to the reader while filled is
    // false and to the checksummer while it is true, so neither side may touch a slot after
    // handing it over.
    Slot slots_[kOverlapBuffers];
    bool abandoned_ = false;
};

void FillRing(InputFile& file, BlockRing& ring, Failure& failure) {
    for (std::size_t n = 0;; ++n) {
        // Block 5 goes to slot 1 (5 % 4), so the reader waits here until block 1 has been
        // checksummed and freed.
        BlockRing::Slot& slot = ring.WaitFree(n % kOverlapBuffers);
        if (ring.Abandoned()) {
            return;
        }
        slot.count = file.Read(slot.bytes.get(), kReadBlockBytes, failure);
        // Taken before MarkFilled, after which the slot is the checksummer's.
        const bool last = slot.count <= 0;
        ring.MarkFilled(n % kOverlapBuffers);
        if (last) {
            return;
        }
    }
}

FileOutcome ChecksumOverlapped(InputFile& file, ChecksumContext& context) {
    BlockRing ring;
    Failure failure;
    std::thread reader([&] { FillRing(file, ring, failure); });
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::Read;
    for (std::size_t n = 0;; ++n) {
        if (context.stop.load(std::memory_order_relaxed)) {
            outcome.kind = FileOutcome::Kind::Stopped;
            break;
        }
        BlockRing::Slot& slot = ring.WaitFilled(n % kOverlapBuffers);
        if (slot.count <= 0) {
            if (slot.count < 0) {
                outcome = FailedRead(failure); // the reader wrote failure before marking
            }
            break;
        }
        const auto count = static_cast<std::size_t>(slot.count);
        outcome.crc = context.kernel(outcome.crc, {slot.bytes.get(), count});
        outcome.bytes += count;
        context.bytesDone.fetch_add(count, std::memory_order_relaxed);
        ring.MarkFree(n % kOverlapBuffers);
    }
    // Each way out of the loop comes through here. After a stop the reader may be waiting for a
    // free slot, and join would hang without Abandon. The join must precede the return because the
    // thread uses ring, failure and file by reference.
    ring.Abandon();
    reader.join();
    return outcome;
}

} // namespace

FileOutcome PlainFileReader::Checksum(const std::string& path, ChecksumContext& context) {
    InputFile file;
    if (const Failure failure = file.Open(path)) {
        return FailedRead(failure);
    }
    // Smaller files are spared the extra thread and the ring's buffers.
    if (file.Size() >= kOverlapFromBytes) {
        return ChecksumOverlapped(file, context);
    }
    return ChecksumInOneThread(file, context);
}

} // namespace zavrik::cli
