// Reading a file around the page cache, for --uncached: a file checked right
// after it was copied must be read from the disk, not from the copy the
// system still holds in memory. O_DIRECT on Linux (or, where a file system
// refuses it, dropping the file's cached pages before reading), and
// FILE_FLAG_NO_BUFFERING on Windows. Both want buffers aligned to the sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zavrik::cli {

// Covers the sector sizes of every disk in use (512 and 4096 bytes).
inline constexpr std::size_t kUncachedAlignment = 4096;

// A read buffer whose address and size are multiples of kUncachedAlignment.
class AlignedBuffer {
  public:
    explicit AlignedBuffer(std::size_t bytes); // rounded up to the alignment
    std::span<std::uint8_t> bytes() const { return {data_.get(), size_}; }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_;
};

// How the open file is being read.
enum class CacheBypass {
    Direct,    // the device is read directly (O_DIRECT, FILE_FLAG_NO_BUFFERING)
    DropCache, // the file system refused direct reads: its cached pages were dropped first
    None,      // neither is possible here; the file is read through the cache
};

enum class OpenStatus { Opened, Missing, Failed };

class UncachedFile {
  public:
    UncachedFile() = default;
    UncachedFile(const UncachedFile&) = delete;
    UncachedFile& operator=(const UncachedFile&) = delete;
    ~UncachedFile() { Close(); }

    // Opens for reading around the cache. With preferDirect false, the file is
    // read through the cache after its cached pages were dropped (where the
    // system can drop them). error receives the system's message.
    OpenStatus Open(const std::string& path, std::string& error, bool preferDirect = true);

    // Reads the next bytes into buffer (from an AlignedBuffer). Returns the count
    // read, 0 at the end of the file, -1 on a read error (error says which).
    std::int64_t Read(std::span<std::uint8_t> buffer, std::string& error);

    void Close();

    CacheBypass bypass() const { return bypass_; }
    std::uint64_t size() const { return size_; } // when it was opened

  private:
    std::intptr_t handle_ = -1; // a file descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
    CacheBypass bypass_ = CacheBypass::None;
    bool atEnd_ = false; // a short direct read has reached the end of the file
};

const char* CacheBypassName(CacheBypass bypass);

} // namespace zavrik::cli
