/*
 * Computes the CRC-32 and length of one file, or the reason there is none.
 * PlainFileReader::Checksum opens the file and hands it to one of three routes, chosen by size,
 * thread count and cache state. The routes share the caller's ChecksumContext: they poll stop
 * before a block, feed the block to the kernel, then add its length to bytesDone. A read error
 * travels as a Failure and becomes a FileOutcome in FailedRead. Only the parts route sums pieces
 * out of order, so it needs Crc32Concat to join them, and it falls back to the overlapped route
 * when the file turns out shorter than its opening size.
 */
#include "cli/run/FileChecksum.h"

#include "cli/platform/Platform.h"
#include "core/crc/Crc32.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zavrik::cli {

namespace {

// Bounds how far the reader can run ahead: four slots of kReadBlockBytes, so 4 MiB for a file read
// this way.
constexpr std::size_t kOverlapBuffers = 4;

// The crc and bytes stay 0, so a sum that was cut short by an error is not handed on.
FileOutcome FailedRead(const Failure& failure) {
    FileOutcome outcome;
    outcome.kind = failure.kind == FailureKind::NotFound ? FileOutcome::Kind::NotFound
                                                         : FileOutcome::Kind::Failed;
    outcome.error = failure.text;
    return outcome;
}

// Reads a file the way its disk wants: on a disk that reads one file at a
// time, what the cache holds comes at once, and the first read that needs the
// disk waits for the disk's turn and keeps it until the file is done.
class TurnTakingReads {
  public:
    TurnTakingReads(InputFile& file, std::mutex* turn) : file_(file), turn_(turn) {}

    std::int64_t Read(void* buffer, std::size_t size, Failure& failure) {
        if (turn_ == nullptr || held_.owns_lock()) {
            return file_.Read(buffer, size, failure);
        }
        // End of file and errors found here go straight back; only kNotCached leads on to the
        // lock.
        const std::int64_t got = file_.ReadCached(buffer, size, failure);
        if (got != InputFile::kNotCached) {
            return got;
        }
        held_ = std::unique_lock(*turn_);
        return file_.Read(buffer, size, failure);
    }

  private:
    InputFile& file_;
    std::mutex* turn_;
    // Owns nothing until a read misses the cache. Its destructor gives the turn back, so a stop or
    // a failure releases the disk just as the end of the file does.
    std::unique_lock<std::mutex> held_;
};

// The buffer must hold kReadBlockBytes.
FileOutcome ChecksumInOneThread(InputFile& file, std::uint8_t* buffer, ChecksumContext& context) {
    FileOutcome outcome;
    Failure failure;
    TurnTakingReads reads(file, context.diskTurn);
    for (;;) {
        if (context.stop.load(std::memory_order_relaxed)) {
            outcome.kind = FileOutcome::Kind::Stopped;
            return outcome;
        }
        const std::int64_t got = reads.Read(buffer, kReadBlockBytes, failure);
        if (got < 0) {
            return FailedRead(failure);
        }
        if (got == 0) {
            outcome.kind = FileOutcome::Kind::Read;
            return outcome;
        }
        const auto count = static_cast<std::size_t>(got);
        // The kernel carries on from the CRC so far, starting at 0, so a read shorter than the
        // block does no harm.
        outcome.crc = context.kernel(outcome.crc, {buffer, count});
        outcome.bytes += count;
        context.bytesDone.fetch_add(count, std::memory_order_relaxed);
    }
}

// A ring of buffers between one reading thread and one checksumming thread.
class BlockRing {
  public:
    // The filled flag says who owns bytes and count: the reader while it is false, the
    // checksumming thread while it is true. That lets both work on a slot without holding the
    // lock.
    struct Slot {
        std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kReadBlockBytes]};
        std::int64_t count = 0; // bytes held; 0 at the end, -1 after a failed read
        bool filled = false;
    };

    // Also returns once the ring is abandoned, perhaps with a slot that is still filled, so the
    // caller must ask Abandoned() before writing to it.
    Slot& WaitFree(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !slots_[index].filled || abandoned_; });
        return slots_[index];
    }
    void MarkFilled(std::size_t index) { Mark(index, true); }
    // Abandoning does not end this wait. It relies on the reader marking a slot filled even for
    // the end or a failure.
    Slot& WaitFilled(std::size_t index) {
        std::unique_lock lock(mutex_);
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
        // The flag changes under the mutex, so a thread that has just tested it and is about to
        // sleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        slots_[index].filled = filled;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kOverlapBuffers];
    bool abandoned_ = false;
};

