/*
 * Checks a stored word index with gtest expectations, so one call reports every broken line. It
 * scans the raw bucket files for repeated file numbers. It then loads the index through
 * IndexStore, optionally after a writer acquire that completes an interrupted swap. Last, it
 * compares each live file's postings with the words the caller says that file has.
 */
#include "support/IndexInvariants.h"

#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "index/IndexStore.h"
#include "index/Tokenizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace morvane::test {

std::string textOf(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

std::string wordOf(unsigned v) {
  std::string w;
  do {
    // Base-26 digits, lowest first: 0 gives "a", 25 "z", 26 "ab", 27 "bb". The top digit of any
    // number above 0 is never 'a', so distinct numbers give distinct words.
    w += static_cast<char>('a' + v % 26);
    v /= 26;
  } while (v);
  return w;
}

size_t expectStoredIndexConsistent(const std::string& data, const std::string& settingsFile,
                                   const std::function<std::string(const std::string&)>& wordsOf,
                                   const std::function<std::string(const std::string&)>& requiredWordsOf) {
  const std::string w = data + "/Morvane/WordIndex/", f = data + "/Morvane/FileIndex/";
  // The raw buckets first: the loader drops repeated numbers, so they are looked for here.
  for (int b = 1; b <= kBucketCount; ++b) {
    std::string text;
    // A bucket file that cannot be read is skipped.
    if (!readWholeFile(w + std::to_string(b) + ".txt", text)) continue;
    forEachLine(text, [&](std::string_view line) {
      std::set<std::string> seen;
      // Everything after the first '|' is a file number, and each must appear only once on the
      // line.
      for (const auto& field : splitList(std::string(line.substr(line.find('|') + 1)), '|'))
        EXPECT_TRUE(seen.insert(field).second) << "bucket " << b << ": " << line;
    });
  }
  WordIndex index;
  IndexStore store(index, w, f);
  std::optional<SettingsFile> settings;
  if (!settingsFile.empty()) {
    // As the next writer (a resume) finds it: a swap left half done is finished first, with
    // the resume record that goes with it.
    settings.emplace(settingsFile);
    // Acquiring and releasing the writer with the resume record attached is what completes a
    // half-done swap before the load.
    store.useResumeRecord(*settings);
    std::string error;
    EXPECT_TRUE(store.acquireWriter(&error)) << error;
    store.releaseWriter();
  }
  RunState state;
  state.ProgramRunning = true;
  const auto loaded = store.LoadIndex(state);
  EXPECT_TRUE(loaded.completed) << loaded.failure;
  EXPECT_EQ(loaded.skippedLines, 0u);

  std::string paused;
  if (!settingsFile.empty()) paused = SettingsFile(settingsFile).read("CurrentIndexFiles", "CurrentIndexFiles").value_or("");
  auto lock = index.readLock();
  // Files after the recorded one have not been read by the paused build yet.
  FileNumber lastRead = static_cast<FileNumber>(index.fileCount());
  if (!paused.empty()) {
    const auto& files = index.files();
    auto it = std::find(files.begin(), files.end(), paused);
    EXPECT_NE(it, files.end()) << "the resume record names a file the stored list does not hold: " << paused;
    // FileNumber is 1-based: with files {A, B, C} and the record naming B, lastRead is 2 and C's
    // required words are not checked.
    if (it != files.end()) lastRead = static_cast<FileNumber>(it - files.begin() + 1);
  }
  size_t live = 0;
  for (FileNumber n = 1; n <= index.fileCount(); ++n) {
    const std::string path(index.filePath(n));
    // A removed entry keeps its number but is neither counted nor checked.
    if (path == kRemovedFile) continue;
    ++live;
    const auto known = GetDistinctWords(wordsOf(path));
    for (int b = 1; b <= kBucketCount; ++b) {
      for (const auto& line : index.bucket(b).lines()) {
        if (std::find(line.files.begin(), line.files.end(), n) == line.files.end()) continue;
        EXPECT_NE(std::find(known.begin(), known.end(), line.word), known.end())
            << line.word << " is entered under " << path << " (" << n << ")";
      }
    }
    // Files past lastRead may still lack words, but they were checked above for holding no words
    // they do not have.
    if (n > lastRead) continue;
    for (const auto& word : GetDistinctWords(requiredWordsOf(path))) {
      const WordLine* line = index.lineOf(word);
      EXPECT_TRUE(line && std::find(line->files.begin(), line->files.end(), n) != line->files.end())
          << path << " (" << n << ") is listed without its word " << word;
    }
  }
  return live;
}

}  // namespace morvane::test
