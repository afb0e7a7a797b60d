// Real NTFS volumes made with mkntfs, filled through ntfs-3g, read back with our reader and
// compared with what find saw on the mounted volume.
#include "catalogue/Catalogue.h"
#include "catalogue/ntfs/NtfsReader.h"
#include "support/TempDir.h"

#include <sys/time.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::TempDir;

// One entry of a listing, in a form shared by find output and the catalogue; folders carry size 0.
struct Seen {
  bool folder;
  int64_t size;
  DosDateTime time;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << (s.folder ? "folder" : "file") << " size " << s.size << " time " << s.time;
}

class NtfsImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::runningAsRoot()) GTEST_SKIP() << "making and mounting NTFS images needs root";
    if (!fs::exists("/usr/sbin/mkntfs") && !fs::exists("/sbin/mkntfs"))
      GTEST_SKIP() << "mkntfs is not installed (scripts/install-deps installs ntfs-3g)";
    image = dir.file("volume.img");
    mountPoint = dir.file("mnt");
    fs::create_directories(mountPoint);
    int status = 0;
    // Each test formats a fresh 12 MiB NTFS image with mkntfs.
    runCommand("truncate -s 12M '" + image + "' && mkntfs -F -f -Q -q '" + image +
                   "' >/dev/null 2>&1",
               &status);
    ASSERT_EQ(status, 0) << "mkntfs failed";
  }
  void TearDown() override {
    // Unmounts only if still mounted, so a test that stopped midway does not leave the mount
    // behind.
    if (mounted) runCommand("umount '" + mountPoint + "' 2>/dev/null");
  }
  void mount(const std::string& device) {
    int status = 0;
    runCommand("ntfs-3g '" + device + "' '" + mountPoint + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << "ntfs-3g mount failed";
    mounted = true;
  }
  void unmount() {
    int status = 0;
    runCommand("umount '" + mountPoint + "'", &status);
    ASSERT_EQ(status, 0);
    mounted = false;
  }
  std::string m(const std::string& rel) { return mountPoint + "/" + rel; }
  // Writes size bytes of 'a' to a path under the mount, creating parent folders first.
  void write(const std::string& rel, size_t size) {
    fs::create_directories(fs::path(m(rel)).parent_path());
    std::ofstream(m(rel), std::ios::binary) << std::string(size, 'a');
  }
  void setTime(const std::string& rel, const LocalDateTime& t) {
    // Turns the local date-time into Unix time and sets both access and modification time to it.
    std::time_t u = unixTimeOf(t);
    struct timeval tv[2] = {{u, 0}, {u, 0}};
    ASSERT_EQ(::utimes(m(rel).c_str(), tv), 0);
  }
  // Relative path -> what find printed, for everything below the mount point.
  std::map<std::string, Seen> findListing() {
    std::map<std::string, Seen> out;
    // Each line holds a type letter, size, mtime in fractional seconds and path relative to the
    // mount point, separated by tabs. The fraction is cut off by the time_t cast before conversion
    // to DOS time.
    std::istringstream lines(runCommand("find '" + mountPoint +
                                        "' -mindepth 1 -printf '%y\\t%s\\t%T@\\t%P\\n'"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string type, size, time, path;
      std::getline(f, type, '\t');
      std::getline(f, size, '\t');
      std::getline(f, time, '\t');
      std::getline(f, path);
      bool folder = type == "d";
      out[path] = {folder, folder ? 0 : std::stoll(size),
                   dosDateTimeOf(std::time_t(std::stod(time)))};
    }
    return out;
  }
  // Keys are paths with the root prefix removed, matching find's %P. Unnamed entries and paths
  // isBrokenPath rejects are left out.
  std::map<std::string, Seen> catalogueListing(const CatalogueTables& t, const std::string& root) {
    std::map<std::string, Seen> out;
    for (const auto& f : t.FileInfoArr) {
      std::string p = filePath(t, f);
      if (f.fileName.length && !isBrokenPath(p))
        out[p.substr(root.size())] = {false, f.size(), f.AlteredTime};
    }
    const auto& arr = t.DriveFolders[0].FolderArr;
    for (size_t n = 0; n < arr.size(); ++n) {
      if (!arr[n].FolderName.length) continue;
      std::string p = folderPath(t, 0, int32_t(n));
      if (!isBrokenPath(p)) out[p.substr(root.size())] = {true, 0, arr[n].AlteredTime};
    }
    return out;
  }

  TempDir dir;
  std::string image, mountPoint;
  bool mounted = false;
};

TEST_F(NtfsImageTest, ReadsWhatFindSees) {
  mount(image);
  write("root.txt", 10);
  write("docs/empty.txt", 0);
  write("docs/big.bin", 200000);
  write("docs/sub/note.txt", 1234);
  write("Temp/kept-on-ntfs.txt", 1);
  write(".dot/kept-too.txt", 2);
  write("Ünïcødé name.txt", 3);
  std::string deep;
  for (int i = 1; i <= 25; ++i) deep += "level" + std::to_string(i) + "/";
  write(deep + "deep.txt", 5);
  write("links/original.txt", 7);
  // Adds a second name for the same file.
  fs::create_hard_link(m("links/original.txt"), m("links/second-name.txt"));
  write("LongFileName.txt", 8);
  const char dosName[] = "LONGFI~1.TXT";
  // Gives the file an explicit short name; sizeof - 1 leaves out the terminating NUL. The find
  // listing has no short name, so the full comparison below fails if the short name is catalogued
  // as an extra entry.
  ASSERT_EQ(::setxattr(m("LongFileName.txt").c_str(), "system.ntfs_dos_name", dosName,
                       sizeof dosName - 1, 0), 0);
  write("future.txt", 9);
  setTime("future.txt", {2031, 6, 1, 12, 0, 0});
  // An even seconds value, since DOS times keep seconds in two-second steps and an odd value would
  // not round-trip.
  setTime("docs/sub/note.txt", {2015, 3, 4, 5, 6, 8});
  auto want = findListing();
  unmount();

  RunState state;
  Catalogue catalogue(state);
  // root is only a name; the volume is read from the image file after it is unmounted.
  const std::string root = "/ntfs-volume/";
  // These two times bracket the load, so the stored time of future.txt can be checked against
  // them.
  DosDateTime before = nowDosDateTime();
  catalogue.LoadCatalogue({DriveMount{root, image}}, nullptr);
  DosDateTime after = nowDosDateTime();
  ASSERT_TRUE(state.CatalogueLoaded);
  const CatalogueTables& t = catalogue.tables();
  auto got = catalogueListing(t, root);

  // One record, two names: entered once, under one of them.
  int linkNames = int(got.count("links/original.txt") + got.count("links/second-name.txt"));
  EXPECT_EQ(linkNames, 1);
  for (const char* p : {"links/original.txt", "links/second-name.txt"}) {
    got.erase(p);
    want.erase(p);
  }
  // A time in 2031 is stored as the load time.
  ASSERT_TRUE(got.count("future.txt"));
  EXPECT_GE(got["future.txt"].time, before);
  EXPECT_LE(got["future.txt"].time, after);
  want.erase("future.txt");
  got.erase("future.txt");
  // Folder times are changed by the writes inside them; files are compared in full.
  for (auto& [path, seen] : want)
    if (seen.folder) {
      ASSERT_TRUE(got.count(path)) << path;
      // Folder times are taken from the catalogue, so only presence and kind are compared for
      // folders.
      seen.time = got[path].time;
    }
  EXPECT_EQ(got, want);
  EXPECT_TRUE(got.count(deep + "deep.txt")) << "a 25-level path keeps its root";

  // The contents of $Extend (a system folder below record 16) are catalogued with paths that
  // readers drop.
  bool extendSeen = false;
  for (const auto& f : t.FileInfoArr)
    if (f.ParentNUm == 11) extendSeen = isBrokenPath(filePath(t, f));
  for (const auto& slot : t.DriveFolders[0].FolderArr)
    if (slot.FolderName.length && slot.ParentNUm == 11) extendSeen = true;
  EXPECT_TRUE(extendSeen);
}

TEST_F(NtfsImageTest, LoopDeviceIsDiscoveredAndReadOrWalkedWhenUnreadable) {
  int status = 0;
  std::string loop = runCommand("losetup -f --show '" + image + "'", &status);
  while (!loop.empty() && loop.back() == '\n') loop.pop_back();
  if (status != 0 || loop.empty()) GTEST_SKIP() << "no loop device available";
  // Detaches the loop device when the test body exits, including through a failed ASSERT.
  struct Detach {
    std::string dev;
    ~Detach() { runCommand("losetup -d '" + dev + "'"); }
  } detach{loop};
  mount(loop);
  write("plain.txt", 4);
  write(".hidden/only-ntfs-sees-me.txt", 4);
  // Flushes writes through ntfs-3g so that reading the device directly finds the new files.
  runCommand("sync");

  auto drives = discoverLocalDrives(readMountInfo());
  std::string root = mountPoint + "/";
  auto found = std::find_if(drives.begin(), drives.end(),
                            [&](const DriveMount& d) { return d.root == root; });
  ASSERT_NE(found, drives.end()) << "the fuseblk mount of a loop device is a local disk";
  EXPECT_EQ(found->ntfsDevice, loop) << "recognised as NTFS by its boot sector";
  // Naming the mount folder directly must give the same loop device as discovery.
  auto given = catalogueDrives({mountPoint});
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].ntfsDevice, loop);

  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "device read" : "device unreadable: folder walk");
    RunState state;
    Catalogue catalogue(state);
    // The nonexistent device path makes the device unreadable, so the mounted root is walked as
    // folders.
    catalogue.LoadCatalogue({DriveMount{root, readable ? loop : dir.file("no-such-device")}},
                            nullptr);
    std::set<std::string> names;
    for (const auto& f : catalogue.tables().FileInfoArr)
      names.insert(filePath(catalogue.tables(), f));
    EXPECT_EQ(names.count(root + "plain.txt"), 1u);
    // The walk skips folders beginning with "."; the NTFS reader skips nothing.
    EXPECT_EQ(names.count(root + ".hidden/only-ntfs-sees-me.txt"), readable ? 1u : 0u);
  }
}

}  // namespace
}  // namespace morvane
