// The checksum of one file on disk: blocks, progress figures, abort, and the
// files that cannot be opened or read to their end.
#include <gtest/gtest.h>

#include "window/base/AppState_win.h"
#include "core/crc/Crc32.h"
#include "window/checksum/FileCrc_win.h"
#include "gui/GuiHarness.h"
#include "tests/window/TestFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteTestFile(path, std::string(bytes.begin(), bytes.end()));
}

// Whether ComputeFileCrc left the file closed: only then can it be opened unshared.
bool OpensExclusively(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

// CRC-32 of two pieces from their CRCs and the second's length, by polynomial
// arithmetic modulo the generator: an independent check for huge inputs.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0) {
                break;
            }
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ zavrik::kCrcPolynomial : b >> 1;
    }
    return p;
}

std::uint32_t XPower8nModP(std::uint64_t n) { // x^(8n) mod P
    std::uint32_t squares[64];
    squares[0] = 1u << 30; // x^1
    for (int k = 1; k < 64; ++k) {
        squares[k] = MultiplyModP(squares[k - 1], squares[k - 1]);
    }
    std::uint32_t p = 1u << 31; // x^0
    for (int k = 3; n != 0; n >>= 1, ++k) {
        if (n & 1) {
            p = MultiplyModP(squares[k], p);
        }
    }
    return p;
}

std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return MultiplyModP(XPower8nModP(secondLength), first) ^ second;
}

class FileCrc : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        BuildCrcTable();
        app.runActive = 1;
        folder = MakeTestFolder("filecrc");
    }
    void TearDown() override { FreeCrcTable(); }
    uint32_t Checksum(const std::string& path) {
        std::snprintf(app.itemName, sizeof app.itemName, "%s", path.c_str());
        return ComputeFileCrc();
    }
    std::string folder;
};

} // namespace

TEST(CrcCombine, AgreesWithTheKnownAnswer) {
    const auto crc = [](const char* s) {
        return zavrik::Crc32({reinterpret_cast<const std::uint8_t*>(s), std::strlen(s)});
    };
    EXPECT_EQ(0xCBF43926u, CombineCrc(crc("1234"), crc("56789"), 5));
}

TEST_F(FileCrc, ChecksumsAndProgressFiguresAcrossBlockBoundaries) {
    struct Case {
        std::size_t size;
        std::uint64_t totalBytes; // of the whole run, for the overall percentage
        std::int32_t filePercent;
        std::int32_t overallPercent;
    };
    const Case cases[] = {
        {9, 9, 100, 100},
        {10239, 10239, 100, 100},
        {10240, 10240, 100, 100},
        {10241, 81920, 100, 13}, // 12.5... rounds to 13
        {20480, 81920, 100, 25},
        {30720, 81920, 100, 38}, // 37.5 goes to the even 38
        {40960, 0, 100, 0},      // no total: 0, never undefined
        {100000, 50000, 100, 200},
        {700001, 700001, 100, 100}, // several whole reads and a short
                                    // last block
        {kReadAheadMinSize + 12345, kReadAheadMinSize + 12345, 100, 100}, // read ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto bytes = Pattern(c.size);
        const std::string path = folder + "\\pattern.bin";
        WriteBytes(path, bytes);
        app.totalBytes = c.totalBytes;
        app.overallBytesDone = 0;
        app.fileMissing = 0;
        EXPECT_EQ(zavrik::Crc32(bytes), Checksum(path));
        EXPECT_EQ(0, app.fileMissing);
        EXPECT_EQ(c.size, app.fileSize);
        EXPECT_EQ(c.size, app.fileBytesDone);
        EXPECT_EQ(c.size, app.overallBytesDone);
        EXPECT_EQ(c.filePercent, app.filePercent);
        EXPECT_EQ(c.overallPercent, app.overallPercent);
        EXPECT_EQ(nullptr, app.readBuffer);
        EXPECT_TRUE(OpensExclusively(path));
    }
}

TEST_F(FileCrc, EmptyFileGivesZeroAndLeavesTheOverallFigures) {
    const std::string path = folder + "\\empty.bin";
    WriteBytes(path, {});
    app.overallBytesDone = 777;
    app.overallPercent = 42;
    app.filePercent = 55;
    EXPECT_EQ(0u, Checksum(path));
    EXPECT_EQ(0, app.fileMissing);
    EXPECT_EQ(0u, app.fileBytesDone);
    EXPECT_EQ(0, app.filePercent);
    EXPECT_EQ(777u, app.overallBytesDone);
    EXPECT_EQ(42, app.overallPercent);
}

