/*
 * Checks how a device number leads to a disk and its kind, how the source of a mount is picked out
 * of mountinfo text, and which statfs magic numbers count as a network. The disk test runs on a
 * folder tree built under the temp directory, so the real disks of the machine play no part:
 * attribute files are written first, then links from device numbers to their folders, and the root
 * of the tree is handed to the lookup. The other two tests pass their whole input as arguments and
 * need no files.
 */
#include "cli/platform/DeviceQuery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/sysmacros.h>

namespace zavrik::cli {
namespace {

namespace fs = std::filesystem;

// A small sysfs: sda (rotational) with partition sda1, nvme0n1 (solid state)
// with partition p2, a device-mapper node, and a disk without a queue folder.
class FakeSysfs : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("zavrik-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // A folder of this name may be left from a run that was cut off, and making a link that
        // already exists throws, so the tree starts from nothing.
        fs::remove_all(root_);
        Disk("devices/pci0000:00/ata1/block/sda", "8:0", "1");
        Partition("devices/pci0000:00/ata1/block/sda/sda1", "8:1");
        Disk("devices/pci0000:00/nvme/block/nvme0n1", "259:0", "0");
        Partition("devices/pci0000:00/nvme/block/nvme0n1/nvme0n1p2", "259:2");
        Disk("devices/virtual/block/dm-0", "254:0", "1");
        Write("devices/virtual/block/odd/dev", "7:9\n");
        // A relative link is resolved from the folder that holds it: from root_/dev/block, the two
        // ".." steps lead back to root_. Links at another depth would need other targets.
        Link("8:0", "../../devices/pci0000:00/ata1/block/sda");
        Link("8:1", "../../devices/pci0000:00/ata1/block/sda/sda1");
        Link("259:0", "../../devices/pci0000:00/nvme/block/nvme0n1");
        Link("259:2", "../../devices/pci0000:00/nvme/block/nvme0n1/nvme0n1p2");
        Link("254:0", "../../devices/virtual/block/dm-0");
        Link("7:9", "../../devices/virtual/block/odd");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Disk(const std::string& folder, const std::string& dev, const std::string& rotational) {
        Write(folder + "/dev", dev + "\n");
        Write(folder + "/queue/rotational", rotational + "\n");
    }
    // A partition gets no queue folder, so the rotational flag of 8:1 can come only from the
    // folder above it, sda.
    void Partition(const std::string& folder, const std::string& dev) {
        Write(folder + "/dev", dev + "\n");
        Write(folder + "/partition", "1\n");
    }
    void Link(const std::string& number, const std::string& target) {
        fs::create_directories(root_ / "dev/block");
        fs::create_directory_symlink(target, root_ / "dev/block" / number);
    }

    fs::path root_;
};

TEST_F(FakeSysfs, RotationalFlagOfTheWholeDisk) {
    struct Case {
        unsigned major, minor;
        DeviceKind kind;
        std::uint64_t id;
    };
    // Traced for 259:2: its link ends at nvme0n1p2, which has a partition file and no queue; the
    // parent folder holds dev 259:0 and rotational 0, hence SolidState with the id of 259:0. The
    // Unknown cases keep the number they were asked about as their id.
    const Case cases[] = {
        {8, 0, DeviceKind::Rotational, makedev(8, 0)},
        {8, 1, DeviceKind::Rotational, makedev(8, 0)}, // a partition answers for its disk
        {259, 0, DeviceKind::SolidState, makedev(259, 0)},
        {259, 2, DeviceKind::SolidState, makedev(259, 0)},
        {254, 0, DeviceKind::Rotational, makedev(254, 0)},
        {7, 9, DeviceKind::Unknown, makedev(7, 9)},   // no queue folder
        {8, 16, DeviceKind::Unknown, makedev(8, 16)}, // not in sysfs at all
        {0, 42, DeviceKind::Unknown, makedev(0, 42)}, // tmpfs, overlay, btrfs
    };
    for (const Case& c : cases) {
        const DeviceInfo info = DescribeBlockDevice(root_.string(), makedev(c.major, c.minor));
        EXPECT_EQ(info.kind, c.kind) << c.major << ":" << c.minor;
        EXPECT_EQ(info.id, c.id) << c.major << ":" << c.minor;
    }
}

TEST(DeviceQuery, MountSourceByMountIdOrDeviceNumber) {
    const std::string mountinfo =
        "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "30 21 0:25 / /home rw,relatime shared:5 - btrfs /dev/sda2 rw,space_cache\n"
        "31 21 0:25 /@snap /snap rw shared:6 master:2 - btrfs /dev/sda2 rw\n"
        "40 21 0:40 / /mnt/my\\040disk rw - btrfs /dev/disk\\040x rw\n"
        "41 21 0:41 / /tmp rw - tmpfs tmpfs rw\n"
        "42 21 0:42 / /cut rw -\n"
        "43 21 0:43 / /short";
    // No line has device 0:99, so the first case can find its source by mount id 30 alone. In the
    // opposite case, id 99 is absent and the result is empty although 0:25 is there: a given id
    // does not fall back to the device number.
    const struct {
        std::optional<std::uint64_t> mountId;
        unsigned major, minor;
        std::string source;
    } cases[] = {
        {30, 0, 99, "/dev/sda2"}, // the id decides, not the device number
        {31, 0, 25, "/dev/sda2"}, // optional fields before the dash
        {41, 0, 41, "tmpfs"},     // no device behind it
        {std::nullopt, 0, 25, "/dev/sda2"},
        {std::nullopt, 254, 0, "/dev/vda"},
        {std::nullopt, 0, 40, "/dev/disk x"}, // octal escapes undone
        {99, 0, 25, ""},
        {std::nullopt, 0, 42, ""}, // cut short after the dash
        {std::nullopt, 0, 43, ""},
        {std::nullopt, 8, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountSourceOf(mountinfo, c.mountId, makedev(c.major, c.minor)), c.source)
            << c.mountId.value_or(0) << " " << c.major << ":" << c.minor;
    }
}

TEST(DeviceQuery, NetworkFileSystemsByStatfsMagic) {
    // The CIFS and SMB2 numbers have bit 31 set, so the table holds them unsigned in 64 bits.
    // Sign-extended from a 32-bit int, 0xFF534D42 would become 0xFFFFFFFFFF534D42, a different
    // number.
    const std::pair<std::uint64_t, bool> cases[] = {
        {0x6969, true},      // NFS
        {0xFF534D42, true},  // CIFS
        {0xFE534D42, true},  // SMB2
        {0x01021997, true},  // 9P
        {0x00C36400, true},  // Ceph
        {0xEF53, false},     // ext4
        {0x01021994, false}, // tmpfs
        {0x9123683E, false}, // btrfs
        {0x58465342, false}, // XFS
        {0x794C7630, false}, // overlay
    };
    for (const auto& [magic, network] : cases)
        EXPECT_EQ(IsNetworkFileSystem(magic), network) << std::hex << magic;
}

} // namespace
} // namespace zavrik::cli
