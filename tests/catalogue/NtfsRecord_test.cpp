/*
 * Checks the NTFS decoders against records built byte by byte. RecordBuilder lays out a 1024-byte
 * file record and appends attributes at a running offset, and finish() applies the update
 * sequence. decode() then undoes the fix-ups with applyFixups and reads the record with
 * ReadFileRecord. Further tests feed decodeDataRuns raw run lists, parse a hand-made boot sector,
 * read a whole volume image whose $MFT continues in an extension record, and convert NTFS times to
 * DOS date-times.
 */
#include "catalogue/ntfs/NtfsReader.h"
#include "catalogue/ntfs/NtfsRecord.h"
#include "catalogue/ntfs/NtfsTime.h"
#include "catalogue/ntfs/NtfsVolume.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace morvane {
namespace {

using test::TempDir;

// Builds a 1024-byte file record the way NTFS lays it out, with its update sequence applied.
class RecordBuilder {
public:
  // Header fields sit at fixed offsets: the update sequence array offset at 4, its count at 6 (3
  // is the sequence number plus one entry per 512-byte sector), the first attribute offset at 20
  // and the flags at 22. offset_ starts at 56 because the array ends at 48 + 3 * 2 = 54.
  RecordBuilder() : r_(1024, 0) {
    std::memcpy(r_.data(), "FILE", 4);
    put16(4, 48);  // update sequence array at 48: number + 2 entries
    put16(6, 3);
    put16(20, 56);  // first attribute
    put16(22, 0x0001);
    offset_ = 56;
  }
  // Adds a flag bit on top of the 0x0001 the constructor wrote; decode reports such a record as
  // isFolder.
  RecordBuilder& folder() { put16(22, 0x0003); return *this; }
  // A non-zero base reference at 32 marks an extension record; baseRecord() keeps only its low 48
  // bits.
  RecordBuilder& base(uint64_t ref) { put64(32, ref); return *this; }
  // A 72-byte standard information value with the last write time at byte 8, which decode returns
  // as lastWrite.
  RecordBuilder& standardInformation(uint64_t lastWrite) {
    std::vector<uint8_t> v(72, 0);
    std::memcpy(v.data() + 8, &lastWrite, 8);
    return resident(0x10, v);
  }
  // The value holds the parent reference at 0, the size at 48, the name length in characters at
  // 64, the namespace at 65 and the UTF-16 name from 66. For u"a" the value is 68 bytes and the
  // attribute 96.
  RecordBuilder& fileName(uint64_t parent, const std::u16string& name, uint8_t space,
                          uint64_t size = 0) {
    std::vector<uint8_t> v(66 + name.size() * 2, 0);
    std::memcpy(v.data(), &parent, 8);
    std::memcpy(v.data() + 48, &size, 8);
    v[64] = uint8_t(name.size());
    v[65] = space;
    std::memcpy(v.data() + 66, name.data(), name.size() * 2);
    return resident(0x30, v);
  }
  // The value length of a resident data attribute is what decode reports as the size, so
  // residentData(300) gives 300.
  RecordBuilder& residentData(size_t length) { return resident(0x80, std::vector<uint8_t>(length, 'x')); }
  // A 72-byte non-resident data attribute with only the non-resident flag at 8, the run list
  // offset 64 at 32 and the size at 48. The run bytes are left zero.
  RecordBuilder& nonResidentData(uint64_t size) {
    size_t start = offset_;
    put32(start, 0x80);
    put32(start + 4, 72);
    r_[start + 8] = 1;
    put16(start + 32, 64);
    put64(start + 48, size);
    offset_ += 72;
    return *this;
  }
  // Writes the VCN range at 16 and 24, the same size into all three size fields, and the run bytes
  // at 64. The length rounds 64 + runs up to a multiple of 8, so four run bytes give 72.
  RecordBuilder& nonResident(uint32_t type, uint64_t firstVcn, uint64_t lastVcn, uint64_t size,
                             const std::vector<uint8_t>& runs) {
    size_t start = offset_, length = (64 + runs.size() + 7) & ~size_t(7);
    put32(start, type);
    put32(start + 4, uint32_t(length));
    r_[start + 8] = 1;
    put64(start + 16, firstVcn);
    put64(start + 24, lastVcn);
    put16(start + 32, 64);
    put64(start + 40, size);
    put64(start + 48, size);
    put64(start + 56, size);
    std::memcpy(r_.data() + start + 64, runs.data(), runs.size());
    offset_ += length;
    return *this;
  }
  RecordBuilder& attribute(uint32_t type, const std::vector<uint8_t>& value) {
    return resident(type, value);
  }
  // Raw attribute header with a chosen length field.
  RecordBuilder& rawAttribute(uint32_t type, uint32_t length) {
    // Only type and length are written, and offset_ moves on by 24 whatever the length field says.
    // finish() therefore puts the end marker right after this header.
    put32(offset_, type);
    put32(offset_ + 4, length);
    offset_ += 24;
    return *this;
  }
  // Ends the attribute list with 0xFFFFFFFF and then works on a copy, so r_ keeps the bytes
  // without the update sequence applied.
  std::vector<uint8_t> finish() {
    put32(offset_, 0xFFFFFFFF);
    std::vector<uint8_t> out = r_;
    // Sequence number 7; the sector ends move into the array.
    out[48] = 7;
    // For i = 1 the sector end is 510 and for i = 2 it is 1022. applyFixups must find 7 at both
    // ends and put the saved bytes back.
    for (int i = 1; i <= 2; ++i) {
      size_t end = size_t(i) * 512 - 2;
      out[48 + 2 * i] = out[end];
      out[48 + 2 * i + 1] = out[end + 1];
      out[end] = 7;
      out[end + 1] = 0;
    }
    return out;
  }
  void put16(size_t o, uint16_t v) { std::memcpy(r_.data() + o, &v, 2); }
  void put32(size_t o, uint32_t v) { std::memcpy(r_.data() + o, &v, 4); }
  void put64(size_t o, uint64_t v) { std::memcpy(r_.data() + o, &v, 8); }

private:
  // Shared layout of resident attributes: a 24-byte header with the type, the total length rounded
  // up to 8, the value length at 16 and the value offset 24 at 20. A 72-byte value gives 24 + 72 =
  // 96.
  RecordBuilder& resident(uint32_t type, const std::vector<uint8_t>& value) {
    size_t length = (24 + value.size() + 7) & ~size_t(7);
    put32(offset_, type);
    put32(offset_ + 4, uint32_t(length));
    put32(offset_ + 16, uint32_t(value.size()));
    put16(offset_ + 20, 24);
    std::memcpy(r_.data() + offset_ + 24, value.data(), value.size());
    offset_ += length;
    return *this;
  }
  std::vector<uint8_t> r_;
  // Where the next attribute goes; each builder call advances it by the length it wrote.
  size_t offset_;
};

// The decoded record with its name as UTF-8 (the decoder's name points into the record).
struct Decoded : FileRecordInfo {
  std::string text;
};
// Returns nullopt when the fix-ups fail or ReadFileRecord rejects the record. bytes is freed on
// return, so name, which points into it, is converted to text first and then cleared.
std::optional<Decoded> decode(std::vector<uint8_t> bytes) {
  if (!applyFixups(bytes, 512)) return std::nullopt;
  auto info = ReadFileRecord(bytes);
  if (!info) return std::nullopt;
  Decoded d;
  static_cast<FileRecordInfo&>(d) = *info;
  d.text = utf8OfUtf16le(info->name);
  d.name = {};
  return d;
}

TEST(NtfsRecord, DecodesNamesParentsSizesAndTimes) {
  // Of the three names, the expected one is the middle one, the only one whose namespace is not 2.
  // The parent, 42, comes from the last name. The size 300 comes from the data attribute, not from
  // the 11 stored in the names.
  auto info = decode(RecordBuilder()
                         .standardInformation(133000000000000000ull)
                         .fileName(40, u"REPORT~1.TXT", 2, 11)
                         .fileName(41, u"Report for 2024.txt", 1, 11)
                         .fileName(42, u"SHORT~1", 2, 11)
                         .residentData(300)
                         .finish());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text, "Report for 2024.txt") << "the last name that is not a DOS name";
  EXPECT_EQ(info->parent, 42u) << "the parent of the last name of any kind";
  EXPECT_EQ(info->size, 300);
  EXPECT_EQ(info->lastWrite, 133000000000000000ull);
  EXPECT_FALSE(info->isFolder);
  EXPECT_EQ(info->baseReference, 0u);

