/*
 * Runs the exact-phrase check on a NewestRequest worker: CheckExactPhrases posts the set and
 * phrase, and serve reads each content row's file through read_ and keeps the excerpts
 * phraseExcerpt finds. Hits go to events_ in batches at most every 100 ms and once more at the
 * end; checkEnded follows only while the program runs and no newer check was posted.
 */
#include "viewers/ExactPhraseChecker.h"

#include "base/Text.h"

#include <algorithm>
#include <chrono>

namespace morvane {

ExactPhraseChecker::ExactPhraseChecker(const RunState& state, ReadText read, PhraseCheckEvents& events)
    : state_(state), read_(std::move(read)), events_(events),
      worker_([this](uint64_t stamp, const Request& request) { serve(stamp, request); }) {}

void ExactPhraseChecker::CheckExactPhrases(ResultSetPtr set, std::string phrase) {
  worker_.post({std::move(set), std::move(phrase)});
}

void ExactPhraseChecker::serve(uint64_t stamp, const Request& request) {
  using Clock = std::chrono::steady_clock;
  const std::string phrase(trimmed(request.phrase));
  std::vector<PhraseHit> found;
  auto lastReport = Clock::now();
  auto report = [&] {
    if (found.empty()) return;
    events_.phrasesFound(request.set->stamp, std::move(found));
    found.clear();
    lastReport = Clock::now();
  };
  const size_t rows = request.set ? std::min(request.set->size(), kPhraseCheckRows) : 0;
  for (size_t r = 0; r < rows; ++r) {
    // When ProgramRunning is cleared, the run returns without reporting; when a search starts or a
    // newer check arrives, it breaks, so the hits found so far are still reported.
    if (!state_.ProgramRunning) return;
    if (state_.SearchRunning || worker_.superseded(stamp)) break;
    if (request.set->recordType(r) != kContentRow) continue;
    const std::string path = request.set->path(r);
    const std::string text = read_(path);
    if (!state_.ProgramRunning) return;
    if (state_.SearchRunning) break;
    if (auto excerpt = phraseExcerpt(text, phrase)) found.push_back({path, std::move(*excerpt)});
    if (Clock::now() - lastReport >= std::chrono::milliseconds(100)) report();
  }
  report();
  if (state_.ProgramRunning && !worker_.superseded(stamp)) events_.checkEnded();
}

}  // namespace morvane