TEST_F(FileCrc, FilesThatCannotBeOpenedAreMissing) {
    const std::string held = folder + "\\held.bin";
    WriteBytes(held, Pattern(100));
    // Another writer: FILE_SHARE_READ refuses to share with it.
    HANDLE writer = CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    for (const std::string& path : {folder + "\\no-such-file.bin", held, folder}) {
        SCOPED_TRACE(path);
        app.fileMissing = 0;
        app.filePercent = 33;
        EXPECT_EQ(0u, Checksum(path));
        EXPECT_EQ(1, app.fileMissing);
        EXPECT_EQ(33, app.filePercent); // the figures of the file before stay
        EXPECT_EQ(nullptr, app.readBuffer);
    }
    CloseHandle(writer);
}

TEST_F(FileCrc, AbortStopsAfterTheBlockInHand) {
    struct Case {
        std::size_t size;
        std::uint64_t totalBytes;
        std::int32_t filePercent;
        std::int32_t overallPercent;
    };
    const Case cases[] = {
        {81920, 163840, 12, 6},                // 12.5 goes to the even 12; 6.25
        {2 * kReadAheadMinSize, 20480, 0, 50}, // read ahead: the reader stops too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto bytes = Pattern(c.size);
        const std::string path = folder + "\\abort.bin";
        WriteBytes(path, bytes);
        app.totalBytes = c.totalBytes;
        app.overallBytesDone = 0;
        app.runActive = 0;
        const uint32_t partial = Checksum(path);
        EXPECT_EQ(10240u, app.fileBytesDone);
        EXPECT_EQ(10240u, app.overallBytesDone);
        EXPECT_EQ(c.filePercent, app.filePercent);
        EXPECT_EQ(c.overallPercent, app.overallPercent);
        EXPECT_EQ(zavrik::Crc32({bytes.data(), 10240}), partial);
        EXPECT_EQ(nullptr, app.readBuffer);
        EXPECT_TRUE(OpensExclusively(path));
    }
}

namespace {

// Puts a stand-in into an import slot for the life of the object.
class ImportPatch {
  public:
    ImportPatch(void** slot, void* standIn) : slot_(slot), original_(slot ? *slot : nullptr) {
        Write(standIn);
    }
    ~ImportPatch() { Write(original_); }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    void* Original() const { return original_; }

  private:
    void Write(void* value) { SwapImport(slot_, value); }
    void** slot_;
    void* original_;
};

// A disk with one bad spot: a read whose span covers the byte at offset fails
// whole, as a read across a bad sector does, and leaves the file's position
// past its span, which a failed read is free to do.
struct BadSpot {
    static inline std::uint64_t offset = 0;
    static inline decltype(&ReadFile) realReadFile = nullptr;
    static BOOL WINAPI Read(HANDLE file, LPVOID into, DWORD size, LPDWORD got,
                            LPOVERLAPPED overlapped) {
        LARGE_INTEGER here{}, zero{};
        SetFilePointerEx(file, zero, &here, FILE_CURRENT);
        const auto from = static_cast<std::uint64_t>(here.QuadPart);
        if (from <= offset && offset < from + size) {
            *got = 0;
            LARGE_INTEGER past;
            past.QuadPart = static_cast<LONGLONG>(from + size);
            SetFilePointerEx(file, past, nullptr, FILE_BEGIN);
            SetLastError(ERROR_CRC);
            return FALSE;
        }
        return realReadFile(file, into, size, got, overlapped);
    }
};

} // namespace

