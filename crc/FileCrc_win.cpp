#include "crc/FileCrc_win.h"

#include "app/AppState_win.h"
#include "crc/Crc32.h"
#include "crc/CrcKernels.h"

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

} // namespace

uint32_t ComputeFileCrc() {
    const DWORD bufferSize = OpenItemAndBuffer();
    if (bufferSize == 0) {
        app.fileMissing = 1;
        return 0;
    }
    app.fileBytesDone = 0;
    app.filePercent = 0;
    const uint32_t reg = FoldInTurn(bufferSize);
    CloseHandle(app.crcFile);
    GlobalFree(app.readBuffer);
    app.readBuffer = nullptr;
    return zavrik::CrcFinish(reg);
}