// Block n goes to slot n % 4, and ChecksumOverlapped counts the same way, so block 5 is in slot 1
// for both and the order of the file is kept.
void FillRing(InputFile& file, std::mutex* diskTurn, BlockRing& ring, Failure& failure) {
    TurnTakingReads reads(file, diskTurn);
    for (std::size_t n = 0;; ++n) {
        BlockRing::Slot& slot = ring.WaitFree(n % kOverlapBuffers);
        if (ring.Abandoned()) {
            return;
        }
        slot.count = reads.Read(slot.bytes.get(), kReadBlockBytes, failure);
        // The closing slot, with a count of 0 or less, is marked filled like the others, since
        // that is how the other thread learns to leave its loop.
        const bool last = slot.count <= 0;
        ring.MarkFilled(n % kOverlapBuffers);
        if (last) {
            return;
        }
    }
}

// The reader thread refers to ring and failure on this stack, so the loop is left by break, never
// by return, to reach the join below.
FileOutcome ChecksumOverlapped(InputFile& file, ChecksumContext& context) {
    BlockRing ring;
    Failure failure;
    std::thread reader([&] { FillRing(file, context.diskTurn, ring, failure); });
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
    // Must come before the join: after a stop the reader may be asleep with all four slots filled,
    // and would never finish.
    ring.Abandon();
    reader.join();
    return outcome;
}

// In the reflected form the CRC uses, bit 31 holds x^0.
constexpr std::uint32_t kPolynomialOne = 1u << 31;

// a * b modulo the CRC polynomial.
std::uint32_t MultiplyModPolynomial(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    // Goes through a from x^0 at bit 31 to x^31 at bit 0, while b grows by a factor x each round.
    // With a equal to kPolynomialOne only the first round adds, and the result is b.
    for (std::uint32_t bit = kPolynomialOne; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) {
            product ^= b;
        }
        // Bit 0 holds x^31, so if it is set the shift yields x^32, which the XOR reduces.
        b = (b & 1) != 0 ? (b >> 1) ^ kCrcPolynomial : b >> 1; // b * x
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial, by repeated squaring.
std::uint32_t ShiftByBytes(std::uint64_t bytes) {
    std::uint32_t result = kPolynomialOne;
    std::uint32_t power = kPolynomialOne >> 8; // x^8
    // For 5 bytes, binary 101, power runs through x^8, x^16 and x^32, and the result is x^8 * x^32
    // = x^40. For 0 bytes it stays x^0.
    for (; bytes != 0; bytes >>= 1) {
        if ((bytes & 1) != 0) {
            result = MultiplyModPolynomial(result, power);
        }
        power = MultiplyModPolynomial(power, power);
    }
    return result;
}

// Blocks small enough to stay in the core's cache from the copy to the sum.
constexpr std::size_t kPartBlockBytes = 256u << 10;
constexpr unsigned kMaxParts = 4;

// Written by one thread and read after the join, so it needs no lock. The crc starts at 0, as if
// the part were a file of its own.
struct PartResult {
    std::uint32_t crc = 0;
    std::uint64_t bytes = 0;
    bool stopped = false;
    bool failed = false;
    Failure failure;
};

// Reads [begin, end) or up to the end of the file, whichever comes first.
void ChecksumPart(InputFile& file, std::uint64_t begin, std::uint64_t end, ChecksumContext& context,
                  PartResult& part) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPartBlockBytes]);
    for (std::uint64_t at = begin; at < end;) {
        if (context.stop.load(std::memory_order_relaxed)) {
            part.stopped = true;
            return;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPartBlockBytes, end - at));
        const std::int64_t got = file.ReadAt(at, buffer.get(), want, part.failure);
        // A 0 before end means the file is shorter than expected; that is no failure here, but
        // bytes falls short and ChecksumInParts sees it.
        if (got <= 0) {
            part.failed = got < 0;
            return;
        }
        const auto count = static_cast<std::size_t>(got);
        part.crc = context.kernel(part.crc, {buffer.get(), count});
        part.bytes += count;
        at += count;
        context.bytesDone.fetch_add(count, std::memory_order_relaxed);
    }
}

