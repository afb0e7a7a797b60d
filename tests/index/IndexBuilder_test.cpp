/*
 * These tests drive the index builder end to end over a temporary folder that is the engine's only
 * catalogued drive. They check which files a scope selects, that bucket files match a direct
 * transcription and do not depend on the reading-thread count, and that pause, program end and
 * stop leave the expected files and settings behind. They also check match rows produced during a
 * build, and the progress texts and percentages. Each build goes through `build`, which sets
 * ProgramRunning, loads the catalogue once, starts a scope and waits for the run to end.
 * `Recorder` collects what the builder reports, and its `atFile` hook lets a test act at a chosen
 * progress count.
 */
#include "base/Text.h"
#include "engine/Engine.h"
#include "index/IndexBuilder.h"
#include "support/ReferenceWords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <unordered_map>

namespace morvane {
namespace {

// A folder that is the engine's only catalogued drive, with the program and data folders
// inside it (so the builder meets its own files).
struct Drive {
  test::TempDir dir;
  // The program ("home") and data ("data") folders sit inside the catalogued drive, so a scope
  // that names them reaches the builder's own files.
  EngineOptions options() const { return {dir.file("home"), dir.file("data"), {dir.path()}}; }
  std::string path(const std::string& rel) const { return dir.file(rel); }
};

// Everything a listener hears, with hooks run at a chosen file.
struct Recorder : BuildListener {
  std::mutex m;
  std::vector<std::string> mainTexts, lines;
  std::vector<BuildProgress> progress;
  std::vector<FileDataRecord> matches;
  int paused = 0, complete = 0, canceled = 0;
  // This runs after each progress report, outside the lock, so a test can pause, stop or end the
  // program at a chosen file count.
  std::function<void(int64_t current)> atFile;
  void buildText(BuildTextTarget t, const std::string& s) override {
    std::lock_guard l(m);
    (t == BuildTextTarget::MainStatus ? mainTexts : lines).push_back(s);
  }
  void buildProgress(const BuildProgress& p) override {
    {
      std::lock_guard l(m);
      progress.push_back(p);
    }
    if (atFile) atFile(p.current);
  }
  void buildMatch(const FileDataRecord& r) override { matches.push_back(r); }
  void buildPaused() override { ++paused; }
  void buildComplete() override { ++complete; }
  void buildCanceled() override { ++canceled; }
};

// Loads the catalogue of the drive and runs one build of `scope` with `types` to its end.
void build(Engine& engine, const std::vector<std::string>& scope,
           const std::vector<std::string>& types, BuildListener* listener = nullptr) {
  // ProgramRunning must be set before the run starts, because clearing it during a pass ends that
  // pass as a pause (see ProgramEndDuringAPassEndsItAsAPause).
  engine.state().ProgramRunning = true;
  // The catalogue is loaded only once per engine. StopWhileWaitingForTheCatalogue skips this
  // helper so that its build has to wait for the catalogue.
  if (!engine.state().CatalogueLoaded) engine.loadCatalogue();
  IndexBuilder& b = engine.indexBuilder();
  b.setListener(listener);
  // On failure, ASSERT_TRUE returns only from this helper, so the calling test goes on.
  ASSERT_TRUE(b.StartCreatIndex(IndexScope(scope, types)));
  // The wait returns whether the run completed, paused or was canceled.
  b.wait();
}

std::vector<std::string> storedFiles(Engine& engine) {
  std::string text = test::readFile(engine.indexStore().fileListPath());
  return splitLines(text);
}

std::map<std::string, std::string> storedIndex(Engine& engine) {
  std::map<std::string, std::string> out;
  // Every bucket from 1 to kBucketCount is read, including empty ones, together with the file
  // list. This lets two builds be compared byte for byte as one map.
  for (int b = 1; b <= kBucketCount; ++b)
    out[std::to_string(b) + ".txt"] = test::readFile(engine.indexStore().bucketPath(b));
  out["file.txt"] = test::readFile(engine.indexStore().fileListPath());
  return out;
}

TEST(IndexBuilder, SelectsEachScopeFileOnceAndLeavesOutTildeDollarAndOwnData) {
  Drive d;
  struct Row {
    const char* file;
    bool taken;
    const char* why;
  } rows[] = {
      {"docs/a.txt", true, "in the outer scope"},
      {"docs/inner/b.txt", true, "below both nested scopes: taken once"},
      {"docs/inner/C.TXT", true, "the extension is compared lower-cased"},
      {"docs/~report.txt", false, "a name with ~"},
      {"docs/report$.txt", false, "a name with $"},
      {"docs/notes.pdf", false, "a type outside the list"},
      {"data/Morvane/FileIndex/x.txt", false, "the program's own data folder"},
      {"home/y.txt", false, "the program folder"},
      {"docs/Morvane notes/z.txt", true, "a user folder that merely has the product's name"},
      {"elsewhere/e.txt", false, "outside the scope"},
  };
  for (const auto& r : rows) d.dir.write(r.file, "word\n");
  Engine engine(d.options());
  // The scope nests "docs/inner" inside "docs" and also names the data and program folders, whose
  // files must still be left out.
  build(engine, {d.path("docs/inner"), d.path("docs"), d.path("data"), d.path("home")}, {".txt"});
  auto files = storedFiles(engine);
  for (const auto& r : rows) {
    // Counting occurrences, not just checking presence, catches a file that is listed once for
    // each nested scope that reaches it.
    const auto n = std::count(files.begin(), files.end(), d.path(r.file));
    EXPECT_EQ(n, r.taken ? 1 : 0) << r.file << ": " << r.why;
  }
}

// Words from a small vocabulary, so that lines gather many files.
std::string randomText(std::mt19937& rng) {
  static const char* vocab[] = {"alpha", "beta", "gamma", "delta", "x", "internationalization",
                                "supercalifragilisticexpialidocious", "Mixed", "CASE", "zeta",
                                "Résumé", "Straße", "ПРИВЕТ", "全文搜索", "ガラス", "2024-03-12"};
  std::string t;
  // Each text holds between 5 and 204 words.
  const int n = 5 + static_cast<int>(rng() % 200);
  for (int i = 0; i < n; ++i) {
    t += vocab[rng() % std::size(vocab)];
    // Half of the words get a digit from 0 to 6 appended, giving variants such as "alpha3".
    if (rng() % 2) t += std::to_string(rng() % 7);  // a digit joins the word
    // One separator in five is a line break.
    t += (rng() % 5 == 0) ? "\n" : " ";
  }
  return t;
}

// A direct transcription of the build: files in list order, each distinct word entered in
// order of first occurrence, one line per word.
std::map<std::string, std::string> referenceBuckets(const std::vector<std::string>& files) {
  // Lines are kept per bucket and indexed by bucket number, so slot 0 stays unused.
  std::vector<std::vector<std::string>> lines(kBucketCount + 1);
  // Maps a word to its bucket and its line position there, so that later files append to the line
  // the word got on first sight.
  std::unordered_map<std::string, std::pair<int, size_t>> where;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const auto& w : test::referenceWords(test::readFile(files[i]), true)) {
      // File numbers start at 1 and follow the order of the file list.
      const std::string num = "|" + std::to_string(i + 1);
      auto it = where.find(w);
      if (it == where.end()) {
        // The bucket is the word's reference length, capped at 20. For example, the 34-letter
        // "supercalifragilisticexpialidocious" lands in bucket 20.
        const int b = static_cast<int>(std::min<size_t>(test::referenceLength(w), 20));
        where[w] = {b, lines[b].size()};
        lines[b].push_back(w + num);
      } else {
        lines[it->second.first][it->second.second] += num;
      }
    }
  }
  std::map<std::string, std::string> out;
  for (int b = 1; b <= kBucketCount; ++b) out[std::to_string(b) + ".txt"] = joinLinesCrLf(lines[b]);
  return out;
}

