// tokenizer_rate NAME FILE... | tokenizer_rate NAME --synthetic BYTES
// The distinct words of each file (as the builder takes them) by the old letters-only tokenizer
// and by the word rule of index/Tokenizer.h, in the same run: the median of 5 passes of each,
// printed as a bench/run ROW in MB per CPU second (new, old) with both sides' byte and word
// counts.
#include "index/DistinctWords.h"
#include "index/Tokenizer.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// ---- the old tokenizer, kept as it was before the word rule: ASCII letters only ----
constexpr std::array<unsigned char, 256> makeLetterTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 'a');
  return t;
}
constexpr std::array<unsigned char, 256> kLetterLower = makeLetterTable();

std::vector<std::string> oldDistinctWords(std::string_view text) {
  morvane::DistinctWords out;  // the same set as the new tokenizer's
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  std::string word;
  while (p != end) {
    while (p != end && !kLetterLower[*p]) ++p;
    const auto* const start = p;
    while (p != end && kLetterLower[*p]) ++p;
    if (p == start) break;
    word.resize(static_cast<size_t>(p - start));
    for (size_t i = 0; i < word.size(); ++i) word[i] = static_cast<char>(kLetterLower[start[i]]);
    out.add(word);
  }
  return out.take();
}

// ---- texts ----

// Words of many scripts, in the shares of a multilingual document folder.
std::string syntheticText(size_t bytes) {
  const char* words[] = {"the", "index", "Résumé", "naïve", "Straße", "façade", "ÉCOLE", "2024-03-12",
                         "3.14", "x86", "Привет", "мир", "документ", "Ёлка", "Καλημέρα", "κόσμε",
                         "ΟΔΟΣ", "مرحبا", "بالعالم", "שלום", "עולם", "हिन्दी", "नमस्ते", "全文搜索引擎",
                         "中文", "東京タワーへ行く", "ガラス", "한국어", "검색", "İstanbul", "ıstanbul",
                         "Windows版", "😀", "→", "—", "and", "of", "file"};
  std::mt19937 rng(24);
  std::string t;
  while (t.size() < bytes) {
    t += words[rng() % std::size(words)];
    t += rng() % 9 == 0 ? ".\n" : " ";
  }
  return t;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// CPU time of this thread: on a machine shared with other work, wall time would mostly measure
// the others.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Median CPU seconds of 5 passes of `tokenize` over every text; `words` gets the distinct words
// summed over the texts.
template <class Tokenize>
double medianSeconds(const std::vector<std::string>& texts, Tokenize&& tokenize, size_t& words) {
  std::vector<double> times;
  for (int pass = 0; pass < 5; ++pass) {
    size_t n = 0;
    const double start = cpuSeconds();
    for (const auto& t : texts) n += tokenize(t).size();
    times.push_back(cpuSeconds() - start);
    words = n;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tokenizer_rate NAME FILE... | tokenizer_rate NAME --synthetic BYTES\n";
    return 2;
  }
  const std::string name = argv[1];
  std::vector<std::string> texts;
  if (std::string(argv[2]) == "--synthetic" && argc == 4) {
    // In pieces of 64 KiB, like files.
    const std::string all = syntheticText(std::stoul(argv[3]));
    for (size_t at = 0; at < all.size();) {
      size_t end = std::min(all.size(), at + 65536);
      while (end < all.size() && all[end] != ' ') ++end;  // whole words per piece
      texts.push_back(all.substr(at, end - at));
      at = end;
    }
  } else {
    for (int i = 2; i < argc; ++i) texts.push_back(readAll(argv[i]));
  }
  size_t bytes = 0;
  for (const auto& t : texts) bytes += t.size();
  size_t oldWords = 0, newWords = 0;
  const double oldSeconds = medianSeconds(texts, [](const std::string& t) { return oldDistinctWords(t); }, oldWords);
  const double newSeconds =
      medianSeconds(texts, [](const std::string& t) { return morvane::GetDistinctWords(t); }, newWords);
  const double mb = static_cast<double>(bytes) / 1e6;
  // Both sides read the same bytes: that is the work column of the row.
  std::printf("ROW\ttokenizer %s (%zu files; words new %zu, old %zu)\t%.1f\t%.1f\tMB/CPU-s\t%zu\t%zu\tbytes\n",
              name.c_str(), texts.size(), newWords, oldWords, mb / newSeconds, mb / oldSeconds, bytes, bytes);
  return 0;
}
