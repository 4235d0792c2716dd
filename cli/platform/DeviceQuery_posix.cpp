#include "cli/platform/DeviceQuery.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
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
    if (std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2)
        return false;
    device = makedev(major, minor);
    return true;
}

// The folder a file's path names it in ("/" for a file in the root).
std::string FolderOfFile(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

class SystemDeviceQuery final : public DeviceQuery {
  public:
    // The device of the file's folder, looked up once per folder: a list of a
    // million entries costs one look-up per folder before the first read, and
    // a file missing from a folder that exists is tried with its folder's
    // files. A file linked to another disk is read in its folder's turn,
    // which can cost speed, never a result.
    std::optional<std::uint64_t> DeviceOf(const std::string& path) override {
        std::string folder = FolderOfFile(path);
        const auto known = deviceOfFolder_.find(folder);
        if (known != deviceOfFolder_.end())
            return known->second;
        std::optional<std::uint64_t> device;
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0)
            device = static_cast<std::uint64_t>(st.st_dev);
        deviceOfFolder_.emplace(std::move(folder), device);
        return device;
    }

    // Asked of the sample's folder, which exists where the sample may not.
    DeviceInfo Describe(std::uint64_t device, const std::string& samplePath) override {
        const std::string folder = FolderOfFile(samplePath);
        struct statfs fs;
        if (::statfs(folder.c_str(), &fs) == 0 &&
            IsNetworkFileSystem(static_cast<std::uint64_t>(fs.f_type)))
            return DeviceInfo{device, DeviceKind::Network};
        if (major(device) == 0)
            return DescribeThroughMount(device, folder);
        return DescribeBlockDevice("/sys", device);
    }

  private:
    std::unordered_map<std::string, std::optional<std::uint64_t>> deviceOfFolder_;

    // A file system such as btrfs gives its files device numbers of its own
    // (one per subvolume); the disk is the block device it was mounted from.
    static DeviceInfo DescribeThroughMount(std::uint64_t device, const std::string& samplePath) {
        std::ifstream in("/proc/self/mountinfo");
        const std::string mountinfo((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        const std::string source = MountSourceOf(mountinfo, MountIdOf(samplePath), device);
        struct stat st;
        if (source.empty() || source[0] != '/' || ::stat(source.c_str(), &st) != 0 ||
            !S_ISBLK(st.st_mode))
            return DeviceInfo{device, DeviceKind::Unknown};
        return DescribeBlockDevice("/sys", static_cast<std::uint64_t>(st.st_rdev));
    }

    // The id of the mount that holds the file, where the kernel tells it.
    static std::optional<std::uint64_t> MountIdOf(const std::string& path) {
#ifdef STATX_MNT_ID
        struct statx sx;
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &sx) == 0 &&
            (sx.stx_mask & STATX_MNT_ID) != 0)
            return sx.stx_mnt_id;
#endif
        return std::nullopt;
    }
};

// Undoes the octal escapes (\040 for a space) of a mountinfo field.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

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
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (resolved == nullptr)
        return info;
    std::string disk = resolved;
    std::free(resolved);
    if (Exists(disk + "/partition"))
        disk = Parent(disk);
    std::string line;
    if (ReadFirstLine(disk + "/dev", line))
        ParseDeviceNumber(line, info.id);
    if (ReadFirstLine(disk + "/queue/rotational", line) && !line.empty())
        info.kind = line[0] == '1' ? DeviceKind::Rotational : DeviceKind::SolidState;
    return info;
}

std::string MountSourceOf(std::string_view mountinfo, std::optional<std::uint64_t> mountId,
                          std::uint64_t device) {
    const std::string wanted =
        mountId ? std::to_string(*mountId)
                : std::to_string(major(device)) + ":" + std::to_string(minor(device));
    const std::size_t field = mountId ? 0 : 2;
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
        const std::vector<std::string_view> fields = Fields(mountinfo.substr(at, end - at));
        at = end + 1;
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE ...
        if (fields.size() < 6 || fields[field] != wanted)
            continue;
        const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
        if (fields.end() - dash >= 3)
            return UnescapeMountField(dash[2]);
    }
    return {};
}

std::unique_ptr<DeviceQuery> MakeSystemDeviceQuery() {
    return std::make_unique<SystemDeviceQuery>();
}

} // namespace zavrik::cli
