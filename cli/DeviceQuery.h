// The system's answer to "what device holds this file": on Linux the file's
// device number, statfs for network file systems and sysfs for the rotational
// flag; on Windows the volume, the drive type and the seek-penalty query.
#pragma once

#include "cli/IoPolicy.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zavrik::cli {

std::unique_ptr<DeviceQuery> MakeSystemDeviceQuery();

#ifndef _WIN32
// Whether a statfs f_type names a file system that reads over a network.
bool IsNetworkFileSystem(std::uint64_t magic);

// Reads the rotational flag of the disk behind a device number from the sysfs
// tree at sysRoot ("/sys"; tests build a small tree of their own). A partition
// answers for its whole disk, whose device number becomes the id.
DeviceInfo DescribeBlockDevice(const std::string& sysRoot, std::uint64_t device);
#endif

} // namespace zavrik::cli