  // The name says size 1 but the non-resident data says 5000000000, a value that needs more than
  // 32 bits.
  auto big = decode(RecordBuilder().fileName(5, u"big.bin", 3, 1).nonResidentData(5000000000).finish());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size, 5000000000) << "the data size, not the stale size of the name";

  auto folder = decode(RecordBuilder().folder().fileName(5, u"docs", 1).finish());
  ASSERT_TRUE(folder && folder->isFolder);

  auto extension = decode(RecordBuilder().base(0xABCD000000001234ull).finish());
  ASSERT_TRUE(extension);
  EXPECT_EQ(extension->baseRecord(), 0x1234u) << "low 48 bits";

  auto dosOnly = decode(RecordBuilder().fileName(5, u"ONLYDOS.TXT", 2).finish());
  ASSERT_TRUE(dosOnly);
  EXPECT_EQ(dosOnly->text, "ONLYDOS.TXT");

  // A record with no name attribute has hasFileName false and is listed under unnamedRecordName
  // with its record number.
  auto nameless = decode(RecordBuilder().residentData(3).finish());
  ASSERT_TRUE(nameless);
  EXPECT_FALSE(nameless->hasFileName);
  EXPECT_EQ(unnamedRecordName(77), "\\$### ID=77 ###");
  const uint8_t surrogates[] = {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'a', 0};  // pair, lone half
  EXPECT_EQ(utf8OfUtf16le(surrogates), "\xF0\x9F\x98\x80\xEF\xBF\xBD" "a");
}

