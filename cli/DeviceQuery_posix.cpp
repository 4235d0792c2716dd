/*
 * Finds the device behind a file and whether its disk is rotational, by asking stat, statfs and
 * sysfs. DeviceOf supplies the device number, and Describe takes such a number together with a
 * sample path whose file system statfs can name. Network file systems are settled there;
 * everything else goes on to DescribeBlockDevice. A failed sysfs lookup raises no error: the kind
 * stays Unknown, or the id stays the number asked about.
 */
#include "cli/DeviceQuery.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zavrik::cli {
namespace {

bool ReadFirstLine(const std::string& path, std::string& line) {
    std::ifstream in(path);
    return static_cast<bool>(std::getline(in, line));
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "8:0" as found in a sysfs dev file.
bool ParseDeviceNumber(const std::string& text, std::uint64_t& device) {
    unsigned major = 0, minor = 0;
    // Both numbers must parse before device is written, so a caller's earlier value survives bad
    // text.
    if (std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2)
        return false;
    device = makedev(major, minor);
    return true;
}

class SystemDeviceQuery final : public DeviceQuery {
  public:
    std::optional<std::uint64_t> DeviceOf(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(st.st_dev);
    }

    DeviceInfo Describe(std::uint64_t device, const std::string& samplePath) override {
        struct statfs fs;
        // This test comes before sysfs because a network mount has no block device there and would
        // end as Unknown. A failed statfs also falls through to sysfs.
        if (::statfs(samplePath.c_str(), &fs) == 0 &&
            IsNetworkFileSystem(static_cast<std::uint64_t>(fs.f_type)))
            return DeviceInfo{device, DeviceKind::Network};
        return DescribeBlockDevice("/sys", device);
    }
};

} // namespace

bool IsNetworkFileSystem(std::uint64_t magic) {
    static constexpr std::array<std::uint64_t, 12> kNetworkMagics = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x00C36400, // Ceph
        0x01021997, // 9P
        0x73757245, // Coda
        0x564C,     // NCP
        0x0BD00BD0, // Lustre
        0x47504653, // GPFS
    };
    for (std::uint64_t known : kNetworkMagics)
        if (magic == known)
            return true;
    return false;
}

DeviceInfo DescribeBlockDevice(const std::string& sysRoot, std::uint64_t device) {
    DeviceInfo info{device, DeviceKind::Unknown};
    // Major 0 is an anonymous device (tmpfs, overlay, btrfs subvolumes): no
    // block device to ask.
    if (major(device) == 0)
        return info;
    const std::string link = sysRoot + "/dev/block/" + std::to_string(major(device)) + ":" +
                             std::to_string(minor(device));
    // The entry is a symbolic link and Parent only cuts text, so the link has to be resolved
    // before the disk's folder can be found. Given a null buffer, realpath allocates the result,
    // hence the free below.
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (resolved == nullptr)
        return info;
    std::string disk = resolved;
    std::free(resolved);
    // For 8:1 the link may resolve to a path ending in sda/sda1, which holds a partition file; the
    // disk is then sda, whose dev file reads 8:0 and supplies the id.
    if (Exists(disk + "/partition"))
        disk = Parent(disk);
    std::string line;
    if (ReadFirstLine(disk + "/dev", line))
        ParseDeviceNumber(line, info.id);
    if (ReadFirstLine(disk + "/queue/rotational", line) && !line.empty())
        info.kind = line[0] == '1' ? DeviceKind::Rotational : DeviceKind::SolidState;
    return info;
}

std::unique_ptr<DeviceQuery> MakeSystemDeviceQuery() {
    return std::make_unique<SystemDeviceQuery>();
}

} // namespace zavrik::cli
