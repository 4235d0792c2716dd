#include "crc/FileCrc_win.h"

#include "app/AppState_win.h"
#include "crc/Crc32.h"

void BuildCrcTable() {
    app.crcTable = static_cast<uint32_t*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, zavrik::kCrcTableSize * sizeof(uint32_t)));
    if (app.crcTable != nullptr) {
        zavrik::FillCrcTable(app.crcTable);
    }
}

void FreeCrcTable() {
    if (app.crcTable != nullptr) {
        GlobalFree(app.crcTable);
        app.crcTable = nullptr;
    }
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

// Folds one block and brings the progress figures up to date.
uint32_t FoldBlock(uint32_t reg, DWORD count) {
    if (app.crcTable != nullptr) {
        reg = zavrik::CrcUpdateTable(app.crcTable, reg, {app.readBuffer, count});
    } else {
        // No table could be had: the portable kernel gives the same result.
        reg = ~zavrik::Crc32Update(~reg, {app.readBuffer, count});
    }
    app.filePercent = zavrik::PercentOf(static_cast<int64_t>(app.fileBytesDone),
                                        static_cast<int64_t>(app.fileSize), app.percentScale);
    app.overallBytesDone += count;
    app.overallPercent = zavrik::PercentOf(static_cast<int64_t>(app.overallBytesDone),
                                           static_cast<int64_t>(app.totalBytes), app.percentScale);
    return reg;
}

} // namespace

uint32_t ComputeFileCrc() {
    app.readBuffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kReadBlockSize));
    app.crcFile = CreateFileA(app.itemName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (app.crcFile == INVALID_HANDLE_VALUE || app.readBuffer == nullptr) {
        if (app.crcFile != INVALID_HANDLE_VALUE) {
            CloseHandle(app.crcFile);
        }
        app.fileMissing = 1;
        if (app.readBuffer != nullptr) {
            GlobalFree(app.readBuffer);
            app.readBuffer = nullptr;
        }
        return 0;
    }
    app.fileSize = SizeOf(app.crcFile);
    app.fileBytesDone = 0;
    app.filePercent = 0;
    uint32_t reg = zavrik::kCrcPreset;
    for (;;) {
        app.transferCount = 0;
        if (!ReadFile(app.crcFile, app.readBuffer, kReadBlockSize, &app.transferCount, nullptr)) {
            app.transferCount = 0;
        }
        const DWORD count = app.transferCount;
        app.fileBytesDone += count;
        if (count == 0) {
            break;
        }
        reg = FoldBlock(reg, count);
        if (app.runActive == 0) {
            break;
        }
    }
    CloseHandle(app.crcFile);
    GlobalFree(app.readBuffer);
    app.readBuffer = nullptr;
    return zavrik::CrcFinish(reg);
}