// Hostile records: each must give a clear answer and never read outside the record (ASan and
// UBSan watch the reads).
TEST(NtfsRecord, HostileRecords) {
  // Each case builds its bytes when called and states whether decode must accept them and, if so,
  // the UTF-8 name it must give.
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
    bool valid;
    std::string name;
  } cases[] = {
      {"attribute length 0 ends the walk",
       [] { return RecordBuilder().fileName(5, u"a", 1).rawAttribute(0x30, 0).finish(); }, true, "a"},
      {"attribute length past the end",
       [] { return RecordBuilder().rawAttribute(0x30, 5000).finish(); }, true, ""},
      {"attribute length whose low 16 bits are 0",
       [] { return RecordBuilder().rawAttribute(0x10, 0x10000).finish(); }, true, ""},
      {"first attribute offset over 1023",
       [] { RecordBuilder b; b.put16(20, 1024); return b.finish(); }, false, ""},
      {"first attribute offset at the very end",
       [] { RecordBuilder b; b.put16(20, 1020); return b.finish(); }, true, ""},
      {"name length past the record",
       [] {
         RecordBuilder b;
         b.fileName(5, u"x", 1);
         // The name value starts at 56 + 24, and its length byte sits 64 bytes into it, so this
         // one write claims far more characters than the attribute holds. The record must still be
         // accepted, with no name.
         b.put16(56 + 24 + 64, 0x00FF);  // 255 characters, namespace 0
         auto r = b.finish();
         r.resize(1024);
         return r;
       }, true, ""},
      {"bad signature", [] { auto r = RecordBuilder().finish(); r[0] = 'B'; return r; }, false, ""},
      {"torn sector (fix-up mismatch)",
       [] { auto r = RecordBuilder().fileName(5, u"t", 1).finish(); r[1022] = 8; return r; }, false, ""},
      {"update sequence array past the record",
       [] { auto r = RecordBuilder().finish(); r[4] = 0xFE; r[5] = 0x03; return r; }, false, ""},
  };
  // SCOPED_TRACE tags each failure with the case's description; the name is compared only when the
  // record was accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = decode(c.make());
    EXPECT_EQ(info.has_value(), c.valid);
    if (info) {
      EXPECT_EQ(info->text, c.name);
    }
  }
}

