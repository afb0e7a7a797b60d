#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct zip;

namespace morvane {

// What one document may cost when its parts are inflated. A zip bomb entry stops at the entry
// cap; many parts, or one part named again and again, stop at the part count or at the budget
// of inflated bytes for the whole archive.
// An entry inflated past this is refused (zip bombs).
inline constexpr size_t kMaxZipEntry = size_t{256} << 20;

struct ZipLimits {
  size_t maxEntry = kMaxZipEntry;
  size_t maxTotal = size_t{512} << 20;
  size_t maxParts = 10000;
};

// A zip archive opened for reading its entries by name. Trusts nothing in the archive: sizes
// in its directory are not believed, names are only ever compared, never used as paths.
class ZipArchive {
public:
  explicit ZipArchive(const std::string& path, ZipLimits limits = {});
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool isOpen() const { return zip_ != nullptr; }

  // The entry named `name`, inflated; false (and `out` empty) when it is missing, damaged,
  // larger than the entry cap, past the archive's budget or past the part count.
  bool read(std::string_view name, std::string& out);

  // True once a read was refused by the part count or the budget: later reads are refused too.
  bool exhausted() const { return exhausted_; }

private:
  struct zip* zip_ = nullptr;
  ZipLimits limits_;
  size_t inflated_ = 0;
  size_t parts_ = 0;
  bool exhausted_ = false;
};

// One entry of a zip archive, inflated; false when it is missing, damaged or larger than
// `maxSize` once inflated.
bool readZipEntry(const std::string& archive, const char* entry, std::string& out,
                  size_t maxSize = kMaxZipEntry);

// The part that `target` names, seen from the part `from` (a relationship target, a manifest
// href): relative to `from`'s folder, or from the root when it starts with "/". "." and ".."
// are resolved; "" when the name climbs out of the archive's root. With `decodeUrl`, "%hh"
// escapes are decoded and a "#fragment" is dropped (EPUB hrefs are URLs).
std::string resolvePartName(std::string_view from, std::string_view target, bool decodeUrl = false);

}  // namespace morvane
