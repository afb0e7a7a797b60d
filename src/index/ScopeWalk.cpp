#include "index/ScopeWalk.h"

#include "base/DosDateTime.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace morvane {
namespace {

void walk(const std::string& folder, std::vector<FileListTempRecord>& out, int depth) {
  if (depth > 256) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) subfolders.push_back(path + "/");
    else if (S_ISREG(st.st_mode))
      out.push_back({path, static_cast<int64_t>(st.st_size), dosDateTimeOf(st.st_mtime)});
  }
  ::closedir(dir);
  for (const auto& s : subfolders) walk(s, out, depth + 1);
}

}  // namespace

std::vector<FileListTempRecord> walkScopeFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> roots;
  for (auto f : folders) {
    if (f.empty()) continue;
    if (f.back() != '/') f += '/';
    roots.push_back(std::move(f));
  }
  std::sort(roots.begin(), roots.end());
  std::vector<FileListTempRecord> out;
  std::string last;
  for (const auto& r : roots) {
    if (!last.empty() && r.starts_with(last)) continue;
    walk(r, out, 0);
    last = r;
  }
  return out;
}

}  // namespace morvane
