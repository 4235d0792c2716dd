// A read that gives fewer bytes than asked before the end of the file, as a
// network share or a pipe may: the checksum reads on to the end.
#include <gtest/gtest.h>

#include "core/crc/Crc32.h"
#include "gui/GuiHarness.h"
#include "tests/window/TestFiles.h"
#include "window/base/AppState_win.h"
#include "window/checksum/FileCrc_win.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// ReadFile as a source that hands over at most cap bytes a call.
struct CappedReads {
    static inline DWORD cap = 0;
    static inline int shortReads = 0;
    static inline decltype(&ReadFile) realReadFile = nullptr;
    static BOOL WINAPI Read(HANDLE file, LPVOID into, DWORD size, LPDWORD got,
                            LPOVERLAPPED overlapped) {
        const BOOL ok = realReadFile(file, into, size < cap ? size : cap, got, overlapped);
        shortReads += ok && *got != 0 && *got < size ? 1 : 0;
        return ok;
    }
};

// Puts CappedReads into the program's ReadFile slot while it lives.
class CapReads {
  public:
    explicit CapReads(DWORD cap) : slot_(ImportSlot("kernel32.dll", "ReadFile")) {
        if (slot_ != nullptr) {
            CappedReads::realReadFile = reinterpret_cast<decltype(&ReadFile)>(*slot_);
            CappedReads::cap = cap;
            CappedReads::shortReads = 0;
            Write(reinterpret_cast<void*>(&CappedReads::Read));
        }
    }
    ~CapReads() {
        if (slot_ != nullptr) {
            Write(reinterpret_cast<void*>(CappedReads::realReadFile));
        }
    }
    CapReads(const CapReads&) = delete;
    CapReads& operator=(const CapReads&) = delete;
    bool Patched() const { return slot_ != nullptr; }

  private:
    void Write(void* value) { SwapImport(slot_, value); }
    void** slot_;
};

std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 777;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

} // namespace

TEST(ShortRead, ReadsOnToTheEndAndCountsEveryByte) {
    const std::string folder = MakeTestFolder("short-read");
    struct Case {
        std::size_t size;
        DWORD cap;
    };
    const Case cases[] = {
        {100003, 4097},               // reads shorter than a block, none of them aligned
        {700001, kReadBlockSize + 1}, // a block and a byte each time
        {700001, kReadChunkSize - 1}, // a chunk less a byte
        // the same through the two reading threads of a large file
        {static_cast<std::size_t>(kReadAheadMinSize) + 700001, kReadChunkSize - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        const std::string bytes = PatternBytes(c.size);
        const std::string path = WriteTestFile(folder + "\\short.bin", bytes);
        ResetAppState();
        BuildCrcTable();
        app.runActive = 1;
        app.totalBytes = c.size;
        std::snprintf(app.itemName, sizeof app.itemName, "%s", path.c_str());
        std::uint32_t crc = 0;
        {
            CapReads capped(c.cap);
            ASSERT_TRUE(capped.Patched());
            crc = ComputeFileCrc();
            EXPECT_GT(CappedReads::shortReads, 1) << "no read came back short";
        }
        FreeCrcTable();
        EXPECT_EQ(zavrik::Crc32({reinterpret_cast<const std::uint8_t*>(bytes.data()), c.size}),
                  crc);
        EXPECT_EQ(c.size, app.fileBytesDone);
        EXPECT_EQ(100, app.filePercent.load());
        EXPECT_EQ(c.size, app.overallBytesDone);
        EXPECT_EQ(100, app.overallPercent.load());
        EXPECT_EQ(0, app.fileMissing);
    }
}
