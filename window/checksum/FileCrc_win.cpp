#include "window/checksum/FileCrc_win.h"

#include "window/base/AppState_win.h"
#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"

#include <atomic>

void BuildCrcTable() {
    app.crcTable = static_cast<uint32_t*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, zavrik::kCrcTableSize * sizeof(uint32_t)));
    if (app.crcTable != nullptr) {
        zavrik::FillCrcTable(app.crcTable);
    }
    // Once per run: the fastest kernel this processor and system run.
    app.crcKernel = zavrik::PickCrcKernel().update;
}

void FreeCrcTable() {
    if (app.crcTable != nullptr) {
        GlobalFree(app.crcTable);
        app.crcTable = nullptr;
    }
    app.crcKernel = nullptr;
}

namespace {

uint64_t SizeOf(HANDLE file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return 0;
    }
    return (static_cast<uint64_t>(high) << 32) | low;
}

// The kernels take and give finished CRCs; the loop keeps the raw register.
uint32_t FoldBytes(uint32_t reg, const BYTE* bytes, DWORD count) {
    if (app.crcKernel != nullptr) {
        return app.crcKernel(zavrik::CrcFinish(reg), {bytes, count}) ^ zavrik::kCrcFinalXor;
    }
    if (app.crcTable != nullptr) {
        return zavrik::CrcUpdateTable(app.crcTable, reg, {bytes, count});
    }
    // No run set up: the portable kernel gives the same result.
    return zavrik::Crc32Update(zavrik::CrcFinish(reg), {bytes, count}) ^ zavrik::kCrcFinalXor;
}

// Folds one block and brings the progress figures up to date.
uint32_t FoldBlock(uint32_t reg, const BYTE* bytes, DWORD count) {
    reg = FoldBytes(reg, bytes, count);
    app.fileBytesDone += count;
    app.filePercent = zavrik::PercentOf(static_cast<int64_t>(app.fileBytesDone),
                                        static_cast<int64_t>(app.fileSize), app.percentScale);
    app.overallBytesDone += count;
    app.overallPercent = zavrik::PercentOf(static_cast<int64_t>(app.overallBytesDone),
                                           static_cast<int64_t>(app.totalBytes), app.percentScale);
    return reg;
}

// The read buffer for a file of this size: whole blocks, one chunk at most, so
// a small file does not pay for zero-filling a chunk it never uses.
DWORD BufferSizeFor(uint64_t fileSize) {
    const uint64_t blocks = (fileSize + kReadBlockSize - 1) / kReadBlockSize;
    const uint64_t size = (blocks < 1 ? 1 : blocks) * kReadBlockSize;
    return size < kReadChunkSize ? static_cast<DWORD>(size) : kReadChunkSize;
}

