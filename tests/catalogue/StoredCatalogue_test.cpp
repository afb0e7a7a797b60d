#include "catalogue/FolderWalk.h"
#include "catalogue/StoredCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace morvane {
namespace {

using test::TempDir;

// Every entry of the tables as text: drives, each folder slot (empty ones too, by number), each
// named file; what a stored copy must give back exactly.
std::vector<std::string> entries(const CatalogueTables& t) {
  std::vector<std::string> out;
  for (size_t d = 0; d < t.DriveCount(); ++d) {
    out.push_back("drive " + t.DriveLetters[d]);
    const auto& arr = t.DriveFolders[d].FolderArr;
    for (size_t n = 0; n < arr.size(); ++n)
      out.push_back("folder " + std::to_string(d) + "/" + std::to_string(n) + " " + std::string(t.folderName(arr[n])) +
                    " parent " + std::to_string(arr[n].ParentNUm) + " time " + std::to_string(arr[n].AlteredTime));
  }
  for (const FileInfo& f : t.FileInfoArr)
    if (f.fileName.length)
      out.push_back(filePath(t, f) + " size " + std::to_string(f.size()) + " time " + std::to_string(f.AlteredTime));
  return out;
}

// Two drives walked from real folders, names in several scripts and cases, one file deleted.
struct Walked {
  TempDir a, b;
  CatalogueTables tables;
  Walked() {
    a.write("Docs/Résumé.TXT", "12345");
    a.write("Docs/deep/er/ΣΟΦΙΑ.md", "x");
    a.write("root.bin", std::string(3000, 'z'));
    a.write("Straße/搜索.txt", "y");
    b.write("only/one.txt", "");
    for (const TempDir* dir : {&a, &b}) {
      const auto slot = static_cast<int32_t>(tables.DriveLetters.size());
      tables.DriveLetters.push_back(dir->path() + "/");
      tables.DriveFolders.emplace_back();
      DriveLoad load{tables, slot, 0, {}, {}, {}};
      ScanFolderTree(load, dir->path() + "/", kRootFolder);
    }
    // A deleted entry is not stored.
    auto it = std::find_if(tables.FileInfoArr.begin(), tables.FileInfoArr.end(),
                           [&](const FileInfo& f) { return tables.fileName(f) == "root.bin"; });
    it->fileName = NameRef{};
  }
  std::vector<std::string> roots() const { return tables.DriveLetters; }
  std::string encoded() const { return encodeStoredCatalogue(tables, {{roots()[0], false}, {roots()[1], true}}, 1700000000); }
};

TEST(StoredCatalogue, GivesBackEveryEntryItWasGiven) {
  Walked w;
  const std::string bytes = w.encoded();
  const StoredCatalogueRead read = decodeStoredCatalogue(bytes, w.roots());
  ASSERT_TRUE(read.loaded()) << read.reason;
  EXPECT_EQ(entries(read.tables), entries(w.tables));
  EXPECT_EQ(read.header.savedAt, 1700000000);
  EXPECT_EQ(read.header.driveCount, 2u);
  EXPECT_EQ(read.header.files, 4u);
  ASSERT_EQ(read.drives.size(), 2u);
  EXPECT_FALSE(read.drives[0].ntfs);
  EXPECT_TRUE(read.drives[1].ntfs);

  // Through the file, mapped.
  TempDir dir;
  const std::string path = dir.write("Catalogue.dat", bytes);
  const StoredCatalogueRead fromFile = readStoredCatalogue(path, w.roots());
  ASSERT_TRUE(fromFile.loaded()) << fromFile.reason;
  EXPECT_EQ(entries(fromFile.tables), entries(w.tables));
  EXPECT_TRUE(readStoredCatalogueHeader(path).loaded());
  EXPECT_EQ(readStoredCatalogue(dir.file("none.dat"), w.roots()).status, StoredCatalogueRead::Status::Missing);
}

TEST(StoredCatalogue, RefusesAFileForOtherDrives) {
  Walked w;
  const StoredCatalogueRead read = decodeStoredCatalogue(w.encoded(), {w.roots()[0]});
  EXPECT_EQ(read.status, StoredCatalogueRead::Status::Refused);
  EXPECT_EQ(read.reason, "it covers other drives");
}

// Every byte of the file, header, body and both checksums alike: one flipped bit anywhere, or the
// file cut at any length, or one byte too many, and the whole file is refused.
TEST(StoredCatalogue, RefusesEveryDamagedOrCutFile) {
  Walked w;
  const std::string good = w.encoded();
  ASSERT_GT(good.size(), kStoredCatalogueHeaderSize + 100);
  for (size_t at = 0; at < good.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ bit);
      const StoredCatalogueRead read = decodeStoredCatalogue(bad, w.roots());
      ASSERT_EQ(read.status, StoredCatalogueRead::Status::Refused) << "byte " << at << " bit " << int(bit);
      ASSERT_FALSE(read.reason.empty());
    }
  }
  for (size_t length = 0; length < good.size(); ++length)
    ASSERT_EQ(decodeStoredCatalogue(good.substr(0, length), w.roots()).status, StoredCatalogueRead::Status::Refused)
        << "cut at " << length;
  EXPECT_EQ(decodeStoredCatalogue(good + '\0', w.roots()).status, StoredCatalogueRead::Status::Refused);
  struct Case {
    size_t at;
    const char* reason;
  } named[] = {{0, "not a stored catalogue (wrong magic)"},
               {40, "its header fails its checksum"},
               {60, "its header fails its checksum"},
               {kStoredCatalogueHeaderSize + 10, "its body fails its checksum"},
               {good.size() - 1, "its body fails its checksum"}};
  for (const Case& c : named) {
    std::string bad = good;
    bad[c.at] = static_cast<char>(bad[c.at] ^ 0x10);
    EXPECT_EQ(decodeStoredCatalogue(bad, w.roots()).reason, c.reason) << c.at;
  }
}

// A header that is sound but whose counts lie (a writer's fault, not damage): the body is not
// read past its end and nothing is used.
TEST(StoredCatalogue, RefusesCountsThatDoNotMatchTheBody) {
  Walked w;
  CatalogueTables fewer = w.tables;
  fewer.FileInfoArr.pop_back();
  std::string good = w.encoded();
  std::string other = encodeStoredCatalogue(fewer, {}, 0);
  // The header of one with the body of the other: their checksums disagree.
  std::string mixed = other.substr(0, kStoredCatalogueHeaderSize) + good.substr(kStoredCatalogueHeaderSize);
  EXPECT_EQ(decodeStoredCatalogue(mixed, w.roots()).status, StoredCatalogueRead::Status::Refused);
}

}  // namespace
}  // namespace morvane
