#include "window/checksum/FileCrc_win.h"

#include "window/base/AppState_win.h"
#include "core/crc/Crc32.h"
#include "core/crc/CrcKernels.h"
#include "window/rules/ListedNames.h"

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

// One file's read in hand: its handle and buffer, the run's abort flag and
// figures, and how the read has ended so far.
struct FileRead {
    const char* name;
    HANDLE file;
    BYTE* buffer;
    DWORD bufferSize;
    const std::atomic<int32_t>& goOn;
    CrcProgress& progress;
    bool failed;
    uint64_t failedAt;
    DWORD error;
    bool aborted;

    void Fail(uint64_t offset, DWORD code) {
        if (!failed || offset < failedAt) {
            failed = true;
            failedAt = offset;
            error = code != NO_ERROR ? code : ERROR_READ_FAULT;
        }
    }
};

// Folds one block and brings the progress figures up to date.
uint32_t FoldBlock(CrcProgress& progress, uint32_t reg, const BYTE* bytes, DWORD count) {
    reg = FoldBytes(reg, bytes, count);
    progress.fileBytesDone += count;
    if (progress.filePercent != nullptr) {
        *progress.filePercent =
            zavrik::PercentOf(static_cast<int64_t>(progress.fileBytesDone),
                              static_cast<int64_t>(progress.fileSize), app.percentScale);
    }
    progress.overallBytesDone += count;
    if (progress.overallPercent != nullptr) {
        *progress.overallPercent =
            zavrik::PercentOf(static_cast<int64_t>(progress.overallBytesDone),
                              static_cast<int64_t>(progress.totalBytes), app.percentScale);
    }
    return reg;
}

// The read buffer for a file of this size: whole blocks, one chunk at most, so
// a small file does not pay for zero-filling a chunk it never uses.
DWORD BufferSizeFor(uint64_t fileSize) {
    const uint64_t blocks = (fileSize + kReadBlockSize - 1) / kReadBlockSize;
    const uint64_t size = (blocks < 1 ? 1 : blocks) * kReadBlockSize;
    return size < kReadChunkSize ? static_cast<DWORD>(size) : kReadChunkSize;
}

