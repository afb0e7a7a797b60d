/*
 * Writes the catalogue tables as one byte image and reads them back. encodeStoredCatalogue appends
 * the body after a zeroed header: the drive list, then every folder slot drive by drive, then
 * every named file. It fills the header last, since the counts, body length and body checksum are
 * known only then. decodeStoredCatalogue checks the header, body length, body checksum and counts
 * before it rebuilds any table, and refuses with a reason at the first failure. The read functions
 * map the file read-only and pass its bytes to a decoder.
 */
#include "catalogue/StoredCatalogue.h"

#include "base/ByteReader.h"
#include "base/DataFolders.h"
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace morvane {
namespace {

constexpr char kMagic[8] = {'M', 'V', 'C', 'A', 'T', 'L', 'G', 0x1A};

template <class T>
void putAt(std::string& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof(T));
}

StoredCatalogueRead refused(std::string reason) {
  StoredCatalogueRead r;
  r.status = StoredCatalogueRead::Status::Refused;
  r.reason = std::move(reason);
  return r;
}

// The header's checks; on success fills r.header.
bool readHeader(std::string_view bytes, StoredCatalogueRead& r) {
  if (bytes.size() < kStoredCatalogueHeaderSize) {
    r = refused("shorter than its header (" + std::to_string(bytes.size()) + " bytes)");
    return false;
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    r = refused("not a stored catalogue (wrong magic)");
    return false;
  }
  // Reads the header fields in the same order encodeStoredCatalogue writes them, at offsets 8 to
  // 64.
  ByteReader in(bytes.substr(8, kStoredCatalogueHeaderSize - 8));
  uint32_t headerSize = 0, flags = 0;
  uint64_t bodyChecksum = 0, headerChecksum = 0;
  StoredCatalogueHeader& h = r.header;
  in.get(h.version);
  in.get(headerSize);
  in.get(h.driveCount);
  in.get(flags);
  in.get(h.savedAt);
  in.get(h.folders);
  in.get(h.files);
  in.get(h.bodyLength);
  in.get(bodyChecksum);
  in.get(headerChecksum);
  // The checksum covers bytes 0 to 64, which hold the magic and every field before it. It is
  // checked before the version, so damaged bytes are not reported as another version.
  if (headerChecksum != storedChecksum(bytes.substr(0, 64))) {
    r = refused("its header fails its checksum");
    return false;
  }
  // The version and the header size must both equal the constants exactly.
  if (h.version != kStoredCatalogueVersion || headerSize != kStoredCatalogueHeaderSize) {
    r = refused("version " + std::to_string(h.version) + " is not the version this program reads (" +
                std::to_string(kStoredCatalogueVersion) + ")");
    return false;
  }
  return true;
}

}  // namespace

std::string storedCataloguePath(const DataFolders& folders) {
  return folders.getAppDataPath() + "/Morvane/Catalogue.dat";
}