TEST(NtfsRecord, DataRuns) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool valid;
    std::vector<std::pair<int64_t, uint64_t>> runs;  // lcn (-1 sparse), clusters
  } cases[] = {
      {{0x21, 0x10, 0x00, 0x01, 0x00}, true, {{256, 16}}},
      {{0x11, 0x08, 0x40, 0x11, 0x04, 0xF0, 0x00}, true, {{64, 8}, {48, 4}}},  // negative delta
      {{0x01, 0x05, 0x00}, true, {{-1, 5}}},                                  // sparse
      {{0x21, 0x10, 0x00}, false, {}},                                        // offset cut off
      {{0x11, 0x04, 0x80, 0x00}, false, {}},                                  // below cluster 0
      {{0x91, 0x01, 0x00}, false, {}},                                        // 9 length bytes
  };
  // A rejected run list must come back as nullopt, not as an empty vector. value_or(-1) lets a
  // sparse run, which has no cluster, match the -1 in the table.
  for (const auto& c : cases) {
    auto runs = decodeDataRuns(c.bytes);
    ASSERT_EQ(runs.has_value(), c.valid);
    if (!runs) continue;
    ASSERT_EQ(runs->size(), c.runs.size());
    for (size_t i = 0; i < runs->size(); ++i) {
      EXPECT_EQ((*runs)[i].lcn.value_or(-1), c.runs[i].first);
      EXPECT_EQ((*runs)[i].clusters, c.runs[i].second);
    }
  }
}

// Uses the geometry that BootSectorGeometry checks, so the reader sees 4096-byte clusters,
// 1024-byte records and the $MFT starting at byte 4 * 4096.
std::vector<uint8_t> bootSector() {
  std::vector<uint8_t> s(512, 0);
  std::memcpy(s.data() + 3, "NTFS    ", 8);
  s[510] = 0x55;
  s[511] = 0xAA;
  s[12] = 0x02;  // 512 bytes per sector
  s[13] = 8;     // 4096-byte clusters
  s[48] = 4;     // $MFT at cluster 4
  s[64] = 0xF6;  // 1024-byte records
  return s;
}