TEST(IndexBuilder, TwoReadingThreadsStoreTheSameBytesAsOneAndAsADirectTranscription) {
  Drive d;
  std::mt19937 rng(7);
  // The 300 files are spread over 13 subfolders, so their list order depends on the walk order.
  for (int i = 0; i < 300; ++i)
    d.dir.write("c/" + std::to_string(i % 13) + "/f" + std::to_string(i) + ".txt", randomText(rng));
  // An empty file still takes a number in the list, which is why the list holds 301 entries.
  d.dir.write("c/empty.txt", "");
  std::map<std::string, std::string> results[2];
  for (int threads : {0, 2}) {
    Engine engine(d.options());
    engine.indexBuilder().setReadThreads(static_cast<size_t>(threads));
    engine.indexBuilder().IndexSpeed = 2;
    build(engine, {d.path("c")}, {".txt"});
    results[threads ? 1 : 0] = storedIndex(engine);
  }
  EXPECT_EQ(results[0], results[1]);
  auto files = splitLines(results[0]["file.txt"]);
  ASSERT_EQ(files.size(), 301u);
  auto reference = referenceBuckets(files);
  // The file list is copied from the build, so this comparison checks only the buckets.
  reference["file.txt"] = results[0]["file.txt"];
  EXPECT_EQ(results[1], reference);
}