// Opens itemName and takes its buffer; gives the buffer's size, 0 when either fails.
DWORD OpenItemAndBuffer() {
    app.crcFile = CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (app.crcFile == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const uint64_t size = SizeOf(app.crcFile);
    const DWORD bufferSize = BufferSizeFor(size);
    app.readBuffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bufferSize));
    if (app.readBuffer == nullptr) {
        CloseHandle(app.crcFile);
        return 0;
    }
    app.fileSize = size;
    return bufferSize;
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// Reads up to size bytes found at offset, where the file's position stands.
// A large read fails whole for one bad block inside it, so a failed one is
// read again in blocks of kReadBlockSize: only the bytes from the bad block on
// are lost, as with reads of one block. Sets broken when a read failed; the
// file then ends after the bytes this gives.
DWORD ReadSpan(HANDLE file, uint64_t offset, BYTE* into, DWORD size, bool& broken) {
    DWORD got = 0;
    if (ReadFile(file, into, size, &got, nullptr)) {
        return got;
    }
    broken = true;
    // Where a failed read leaves the file's position is not defined.
    if (size <= kReadBlockSize || !SeekTo(file, offset)) {
        return 0;
    }
    DWORD done = 0;
    while (done < size) {
        const DWORD want = size - done < kReadBlockSize ? size - done : kReadBlockSize;
        got = 0;
        if (!ReadFile(file, into + done, want, &got, nullptr) || got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// Folds a chunk in blocks of kReadBlockSize, with the figures and the abort
// test after each; false when the run has been aborted.
bool FoldChunk(uint32_t& reg, const BYTE* chunk, DWORD count) {
    for (DWORD offset = 0; offset < count; offset += kReadBlockSize) {
        const DWORD left = count - offset;
        reg = FoldBlock(reg, chunk + offset, left < kReadBlockSize ? left : kReadBlockSize);
        if (app.runActive == 0) {
            return false;
        }
    }
    return true;
}

// Reads and folds on this thread alone, one chunk after the other.
uint32_t FoldInTurn(DWORD bufferSize) {
    uint32_t reg = zavrik::kCrcPreset;
    uint64_t offset = 0;
    for (bool broken = false; !broken;) {
        app.transferCount = ReadSpan(app.crcFile, offset, app.readBuffer, bufferSize, broken);
        if (app.transferCount == 0 || !FoldChunk(reg, app.readBuffer, app.transferCount)) {
            break;
        }
        offset += app.transferCount;
    }
    return reg;
}

// Chunks in flight: reading threads fill them while this thread folds the
// ones before, in file order. One thread copies a cached file out of the page
// cache no faster than cat does, so kReaders of them read alternate chunks,
// each through a handle of its own (a handle has one file position). They
// hand the chunks over through flags in shared memory, since an event's round
// trip through the Wine server costs more than a cached chunk takes to read.
constexpr int kReaders = 2;
constexpr int kChunksInFlight = 2 * kReaders; // chunk i goes to slot i % kChunksInFlight

struct ReadAhead {
    DWORD chunkSize;
    BYTE* chunks[kChunksInFlight];
    DWORD counts[kChunksInFlight];
    bool last[kChunksInFlight];                // the file ends with this chunk
    std::atomic<LONG> filled[kChunksInFlight]; // 1 from a reader's hand-over to the folder's
    std::atomic<LONG> stop;                    // the folder needs no more chunks
};

struct Reader {
    ReadAhead* ahead;
    HANDLE file;
    int first; // the first chunk it reads; then every kReaders-th one
    HANDLE thread;
};

// Waits until flag is want, spinning first, then yielding, then sleeping: a
// cached chunk is ready within tens of microseconds, one from disk takes
// milliseconds. False when stop is raised first.
bool WaitForFlag(const std::atomic<LONG>& flag, LONG want, const std::atomic<LONG>* stop) {
    for (unsigned tries = 0; flag.load(std::memory_order_acquire) != want; ++tries) {
        if (stop != nullptr && stop->load(std::memory_order_acquire) != 0) {
            return false;
        }
        if (tries < 4000) {
            YieldProcessor();
        } else if (tries < 6000) {
            SwitchToThread();
        } else {
            Sleep(1);
        }
    }
    return true;
}

DWORD WINAPI ReadAheadThread(LPVOID parameter) {
    Reader& reader = *static_cast<Reader*>(parameter);
    ReadAhead& ahead = *reader.ahead;
    uint64_t position = 0;
    for (uint64_t chunk = static_cast<uint64_t>(reader.first);; chunk += kReaders) {
        const int k = static_cast<int>(chunk % kChunksInFlight);
        if (!WaitForFlag(ahead.filled[k], 0, &ahead.stop)) {
            return 0;
        }
        const uint64_t offset = chunk * ahead.chunkSize;
        bool broken = position != offset && !SeekTo(reader.file, offset);
        const DWORD count =
            broken ? 0 : ReadSpan(reader.file, offset, ahead.chunks[k], ahead.chunkSize, broken);
        position = offset + count;
        ahead.counts[k] = count;
        // A short read ends the file: the next chunk's offset would leave a gap.
        ahead.last[k] = broken || count < ahead.chunkSize;
        ahead.filled[k].store(1, std::memory_order_release);
        if (ahead.last[k]) {
            return 0;
        }
    }
}

// Folds the chunks that the readers hand over, in file order.
uint32_t FoldHandedOver(ReadAhead& ahead) {
    uint32_t reg = zavrik::kCrcPreset;
    for (int k = 0;; k = (k + 1) % kChunksInFlight) {
        WaitForFlag(ahead.filled[k], 1, nullptr);
        app.transferCount = ahead.counts[k];
        const bool more = app.transferCount != 0 &&
                          FoldChunk(reg, ahead.chunks[k], app.transferCount) && !ahead.last[k];
        ahead.filled[k].store(0, std::memory_order_release);
        if (!more) {
            return reg;
        }
    }
}

// Takes the chunks beyond the first, which is the read buffer; false when one
// cannot be had.
bool TakeChunks(ReadAhead& ahead) {
    ahead.chunkSize = kReadChunkSize;
    ahead.chunks[0] = app.readBuffer;
    for (int k = 1; k < kChunksInFlight; ++k) {
        ahead.chunks[k] =
            static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kReadChunkSize));
        if (ahead.chunks[k] == nullptr) {
            return false;
        }
    }
    return true;
}

void GiveChunksBack(ReadAhead& ahead) {
    for (int k = 1; k < kChunksInFlight; ++k) {
        if (ahead.chunks[k] != nullptr) {
            GlobalFree(ahead.chunks[k]);
        }
    }
}

// Starts the readers; false, with none left running, when a handle or a
// thread cannot be had. The first reader reads through the item's own handle.
bool StartReaders(ReadAhead& ahead, Reader (&readers)[kReaders]) {
    int started = 0;
    for (; started < kReaders; ++started) {
        Reader& reader = readers[started];
        reader = Reader{&ahead, app.crcFile, started, nullptr};
        if (started > 0) {
            reader.file =
                CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            if (reader.file == INVALID_HANDLE_VALUE) {
                break;
            }
        }
        reader.thread = CreateThread(nullptr, 0, ReadAheadThread, &reader, 0, nullptr);
        if (reader.thread == nullptr) {
            if (started > 0) {
                CloseHandle(reader.file);
            }
            break;
        }
    }
    return started == kReaders;
}

// Stops the readers that were started and waits for them: they may be
// reading still, and the file stays open till then.
void StopReaders(ReadAhead& ahead, Reader (&readers)[kReaders]) {
    ahead.stop.store(1, std::memory_order_release);
    for (int r = 0; r < kReaders && readers[r].thread != nullptr; ++r) {
        WaitForSingleObject(readers[r].thread, INFINITE);
        CloseHandle(readers[r].thread);
        if (r > 0) {
            CloseHandle(readers[r].file);
        }
    }
}

// Reads ahead on threads of their own; falls back to reading in turn when a
// chunk, a handle or a thread cannot be had.
uint32_t FoldReadingAhead() {
    ReadAhead ahead{};
    Reader readers[kReaders]{};
    if (!TakeChunks(ahead) || !StartReaders(ahead, readers)) {
        StopReaders(ahead, readers);
        GiveChunksBack(ahead);
        SeekTo(app.crcFile, 0); // a reader may have moved the position
        return FoldInTurn(kReadChunkSize);
    }
    const uint32_t reg = FoldHandedOver(ahead);
    StopReaders(ahead, readers);
    GiveChunksBack(ahead);
    return reg;
}

} // namespace

uint32_t ComputeFileCrc() {
    const DWORD bufferSize = OpenItemAndBuffer();
    if (bufferSize == 0) {
        app.fileMissing = 1;
        return 0;
    }
    app.fileBytesDone = 0;
    app.filePercent = 0;
    const uint32_t reg =
        app.fileSize >= kReadAheadMinSize ? FoldReadingAhead() : FoldInTurn(bufferSize);
    CloseHandle(app.crcFile);
    GlobalFree(app.readBuffer);
    app.readBuffer = nullptr;
    return zavrik::CrcFinish(reg);
}
