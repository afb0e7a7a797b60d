/*
 * Unpacks zip archives with libzip after checking every entry first. listEntries refuses names
 * that escape the target folder, symbolic links and more than 1 GiB of declared content. unpack
 * writes each file beside its place and renames them in only after all were written.
 * inspectArchive runs the same checks on an archive held in memory without writing anything.
 */
#include "update/UnzipFile.h"

#include "base/FileIO.h"
#include "base/PathText.h"

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace morvane {
namespace {

// 1 GiB. It caps both the sum of declared sizes and the bytes actually read, which readEntry
// counts down.
constexpr uint64_t kMaxContent = uint64_t(1) << 30;

struct Entry {
  zip_uint64_t index;
  std::string name;
  bool folder;
  bool executable;
};

using Zip = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Why `name` may not be unpacked into `root` (canonical, with a trailing "/"); empty when it may.
std::string refusal(const std::string& name, const std::string& root) {
  if (name.empty()) return "an entry without a name";
  if (name.front() == '/') return "the absolute name \"" + name + "\"";
  if (name.find('\\') != std::string::npos) return "the name \"" + name + "\" with a backslash";
  // Walking the path parts catches ".." anywhere, as in "a/../../x", not only at the start.
  for (const auto& part : fs::path(name))
    if (part == "..") return "the name \"" + name + "\" that climbs out with \"..\"";
  std::error_code ec;
  // weakly_canonical resolves links that already exist under root, so "link/file" whose link
  // points elsewhere is caught here.
  const std::string landing = fs::weakly_canonical(fs::path(root) / name, ec).string();
  // The added "/" keeps "/opt/app2" from passing as inside "/opt/app/". A name such as "."
  // resolves to root itself and is refused too.
  if (ec || !(landing + "/").starts_with(root) || landing + "/" == root)
    return "the name \"" + name + "\" that lands outside " + root;
  return {};
}

// The archive's entries, or the reason it is refused.
std::string listEntries(zip_t* zip, const std::string& folder, std::vector<Entry>& entries) {
  std::error_code ec;
  // A folder still to be made (`update install --to`) is checked where it will be.
  const fs::path canonical = fs::weakly_canonical(withoutTrailingSlash(folder), ec);
  if (ec) return "the folder " + folder + " cannot be opened";
  // The file system root keeps its single "/" instead of becoming "//".
  const std::string root = canonical.string() == "/" ? "/" : canonical.string() + "/";
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return "entry " + std::to_string(i) + " cannot be read";
    const std::string name = st.name;
    const bool isFolder = !name.empty() && name.back() == '/';
    // A folder entry such as "bin/" is checked as "bin".
    if (std::string why = refusal(isFolder ? name.substr(0, name.size() - 1) : name, root); !why.empty())
      return "the archive holds " + why;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    bool executable = false;
    // Unix entries keep st_mode in the high 16 bits of the external attributes; entries from other
    // systems are neither links nor executable here.
    if (zip_file_get_external_attributes(zip, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
      const mode_t mode = attributes >> 16;
      if (S_ISLNK(mode)) return "the archive holds the symbolic link \"" + name + "\"";
      executable = (mode & 0111) != 0;
    }
    // Only declared sizes are summed here; readEntry enforces the cap on what is really inflated.
    if (st.valid & ZIP_STAT_SIZE) total += st.size;
    if (total > kMaxContent) return "the archive holds more than 1 GiB";
    entries.push_back({static_cast<zip_uint64_t>(i), name, isFolder, executable});
  }
  return {};
}

// The content of one entry; the size in the directory is not trusted, the cap holds anyway.
bool readEntry(zip_t* zip, zip_uint64_t index, std::string& out, uint64_t& budget) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip, index, 0), zip_fclose);
  if (!file) return false;
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    // The budget is shared by all entries of one unpack, so the total, not each entry, stays
    // within the cap.
    if (static_cast<uint64_t>(n) > budget) return false;
    budget -= n;
    out.append(buffer, n);
  }
}

UnzipResult unpack(zip_t* zip, const std::string& folder) {
  UnzipResult result;
  std::vector<Entry> entries;
  // The entries are checked again on the archive actually being read, before any file is written.
  if (result.error = listEntries(zip, folder, entries); !result.error.empty()) return result;
  const fs::path root(folder);
  std::vector<std::pair<std::string, std::string>> staged;  // written beside -> final place
  const auto dropStaged = [&] {
    for (const auto& [temp, place] : staged) ::unlink(temp.c_str());
  };
  uint64_t budget = kMaxContent;
  for (const Entry& entry : entries) {
    std::error_code ec;
    const fs::path place = root / entry.name;
    if (entry.folder) {
      // A failure here is not reported; the write into the folder then fails and reports it.
      fs::create_directories(place, ec);
      continue;
    }
    std::string content;
    fs::create_directories(place.parent_path(), ec);
    // The temporary file sits in the same folder as its place, so the final rename stays on one
    // file system.
    const std::string temp = place.string() + ".update-new";
    if (!readEntry(zip, entry.index, content, budget)) {
      result.error = "the entry \"" + entry.name + "\" cannot be unpacked";
    } else if (!writeFileAtomically(temp, content) || ::chmod(temp.c_str(), entry.executable ? 0755 : 0644) != 0) {
      result.error = "cannot write " + temp;
    }
    // No rename has happened yet, so removing every temporary file leaves the folder unchanged.
    if (!result.error.empty()) {
      ::unlink(temp.c_str());
      dropStaged();
      return result;
    }
    staged.emplace_back(temp, place.string());
  }
  // Second phase: moving in. If one rename fails, the remaining temporary files are removed, but
  // files already renamed stay in place and are not listed in written.
  for (size_t i = 0; i < staged.size(); ++i) {
    if (::rename(staged[i].first.c_str(), staged[i].second.c_str()) != 0) {
      result.error = "cannot replace " + staged[i].second;
      for (size_t j = i; j < staged.size(); ++j) ::unlink(staged[j].first.c_str());
      return result;
    }
    result.written.push_back(staged[i].second);
  }
  result.ok = true;
  return result;
}

}  // namespace

UnzipResult inspectArchive(std::string_view archive, const std::string& folder) {
  UnzipResult result;
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0, libzip does not own the bytes, so archive must outlive the zip handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  Zip zip(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr, zip_discard);
  if (!zip) {
    // A source that zip_open_from_source did not take over must be freed here.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    result.error = "the download is not a zip archive";
    return result;
  }
  zip_error_fini(&error);
  std::vector<Entry> entries;
  if (result.error = listEntries(zip.get(), folder, entries); !result.error.empty()) return result;
  // Entry names, as stored in the archive, not full paths.
  for (const Entry& entry : entries) result.written.push_back(entry.name);
  result.ok = true;
  return result;
}

UnzipResult UnzipFile(const std::string& zipPath, const std::string& folder) {
  int error = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a damaged file fails
  // here.
  Zip zip(zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
  if (!zip) {
    UnzipResult result;
    result.error = zipPath + " is not a readable zip archive";
    return result;
  }
  return unpack(zip.get(), folder);
}

}  // namespace morvane
