#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One line of /proc/self/mountinfo.
struct MountInfo {
  std::string mountPoint;  // unescaped, without trailing "/" except for "/"
  std::string root;        // the part of the file system mounted there ("/" for a whole one)
  std::string fsType;
  std::string source;      // device path for block-backed mounts; the dataset for ZFS
  std::string subvolume;   // btrfs: the subvolume mounted ("subvol=" of the super options)
  unsigned major = 0, minor = 0;
};

// A catalogued drive: a mount point and, when it holds NTFS on a block device, that device.
struct DriveMount {
  std::string root;          // ends with "/"
  std::string ntfsDevice;    // empty unless the mount is NTFS
};

// Parses mountinfo text; lines that do not parse are left out. Trusts nothing in the text.
std::vector<MountInfo> parseMountInfo(std::string_view text);
std::vector<MountInfo> readMountInfo();

// True when the file system type is one a local disk carries.
bool isDiskFileSystem(std::string_view fsType);
// True for the file systems the kernel makes up (proc, sysfs, devtmpfs, tmpfs, cgroup ...):
// they hold no user files to search.
bool isVirtualFileSystem(std::string_view fsType);
// The mount points (each ending with "/") of virtual file systems, such as /proc/, /sys/,
// /dev/ and /run/; "/" itself is never among them.
std::vector<std::string> virtualMountPoints(const std::vector<MountInfo>& mounts);

// True when the device (or image file) starts with an NTFS boot sector.
bool hasNtfsSignature(const std::string& device);

// True when the mount shows a whole file system or a whole btrfs subvolume, not a folder of one
// bound elsewhere.
bool isWholeMount(const MountInfo& m);

// The local, non-removable disk mounts, in mount-point order: block-backed ones and ZFS
// datasets, one drive per file system and per mounted btrfs subvolume. Bind mounts of a folder
// are left out, and a file system or subvolume mounted twice is taken at its first mount point.
std::vector<DriveMount> discoverLocalDrives(const std::vector<MountInfo>& mounts);

// The drives to catalogue: the given roots when there are any, else $MORVANE_DRIVES ("|"-joined),
// else the discovered local disks. A given root that is the mount point of an NTFS volume is
// read as NTFS.
std::vector<DriveMount> catalogueDrives(const std::vector<std::string>& given);

}  // namespace morvane
