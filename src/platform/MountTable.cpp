#include "platform/MountTable.h"

#include "base/FileIO.h"
#include "base/PathText.h"
#include "base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>
#include <utility>

namespace morvane {
namespace {

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto oct = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && oct(i + 1) && oct(i + 2) && oct(i + 3)) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

bool parseMajorMinor(std::string_view s, unsigned& major, unsigned& minor) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  auto num = [](std::string_view t, unsigned& v) {
    if (t.empty() || t.size() > 9) return false;
    v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + unsigned(c - '0');
    }
    return true;
  };
  return num(s.substr(0, colon), major) && num(s.substr(colon + 1), minor);
}

// The block device behind the mount: btrfs shows an anonymous device number in mountinfo, so
// the source device's own number is asked first.
bool isRemovable(const MountInfo& m) {
  unsigned major = m.major, minor = m.minor;
  struct stat st{};
  if (::stat(m.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
    major = ::major(st.st_rdev);
    minor = ::minor(st.st_rdev);
  }
  std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  // A partition carries no "removable" of its own; its disk is the parent folder.
  for (const char* rel : {"/removable", "/../removable"}) {
    std::string text;
    if (readWholeFile(base + rel, text) && !text.empty()) return text[0] == '1';
  }
  return false;
}

// The value of "subvol=" in the comma-separated super options, or empty.
std::string subvolumeOption(std::string_view options) {
  size_t pos = 0;
  while (pos <= options.size()) {
    size_t end = options.find(',', pos);
    if (end == std::string_view::npos) end = options.size();
    std::string_view option = options.substr(pos, end - pos);
    if (option.starts_with("subvol=")) return std::string(option.substr(7));
    pos = end + 1;
  }
  return {};
}

bool isNtfsMount(const MountInfo& m) {
  if (m.fsType == "ntfs" || m.fsType == "ntfs3") return true;
  return m.fsType == "fuseblk" && hasNtfsSignature(m.source);
}

}  // namespace

std::vector<MountInfo> parseMountInfo(std::string_view text) {
  std::vector<MountInfo> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    auto f = fields(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - fstype source superoptions
    auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    if (f.size() < 6 || dash == f.end() || dash < f.begin() + 6 || f.end() - dash < 3) continue;
    MountInfo m;
    if (!parseMajorMinor(f[2], m.major, m.minor)) continue;
    m.root = unescape(f[3]);
    m.mountPoint = unescape(f[4]);
    m.fsType = unescape(dash[1]);
    m.source = unescape(dash[2]);
    if (m.fsType == "btrfs" && f.end() - dash > 3) m.subvolume = unescape(subvolumeOption(dash[3]));
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<MountInfo> readMountInfo() {
  std::string text;
  return readWholeFile("/proc/self/mountinfo", text) ? parseMountInfo(text)
                                                      : std::vector<MountInfo>{};
}

bool isDiskFileSystem(std::string_view fsType) {
  static constexpr std::array<std::string_view, 15> kDisk = {
      "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "ntfs", "ntfs3",
      "vfat", "exfat", "jfs", "reiserfs", "hfsplus", "fuseblk", "zfs"};
  return std::find(kDisk.begin(), kDisk.end(), fsType) != kDisk.end();
}

bool isVirtualFileSystem(std::string_view fsType) {
  static constexpr std::array<std::string_view, 26> kVirtual = {
      "proc",      "sysfs",     "devtmpfs", "devpts",     "tmpfs",    "ramfs",    "cgroup",
      "cgroup2",   "debugfs",   "tracefs",  "securityfs", "pstore",   "bpf",      "configfs",
      "fusectl",   "mqueue",    "hugetlbfs", "autofs",    "binfmt_misc", "efivarfs", "rpc_pipefs",
      "nsfs",      "selinuxfs", "binder",   "nfsd",       "fuse.gvfsd-fuse"};
  return std::find(kVirtual.begin(), kVirtual.end(), fsType) != kVirtual.end();
}

std::vector<std::string> virtualMountPoints(const std::vector<MountInfo>& mounts) {
  std::vector<std::string> out;
  for (const auto& m : mounts)
    if (m.mountPoint != "/" && isVirtualFileSystem(m.fsType)) out.push_back(withTrailingSlash(m.mountPoint));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool hasNtfsSignature(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[11] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof buf) && std::string_view(buf + 3, 8) == "NTFS    ";
}

bool isWholeMount(const MountInfo& m) {
  if (m.root == "/") return true;
  // A subvolume mount shows the subvolume's path as its root; a bind mount of a folder inside
  // one shows a longer path than the subvolume it lies in.
  return m.fsType == "btrfs" && !m.subvolume.empty() && m.root == m.subvolume;
}

std::vector<DriveMount> discoverLocalDrives(const std::vector<MountInfo>& mounts) {
  std::vector<DriveMount> out;
  // All subvolumes of one btrfs share a device number here, so the root tells them apart.
  std::set<std::tuple<unsigned, unsigned, std::string>> seen;
  std::vector<const MountInfo*> sorted;
  for (const auto& m : mounts) sorted.push_back(&m);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto* a, auto* b) { return a->mountPoint < b->mountPoint; });
  for (const MountInfo* m : sorted) {
    if (!isDiskFileSystem(m->fsType)) continue;
    // A ZFS dataset names its pool, not a device; every other disk mount names a device.
    if (m->fsType != "zfs" && m->source.rfind("/dev/", 0) != 0) continue;
    if (!isWholeMount(*m) || isRemovable(*m)) continue;
    if (!seen.insert({m->major, m->minor, m->root}).second) continue;
    out.push_back({withTrailingSlash(m->mountPoint), isNtfsMount(*m) ? m->source : std::string()});
  }
  return out;
}

std::vector<DriveMount> catalogueDrives(const std::vector<std::string>& given) {
  std::vector<std::string> roots = given;
  if (roots.empty()) {
    const char* env = std::getenv("MORVANE_DRIVES");
    if (env && *env)
      for (auto& r : splitList(env))
        if (!r.empty()) roots.push_back(r);
  }
  auto mounts = readMountInfo();
  if (roots.empty()) return discoverLocalDrives(mounts);
  std::vector<DriveMount> out;
  for (auto& r : roots) {
    // Paths from change events are absolute and resolved; so must the roots be.
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(r, ec), ec);
    DriveMount d{withTrailingSlash(ec ? r : canonical.string()), {}};
    for (const auto& m : mounts)
      if (withTrailingSlash(m.mountPoint) == d.root && m.root == "/" && isNtfsMount(m))
        d.ntfsDevice = m.source;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace morvane
