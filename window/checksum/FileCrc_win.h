// The CRC-32 of one file on disk, read in 10,240-byte blocks with progress
// figures and an abort test after every block.
#pragma once

#include <windows.h>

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

// The CRC-32 of the file named by itemName; 0 with fileMissing set to 1 when
// it cannot be opened. Stops after the block in which runActive is seen at 0.
uint32_t ComputeFileCrc();