unsigned PartCount() {
    return std::min(kMaxParts, HardwareThreads());
}

FileOutcome ChecksumInParts(InputFile& file, ChecksumContext& context, unsigned parts) {
    const std::uint64_t size = file.Size();
    // Rounded down to whole blocks, with the last part taking the rest. For 34,000,000 bytes in 4
    // parts, 8,500,000 becomes 32 blocks or 8,388,608, and the last part covers 8,834,176.
    const std::uint64_t step = size / parts / kPartBlockBytes * kPartBlockBytes;
    // Sized before the threads start, because they keep references to its elements.
    std::vector<PartResult> results(parts);
    std::vector<std::thread> threads;
    for (unsigned p = 0; p + 1 < parts; ++p) {
        threads.emplace_back(
            [&, p] { ChecksumPart(file, step * p, step * (p + 1), context, results[p]); });
    }
    ChecksumPart(file, step * (parts - 1), size, context, results[parts - 1]);
    for (std::thread& thread : threads) {
        thread.join();
    }
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::Read;
    for (unsigned p = 0; p < parts; ++p) {
        const PartResult& part = results[p];
        if (part.stopped) {
            outcome.kind = FileOutcome::Kind::Stopped;
            return outcome;
        }
        if (part.failed) {
            return FailedRead(part.failure);
        }
        outcome.crc = Crc32Concat(outcome.crc, part.crc, part.bytes);
        outcome.bytes += part.bytes;
    }
    // No part reads past its range, so a difference can only be a shortfall.
    if (outcome.bytes != size) {
        // The file shrank while it was read: the parts do not join up.
        context.bytesDone.fetch_sub(outcome.bytes, std::memory_order_relaxed);
        return ChecksumOverlapped(file, context);
    }
    PartResult tail; // what was added to the file while it was read
    ChecksumPart(file, size, UINT64_MAX, context, tail);
    if (tail.stopped || tail.failed) {
        return tail.stopped ? FileOutcome{FileOutcome::Kind::Stopped, 0, 0, {}}
                            : FailedRead(tail.failure);
    }
    // If nothing was added, the tail has crc 0 and 0 bytes, and the join leaves the CRC as it was.
    outcome.crc = Crc32Concat(outcome.crc, tail.crc, tail.bytes);
    outcome.bytes += tail.bytes;
    return outcome;
}

} // namespace

// Appending n bytes multiplies the first CRC by x^(8n), and the second is then added by XOR. The
// inversions at the start and end of CRC-32 cancel out, so finished CRCs can be joined directly.
std::uint32_t Crc32Concat(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes) {
    return MultiplyModPolynomial(ShiftByBytes(secondBytes), first) ^ second;
}

FileOutcome PlainFileReader::Checksum(const std::string& path, ChecksumContext& context) {
    InputFile file;
    if (const Failure failure = file.Open(path)) {
        return FailedRead(failure);
    }
    // The cache is asked about last, only for a file that is big enough and can have more than one
    // part.
    if (file.Size() >= kPartsFromBytes && PartCount() > 1 && file.WhollyCached()) {
        return ChecksumInParts(file, context, PartCount());
    }
    if (file.Size() >= kOverlapFromBytes) {
        return ChecksumOverlapped(file, context);
    }
    std::unique_ptr<std::uint8_t[]> buffer = TakeBuffer();
    FileOutcome outcome = ChecksumInOneThread(file, buffer.get(), context);
    GiveBack(std::move(buffer));
    return outcome;
}

// Allocates outside the lock, and only when no spare is left, so there are never more buffers than
// small files read at once.
std::unique_ptr<std::uint8_t[]> PlainFileReader::TakeBuffer() {
    {
        std::lock_guard lock(spareMutex_);
        if (!spare_.empty()) {
            std::unique_ptr<std::uint8_t[]> buffer = std::move(spare_.back());
            spare_.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kReadBlockBytes]);
}

void PlainFileReader::GiveBack(std::unique_ptr<std::uint8_t[]> buffer) {
    std::lock_guard lock(spareMutex_);
    spare_.push_back(std::move(buffer));
}

} // namespace zavrik::cli
