// The CRC-32 of one file on disk, read in 10,240-byte blocks with progress
// figures and an abort test after every block.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

inline constexpr DWORD kReadBlockSize = 10240;
// How much one ReadFile asks for: 32 blocks (320 KiB), so a read costs a
// system call per 32 blocks, while the blocks that get the figures and the
// abort test fall where 10,240-byte reads put them. Under Wine a 1 GiB check
// runs about a fifth faster this way; larger reads fall out of the L2 cache.
inline constexpr DWORD kReadChunkSize = 32 * kReadBlockSize;
// From this size on, a thread of its own reads the next chunk while the one
// before is folded, so a cached file goes at the speed of reading. Smaller
// files are read in turn: starting a thread costs more than they gain.
inline constexpr uint64_t kReadAheadMinSize = 8ull << 20;

// Takes the run's 256-entry table into crcTable and fills it.
void BuildCrcTable();
// Gives the run's table back.
void FreeCrcTable();

// How the read of a file ended. Only Whole gives the file's checksum.
enum class ReadOutcome {
    Whole,   // read to its end
    Missing, // could not be opened
    Failed,  // a read failed at failedAt, for error
    Aborted, // the run was aborted after the block in hand
};

struct FileChecksum {
    uint32_t crc; // of the bytes read; the file's checksum only when Whole
    ReadOutcome outcome;
    uint64_t failedAt; // Failed: the offset of the first byte that could not be read
    DWORD error;       // Missing or Failed: the system's error code
};

// The progress figures of a run, brought up to date after every block. The
// clock reads the two percentages on the interface thread while they change.
struct CrcProgress {
    uint64_t totalBytes;       // in: what the whole run reads
    uint64_t overallBytesDone; // in and out: read so far in the run
    uint64_t fileSize;         // out: of the file in hand, once it is open
    uint64_t fileBytesDone;    // out: read so far of the file in hand
    std::atomic<int32_t>* filePercent;
    std::atomic<int32_t>* overallPercent;
};

// The checksum of the named file (relative names resolve against the current
// directory) and how its read ended. Reads while goOn is nonzero: stops after
// the block in which it is seen at 0. A read that fails is read again in
// blocks, so only a failure that persists ends the file.
// Which file an open handle reads: the same whatever path led to it (a
// link, a short name, another letter case).
struct FileIdentity {
    bool known;
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};
FileIdentity IdentityOfOpenFile(HANDLE file);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// identity, when given, is set to the file's once it is open.
FileChecksum ChecksumFile(const char* name, const std::atomic<int32_t>& goOn, CrcProgress& progress,
                          FileIdentity* identity = nullptr);

// The same for a name read from a list or picked by the user: a network path,
// a device or the device namespace is never opened and counts as missing.
FileChecksum ChecksumListedFile(const char* name, const std::atomic<int32_t>& goOn,
                                CrcProgress& progress, FileIdentity* identity = nullptr);

// The run's progress figures as the program's state holds them, and back.
CrcProgress RunProgress();
void KeepRunProgress(const CrcProgress& progress);

// The run's file in hand, itemName, with the run's figures and abort flag;
// 0 with fileMissing set to 1 when it cannot be opened, otherwise the
// checksum of the bytes read.
uint32_t ComputeFileCrc();