std::string encodeStoredCatalogue(const CatalogueTables& t, const std::vector<StoredDrive>& drives,
                                  int64_t savedAt) {
  // The header is reserved as zeros so that the body can be appended after it.
  std::string out(kStoredCatalogueHeaderSize, '\0');
  uint64_t folders = 0, files = 0;
  for (size_t d = 0; d < t.DriveCount(); ++d) {
    const std::string& root = t.DriveLetters[d];
    putBytes<uint32_t>(out, static_cast<uint32_t>(root.size()));
    out += root;
    // A drive with no StoredDrive entry is stored as not NTFS.
    putBytes<uint8_t>(out, d < drives.size() && drives[d].ntfs ? 1 : 0);
    putBytes<uint32_t>(out, static_cast<uint32_t>(t.DriveFolders[d].FolderArr.size()));
  }
  for (size_t d = 0; d < t.DriveCount(); ++d) {
    // Every folder slot is written, even one with an empty name, so slot numbers read back
    // unchanged. Files with empty names are left out, and the files after them move down.
    for (const FolderInfo& f : t.DriveFolders[d].FolderArr) {
      putText<uint16_t>(out, t.folderName(f));
      putBytes<int32_t>(out, f.ParentNUm);
      // Only the low 32 bits of AlteredTime are stored.
      putBytes<uint32_t>(out, static_cast<uint32_t>(f.AlteredTime));
      ++folders;
    }
  }
  for (const FileInfo& f : t.FileInfoArr) {
    if (f.fileName.length == 0) continue;
    putText<uint16_t>(out, t.fileName(f));
    putBytes<int32_t>(out, f.DriverNum);
    putBytes<int32_t>(out, f.ParentNUm);
    putBytes<int64_t>(out, f.size());
    putBytes<uint32_t>(out, static_cast<uint32_t>(f.AlteredTime));
    ++files;
  }
  const std::string_view body = std::string_view(out).substr(kStoredCatalogueHeaderSize);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  putAt<uint32_t>(out, 8, kStoredCatalogueVersion);
  putAt<uint32_t>(out, 12, static_cast<uint32_t>(kStoredCatalogueHeaderSize));
  putAt<uint32_t>(out, 16, static_cast<uint32_t>(t.DriveCount()));
  // The flags word is always written as 0, and readHeader reads it without checking it.
  putAt<uint32_t>(out, 20, 0);
  putAt<int64_t>(out, 24, savedAt);
  putAt<uint64_t>(out, 32, folders);
  putAt<uint64_t>(out, 40, files);
  putAt<uint64_t>(out, 48, body.size());
  putAt<uint64_t>(out, 56, storedChecksum(body));
  putAt<uint64_t>(out, 64, storedChecksum(std::string_view(out).substr(0, 64)));
  return out;
}

StoredCatalogueRead decodeStoredCatalogue(std::string_view bytes, const std::vector<std::string>& roots) {
  StoredCatalogueRead r;
  if (!readHeader(bytes, r)) return r;
  const StoredCatalogueHeader h = r.header;
  const std::string_view body = bytes.substr(kStoredCatalogueHeaderSize);
  if (body.size() != h.bodyLength)
    return refused("its body holds " + std::to_string(body.size()) + " bytes, its header says " +
                   std::to_string(h.bodyLength));
  uint64_t bodyChecksum = 0;
  // readHeader does not keep the body checksum, so it is read again here from offset 56.
  std::memcpy(&bodyChecksum, bytes.data() + 56, 8);
  if (storedChecksum(body) != bodyChecksum) return refused("its body fails its checksum");
  // Every entry takes at least this many bytes, which bounds what the counts may reserve.
  if (h.files > body.size() / 22 || h.folders > body.size() / 10 || h.driveCount > body.size() / 9)
    return refused("its counts do not fit its size");

  ByteReader in(body);
  CatalogueTables& t = r.tables;
  std::vector<uint32_t> slots;
  // Each drive record holds a length-prefixed root, the NTFS byte and that drive's number of
  // folder slots.
  for (uint32_t d = 0; d < h.driveCount; ++d) {
    uint32_t length = 0, count = 0;
    uint8_t ntfs = 0;
    std::string_view root;
    if (!in.get(length) || !in.take(length, root) || !in.get(ntfs) || !in.get(count))
      return refused("its drive list is cut short");
    t.DriveLetters.emplace_back(root);
    r.drives.push_back({std::string(root), ntfs == 1});
    slots.push_back(count);
  }
  // An empty roots list accepts any drives. Otherwise the stored roots must match it exactly and
  // in the same order.
  if (!roots.empty() && roots != t.DriveLetters) return refused("it covers other drives");
  uint64_t folders = 0;
  for (uint32_t count : slots) folders += count;
  // The per-drive slot counts must add up to the header's folder count. This also bounds the
  // resizes below, since h.folders was already checked against the body size.
  if (folders != h.folders) return refused("its folder count does not match its header");
  t.DriveFolders.resize(h.driveCount);
  for (uint32_t d = 0; d < h.driveCount; ++d) {
    auto& arr = t.DriveFolders[d].FolderArr;
    arr.resize(slots[d]);
    for (FolderInfo& f : arr) {
      std::string_view name;
      uint32_t time = 0;
      if (!in.text<uint16_t>(name) || !in.get(f.ParentNUm) || !in.get(time)) return refused("its folders are cut short");
      f.FolderName = t.names.add(name);
      // A folder's drive is not stored; it comes from the drive whose run of slots the folder is
      // in.
      f.DriverNum = static_cast<int32_t>(d);
      f.AlteredTime = static_cast<DosDateTime>(time);
    }
  }
  t.FileInfoArr.reserve(h.files);
  for (uint64_t i = 0; i < h.files; ++i) {
    std::string_view name;
    FileInfo f;
    int64_t size = 0;
    uint32_t time = 0;
    if (!in.text<uint16_t>(name) || !in.get(f.DriverNum) || !in.get(f.ParentNUm) || !in.get(size) || !in.get(time))
      return refused("its files are cut short");
    // A stored file must have a name and a drive index below the drive count. An empty name or a
    // negative or too large drive refuses the whole file.
    if (name.empty() || f.DriverNum < 0 || static_cast<uint32_t>(f.DriverNum) >= h.driveCount)
      return refused("file entry " + std::to_string(i) + " is not valid");
    f.fileName = t.names.add(name);
    f.setSize(size);
    f.AlteredTime = static_cast<DosDateTime>(time);
    t.FileInfoArr.push_back(f);
  }
  // Every body byte must be used. Leftover bytes refuse the file even though the checksum passed.
  if (!in.whole()) return refused("it holds bytes after its last entry");
  r.status = StoredCatalogueRead::Status::Loaded;
  return r;
}