HANDLE OpenForReading(const char* name) {
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Opens the file and takes its buffer; the system's error code when either fails.
DWORD OpenFileAndBuffer(FileRead& read) {
    read.file = OpenForReading(read.name);
    if (read.file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error != NO_ERROR ? error : ERROR_FILE_NOT_FOUND;
    }
    const uint64_t size = SizeOf(read.file);
    read.bufferSize = BufferSizeFor(size);
    read.buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, read.bufferSize));
    if (read.buffer == nullptr) {
        CloseHandle(read.file);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    read.progress.fileSize = size;
    return NO_ERROR;
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// What one span's read gave: its bytes, and whether the file goes on after it.
struct Span {
    DWORD count;
    bool broken; // a read failed for good at offset + count
    DWORD error; // the system's reason, when broken
};

// Reads up to size bytes found at offset, where the file's position stands.
// A large read fails whole for one bad block inside it, and a read may fail
// once and then succeed, so a failed one is read again in blocks of
// kReadBlockSize: only a block that fails again ends the file, and a span
// whose blocks all come through goes on as if nothing had failed.
Span ReadSpan(HANDLE file, uint64_t offset, BYTE* into, DWORD size) {
    DWORD got = 0;
    if (ReadFile(file, into, size, &got, nullptr)) {
        return {got, false, NO_ERROR};
    }
    DWORD error = GetLastError();
    // Where a failed read leaves the file's position is not defined.
    if (!SeekTo(file, offset)) {
        return {0, true, error};
    }
    DWORD done = 0;
    while (done < size) {
        const DWORD want = size - done < kReadBlockSize ? size - done : kReadBlockSize;
        got = 0;
        if (!ReadFile(file, into + done, want, &got, nullptr)) {
            error = GetLastError();
            return {done, true, error};
        }
        if (got == 0) {
            break; // the end of the file
        }
        done += got;
    }
    return {done, false, NO_ERROR};
}

// Reads the whole of size bytes at offset unless the file ends or a read
// fails for good: a read may give fewer bytes than asked before the end (a
// share, a pipe), and a chunk that comes back short would leave a gap before
// the next reader's chunk.
Span ReadWholeSpan(HANDLE file, uint64_t offset, BYTE* into, DWORD size) {
    Span whole{0, false, NO_ERROR};
    while (whole.count < size) {
        const Span part =
            ReadSpan(file, offset + whole.count, into + whole.count, size - whole.count);
        whole.count += part.count;
        if (part.broken) {
            return {whole.count, true, part.error};
        }
        if (part.count == 0) {
            break; // the end of the file
        }
    }
    return whole;
}

// Folds a chunk in blocks of kReadBlockSize, with the figures and the abort
// test after each; false when the run has been aborted.
bool FoldChunk(FileRead& read, uint32_t& reg, const BYTE* chunk, DWORD count) {
    for (DWORD offset = 0; offset < count; offset += kReadBlockSize) {
        const DWORD left = count - offset;
        reg = FoldBlock(read.progress, reg, chunk + offset,
                        left < kReadBlockSize ? left : kReadBlockSize);
        if (read.goOn.load() == 0) {
            read.aborted = true;
            return false;
        }
    }
    return true;
}

// Reads and folds on this thread alone, one chunk after the other.
uint32_t FoldInTurn(FileRead& read) {
    uint32_t reg = zavrik::kCrcPreset;
    for (uint64_t offset = 0;;) {
        const Span span = ReadSpan(read.file, offset, read.buffer, read.bufferSize);
        app.transferCount = span.count;
        if (span.count != 0 && !FoldChunk(read, reg, read.buffer, span.count)) {
            break;
        }
        if (span.broken) {
            read.Fail(offset + span.count, span.error);
            break;
        }
        if (span.count == 0) {
            break;
        }
        offset += span.count;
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
    DWORD errors[kChunksInFlight];             // not NO_ERROR: it ends with a failed read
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
        Span span{0, false, NO_ERROR};
        if (position != offset && !SeekTo(reader.file, offset)) {
            span = {0, true, GetLastError()};
        } else {
            span = ReadWholeSpan(reader.file, offset, ahead.chunks[k], ahead.chunkSize);
        }
        position = offset + span.count;
        ahead.counts[k] = span.count;
        ahead.errors[k] =
            span.broken ? (span.error != NO_ERROR ? span.error : ERROR_READ_FAULT) : NO_ERROR;
        // A chunk short of its size ends the file: it was read to the end.
        ahead.last[k] = span.broken || span.count < ahead.chunkSize;
        ahead.filled[k].store(1, std::memory_order_release);
        if (ahead.last[k]) {
            return 0;
        }
    }
}

// Folds the chunks that the readers hand over, in file order.
uint32_t FoldHandedOver(FileRead& read, ReadAhead& ahead) {
    uint32_t reg = zavrik::kCrcPreset;
    uint64_t offset = 0;
    for (int k = 0;; k = (k + 1) % kChunksInFlight) {
        WaitForFlag(ahead.filled[k], 1, nullptr);
        app.transferCount = ahead.counts[k];
        bool more =
            app.transferCount == 0 || FoldChunk(read, reg, ahead.chunks[k], app.transferCount);
        if (more && ahead.errors[k] != NO_ERROR) {
            read.Fail(offset + ahead.counts[k], ahead.errors[k]);
        }
        more = more && app.transferCount != 0 && !ahead.last[k];
        offset += ahead.counts[k];
        ahead.filled[k].store(0, std::memory_order_release);
        if (!more) {
            return reg;
        }
    }
}

// Takes the chunks beyond the first, which is the read buffer; false when one
// cannot be had.
bool TakeChunks(FileRead& read, ReadAhead& ahead) {
    ahead.chunkSize = kReadChunkSize;
    ahead.chunks[0] = read.buffer;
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
// thread cannot be had. The first reader reads through the file's own handle.
bool StartReaders(FileRead& read, ReadAhead& ahead, Reader (&readers)[kReaders]) {
    int started = 0;
    for (; started < kReaders; ++started) {
        Reader& reader = readers[started];
        reader = Reader{&ahead, read.file, started, nullptr};
        if (started > 0) {
            reader.file = OpenForReading(read.name);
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
uint32_t FoldReadingAhead(FileRead& read) {
    ReadAhead ahead{};
    Reader readers[kReaders]{};
    if (!TakeChunks(read, ahead) || !StartReaders(read, ahead, readers)) {
        StopReaders(ahead, readers);
        GiveChunksBack(ahead);
        SeekTo(read.file, 0); // a reader may have moved the position
        read.bufferSize = kReadChunkSize;
        return FoldInTurn(read);
    }
    const uint32_t reg = FoldHandedOver(read, ahead);
    StopReaders(ahead, readers);
    GiveChunksBack(ahead);
    return reg;
}

ReadOutcome OutcomeOf(const FileRead& read) {
    if (read.aborted) {
        return ReadOutcome::Aborted;
    }
    return read.failed ? ReadOutcome::Failed : ReadOutcome::Whole;
}

} // namespace

FileIdentity IdentityOfOpenFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return {false, 0, 0, 0};
    }
    return {true, information.dwVolumeSerialNumber, information.nFileIndexHigh,
            information.nFileIndexLow};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}

FileChecksum ChecksumFile(const char* name, const std::atomic<int32_t>& goOn, CrcProgress& progress,
                          FileIdentity* identity) {
    FileRead read{name, nullptr, nullptr, 0, goOn, progress, false, 0, NO_ERROR, false};
    const DWORD openError = OpenFileAndBuffer(read);
    if (openError != NO_ERROR) {
        return {0, ReadOutcome::Missing, 0, openError};
    }
    if (identity != nullptr) {
        *identity = IdentityOfOpenFile(read.file);
    }
    progress.fileBytesDone = 0;
    if (progress.filePercent != nullptr) {
        *progress.filePercent = 0;
    }
    const uint32_t reg =
        progress.fileSize >= kReadAheadMinSize ? FoldReadingAhead(read) : FoldInTurn(read);
    CloseHandle(read.file);
    GlobalFree(read.buffer);
    return {zavrik::CrcFinish(reg), OutcomeOf(read), read.failedAt, read.error};
}

FileChecksum ChecksumListedFile(const char* name, const std::atomic<int32_t>& goOn,
                                CrcProgress& progress, FileIdentity* identity) {
    if (zavrik::WhyNameIsRefused(name) != zavrik::NameRefusal::None) {
        return {0, ReadOutcome::Missing, 0, ERROR_ACCESS_DENIED};
    }
    return ChecksumFile(name, goOn, progress, identity);
}

CrcProgress RunProgress() {
    return {app.totalBytes,    app.overallBytesDone, app.fileSize,
            app.fileBytesDone, &app.filePercent,     &app.overallPercent};
}

void KeepRunProgress(const CrcProgress& progress) {
    app.overallBytesDone = progress.overallBytesDone;
    app.fileSize = progress.fileSize;
    app.fileBytesDone = progress.fileBytesDone;
}

uint32_t ComputeFileCrc() {
    CrcProgress progress = RunProgress();
    const FileChecksum sum = ChecksumFile(app.itemName, app.runActive, progress);
    KeepRunProgress(progress);
    if (sum.outcome == ReadOutcome::Missing) {
        app.fileMissing = 1;
    }
    return sum.crc;
}
