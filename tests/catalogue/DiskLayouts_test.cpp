// The catalogue on the disk layouts Linux machines have: btrfs subvolumes mounted as drives, and
// trees deeper than a path the kernel takes in one call.
#include "catalogue/Catalogue.h"
#include "support/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

namespace morvane {
namespace {

using test::TempDir;

// Collects every catalogued file path into a sorted set while holding the catalogue lock shared,
// so a test can compare whole listings whatever order the tables keep; the callback returns true
// so iteration goes on to the end.
std::set<std::string> cataloguedFiles(const Catalogue& catalogue) {
  std::shared_lock lock(catalogue.CatalogueLock());
  std::set<std::string> out;
  forEachFilePath(catalogue.tables(), [&](std::string path, const FileInfo&) {
    out.insert(std::move(path));
    return true;
  });
  return out;
}

// Removes a folder tree relative to open folders, as deep as it is.
void removeTree(int parent, const char* name) {
  // O_NOFOLLOW keeps a symlink that points at a folder from being entered. If the open fails
  // because the name is missing, not a folder or a link, only the final unlinkat with AT_REMOVEDIR
  // runs.
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    DIR* dir = ::fdopendir(fd);
    // All entries are read before any is removed, so the directory stream is never read while its
    // own contents change.
    std::vector<std::pair<std::string, bool>> entries;
    while (auto* e = ::readdir(dir)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") entries.emplace_back(n, e->d_type == DT_DIR);
    }
    for (const auto& [n, isDir] : entries) {
      // Recursion passes the open descriptor and one short name, so no call ever needs a full
      // path, however deep the tree.
      if (isDir) removeTree(fd, n.c_str());
      else ::unlinkat(fd, n.c_str(), 0);
    }
    ::closedir(dir);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Builds 200 nested folders with mkdirat and openat, each relative to the descriptor of the level
// above, because the whole path would be too long for a single open. Files at levels 150 and 200
// both sit past PATH_MAX, since 150 levels alone are 4,650 bytes, and the catalogue must still
// find both.
TEST(DiskLayouts, WalksPathsLongerThanPathMax) {
  TempDir dir;
  constexpr int kLevels = 200;
  const std::string name(30, 'd');  // 200 levels of 31 bytes: about 6,200 bytes of path
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string deepest = dir.path() + "/";
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << "level " << level;
    int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    deepest += name + "/";
    if (level == 150 || level == kLevels) {
      int file = ::openat(fd, "here.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, "12345", 5), 5);
      ::close(file);
    }
  }
  ::close(fd);
  // Confirms the path really is longer than PATH_MAX; without this check the test could pass
  // without exercising long paths.
  ASSERT_GT(deepest.size(), size_t(PATH_MAX));

  RunState state;
  state.ProgramRunning = true;
  Catalogue catalogue(state);
  // The second DriveMount field is empty, so no device is named and the root folder is walked.
  catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, nullptr);
  auto files = cataloguedFiles(catalogue);
  std::string level150 = dir.path() + "/";
  for (int level = 1; level <= 150; ++level) level150 += name + "/";
  EXPECT_EQ(files, (std::set<std::string>{level150 + "here.txt", deepest + "here.txt"}));
  size_t folders = 0;
  // Only slots with a non-empty FolderName count, so empty slots are ignored. Exactly 200 means
  // each level was recorded once.
  for (const auto& f : catalogue.tables().DriveFolders[0].FolderArr) folders += f.FolderName.length > 0;
  EXPECT_EQ(folders, size_t(kLevels));

  // Cleanup goes through removeTree, relative to a descriptor, because the paths below this folder
  // are too long to pass whole.
  int top = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  removeTree(top, name.c_str());
  ::close(top);
}

// Mounts made for one test, undone in reverse order however the test ends.
class Mounts {
public:
  // Unmounts in the reverse order of mounting, so home and the bind go before root, which they sit
  // inside. Then it detaches the loop device. This runs whether the test passed, failed or was
  // skipped.
  ~Mounts() {
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) test::runCommand("umount " + *it);
    if (!loop_.empty()) test::runCommand("losetup -d " + loop_);
  }
  // Output is discarded; success means a zero exit status.
  bool run(const std::string& command) {
    int status = 0;
    test::runCommand(command + " >/dev/null 2>&1", &status);
    return status == 0;
  }
  // A point is recorded only after its mount succeeds, so the destructor never unmounts something
  // that was not mounted here.
  bool mount(const std::string& options, const std::string& source, const std::string& point) {
    std::filesystem::create_directories(point);
    if (!run("mount " + options + " " + source + " " + point)) return false;
    points_.push_back(point);
    return true;
  }
  // Needs at least one recorded mount. The point is dropped from the list even if umount fails, so
  // the destructor will not try it again.
  bool unmountLast() {
    bool ok = run("umount " + points_.back());
    points_.pop_back();
    return ok;
  }
  // losetup -f --show attaches the image to the first free loop device and prints that device's
  // name. Trailing newlines are stripped, and an empty result means none was attached.
  std::string attachLoop(const std::string& image) {
    loop_ = test::runCommand("losetup -f --show " + image);
    while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
    return loop_;
  }

private:
  std::vector<std::string> points_;
  std::string loop_;
};

// A btrfs image on a loop device: subvolume @ mounted as a root with @home inside it, a
// subvolume nested in @ that has no mount of its own, and a folder of @ bound elsewhere.
TEST(DiskLayouts, BtrfsSubvolumesOnALoopDeviceAreDrives) {
  if (!test::runningAsRoot()) GTEST_SKIP() << "loop devices and mounts need root";
  if (::access("/usr/sbin/mkfs.btrfs", X_OK) != 0 && ::access("/sbin/mkfs.btrfs", X_OK) != 0)
    GTEST_SKIP() << "btrfs-progs is not installed (scripts/install-deps installs it)";
  TempDir dir;
  Mounts mounts;
  const std::string image = dir.file("btrfs.img");
  { std::ofstream(image).close(); }
  // 120u << 20 is 125,829,120 bytes, a 120 MiB image file.
  std::filesystem::resize_file(image, 120u << 20);
  ASSERT_TRUE(mounts.run("mkfs.btrfs -q " + image));
  const std::string device = mounts.attachLoop(image);
  ASSERT_FALSE(device.empty()) << "no loop device";
  // This first mount is the top level of the filesystem, where @ and @home are made side by side
  // and nested is made inside @.
  if (!mounts.mount("-t btrfs", device, dir.file("top")))
    GTEST_SKIP() << "this kernel cannot mount btrfs here";
  ASSERT_TRUE(mounts.run("btrfs subvolume create " + dir.file("top/@")));
  ASSERT_TRUE(mounts.run("btrfs subvolume create " + dir.file("top/@home")));
  ASSERT_TRUE(mounts.run("btrfs subvolume create " + dir.file("top/@/nested")));
  dir.write("top/@/etc.txt", "x");
  dir.write("top/@/nested/inner.txt", "x");
  dir.write("top/@/srv/www/page.html", "x");
  dir.write("top/@home/user.txt", "x");
  // This empty folder in @ becomes the mount point for @home once @ is mounted at root.
  std::filesystem::create_directories(dir.file("top/@/home"));
  // The top-level mount is removed, so the drives found below are only the subvolume mounts and
  // the bind.
  ASSERT_TRUE(mounts.unmountLast());

  const std::string root = dir.file("root"), home = dir.file("root/home");
  ASSERT_TRUE(mounts.mount("-t btrfs -o subvol=@", device, root));
  ASSERT_TRUE(mounts.mount("-t btrfs -o subvol=@home", device, home));
  ASSERT_TRUE(mounts.mount("--bind", dir.file("root/srv/www"), dir.file("www")));

  std::vector<DriveMount> ours;
  // discoverLocalDrives reports every mount on the machine; only those below the temp folder are
  // kept.
  for (const auto& d : discoverLocalDrives(readMountInfo()))
    if (d.root.starts_with(dir.path() + "/")) ours.push_back(d);
  std::vector<std::string> roots;
  for (const auto& d : ours) roots.push_back(d.root);
  EXPECT_EQ(roots, (std::vector<std::string>{root + "/", home + "/"}))
      << "one drive per mounted subvolume; the bound folder is none";

  RunState state;
  state.ProgramRunning = true;
  Catalogue catalogue(state);
  catalogue.LoadCatalogue(ours, nullptr);
  EXPECT_EQ(cataloguedFiles(catalogue),
            (std::set<std::string>{root + "/etc.txt", root + "/nested/inner.txt",
                                   root + "/srv/www/page.html", home + "/user.txt"}))
      << "the nested subvolume belongs to the walk of its mount; /home is walked once, as its own drive";
}

}  // namespace
}  // namespace morvane
