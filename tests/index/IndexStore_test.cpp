/*
 * Tests IndexStore, which writes a WordIndex as one file-list file plus numbered bucket files and
 * loads them back into an index. Each StoreFixture points a store at folders in a fresh temporary
 * directory. writeStored lays down hand-made stored files so that the loader can be fed any text,
 * and a later SaveWordAndFileList then shows what the loader kept. In the stored form each
 * file-list line is a path, numbered from 1 in order, and each bucket line is a word followed by
 * bar-separated file numbers, ended with CRLF.
 */
#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "index/IndexStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

struct StoreFixture {
  test::TempDir dir;
  WordIndex index;
  IndexStore store{index, dir.path() + "/Morvane/WordIndex", dir.path() + "/Morvane/FileIndex"};
  RunState state;

  StoreFixture() { state.ProgramRunning = true; }
  std::string bucketFile(int b) const { return test::readFile(store.bucketPath(b)); }
  std::string fileList() const { return test::readFile(store.fileListPath()); }
  // Writes straight to disk at the store's own paths, bypassing WordIndex, so that the test
  // controls every stored byte.
  void writeStored(const std::string& files, std::initializer_list<std::pair<int, std::string>> buckets) {
    makeFolders(store.wordIndexFolder());
    makeFolders(store.fileIndexFolder());
    ASSERT_TRUE(writeFileAtomically(store.fileListPath(), files));
    for (const auto& [b, text] : buckets) ASSERT_TRUE(writeFileAtomically(store.bucketPath(b), text));
  }
};

TEST(IndexStore, WritesTheStoredFormAndReadsItBackUnchanged) {
  StoreFixture f;
  const FileNumber a = f.index.appendFileEntry("/d/a.txt", {});
  const FileNumber b = f.index.appendFileEntry("/d/b.txt", {});
  const FileNumber c = f.index.appendFileEntry("/d/c.txt", {});
  // Words are placed by length: a goes to bucket 1, kiwi and gone to 4, apple to 5, and the
  // 34-letter word to bucket 20.
  for (auto [w, n] : {std::pair{"apple", a}, {"apple", c}, {"kiwi", b}, {"a", a},
                      {"supercalifragilisticexpialidocious", b}, {"gone", b}})
    f.index.addFile(w, n);
  // Taking b out of gone's line leaves that line empty but in its place; the path @@@ marks b as a
  // removed file, and the list stores it as that literal text.
  f.index.removeFileFromLine(4, *f.index.bucket(4).find("gone"), b);
  f.index.setFilePath(b, "@@@");
  ASSERT_TRUE(f.store.SaveWordAndFileList());

  EXPECT_EQ(f.fileList(), "/d/a.txt\r\n@@@\r\n/d/c.txt\r\n");
  EXPECT_EQ(f.bucketFile(1), "a|1\r\n");
  EXPECT_EQ(f.bucketFile(4), "kiwi|2\r\n\r\n");  // the emptied line stays, empty
  EXPECT_EQ(f.bucketFile(5), "apple|1|3\r\n");
  EXPECT_EQ(f.bucketFile(20), "supercalifragilisticexpialidocious|2\r\n");
  // A bucket that no word falls into is still written, as an empty file.
  EXPECT_EQ(f.bucketFile(7), "");

  // Load into a second index and save it elsewhere: byte-identical files.
  WordIndex copy;
  test::TempDir other;
  IndexStore otherStore(copy, other.path() + "/w", other.path() + "/f");
  IndexStore reader(copy, f.store.wordIndexFolder(), f.store.fileIndexFolder());
  auto result = reader.LoadIndex(f.state);
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(result.skippedLines, 0u);
  EXPECT_TRUE(f.state.IndexLoaded);
  // A loaded file entry carries no size, so its size reads as -1.
  EXPECT_EQ(copy.fileInfo(1).fileSize, -1);
  ASSERT_TRUE(otherStore.SaveWordAndFileList());
  for (int bucket = 1; bucket <= kBucketCount; ++bucket)
    EXPECT_EQ(test::readFile(otherStore.bucketPath(bucket)), f.bucketFile(bucket)) << bucket;
  EXPECT_EQ(test::readFile(otherStore.fileListPath()), f.fileList());

  // Saving again with nothing changed leaves the files as they were.
  ASSERT_TRUE(reader.SaveWordAndFileList());
  EXPECT_EQ(f.bucketFile(5), "apple|1|3\r\n");
  EXPECT_EQ(f.bucketFile(4), "kiwi|2\r\n\r\n");
}

