// Prefix lookup in the word index against a linear scan of the stored line texts, on a
// synthetic index of about a million distinct words. The scan is the plain reading of the
// buckets: every line of buckets L..20, its word taken before the first "|".
#include "index/IndexStore.h"
#include "index/Tokenizer.h"
#include "index/WordIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <time.h>
#include <unistd.h>

namespace morvane {
namespace {

// Holds the index and, for each bucket, each line rendered as its word followed by "|n" for every
// file number. That is the text the linear scan reads, so both lookups see the same postings.
struct SyntheticIndex {
  WordIndex index;
  // Element b - 1 holds bucket b, since buckets are numbered from 1.
  std::array<std::vector<std::string>, kBucketCount> lineTexts;  // the stored form, per bucket

  SyntheticIndex() {
    std::mt19937 rng(42);
    // Word lengths shaped like natural text: most between 4 and 12 letters.
    std::discrete_distribution<int> length({0, 1, 3, 8, 14, 16, 16, 14, 12, 10, 8, 6, 4, 3, 2, 2, 1, 1, 1, 1, 1});
    // The 30,000 file entries are appended first, so file numbers 1..30000 drawn below name listed
    // files.
    constexpr FileNumber kFiles = 30000;
    for (FileNumber n = 1; n <= kFiles; ++n) index.appendFileEntry("/corpus/f" + std::to_string(n), {});
    for (int i = 0; i < 1000000; ++i) {
      // The distribution yields 0..20 by the weights above; weight 0 at index 0 makes a zero rare,
      // and max(1, ...) rules it out anyway.
      std::string w(static_cast<size_t>(std::max(1, length(rng))), 'a');
      // Skewed letters, so that common prefixes are common.
      for (char& c : w) c = static_cast<char>('a' + std::min<unsigned>(25, static_cast<unsigned>((rng() % 26) * (rng() % 26) / 25)));
      // Each generated word gets one to four postings, each to a random file number.
      const int postings = 1 + static_cast<int>(rng() % 4);
      for (int p = 0; p < postings; ++p) index.addFile(w, 1 + rng() % kFiles);
    }
    // The lines are read under the index's read lock, held until the constructor ends.
    auto lock = index.readLock();
    for (int b = 1; b <= kBucketCount; ++b) {
      for (const auto& line : index.bucket(b).lines()) {
        std::string t = line.word;
        for (FileNumber n : line.files) {
          t += '|';
          t += std::to_string(n);
        }
        lineTexts[static_cast<size_t>(b - 1)].push_back(std::move(t));
      }
    }
  }
};

SyntheticIndex& synthetic() {
  static SyntheticIndex s;
  return s;
}

// The queries are fixed three-letter prefixes; each benchmark cycles through all eight, so each is
// timed about equally often.
const char* const kQueries[] = {"abc", "bad", "cab", "ead", "fig", "lan", "qua", "zed"};

void BM_PrefixLookup_Index(benchmark::State& state) {
  auto& s = synthetic();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const std::string_view q = kQueries[i++ % std::size(kQueries)];
    auto lock = s.index.readLock();
    // Only buckets from the query's length up are visited, the same range the scan reads. Postings
    // are counted by the size of each matching line's file list.
    for (int b = static_cast<int>(q.size()); b <= kBucketCount; ++b)
      for (uint32_t line : s.index.prefixLines(b, q)) hits += s.index.bucket(b).line(line).files.size();
    benchmark::DoNotOptimize(hits);
  }
  // Averages the accumulated postings over all iterations, which gives postings per query.
  state.counters["postings/query"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrefixLookup_Index);

void BM_PrefixLookup_LinearScan(benchmark::State& state) {
  auto& s = synthetic();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const std::string_view q = kQueries[i++ % std::size(kQueries)];
    for (size_t b = q.size(); b <= kBucketCount; ++b) {
      for (const auto& t : s.lineTexts[b - 1]) {
        // The word is the text before the first "|". A line with no "|" has find return npos, and
        // substr then takes the whole string.
        const std::string_view word = std::string_view(t).substr(0, t.find('|'));
        if (word.empty() || !word.starts_with(q)) continue;
        // Counts each "|", one for each file number appended in the constructor, so this matches
        // files.size() for that line.
        for (size_t p = t.find('|'); p != std::string::npos; p = t.find('|', p + 1)) ++hits;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["postings/query"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrefixLookup_LinearScan);

// CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, so waiting on a shared machine is
// not included.
double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Performs the same loop as BM_PrefixLookup_Index for a single query and returns the count, so the
// ratio benchmark can compare it with the scan.
size_t postingsByIndex(const SyntheticIndex& s, std::string_view q) {
  size_t hits = 0;
  auto lock = s.index.readLock();
  for (int b = static_cast<int>(q.size()); b <= kBucketCount; ++b)
    for (uint32_t line : s.index.prefixLines(b, q)) hits += s.index.bucket(b).line(line).files.size();
  return hits;
}

// Performs the same scan as BM_PrefixLookup_LinearScan for a single query.
size_t postingsByScan(const SyntheticIndex& s, std::string_view q) {
  size_t hits = 0;
  for (size_t b = q.size(); b <= kBucketCount; ++b) {
    for (const auto& t : s.lineTexts[b - 1]) {
      const std::string_view word = std::string_view(t).substr(0, t.find('|'));
      if (word.empty() || !word.starts_with(q)) continue;
      for (size_t p = t.find('|'); p != std::string::npos; p = t.find('|', p + 1)) ++hits;
    }
  }
  return hits;
}

// Both ways over the same queries, on thread CPU time (the machine may be shared): the
// "speedup" counter is scan time / index time. The two must find the same postings.
void BM_PrefixLookup_Ratio(benchmark::State& state) {
  auto& s = synthetic();
  double indexSeconds = 0, scanSeconds = 0;
  for (auto _ : state) {
    for (const char* q : kQueries) {
      double t0 = threadCpuSeconds();
      size_t fast = 0;
      // One index lookup is too short to time alone, so it runs 100 times and the elapsed time is
      // divided by 100 below. The scan runs once.
      for (int r = 0; r < 100; ++r) fast = postingsByIndex(s, q);
      double t1 = threadCpuSeconds();
      size_t slow = postingsByScan(s, q);
      double t2 = threadCpuSeconds();
      // SkipWithError marks the benchmark as failed when the two counts differ.
      if (fast != slow) state.SkipWithError("the index and the scan disagree");
      indexSeconds += (t1 - t0) / 100;
      scanSeconds += t2 - t1;
    }
  }
  // For example, 0.5 s of scanning against 0.002 s of index lookups reports a speedup of 250.
  state.counters["speedup"] = scanSeconds / indexSeconds;
}
// Three iterations, each covering all eight queries.
BENCHMARK(BM_PrefixLookup_Ratio)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WholeWordLookup_Index(benchmark::State& state) {
  auto& s = synthetic();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto lock = s.index.readLock();
    // lineOf returns null when the query is not a whole word in the index, and nothing is then
    // added.
    if (const WordLine* l = s.index.lineOf(kQueries[i++ % std::size(kQueries)])) hits += l->files.size();
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_WholeWordLookup_Index);

// Save and load of the same index through the stored form, on the temporary folder.
void BM_SaveAndLoad(benchmark::State& state) {
  auto& s = synthetic();
  // Appending the process id gives each run its own folder; remove_all deletes it after the loop.
  const std::string root = std::filesystem::temp_directory_path().string() + "/morvane-bench-" +
                           std::to_string(::getpid());
  IndexStore store(s.index, root + "/w", root + "/f");
  double saveSeconds = 0, loadSeconds = 0;
  size_t postings = 0, memory = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    store.SaveWordAndFileList();
    auto t1 = std::chrono::steady_clock::now();
    // A fresh WordIndex each iteration makes every load start from empty.
    WordIndex loaded;
    IndexStore reader(loaded, root + "/w", root + "/f");
    RunState run;
    run.ProgramRunning = true;
    reader.LoadIndex(run);
    auto t2 = std::chrono::steady_clock::now();
    saveSeconds += std::chrono::duration<double>(t1 - t0).count();
    loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    // The counters keep the stats of the copy loaded last.
    auto st = loaded.stats();
    postings = st.postings;
    memory = st.memoryBytes;
  }
  std::filesystem::remove_all(root);
  const auto n = static_cast<double>(state.iterations());
  state.counters["save_s"] = saveSeconds / n;
  state.counters["load_s"] = loadSeconds / n;
  state.counters["postings"] = static_cast<double>(postings);
  state.counters["bytes/posting"] = static_cast<double>(memory) / static_cast<double>(postings);
}
BENCHMARK(BM_SaveAndLoad)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_GetDistinctWords(benchmark::State& state) {
  // A megabyte of prose-like text: words of a 50,000-word vocabulary drawn with a Zipf-like
  // skew, capitalised now and then, with punctuation and digits between them.
  std::mt19937 rng(3);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 50000; ++i) {
    // The vocabulary holds 50,000 random words of 3 to 11 letters.
    std::string w(3 + rng() % 9, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    vocabulary.push_back(std::move(w));
  }
  std::string text;
  while (text.size() < (1u << 20)) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    // pow(50000, u) with u in [0, 1) falls in [1, 50000), and minus 1 gives an index in 0..49999
    // weighted toward the front. For example, u = 0.5 gives 223.6, which is index 222, so half of
    // all draws land below 223.
    std::string w = vocabulary[static_cast<size_t>(std::pow(50000.0, u)) - 1];
    // Capitalises the first letter about one word in ten.
    if (rng() % 10 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    text += w;
    text += (rng() % 12 == 0) ? ", 42. " : " ";
  }
  for (auto _ : state) benchmark::DoNotOptimize(GetDistinctWords(text));
  // Reports throughput as bytes of text per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GetDistinctWords);

}  // namespace
}  // namespace morvane
