// The CRC-32 of one file on disk, read in 10,240-byte blocks with progress
// figures and an abort test after every block.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr DWORD kReadBlockSize = 10240;

// Takes the run's 256-entry table into crcTable and fills it.
void BuildCrcTable();
// Gives the run's table back.
void FreeCrcTable();

// The CRC-32 of the file named by itemName; 0 with fileMissing set to 1 when
// it cannot be opened. Stops after the block in which runActive is seen at 0.
uint32_t ComputeFileCrc();
