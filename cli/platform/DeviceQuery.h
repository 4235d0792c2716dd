// The system's answer to "what device holds this file": on Linux the file's
// device number, statfs for network file systems and sysfs for the rotational
// flag; on Windows the volume, the drive type and the seek-penalty query.
#pragma once

#include "cli/platform/IoPolicy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zavrik::cli {

std::unique_ptr<DeviceQuery> MakeSystemDeviceQuery();

#ifndef _WIN32
// Whether a statfs f_type names a file system that reads over a network.
bool IsNetworkFileSystem(std::uint64_t magic);

// Reads the rotational flag of the disk behind a device number from the sysfs
// tree at sysRoot ("/sys"; tests build a small tree of their own). A partition
// answers for its whole disk, whose device number becomes the id.
DeviceInfo DescribeBlockDevice(const std::string& sysRoot, std::uint64_t device);

// The source of a mount in the text of /proc/self/mountinfo ("/dev/sda2" for
// a btrfs volume, whose files carry device numbers of their own): the mount
// with that id when mountId is given, else the one with that device number.
// Empty when no mount matches.
std::string MountSourceOf(std::string_view mountinfo, std::optional<std::uint64_t> mountId,
                          std::uint64_t device);
#endif

} // namespace zavrik::cli
