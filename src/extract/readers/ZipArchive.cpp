/*
 * Wraps a libzip handle opened read-only and reads whole entries by name. Parts read and bytes
 * inflated are counted against ZipLimits, and once the part count or byte budget is passed every
 * later read fails. readZipEntry is a one-shot read with its own archive and entry cap.
 * resolvePartName joins a part reference to the referring part's folder and normalizes it,
 * refusing names above the root.
 */
#include "extract/readers/ZipArchive.h"

#include "base/HexDigit.h"

#include <zip.h>

#include <vector>

namespace morvane {

ZipArchive::ZipArchive(const std::string& path, ZipLimits limits) : limits_(limits) {
  int error = 0;
  // The open error is not kept; on failure zip_ stays null, and every read returns false.
  zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
}

ZipArchive::~ZipArchive() {
  if (zip_) zip_discard(zip_);
}

bool ZipArchive::read(std::string_view name, std::string& out) {
  out.clear();
  if (!zip_ || exhausted_ || name.empty()) return false;
  // The count grows even when the name is missing, so looking up an absent part again and again
  // also uses it up.
  if (parts_ >= limits_.maxParts) {
    exhausted_ = true;
    return false;
  }
  ++parts_;
  std::string entry(name);
  zip_int64_t index = zip_name_locate(zip_, entry.c_str(), 0);
  if (index < 0) return false;
  zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (!file) return false;
  // The directory's size is only a hint for the buffer; it is never more than the cap.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
      (st.valid & ZIP_STAT_SIZE) && st.size <= limits_.maxEntry)
    out.reserve(static_cast<size_t>(st.size));
  // The size in the directory is not trusted: inflation stops at the caps by itself.
  char buffer[65536];
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    auto got = static_cast<size_t>(n);
    if (inflated_ + got > limits_.maxTotal) {
      exhausted_ = true;
      ok = false;
      break;
    }
    // Bytes are counted before the entry cap is tested, so an entry refused for its size still
    // uses the archive's budget.
    inflated_ += got;
    if (out.size() + got > limits_.maxEntry) {
      ok = false;
      break;
    }
    out.append(buffer, got);
  }
  zip_fclose(file);
  // A read that fails partway leaves nothing behind, so false always comes with an empty `out`.
  if (!ok) out.clear();
  return ok;
}

bool readZipEntry(const std::string& archive, const char* entry, std::string& out,
                  size_t maxSize) {
  ZipLimits limits;
  limits.maxEntry = maxSize;
  return ZipArchive(archive, limits).read(entry, out);
}

namespace {

std::string decodePercent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two characters after '%'; "%4" at the end, or "%zz", is copied unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hexDigitValue(s[i + 1]);
      int lo = hexDigitValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::string resolvePartName(std::string_view from, std::string_view target, bool decodeUrl) {
  std::string name;
  if (decodeUrl) {
    // Decoding comes before the split below, so "%2F" acts as a separator.
    target = target.substr(0, target.find('#'));
    name = decodePercent(target);
  } else {
    name = std::string(target);
  }
  if (name.empty()) return {};
  std::string joined;
  // A leading slash yields an empty first segment, which is skipped: "/xl/styles.xml" gives
  // "xl/styles.xml".
  if (name.front() == '/') {
    joined = name;
  } else {
    size_t slash = from.rfind('/');
    // From "word/document.xml", "../media/a.png" joins to "word/../media/a.png" and resolves to
    // "media/a.png". "../../x" climbs past the root and gives "".
    joined = std::string(slash == std::string_view::npos ? std::string_view() : from.substr(0, slash + 1)) + name;
  }
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (segments.empty()) return {};  // out of the archive's root
      segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (auto segment : segments) {
    if (!out.empty()) out.push_back('/');
    out.append(segment);
  }
  return out;
}

}  // namespace morvane