namespace {

// The file mapped read-only, or why not.
struct MappedFile {
  const char* data = nullptr;
  size_t size = 0;
  bool missing = false;
  std::string error;
  explicit MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // Only a missing file (ENOENT) is told apart; every other open failure is reported as an
      // error.
      missing = errno == ENOENT;
      error = errnoText(path);
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      error = errnoText(path);
    } else if (!S_ISREG(st.st_mode)) {
      error = path + ": not a regular file";
    } else if (st.st_size > 0) {
      // The mapping stays valid after the descriptor is closed below. PROT_READ with MAP_PRIVATE
      // never writes to the file.
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        error = errnoText(path);
      } else {
        data = static_cast<const char*>(p);
        size = static_cast<size_t>(st.st_size);
        ::madvise(p, size, MADV_SEQUENTIAL);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    // Unmaps only when a mapping was made.
    if (data) ::munmap(const_cast<char*>(data), size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
};

template <class Decode>
StoredCatalogueRead readMapped(const std::string& path, Decode&& decode) {
  MappedFile file(path);
  if (file.missing) {
    StoredCatalogueRead r;
    r.status = StoredCatalogueRead::Status::Missing;
    return r;
  }
  if (!file.error.empty()) {
    StoredCatalogueRead r = refused("it could not be read: " + file.error);
    r.status = StoredCatalogueRead::Status::Unreadable;
    return r;
  }
  // A file with no mapping passes an empty view rather than a null pointer.
  return decode(std::string_view(file.data ? file.data : "", file.size));
}

}  // namespace

StoredCatalogueRead readStoredCatalogue(const std::string& path, const std::vector<std::string>& roots) {
  // A file that shrinks while it is mapped would fault: the writer only ever renames a whole
  // new file over it, so the mapped one stays as it was.
  return readMapped(path, [&](std::string_view bytes) { return decodeStoredCatalogue(bytes, roots); });
}

StoredCatalogueRead readStoredCatalogueHeader(const std::string& path) {
  return readMapped(path, [](std::string_view bytes) {
    StoredCatalogueRead r;
    // Only the header is checked here. Loaded means the header passed; the tables stay empty and
    // the body checksum is not checked.
    if (readHeader(bytes, r)) r.status = StoredCatalogueRead::Status::Loaded;
    return r;
  });
}

}  // namespace morvane