// A volume whose $MFT lies in two extents, the second named only by an extension record that
// the $MFT's attribute list points to, as on a large fragmented volume.
TEST(NtfsVolume, FollowsTheMftIntoExtensionRecords) {
  // The $MFT data is split in two. VCNs 0 to 7 at cluster 4 hold records 0 to 31, and VCNs 8 to 15
  // at cluster 20 hold records 32 to 63, which is what recordByte mirrors. Record 40, for example,
  // lies at 20 * 4096 + 8 * 1024.
  std::vector<uint8_t> image(32 * 4096, 0);
  auto place = [&](uint64_t byte, const std::vector<uint8_t>& bytes) {
    std::memcpy(image.data() + byte, bytes.data(), bytes.size());
  };
  auto recordByte = [](uint64_t n) { return n < 32 ? 4 * 4096 + n * 1024 : 20 * 4096 + (n - 32) * 1024; };
  place(0, bootSector());
  std::vector<uint8_t> list(64, 0);
  // Each attribute list entry is 32 bytes: type 0x80 at 0, entry length at 4, starting VCN at 8
  // and the record reference at 16, with sequence number 1 in its top 16 bits.
  auto entry = [&list](size_t at, uint64_t vcn, uint64_t record) {
    list[at] = 0x80;
    list[at + 4] = 32;
    std::memcpy(list.data() + at + 8, &vcn, 8);
    uint64_t ref = record | (uint64_t(1) << 48);
    std::memcpy(list.data() + at + 16, &ref, 8);
  };
  // Record 0 holds the data from VCN 0 and record 17 the data from VCN 8. Without following the
  // second entry the reader never reaches record 40.
  entry(0, 0, 0);
  entry(32, 8, 17);
  // The base record carries the total data size, 64 records of 1024 bytes, while its own extent
  // stops at VCN 7.
  place(recordByte(0), RecordBuilder().attribute(0x20, list)
                           .nonResident(0x80, 0, 7, 64 * 1024, {0x11, 0x08, 0x04, 0x00})
                           .finish());
  // Reference 1 << 48 is record 0 with sequence 1, which makes record 17 an extension of the $MFT
  // record; its size fields stay 0.
  place(recordByte(17), RecordBuilder().base(uint64_t(1) << 48)
                            .nonResident(0x80, 8, 15, 0, {0x11, 0x08, 0x14, 0x00})
                            .finish());
  // near.txt in record 20 lies in the first extent; far.txt in record 40 lies only in the second.
  place(recordByte(20), RecordBuilder().fileName(5, u"near.txt", 1).residentData(3).finish());
  place(recordByte(40), RecordBuilder().fileName(5, u"far.txt", 1).residentData(4).finish());
  TempDir dir;
  std::string path = dir.file("volume.img");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              std::streamsize(image.size()));

  CatalogueTables t;
  t.DriveLetters = {"/v/"};
  // DriveFolders gets one slot to match the single drive letter.
  t.DriveFolders.resize(1);
  DriveLoad load{t, 0, 0, {}, {}, {}};
  std::string error;
  ASSERT_TRUE(ReadNtfsVolume(load, path, &error)) << error;
  std::vector<std::string> names;
  // The expected list shows that record 0, record 17 and the zero-filled records make no entry.
  for (const auto& f : t.FileInfoArr) names.emplace_back(t.fileName(f));
  EXPECT_EQ(names, (std::vector<std::string>{"far.txt", "near.txt"}))
      << "highest record first; the $MFT's extension record is no entry";
}

TEST(NtfsRecord, BootSectorGeometry) {
  std::vector<uint8_t> s(512, 0);
  std::memcpy(s.data() + 3, "NTFS    ", 8);
  s[510] = 0x55;
  s[511] = 0xAA;
  // The cluster size is the little-endian bytes per sector at 11 times the sectors per cluster at
  // 13: 512 * 8 = 4096.
  s[11] = 0x00; s[12] = 0x02;  // 512 bytes per sector
  s[13] = 8;                   // 4096-byte clusters
  s[48] = 4;                   // $MFT at cluster 4
  s[64] = 0xF6;                // 2^10-byte records
  auto b = parseNtfsBootSector(s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bytesPerCluster, 4096u);
  EXPECT_EQ(b->bytesPerRecord, 1024u);
  EXPECT_EQ(b->mftCluster, 4u);
  s[64] = 0x81;  // 2^127-byte records
  EXPECT_FALSE(parseNtfsBootSector(s));
  s[64] = 0xF6;
  s[13] = 3;  // not a power of two
  EXPECT_FALSE(parseNtfsBootSector(s));
}

TEST(NtfsTime, ConvertsAndReplacesFarFutureTimes) {
  const DosDateTime now = packDosDateTime({2026, 5, 1, 12, 0, 0});
  // Turns Unix seconds into NTFS time: 100-nanosecond ticks counted from 1601, which lies
  // 11644473600 seconds before 1970.
  auto fileTime = [](std::time_t unix) { return uint64_t(unix + 11644473600) * 10000000; };
  std::time_t mid2020 = unixTimeOf({2020, 7, 1, 10, 30, 20});
  EXPECT_EQ(ntfsDosDateTime(fileTime(mid2020), now), packDosDateTime({2020, 7, 1, 10, 30, 20}));
  // 2031 lies after now (2026-05-01), so the far-future time is replaced by now.
  EXPECT_EQ(ntfsDosDateTime(fileTime(unixTimeOf({2031, 1, 1, 0, 0, 0})), now), now);
  EXPECT_EQ(ntfsDosDateTime(0, now), 0) << "1601 is before 1980";
  // The largest tick count gives 0, not now.
  EXPECT_EQ(ntfsDosDateTime(~uint64_t(0), now), 0);
}

}  // namespace
}  // namespace morvane
