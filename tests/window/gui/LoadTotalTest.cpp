// The total a load sums for the overall progress: every listed file's size in
// full, files of 4 GiB and more too, so a check's progress ends at 100.
#include <gtest/gtest.h>

#include "ListFixture.h"

#include <cstdint>
#include <string>

using LoadTotal = LoadAndCheck;

TEST_F(LoadTotal, LoadSumsListedSizesIn64BitsAndTheCheckEndsAt100) {
    File("a.txt", "123456789");
    const uint64_t bigSize = (uint64_t{1} << 32) + 7; // 7 bytes in a 32-bit sum
    WriteSparseFile(folder + "\\big.bin", bigSize);
    File("c.bin", "12345");
    SetCurrentDirectoryA(folder.c_str()); // the load sums the sizes from here
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    Load(File("set.sfv", "a.txt CBF43926\r\nbig.bin 00000000\r\nc.bin CBF43926\r\n"));
    ASSERT_EQ(3, ListRows());
    EXPECT_EQ(9u + bigSize + 5u, app.totalBytes);

    Check();
    EXPECT_EQ(9u + bigSize + 5u, app.overallBytesDone) << "not every byte was read";
    EXPECT_EQ(100, app.overallPercent.load());
    DeleteFileA((folder + "\\big.bin").c_str());
}

namespace {

// Counts the opens of files whose path holds a marker: the listed files.
struct OpenCounter {
    using CreateFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                     HANDLE);
    OpenCounter() : slot(ImportSlot("kernel32.dll", "CreateFileA")) {
        real = reinterpret_cast<CreateFn>(SwapImport(slot, reinterpret_cast<void*>(Open)));
    }
    ~OpenCounter() { SwapImport(slot, reinterpret_cast<void*>(real)); }
    static HANDLE WINAPI Open(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE model) {
        if (name != nullptr && std::string(name).find("listed-") != std::string::npos) {
            InterlockedIncrement(&opens);
        }
        return real(name, access, share, security, disposition, flags, model);
    }
    void** slot;
    static inline CreateFn real = nullptr;
    static inline volatile LONG opens = 0;
};

} // namespace

// The sizes come from one listing of each folder: no listed file is opened,
// in any letter case it is named; a name no listing can answer still is.
TEST_F(LoadTotal, LoadLearnsSizesFromFolderListingsWithoutOpeningTheFiles) {
    CreateDirectoryA((folder + "\\one").c_str(), nullptr);
    CreateDirectoryA((folder + "\\two").c_str(), nullptr);
    std::string list;
    uint64_t total = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string name = (i % 2 ? "one\\listed-" : "two\\listed-") + std::to_string(i);
        File(name.c_str(), std::string(static_cast<std::size_t>(i), 'x'));
        total += static_cast<uint64_t>(i);
        // Every other name in another letter case, as the file system matches it.
        list += (i % 4 == 0 ? "TWO\\LISTED-" + std::to_string(i) : name) + " 00000000\r\n";
    }
    list += "missing\\listed-gone 00000000\r\none\\.\\listed-1 00000000\r\n";
    SetCurrentDirectoryA(folder.c_str());
    OpenCounter counter;
    Load(File("set.sfv", list));
    ASSERT_EQ(42, ListRows());
    EXPECT_EQ(total + 1u, app.totalBytes); // one\.\listed-1 counted through its own open
    EXPECT_EQ(1, OpenCounter::opens) << "listed files opened for their sizes";
}
