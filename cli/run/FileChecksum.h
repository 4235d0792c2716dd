// The checksum of one whole file: the per-file reader seam the check and the
// make call from their pool threads, and the plain reader behind it.
#pragma once

#include "core/crc/CrcKernels.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zavrik::cli {

struct ChecksumContext {
    const std::atomic<bool>& stop;         // seen after every block
    std::atomic<std::uint64_t>& bytesDone; // added to as blocks are read, for progress
    CrcKernelFn kernel;
    // For a disk that reads one file at a time: a read the cache cannot serve
    // waits for this and holds it to the end of the file. Null: no turns.
    std::mutex* diskTurn = nullptr;
};

struct FileOutcome {
    enum class Kind { Read, NotFound, Failed, Stopped };
    Kind kind = Kind::Failed;
    std::uint32_t crc = 0;
    std::uint64_t bytes = 0;
    std::string error; // the system's reason for NotFound and Failed
};

// How a file is read. Called from several pool threads at once; each call
// reads one file from its start to its end (or to a stop or a failure).
class FileReader {
  public:
    virtual ~FileReader() = default;
    virtual FileOutcome Checksum(const std::string& path, ChecksumContext& context) = 0;
};

// Reads through the page cache: small files in one thread with a buffer kept
// for the next file; big files with a reader thread filling buffers while this thread
// checksums the ones before, so reading and checksumming overlap; and a big
// file the cache holds whole in parts on threads of their own, since no disk
// has to seek between them and one thread copies less than memory allows.
class PlainFileReader final : public FileReader {
  public:
    FileOutcome Checksum(const std::string& path, ChecksumContext& context) override;

  private:
    std::unique_ptr<std::uint8_t[]> TakeBuffer();
    void GiveBack(std::unique_ptr<std::uint8_t[]> buffer);

    // Small-file buffers kept between files, so a run of small files
    // allocates none. Kept here, not per thread: on MinGW a thread_local's
    // destructor runs after the thread's emulated TLS block has been freed.
    std::mutex spareMutex_;
    std::vector<std::unique_ptr<std::uint8_t[]>> spare_;
};

inline constexpr std::size_t kReadBlockBytes = 1u << 20;
inline constexpr std::uint64_t kOverlapFromBytes = 8u << 20;
inline constexpr std::uint64_t kPartsFromBytes = 32u << 20;

// The CRC-32 of two runs of bytes one after the other, from the CRC of each
// and the length of the second.
std::uint32_t Crc32Concat(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes);

} // namespace zavrik::cli
