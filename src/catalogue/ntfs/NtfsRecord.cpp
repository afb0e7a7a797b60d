/*
 * Decodes raw NTFS file records and mapping-pairs arrays without trusting any offset in them.
 * readAt is the one bounded reader; forEachAttribute walks attribute headers for both
 * ReadFileRecord, which pulls out name, parent, size and time for the catalogue, and
 * recordAttributes, which exposes raw attributes to the volume reader. applyFixups has to run on a
 * record first, because until then the last two bytes of each sector hold the sequence number
 * instead of record data. utf8Of and unnamedRecordName build the catalogue's names.
 */
#include "catalogue/ntfs/NtfsRecord.h"

#include <cstring>

namespace morvane {
namespace {

// Copies sizeof(T) bytes only when all of them lie inside the span, checked without ever computing
// offset + sizeof(T), so a huge offset cannot wrap; on false `out` is left as it was.
template <typename T>
bool readAt(std::span<const uint8_t> s, size_t offset, T& out) {
  if (offset > s.size() || s.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, s.data() + offset, sizeof(T));  // NTFS and our targets are little-endian
  return true;
}

constexpr uint32_t kEnd = 0xFFFFFFFF;
constexpr uint32_t kStandardInformation = 0x10;
constexpr uint32_t kFileName = 0x30;
constexpr uint32_t kData = 0x80;
constexpr uint8_t kDosNamespace = 2;

// Calls visit(offset, type, length) for each attribute that lies inside the record.
template <typename Visit>
void forEachAttribute(std::span<const uint8_t> r, Visit&& visit) {
  uint16_t first = 0;
  // The record header's field at offset 20 is the offset of the first attribute.
  if (!readAt(r, 20, first)) return;
  size_t off = first;
  while (true) {
    uint32_t type = 0, length = 0;
    if (!readAt(r, off, type) || type == kEnd) return;
    if (!readAt(r, off + 4, length)) return;
    // The walk advances by the low 16 bits; 0 would never advance, and a length past the
    // record's end cannot be an attribute of it.
    uint32_t step = length & 0xFFFF;
    // The earlier readAt at `off` proves off <= r.size(), so the subtraction cannot wrap; a step
    // of at least 16 also keeps attr[8], which both callers read unchecked, inside the attribute.
    if (step < 16 || step > r.size() - off) return;
    visit(off, type, step);
    off += step;
  }
}

}  // namespace

// The array at usaOffset is the sequence number followed by one saved word per sector; each
// sector's last two bytes must equal the sequence and are then replaced by that sector's saved
// word.
bool applyFixups(std::span<uint8_t> record, uint32_t sectorSize) {
  uint16_t usaOffset = 0, usaCount = 0;
  std::span<const uint8_t> r(record);
  if (sectorSize < 2 || !readAt(r, 4, usaOffset) || !readAt(r, 6, usaCount)) return false;
  // usaCount is checked for 0 first because usaCount - 1 would otherwise become a huge size_t.
  // Example: a 1024-byte record with 512-byte sectors needs usaCount 3, since (3 - 1) * 512 =
  // 1024.
  if (usaCount == 0 || size_t(usaCount - 1) * sectorSize != record.size()) return false;
  if (size_t(usaOffset) + size_t(usaCount) * 2 > record.size()) return false;
  uint16_t sequence = 0;
  // Cannot fail: the check above guarantees usaOffset + 2 bytes fit in the record.
  readAt(r, usaOffset, sequence);
  for (size_t i = 1; i < usaCount; ++i) {
    size_t end = i * sectorSize - 2;
    uint16_t stored = 0;
    readAt(r, end, stored);
    if (stored != sequence) return false;
    std::memcpy(record.data() + end, record.data() + usaOffset + 2 * i, 2);
  }
  return true;
}

std::optional<FileRecordInfo> ReadFileRecord(std::span<const uint8_t> r) {
  // 48 bytes cover every header field read below (offsets 20, 22 and 32).
  if (r.size() < 48 || std::memcmp(r.data(), "FILE", 4) != 0) return std::nullopt;
  uint16_t first = 0, flags = 0;
  readAt(r, 20, first);
  if (first > 1023) return std::nullopt;
  readAt(r, 22, flags);
  FileRecordInfo info;
  info.inUse = flags & 0x0001;
  info.isFolder = flags & 0x0002;
  readAt(r, 32, info.baseRecord);
  // Only the low 48 bits of the reference are the record number; the top 16 bits are a sequence
  // number.
  info.baseRecord &= 0xFFFFFFFFFFFFull;
  bool sawData = false;
  std::u16string dosName;
  forEachAttribute(r, [&](size_t off, uint32_t type, uint32_t length) {
    auto attr = r.subspan(off, length);
    uint8_t nonResident = attr[8];
    if (type == kData) {
      // Only the first $DATA in attribute order sets the size; later ones are ignored.
      if (sawData) return;
      sawData = true;
      // A non-resident attribute keeps its data size at header offset 48; a resident one keeps its
      // value length at offset 16.
      if (nonResident) {
        uint64_t size = 0;
        if (readAt(attr, 48, size)) info.size = int64_t(size);
      } else {
        uint32_t size = 0;
        if (readAt(attr, 16, size)) info.size = size;
      }
      return;
    }
    // $STANDARD_INFORMATION and $FILE_NAME are always resident; a value is read at +24.
    if (nonResident || (type != kStandardInformation && type != kFileName)) return;
    // Clamped so that a short attribute yields an empty value and every read below fails instead
    // of reading past it.
    auto value = attr.subspan(std::min<size_t>(24, attr.size()));
    if (type == kStandardInformation) {
      readAt(value, 8, info.lastWrite);
      return;
    }
    uint64_t parent = 0, size = 0;
    uint8_t count = 0, space = 0;
    // $FILE_NAME value: parent reference at 0, size at 48, name length in UTF-16 units at 64,
    // namespace at 65, name from 66.
    if (!readAt(value, 0, parent) || !readAt(value, 48, size) || !readAt(value, 64, count) ||
        !readAt(value, 65, space))
      return;
    // The name's count * 2 bytes must fit inside the value before they are copied.
    if (value.size() < 66 + size_t(count) * 2) return;
    std::u16string name(count, u'\0');
    std::memcpy(name.data(), value.data() + 66, size_t(count) * 2);
    (space == kDosNamespace ? dosName : info.name) = std::move(name);
    info.hasFileName = true;
    // Only the low 32 bits of the parent reference are kept, which also drops its sequence number.
    info.parent = static_cast<uint32_t>(parent);
    // The $FILE_NAME size is only a fallback: a $DATA that comes later in the record still
    // overwrites it.
    if (!sawData) info.size = int64_t(size);
  });
  // A record named only in the DOS namespace is still found by that name.
  if (info.name.empty()) info.name = std::move(dosName);
  return info;
}

// An attribute whose value or runs offset fails its check is skipped, but the walk still goes on
// to the next one.
std::vector<RawAttribute> recordAttributes(std::span<const uint8_t> r) {
  std::vector<RawAttribute> out;
  forEachAttribute(r, [&](size_t off, uint32_t type, uint32_t length) {
    auto attr = r.subspan(off, length);
    RawAttribute a;
    a.type = type;
    a.nonResident = attr[8];
    if (!a.nonResident) {
      uint32_t size = 0;
      uint16_t valueOffset = 0;
      if (!readAt(attr, 16, size) || !readAt(attr, 20, valueOffset)) return;
      // Written as two comparisons so that valueOffset + size is never computed and cannot
      // overflow.
      if (valueOffset > attr.size() || size > attr.size() - valueOffset) return;
      a.value = attr.subspan(valueOffset, size);
    } else {
      uint16_t runsOffset = 0;
      if (!readAt(attr, 16, a.firstVcn) || !readAt(attr, 32, runsOffset) ||
          !readAt(attr, 48, a.dataSize) || !readAt(attr, 56, a.initializedSize) ||
          runsOffset > attr.size())
        return;
      // The span runs to the attribute's end; decodeDataRuns stops at the terminating 0 byte
      // inside it.
      a.runs = attr.subspan(runsOffset);
    }
    out.push_back(a);
  });
  return out;
}

// Each run starts with a header byte: the low nibble is the byte count of the length, the high
// nibble the byte count of a signed delta from the previous run's cluster. Example: 21 10 00 01
// gives 16 clusters at 0x100 (256); a following 11 08 F0 gives 8 clusters at delta -16, so at
// cluster 240.
std::optional<std::vector<DataRun>> decodeDataRuns(std::span<const uint8_t> p) {
  std::vector<DataRun> runs;
  int64_t lcn = 0;
  size_t i = 0;
  // The array ends at a 0 header byte or at the end of the span, whichever comes first.
  while (i < p.size() && p[i] != 0) {
    unsigned lengthBytes = p[i] & 0x0F, offsetBytes = p[i] >> 4;
    ++i;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 ||
        p.size() - i < lengthBytes + offsetBytes)
      return std::nullopt;
    uint64_t clusters = 0;
    for (unsigned b = 0; b < lengthBytes; ++b) clusters |= uint64_t(p[i + b]) << (8 * b);
    i += lengthBytes;
    DataRun run;
    run.clusters = clusters;
    // No offset bytes means a sparse run: it has no lcn and leaves the running cluster unchanged.
    if (offsetBytes) {
      uint64_t delta = 0;
      for (unsigned b = 0; b < offsetBytes; ++b) delta |= uint64_t(p[i + b]) << (8 * b);
      // Sign-extends when the top bit of the last delta byte is set; eight bytes already fill the
      // whole word.
      if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1)) & 1)
        delta |= ~uint64_t(0) << (8 * offsetBytes);  // sign extension
      i += offsetBytes;
      auto d = static_cast<int64_t>(delta);
      // Checked before adding, because a signed overflow in lcn += d would be undefined.
      if ((d > 0 && lcn > INT64_MAX - d) || (d < 0 && lcn < INT64_MIN - d)) return std::nullopt;
      lcn += d;
      if (lcn < 0) return std::nullopt;
      run.lcn = lcn;
    }
    // A run of zero clusters counts as malformed and rejects the whole array.
    if (clusters == 0) return std::nullopt;
    runs.push_back(run);
  }
  return runs;
}

std::string unnamedRecordName(uint64_t recordNumber) {
  return "\\$### ID=" + std::to_string(recordNumber) + " ###";
}

std::string utf8Of(const std::u16string& s) {
  std::string out;
  // The UTF-16 length is a lower bound on the UTF-8 length, since every unit gives at least one
  // byte.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate followed by a low one combines into one code point: D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // One byte below 0x80, two below 0x800, three below 0x10000, and four up to 0x10FFFF, the
    // largest value a surrogate pair can produce.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace morvane
