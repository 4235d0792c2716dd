/*
 * Tells which files share a disk, and what kind it is, by way of the Windows volume that holds
 * each file's folder. DeviceOf turns a path into an index into a table of volume roots, and
 * Describe takes that index back, so both calls must go to the same object. Network volumes are
 * told from the root's spelling or drive type; the others are opened and asked.
 */
#include "cli/platform/DeviceQuery.h"
#include "cli/platform/Platform_win.h"

#include <windows.h>
#include <winioctl.h>

#include <unordered_map>
#include <vector>

namespace zavrik::cli {
namespace {

constexpr DWORD kLongPathChars = 32768;
// Ids of physical disks carry this bit; ids of volumes that do not say their
// disk are the volume's index.
constexpr std::uint64_t kPhysicalDiskBit = 1ull << 40;

// Keeps the slash: "C:\a.txt" gives "C:\", while "C:" would mean the current folder on that drive.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

// True for "\\server\share\", false for the "\\?\" and "\\.\" prefixes, which can name local
// volumes.
bool IsUncRoot(const std::wstring& root) {
    return root.size() > 2 && root[0] == L'\\' && root[1] == L'\\' && root[2] != L'?' &&
           root[2] != L'.';
}

// Asks the volume's device whether reading it costs a seek, and which disk it is.
DeviceInfo AskVolumeDevice(const std::wstring& root, std::uint64_t volumeIndex) {
    // What a failed step leaves in place: each question below fills in its own field only if it
    // succeeds.
    DeviceInfo info{volumeIndex, DeviceKind::Unknown};
    wchar_t volumeName[MAX_PATH];
    if (!GetVolumeNameForVolumeMountPointW(root.c_str(), volumeName, MAX_PATH))
        return info;
    std::wstring device = volumeName;
    if (!device.empty() && device.back() == L'\\')
        device.pop_back(); // the trailing backslash would open the root folder instead
    // Access 0 is enough for these queries and needs no administrator rights, as reading the
    // volume would.
    HANDLE handle = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return info;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty = {};
    DWORD returned = 0;
    if (DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty,
                        sizeof penalty, &returned, nullptr) &&
        returned >= sizeof penalty)
        info.kind = penalty.IncursSeekPenalty ? DeviceKind::Rotational : DeviceKind::SolidState;
    // The partition number is left out of the id, so volumes on one disk fall into one group in
    // PlanReads. Type 7, disk 1 gives 0x10700000001.
    STORAGE_DEVICE_NUMBER number = {};
    if (DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                        &returned, nullptr))
        info.id = kPhysicalDiskBit | (static_cast<std::uint64_t>(number.DeviceType) << 32) |
                  number.DeviceNumber;
    CloseHandle(handle);
    return info;
}

class VolumeDeviceQuery final : public DeviceQuery {
  public:
    // The device number here is the index of the file's volume; folders are
    // remembered, since every file of a folder lies on one volume.
    std::optional<std::uint64_t> DeviceOf(const std::string& path) override {
        const std::wstring folder = FolderOf(WidePath(path));
        auto known = volumeOfFolder_.find(folder);
        if (known != volumeOfFolder_.end())
            return known->second;
        std::vector<wchar_t> root(kLongPathChars);
        if (!GetVolumePathNameW(folder.c_str(), root.data(), kLongPathChars))
            return std::nullopt;
        const std::uint64_t volume = IndexOfVolume(root.data());
        volumeOfFolder_.emplace(folder, volume);
        return volume;
    }

    DeviceInfo Describe(std::uint64_t device, const std::string&) override {
        // Throws std::out_of_range for a number DeviceOf did not hand out.
        const std::wstring& root = volumes_.at(static_cast<std::size_t>(device));
        if (IsUncRoot(root) || GetDriveTypeW(root.c_str()) == DRIVE_REMOTE)
            return DeviceInfo{device, DeviceKind::Network};
        return AskVolumeDevice(root, device);
    }

  private:
    // Ignores case, so "C:\" and "c:\" get one index.
    std::uint64_t IndexOfVolume(const std::wstring& root) {
        for (std::size_t i = 0; i < volumes_.size(); ++i)
            if (lstrcmpiW(volumes_[i].c_str(), root.c_str()) == 0)
                return i;
        volumes_.push_back(root);
        return volumes_.size() - 1;
    }

    std::unordered_map<std::wstring, std::uint64_t> volumeOfFolder_;
    // Only ever appended to, since a position here is the device number already given out.
    std::vector<std::wstring> volumes_;
};

} // namespace

std::unique_ptr<DeviceQuery> MakeSystemDeviceQuery() {
    return std::make_unique<VolumeDeviceQuery>();
}

} // namespace zavrik::cli
