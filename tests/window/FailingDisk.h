// A disk that fails on purpose: ReadFile or WriteFile replaced, through this
// test program's import table, by a stand-in that asks the test whether each
// call fails. The program's code is linked into the test program, so every
// call it makes on any thread goes through the stand-in while it is in place.
#pragma once

#include <windows.h>

#include <cstdint>

void** ImportSlot(const char* dll, const char* function);
void* SwapImport(void** slot, void* routine);

// Sees the file, where the call starts and how many bytes it moves; returns
// the error to fail the call with, or 0 to let it through.
using DiskDecision = DWORD (*)(HANDLE file, std::uint64_t from, DWORD size);

template <bool kWrites> class FailingDiskCalls {
  public:
    explicit FailingDiskCalls(DiskDecision decide)
        : slot_(ImportSlot("kernel32.dll", kWrites ? "WriteFile" : "ReadFile")) {
        decide_ = decide;
        if (slot_ != nullptr) {
            real_ = *slot_;
            Write(reinterpret_cast<void*>(&StandIn));
        }
    }
    ~FailingDiskCalls() {
        if (slot_ != nullptr) {
            Write(real_);
        }
    }
    FailingDiskCalls(const FailingDiskCalls&) = delete;
    FailingDiskCalls& operator=(const FailingDiskCalls&) = delete;
    bool InPlace() const { return slot_ != nullptr; }

  private:
    using Call = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    static BOOL WINAPI StandIn(HANDLE file, LPVOID bytes, DWORD size, LPDWORD done,
                               LPOVERLAPPED overlapped) {
        LARGE_INTEGER here{}, zero{};
        SetFilePointerEx(file, zero, &here, FILE_CURRENT);
        const DWORD error = decide_(file, static_cast<std::uint64_t>(here.QuadPart), size);
        if (error == 0) {
            return reinterpret_cast<Call>(real_)(file, bytes, size, done, overlapped);
        }
        if (done != nullptr) {
            *done = 0;
        }
        SetLastError(error);
        return FALSE;
    }
    void Write(void* value) { SwapImport(slot_, value); }
    static inline DiskDecision decide_ = nullptr;
    static inline void* real_ = nullptr;
    void** slot_;
};

using FailingReads = FailingDiskCalls<false>;
using FailingWrites = FailingDiskCalls<true>;
