/*
 * Provides the shared `index` command group, a loader for the stored word index, and the `index
 * stats` and `index words` subcommands. Both subcommands load the stored index through
 * loadStoredIndex first. They then print plain text, or one JSON object (per line for words) when
 * JSON output is on. indexCommandGroup makes the group on first call and returns the same one
 * later, so other files can add to it.
 */
#include "cli/IndexCommands.h"

#include "base/BytesToStr.h"
#include "index/Tokenizer.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace morvane::cli {

CLI::App& indexCommandGroup(CLI::App& app) {
  auto found = app.get_subcommands([](CLI::App* s) { return s->get_name() == "index"; });
  if (!found.empty()) return *found.front();
  auto* group = app.add_subcommand("index", "the word index");
  // Exactly one subcommand must follow `index`.
  group->require_subcommand(1);
  return *group;
}

bool loadStoredIndex(CliContext& ctx) {
  Engine& engine = ctx.engine();
  // Checked first, so a data folder with no index gets its own message rather than a load failure.
  if (!engine.indexStore().storedIndexExists()) {
    fail("no stored index in " + engine.indexStore().fileIndexFolder());
    return false;
  }
  engine.state().ProgramRunning = true;
  const auto loaded = engine.indexStore().LoadIndex(engine.state());
  // A partly read index is reported as a failure; the caller must not use what was loaded.
  if (!loaded.completed) {
    fail("the stored index could not be read: " + loaded.failure);
    return false;
  }
  return true;
}

namespace {

int printStats(CliContext& ctx) {
  if (!loadStoredIndex(ctx)) return 1;
  const auto s = ctx.engine().wordIndex().stats();
  if (ctx.json) {
    nlohmann::json j{{"files", s.files},
                     {"removedFiles", s.removedFiles},
                     {"wordsPerBucket", s.wordsPerBucket},
                     {"linesPerBucket", s.linesPerBucket},
                     {"postings", s.postings},
                     {"memoryBytes", s.memoryBytes}};
    std::cout << j.dump() << "\n";
    return 0;
  }
  size_t words = 0;
  std::cout << "files: " << s.files << " (" << s.removedFiles << " removed)\n";
  // Buckets are numbered from 1 in the output.
  for (size_t b = 0; b < s.wordsPerBucket.size(); ++b) {
    words += s.wordsPerBucket[b];
    std::cout << "bucket " << b + 1 << ": " << s.wordsPerBucket[b] << " words, "
              << s.linesPerBucket[b] - s.wordsPerBucket[b] << " empty lines\n";
  }
  std::cout << "words: " << words << "\n"
            << "postings: " << s.postings << "\n"
            << "memory: " << BytesToStr(static_cast<int64_t>(s.memoryBytes)) << "\n";
  return 0;
}

int printWords(CliContext& ctx, const std::string& text) {
  // The prefix is read by the index's word rule: "Résumé" looks for "resume".
  const std::vector<std::string> words = GetAllWords(text);
  // Text the word rule splits, such as "foo bar" (two words), or that has no word at all, is
  // refused.
  if (words.size() != 1)
    return fail("PREFIX must be one word: letters and digits of any script, or one or two "
                "Han, Hiragana, Katakana or Hangul characters");
  const std::string& prefix = words[0];
  if (!loadStoredIndex(ctx)) return 1;
  const WordIndex& index = ctx.engine().wordIndex();
  // One read lock covers the whole walk, so the buckets cannot change between lines.
  auto lock = index.readLock();
  // The walk starts at the prefix's bucket and runs through kBucketCount inclusive; bucket 0 is
  // skipped.
  for (int b = bucketOfWord(prefix); b <= kBucketCount; ++b) {
    if (b == 0) continue;
    for (uint32_t i : index.prefixLines(b, prefix)) {
      const WordLine& line = index.bucket(b).line(i);
      if (ctx.json) {
        nlohmann::json files = nlohmann::json::array();
        for (FileNumber n : line.files)
          if (index.isLiveFile(n)) files.push_back({{"number", n}, {"path", index.filePath(n)}});
        // Line numbers are 1-based in the output.
        std::cout << nlohmann::json{{"bucket", b}, {"line", i + 1}, {"word", line.word},
                                    {"files", files}}.dump()
                  << "\n";
        continue;
      }
      std::cout << line.word;
      for (FileNumber n : line.files) std::cout << '|' << n;
      std::cout << "\n";
    }
  }
  return 0;
}

void setupIndex(CLI::App& app, CliContext& ctx) {
  CLI::App& group = indexCommandGroup(app);

  auto* stats = group.add_subcommand("stats", "files, words per bucket, postings and memory");
  // The callback stores the action; printStats runs only after the whole line has been parsed.
  stats->callback([&ctx] { ctx.action = [&ctx] { return printStats(ctx); }; });

  auto* words = group.add_subcommand("words", "the stored lines of the words beginning with PREFIX");
  auto prefix = std::make_shared<std::string>();
  words->add_option("PREFIX", *prefix, "beginning of the words (any script)")->required();
  words->callback([&ctx, prefix] { ctx.action = [&ctx, prefix] { return printWords(ctx, *prefix); }; });
}

const CommandRegistration registration("index", setupIndex);

}  // namespace
}  // namespace morvane::cli