TEST(IndexBuilder, PauseQuitRestartProceedEndsWithTheIndexOfAnUninterruptedBuild) {
  Drive d;
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) d.dir.write("p/f" + std::to_string(i) + ".txt", randomText(rng));
  std::map<std::string, std::string> whole;
  {
    Engine engine(d.options());
    build(engine, {d.path("p")}, {".txt"});
    whole = storedIndex(engine);
  }
  std::string recordedPath;
  {
    Engine engine(d.options());
    Recorder rec;
    rec.atFile = [&](int64_t current) {
      // With 40 files the total is 39, so the pause falls at 9/39, which rounds to the 23 saved
      // below.
      if (current == 9) engine.indexBuilder().Pause();
    };
    build(engine, {d.path("p")}, {".txt"}, &rec);
    EXPECT_EQ(rec.paused, 1);
    EXPECT_EQ(rec.complete, 0);
    EXPECT_EQ(rec.mainTexts.back(), "       Index Pause");
    EXPECT_TRUE(engine.indexBuilder().IndexPaused);
    // The saved resume point is the path at list position 9, the file being handled when the pause
    // was requested.
    recordedPath = splitLines(whole["file.txt"])[9];
    EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles"), recordedPath);
    EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "Progress"), "23");  // 900/39
  }
  // A new run: the index is not loaded (as with change monitoring off).
  Engine engine(d.options());
  engine.state().ProgramRunning = true;
  Recorder rec;
  engine.indexBuilder().setListener(&rec);
  PausedBuild paused = engine.indexBuilder().startupCheck();
  ASSERT_TRUE(paused.paused);
  EXPECT_EQ(paused.gauge, 23);
  EXPECT_EQ(paused.statusLine.substr(paused.statusLine.find("\r\n")),
            "\r\nThe last index file : " + recordedPath);
  EXPECT_TRUE(engine.indexBuilder().IndexPaused);
  ASSERT_FALSE(engine.state().IndexLoaded);
  ASSERT_TRUE(engine.indexBuilder().ResumeCreatIndex());
  engine.indexBuilder().wait();
  EXPECT_EQ(rec.complete, 1);
  ASSERT_FALSE(rec.progress.empty());
  // Entry resumes at list position 10, so files 0 to 9 are not entered a second time.
  EXPECT_EQ(rec.progress.front().current, 10) << "proceed starts after the recorded file";
  EXPECT_EQ(rec.progress.back().windowText, "39/39 files indexed");
  EXPECT_EQ(storedIndex(engine), whole);
  // Once the build completes, the resume point is cleared.
  EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles"), std::nullopt);
}

TEST(IndexBuilder, ProgramEndDuringAPassEndsItAsAPause) {
  Drive d;
  // File fi holds one word of 5+i letters, so each file fills its own bucket.
  for (int i = 0; i < 5; ++i) d.dir.write("q/f" + std::to_string(i) + ".txt", "word" + std::string(i + 1, 'a'));
  Engine engine(d.options());
  Recorder rec;
  rec.atFile = [&](int64_t current) {
    if (current == 2) engine.state().ProgramRunning = false;
  };
  build(engine, {d.path("q")}, {".txt"}, &rec);
  EXPECT_EQ(rec.paused, 1);
  const auto files = storedFiles(engine);
  EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles"), files[2]);
  // At file 2 of 4 (five files), the saved progress is 50%.
  EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "Progress"), "50");
  // The files at positions 0..2 were processed: their words (5 + i letters for fi.txt) are in
  // the written buckets, those of the others are not.
  for (size_t pos = 0; pos < files.size(); ++pos) {
    // The character five places from the end of ".../fN.txt" is N.
    const char digit = files[pos][files[pos].size() - 5];
    const int bucket = 5 + (digit - '0');
    EXPECT_EQ(test::readFile(engine.indexStore().bucketPath(bucket)).empty(), pos > 2) << files[pos];
  }
}

// The first engine stores an index. A second engine is then stopped while its build waits for the
// catalogue, and the stored bytes must stay the same.
TEST(IndexBuilder, StopWhileWaitingForTheCatalogueReplacesNothing) {
  Drive d;
  d.dir.write("s/a.txt", "kept");
  Engine engine(d.options());
  build(engine, {d.path("s")}, {".txt"});
  const auto before = storedIndex(engine);
  // The word "kept" has four letters, so it lands in bucket 4.
  ASSERT_NE(before.at("4.txt"), "");

  Engine second(d.options());
  second.state().ProgramRunning = true;
  Recorder rec;
  second.indexBuilder().setListener(&rec);
  ASSERT_FALSE(second.state().CatalogueLoaded);
  ASSERT_TRUE(second.indexBuilder().StartCreatIndex(IndexScope({d.path("s")}, {".txt"})));
  second.indexBuilder().Stop();
  second.indexBuilder().wait();
  EXPECT_EQ(rec.canceled, 1);
  EXPECT_EQ(rec.mainTexts.back(), "Index Canceled");
  EXPECT_FALSE(second.indexBuilder().IndexingRunning);
  EXPECT_EQ(storedIndex(second), before);
}