// A read that fails loses only the blocks from the bad one on: the checksum
// and the counts are those of the whole blocks before it, as with reads of
// one block, whether the failed read was one of many blocks or not.
TEST_F(FileCrc, ReadErrorKeepsTheWholeBlocksBeforeTheBadSpot) {
    void** slot = ImportSlot("kernel32.dll", "ReadFile");
    ASSERT_NE(nullptr, slot);
    struct Case {
        std::size_t size;
        std::uint64_t badSpot;
    };
    const Case cases[] = {
        {700001, 200000},                                         // inside the first whole read
        {700001, 5},                                              // in the first block: nothing
        {700001, 20480},                                          // the first byte of a block
        {700001, 400000},                                         // inside the second whole read
        {kReadAheadMinSize + 700001, kReadAheadMinSize + 200000}, // read ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badSpot);
        const auto bytes = Pattern(c.size);
        const std::string path = folder + "\\bad-spot.bin";
        WriteBytes(path, bytes);
        const std::size_t kept = static_cast<std::size_t>(c.badSpot - c.badSpot % kReadBlockSize);
        app.totalBytes = c.size;
        app.overallBytesDone = 0;
        app.fileMissing = 0;
        std::uint32_t crc = 0;
        {
            ImportPatch patch(slot, reinterpret_cast<void*>(&BadSpot::Read));
            BadSpot::realReadFile = reinterpret_cast<decltype(&ReadFile)>(patch.Original());
            BadSpot::offset = c.badSpot;
            crc = Checksum(path);
        }
        EXPECT_EQ(zavrik::Crc32({bytes.data(), kept}), crc);
        EXPECT_EQ(kept, app.fileBytesDone);
        EXPECT_EQ(kept, app.overallBytesDone);
        EXPECT_EQ(0, app.fileMissing);
        EXPECT_EQ(nullptr, app.readBuffer);
        EXPECT_TRUE(OpensExclusively(path));
    }
}

// The server end of a pipe that sends some bytes and then breaks off, so the
// reader's next ReadFile fails part-way through the "file".
struct BreakingPipe {
    HANDLE pipe;
    std::vector<std::uint8_t> bytes;
    static DWORD WINAPI Serve(LPVOID self) {
        auto* p = static_cast<BreakingPipe*>(self);
        ConnectNamedPipe(p->pipe, nullptr);
        DWORD written = 0;
        WriteFile(p->pipe, p->bytes.data(), static_cast<DWORD>(p->bytes.size()), &written, nullptr);
        FlushFileBuffers(p->pipe);
        CloseHandle(p->pipe);
        return 0;
    }
};

TEST_F(FileCrc, ReadErrorPartWayGivesTheChecksumOfTheBytesBefore) {
    const std::string name =
        "\\\\.\\pipe\\zavrik-read-error-" + std::to_string(GetCurrentProcessId());
    BreakingPipe server{CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                         65536, 65536, 0, nullptr),
                        Pattern(20480)};
    ASSERT_NE(INVALID_HANDLE_VALUE, server.pipe);
    HANDLE thread = CreateThread(nullptr, 0, BreakingPipe::Serve, &server, 0, nullptr);
    EXPECT_EQ(zavrik::Crc32(server.bytes), Checksum(name));
    EXPECT_EQ(20480u, app.fileBytesDone);
    EXPECT_EQ(0, app.fileMissing);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
}

TEST_F(FileCrc, SparseFileOfFiveGibibytesIsReadWholeWithTruePercentages) {
    const std::string path = folder + "\\sparse-5g.bin";
    const std::uint64_t size = 5ull << 30;
    const char head[] = "123456789";
    const char tail[] = "abc";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0; // the gap is never written, so the file system keeps it sparse
    WriteFile(file, head, 9, &written, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size - 3);
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    WriteFile(file, tail, 3, &written, nullptr);
    CloseHandle(file);

    app.totalBytes = size;
    const auto crcOf = [](const char* s, std::size_t n) {
        return zavrik::Crc32({reinterpret_cast<const std::uint8_t*>(s), n});
    };
    const std::uint64_t zeros = size - 12;
    // n zero bytes multiply the preset register by x^(8n); then the final XOR.
    const std::uint32_t zerosCrc = ~MultiplyModP(XPower8nModP(zeros), 0xFFFFFFFFu);
    const std::uint32_t expected =
        CombineCrc(CombineCrc(crcOf(head, 9), zerosCrc, zeros), crcOf(tail, 3), 3);

    EXPECT_EQ(expected, Checksum(path));
    EXPECT_EQ(size, app.fileBytesDone);
    EXPECT_EQ(100, app.filePercent);
    EXPECT_EQ(100, app.overallPercent);
    DeleteFileA(path.c_str());
}
