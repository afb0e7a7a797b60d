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
  ASSERT_EQ(mounts.size(), 7u);
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
  EXPECT_EQ(mounts[1].fsType, "xfs");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 2u);
  EXPECT_EQ(mounts[4].fsType, "btrfs") << "optional fields before the dash are skipped";

  // Block devices of this machine's /sys are not consulted for made-up numbers beyond
  // "removable", which they lack.
  auto drives = discoverLocalDrives(mounts);
  std::vector<std::string> roots;
  for (auto& d : drives) roots.push_back(d.root);
  EXPECT_EQ(roots, (std::vector<std::string>{"/", "/data/", "/mnt/my disk/"}))
      << "pseudo, network and partial bind mounts are left out, each device once, in order";
}

}  // namespace
}  // namespace morvane
