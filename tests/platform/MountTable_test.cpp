/*
 * Checks parseMountInfo, which turns mountinfo text into mount records, and the two views built
 * from those records. discoverLocalDrives gives one root per local file system or wholly mounted
 * subvolume, and virtualMountPoints gives the pseudo file systems' mount points. Each expected
 * root or point ends in "/". The disk-layout cases are tabled in kLayouts and run in one loop.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(MountTable, ParsesMountInfoAndDropsWhatDoesNotParse) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 8:2 / /mnt/my\\040disk rw - xfs /dev/sda2 rw\n"
      "garbage line\n"
      "24 22 x:y / /bad rw - ext4 /dev/sdz rw\n"
      "25 22 0:5 / /proc rw - proc proc rw\n"
      "26 22 8:1 /srv /srv rw - ext4 /dev/sda1 rw\n"
      "27 22 8:3 / /data rw shared:5 master:2 - btrfs /dev/sda3 rw\n"
      "28 22 8:3 / /data-again rw - btrfs /dev/sda3 rw\n"
      "29 22 0:40 / /net rw - nfs server:/x rw\n"
      "30 22 8:4 / /short rw -\n";
  auto mounts = parseMountInfo(text);
  // Of the ten lines, three fail to parse: "garbage line", the non-numeric device "x:y", and
  // "/short" with nothing after the dash. The other seven stay in their original order.
  ASSERT_EQ(mounts.size(), 7u);
  // mounts[1] is the 8:2 line. Its "\040" escape is decoded to a space, and "8:2" splits into
  // major 8 and minor 2.
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
  EXPECT_EQ(mounts[1].fsType, "xfs");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 2u);
  // mounts[4] is the line with id 27, which carries two optional fields.
  EXPECT_EQ(mounts[4].fsType, "btrfs") << "optional fields before the dash are skipped";

  // Block devices of this machine's /sys are not consulted for made-up numbers beyond
  // "removable", which they lack.
  auto drives = discoverLocalDrives(mounts);
  std::vector<std::string> roots;
  for (auto& d : drives) roots.push_back(d.root);
  // Four of the seven are dropped: /proc is pseudo, /net is nfs, /srv binds only the /srv folder
  // of sda1, and /data-again repeats device 8:3. The three kept roots are expected in path order,
  // not text order, since /mnt/my disk came before /data in the text.
  EXPECT_EQ(roots, (std::vector<std::string>{"/", "/data/", "/mnt/my disk/"}))
      << "pseudo, network and partial bind mounts are left out, each device once, in order";
}

// One row per disk layout: the mountinfo lines a machine of that kind shows, and the drives it
// must give. Device numbers are made up, so /sys has no "removable" for them.
struct Layout {
  // Printed with any failing comparison, to say which layout broke.
  const char* name;
  const char* mountinfo;
  std::vector<std::string> drives;
};

// The cases turn on the mount's root field versus subvol=. A btrfs mount counts when it shows a
// whole subvolume, as with Fedora's /root and /home on one device 0:30. A second mount of the same
// subvolume (/mnt/home-again) or a folder inside one (/var/www, /srv/data) is dropped. Without
// subvol=, only root "/" counts, so the old-kernel "/@" mount is left out.
const Layout kLayouts[] = {
    {"Fedora: / is subvolume /root, /home its sibling, /boot ext4",
     "59 1 0:30 /root / rw,relatime shared:1 - btrfs /dev/nvme0n1p3 rw,compress=zstd:1,ssd,"
     "space_cache=v2,subvolid=257,subvol=/root\n"
     "90 59 0:30 /home /home rw,relatime shared:46 - btrfs /dev/nvme0n1p3 rw,compress=zstd:1,ssd,"
     "space_cache=v2,subvolid=256,subvol=/home\n"
     "93 59 259:2 / /boot rw,relatime shared:48 - ext4 /dev/nvme0n1p2 rw\n"
     "96 93 259:1 / /boot/efi rw,relatime shared:50 - vfat /dev/nvme0n1p1 rw,fmask=0077\n",
     {"/", "/boot/", "/boot/efi/", "/home/"}},
    {"Ubuntu on btrfs: @ and @home; @home mounted twice and a folder of @ bound elsewhere",
     "28 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/sda2 rw,space_cache=v2,subvolid=256,"
     "subvol=/@\n"
     "35 28 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/sda2 rw,subvolid=257,"
     "subvol=/@home\n"
     "36 28 0:26 /@home /mnt/home-again rw - btrfs /dev/sda2 rw,subvolid=257,subvol=/@home\n"
     "37 28 0:26 /@/srv/www /var/www rw - btrfs /dev/sda2 rw,subvolid=256,subvol=/@\n",
     {"/", "/home/"}},
    {"openSUSE: / is a snapshot, each of @/home, @/var, @/.snapshots a subvolume of its own",
     "60 1 0:28 /@/.snapshots/1/snapshot / ro,relatime shared:1 - btrfs /dev/vda2 ro,"
     "subvolid=268,subvol=/@/.snapshots/1/snapshot\n"
     "70 60 0:28 /@/home /home rw - btrfs /dev/vda2 rw,subvolid=264,subvol=/@/home\n"
     "71 60 0:28 /@/.snapshots /.snapshots rw - btrfs /dev/vda2 rw,subvolid=267,"
     "subvol=/@/.snapshots\n"
     "72 60 0:28 /@/var /var rw - btrfs /dev/vda2 rw,subvolid=258,subvol=/@/var\n"
     "80 60 0:28 /@/var/lib/data /srv/data rw - btrfs /dev/vda2 rw,subvolid=258,subvol=/@/var\n",
     {"/", "/.snapshots/", "/home/", "/var/"}},
    {"ext4 with a folder bound elsewhere and the whole disk mounted twice",
     "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
     "23 22 8:1 /export /srv/export rw - ext4 /dev/sda1 rw\n"
     "24 22 8:1 / /mnt/again rw - ext4 /dev/sda1 rw\n",
     {"/"}},
    {"xfs root and data",
     "22 1 8:1 / / rw - xfs /dev/sda1 rw,attr2,inode64\n"
     "23 22 8:17 / /data rw - xfs /dev/sdb1 rw\n",
     {"/", "/data/"}},
    {"LVM logical volumes",
     "30 1 253:0 / / rw - ext4 /dev/mapper/vg0-root rw\n"
     "31 30 253:1 / /home rw - xfs /dev/mapper/vg0-home rw\n"
     "32 30 253:2 / /var rw - ext4 /dev/mapper/vg0-var rw\n",
     {"/", "/home/", "/var/"}},
    {"ZFS datasets, each a mount of its own",
     "40 1 0:45 / / rw - zfs rpool/ROOT/debian rw,xattr,posixacl\n"
     "41 40 0:46 / /home rw - zfs rpool/home rw,xattr,posixacl\n"
     "42 41 0:47 / /home/alice rw - zfs rpool/home/alice rw,xattr,posixacl\n"
     "43 40 0:48 / /proc rw - proc proc rw\n",
     {"/", "/home/", "/home/alice/"}},
    {"btrfs without subvol= (old kernels): only a whole file system counts",
     "28 1 0:26 /@ / rw - btrfs /dev/sda2 rw,space_cache\n"
     "29 1 0:27 / /data rw - btrfs /dev/sdb1 rw,space_cache\n",
     {"/data/"}},
};

TEST(MountTable, VirtualFileSystemMountPointsAreTold) {
  const std::string text =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
      "25 24 0:7 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "26 22 0:8 / /dev rw - devtmpfs udev rw\n"
      "27 26 0:9 / /dev/pts rw - devpts devpts rw\n"
      "28 22 0:10 / /run rw - tmpfs tmpfs rw\n"
      "29 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "30 22 0:11 / /mnt/nas rw - nfs4 nas:/x rw\n"
      "31 22 0:12 / / rw - tmpfs tmpfs rw\n";
  // Only the pseudo types (proc, sysfs, cgroup2, devtmpfs, devpts, tmpfs) are listed, each with a
  // trailing slash and in path order. The tmpfs mounted on "/" in the last line is left out.
  EXPECT_EQ(virtualMountPoints(parseMountInfo(text)),
            (std::vector<std::string>{"/dev/", "/dev/pts/", "/proc/", "/run/", "/sys/", "/sys/fs/cgroup/"}))
      << "disks and network shares stay; the root is never hidden";
}

TEST(MountTable, OneDrivePerFileSystemAndMountedSubvolume) {
  for (const auto& layout : kLayouts) {
    std::vector<std::string> roots;
    // Each layout's parsed text goes straight into discoverLocalDrives, and only the roots are
    // compared.
    for (const auto& d : discoverLocalDrives(parseMountInfo(layout.mountinfo))) roots.push_back(d.root);
    EXPECT_EQ(roots, layout.drives) << layout.name;
  }
}

}  // namespace
}  // namespace morvane