// Each row stores one bucket under a three-file list, loads it, then saves it, so
// expectedAfterSave is what the loader kept: numbers must lie in 1 to 3 and appear once, a word
// must fit its bucket's length and the word rule, and a line left with no numbers stays as an
// empty line.
TEST(IndexStore, LoaderTrustsNothing) {
  struct Row {
    const char* what;
    int bucket;
    std::string text;
    std::string expectedAfterSave;  // the bucket as written back
  } rows[] = {
      {"valid lines, LF ends, no final end", 3, "cat|1|2\nfox|3", "cat|1|2\r\nfox|3\r\n"},
      {"empty line kept in place", 3, "cat|1\r\n\r\nfox|2\r\n", "cat|1\r\n\r\nfox|2\r\n"},
      {"number beyond the file list dropped", 3, "cat|1|9\r\n", "cat|1\r\n"},
      {"line left without numbers reads as empty", 3, "cat|9|0\r\nfox|1\r\n", "\r\nfox|1\r\n"},
      {"repeated number kept once", 3, "cat|2|1|2\r\n", "cat|2|1\r\n"},
      {"word of the wrong length", 3, "cats|1\r\nfox|1\r\n", "fox|1\r\n"},
      {"upper case, blanks, ill-formed UTF-8", 3, "Cat|1\r\nc t|1\r\nc\xc3t|1\r\nfox|1\r\n", "fox|1\r\n"},
      {"digits and other scripts are words", 3, "c4t|1\r\nкот|2\r\n", "c4t|1\r\nкот|2\r\n"},
      {"no numbers, empty fields, junk", 3,
       "cat\r\ncat|\r\ncat||1\r\ncat|1x\r\ncat|-1\r\ncat|99999999999\r\n|1\r\nfox|1\r\n", "fox|1\r\n"},
      {"second line of a word skipped", 3, "cat|1\r\ncat|2\r\n", "cat|1\r\n"},
      {"long word in bucket 20", 20, std::string(30, 'z') + "|3\r\n", std::string(30, 'z') + "|3\r\n"},
      {"binary garbage", 5, std::string("\0\xff\r\r\n|||\n", 9), ""},
  };
  for (const auto& r : rows) {
    StoreFixture f;
    f.writeStored("/a\r\n/b\r\n/c\r\n", {{r.bucket, r.text}});
    auto result = f.store.LoadIndex(f.state);
    EXPECT_TRUE(result.completed) << r.what;
    EXPECT_TRUE(f.state.IndexLoaded) << r.what;
    EXPECT_EQ(f.index.fileCount(), 3u) << r.what;
    ASSERT_TRUE(f.store.SaveWordAndFileList()) << r.what;
    EXPECT_EQ(f.bucketFile(r.bucket), r.expectedAfterSave) << r.what;
  }
}

TEST(IndexStore, MissingFilesAndStopping) {
  {  // No file list: nothing to load, IndexLoaded at once.
    StoreFixture f;
    EXPECT_FALSE(f.store.storedIndexExists());
    EXPECT_TRUE(f.store.LoadIndex(f.state).completed);
    EXPECT_TRUE(f.state.IndexLoaded);
    EXPECT_EQ(f.index.fileCount(), 0u);
  }
  {  // Missing buckets are empty; an empty file-list line is a removed file.
    StoreFixture f;
    f.writeStored("/a\r\n\r\n/c\r\n", {{2, "ab|3\r\n"}});
    EXPECT_TRUE(f.store.LoadIndex(f.state).completed);
    auto lock = f.index.readLock();
    EXPECT_EQ(f.index.filePath(2), "@@@");
    EXPECT_EQ(f.index.filePath(3), "/c");
    ASSERT_NE(f.index.lineOf("ab"), nullptr);
    // The number 3 still names /c, because the empty second line keeps its place in the list.
    EXPECT_EQ(f.index.lineOf("ab")->files, (std::vector<FileNumber>{3}));
  }
  {  // The program ending during the load stops it without setting IndexLoaded.
    StoreFixture f;
    f.writeStored("/a\r\n", {{2, "ab|1\r\n"}});
    f.state.ProgramRunning = false;
    EXPECT_FALSE(f.store.LoadIndex(f.state).completed);
    EXPECT_FALSE(f.state.IndexLoaded);
    // The stopped load also leaves the index empty.
    EXPECT_EQ(f.index.fileCount(), 0u);
  }
}

TEST(IndexStore, ListOnlySaveAndPathsWithLineBreaks) {
  StoreFixture f;
  f.index.appendFileEntry("/a", {});
  f.index.addFile("ab", 1);
  ASSERT_TRUE(f.store.SaveWordAndFileList());
  // A line break inside a path would split its list line, so the list writes it as a question mark
  // instead.
  f.index.setFilePath(1, "/odd\nname");
  // A file appended since the full save waits for the save that stores its words.
  f.index.appendFileEntry("/b", {});
  f.index.addFile("ab", 2);
  // Only the renamed first file is listed, because /b has no stored words yet.
  ASSERT_TRUE(f.store.SaveFileList());
  EXPECT_EQ(f.fileList(), "/odd?name\r\n");
  EXPECT_EQ(f.bucketFile(2), "ab|1\r\n");  // buckets untouched by a list-only save
}

TEST(IndexStore, ReplacedIndexClearsOldBucketsBeforeTheNewList) {
  StoreFixture f;
  f.index.appendFileEntry("/old1", {});
  f.index.appendFileEntry("/old2", {});
  f.index.addFile("old", 2);
  ASSERT_TRUE(f.store.SaveWordAndFileList());
  // A new build starts over; its list-only save must not leave "old|2" naming "/new2".
  f.index.clear();
  f.index.appendFileEntry("/new1", {});
  f.index.appendFileEntry("/new2", {});
  ASSERT_TRUE(f.store.SaveFileList());
  EXPECT_EQ(f.fileList(), "/new1\r\n/new2\r\n");
  // The list-only save first empties bucket 3, where old|2 was stored, so no old number can name
  // the new second file.
  EXPECT_EQ(f.bucketFile(3), "");
}

}  // namespace
}  // namespace morvane