TEST(IndexBuilder, StopDuringAPassKeepsTheWordsEnteredSoFar) {
  Drive d;
  // File fi holds one word of i+1 letters, so files 0 to 5 fill buckets 1 to 6.
  for (int i = 0; i < 6; ++i) d.dir.write("t/f" + std::to_string(i) + ".txt", std::string(i + 1, 'w'));
  Engine engine(d.options());
  Recorder rec;
  rec.atFile = [&](int64_t current) {
    if (current == 3) engine.indexBuilder().Stop();
  };
  build(engine, {d.path("t")}, {".txt"}, &rec);
  // Stop ends the build as complete ("Index OK") after showing "Index Stop", keeping what was
  // entered so far; it does not pause.
  EXPECT_EQ(rec.complete, 1);
  EXPECT_EQ(rec.paused, 0);
  EXPECT_EQ(rec.mainTexts.back(), "Index OK");
  EXPECT_NE(std::find(rec.mainTexts.begin(), rec.mainTexts.end(), "Index Stop"), rec.mainTexts.end());
  int bucketsWithWords = 0;
  for (int b = 1; b <= 6; ++b) bucketsWithWords += !test::readFile(engine.indexStore().bucketPath(b)).empty();
  EXPECT_EQ(bucketsWithWords, 3) << "files 0..2 entered, file 3 stopped while entering";
  EXPECT_EQ(engine.settings().read("CurrentIndexFiles", "CurrentIndexFiles"), std::nullopt);
}

TEST(IndexBuilder, MatchWhileIndexingGivesRowsWithTheMatchedWords) {
  struct Row {
    const char* search;
    bool contentOn;
    const char* text;
    const char* wordStr;  // nullptr: no row
  } rows[] = {
      {"foo ba", true, "foo bar baz", "foo    bar,baz"},
      {"foo zzz", true, "foo bar", nullptr},
      {" FOO  ", true, "foobar food", "foobar,food"},
      {"foo ba", false, "foo bar baz", nullptr},
      {"", true, "foo", nullptr},
      {"bar foo", true, "foo bar foo", "foo,bar    "},
  };
  for (const auto& r : rows) {
    Drive d;
    const std::string file = d.dir.write("m/a.txt", r.text);
    Engine engine(d.options());
    Recorder rec;
    // The search is set before the build, so each file is matched as it is indexed. With content
    // matching off or an empty search, no row is produced. The rows fix the exact WordStr layout.
    engine.indexBuilder().UserInputChange(r.search, r.contentOn);
    build(engine, {d.path("m")}, {".txt"}, &rec);
    if (!r.wordStr) {
      EXPECT_TRUE(rec.matches.empty()) << r.search;
      continue;
    }
    ASSERT_EQ(rec.matches.size(), 1u) << r.search;
    EXPECT_EQ(rec.matches[0].WordStr, r.wordStr) << r.search;
    EXPECT_EQ(rec.matches[0].filePath, file);
    EXPECT_EQ(rec.matches[0].RecordType, kContentRow);
    // Size1 is the file's size in bytes.
    EXPECT_EQ(rec.matches[0].Size1, static_cast<int64_t>(std::string(r.text).size()));
  }
}

TEST(IndexBuilder, ProgressPercentRoundsHalvesToEven) {
  struct Row {
    int64_t current, total;
    std::optional<int> percent;
  } rows[] = {{1, 8, 12}, {3, 8, 38}, {1, 2, 50}, {2, 3, 67}, {1, 3, 33}, {0, 5, 0},
              {7, 7, 100}, {0, 0, std::nullopt}, {0, -1, std::nullopt}, {1, 200, 0}, {3, 200, 2}};
  for (const auto& r : rows)
    EXPECT_EQ(progressPercent(r.current, r.total), r.percent) << r.current << "/" << r.total;
}

TEST(IndexBuilder, ProgressTextsCountFromZeroToTotal) {
  Drive d;
  for (int i = 0; i < 3; ++i) d.dir.write("g/f" + std::to_string(i) + ".txt", "x");
  Engine engine(d.options());
  Recorder rec;
  build(engine, {d.path("g")}, {".txt"}, &rec);
  // Three files give one report per file, counting 0/2 to 2/2, so the middle report's gauge is
  // 1/2, which is 50.
  ASSERT_EQ(rec.progress.size(), 3u);
  EXPECT_EQ(rec.progress[0].mainText, "      Indexing     0/2 files indexed");
  EXPECT_EQ(rec.progress[1].gauge, 50);
  EXPECT_EQ(rec.progress[2].windowText, "2/2 files indexed");
  EXPECT_EQ(rec.mainTexts.front(), "   Indexing");
  EXPECT_EQ(rec.mainTexts.back(), "Index OK");
}

}  // namespace
}  // namespace morvane
