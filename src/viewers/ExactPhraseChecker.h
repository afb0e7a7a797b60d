#pragma once

#include "base/RunState.h"
#include "search/ResultSet.h"
#include "viewers/NewestRequest.h"
#include "viewers/PhraseCheck.h"

#include <functional>
#include <string>
#include <vector>

namespace morvane {

// What the exact-phrase check reports, from its own thread.
class PhraseCheckEvents {
public:
  virtual ~PhraseCheckEvents() = default;
  // Rows of the set with stamp `setStamp` found since the last report (a few per tenth of a
  // second, so the list is not redrawn per file).
  virtual void phrasesFound(uint64_t /*setStamp*/, std::vector<PhraseHit> /*hits*/) {}
  // The check has ended (not when the program is ending): the Word column offers it again.
  virtual void checkEnded() {}
};

// CheckExactPhrases on its own thread: the content rows among the first kPhraseCheckRows of a
// result set whose file holds the query as a phrase on one line. It stops when a search starts
// (SearchRunning) or a newer check is asked for, and stops without ending when ProgramRunning
// is cleared. The set it is given is never changed; what it finds is reported.
class ExactPhraseChecker {
public:
  using ReadText = std::function<std::string(const std::string& path)>;

  ExactPhraseChecker(const RunState& state, ReadText read, PhraseCheckEvents& events);

  void CheckExactPhrases(ResultSetPtr set, std::string phrase);

private:
  struct Request {
    ResultSetPtr set;
    std::string phrase;
  };
  void serve(uint64_t stamp, const Request& request);

  const RunState& state_;
  ReadText read_;
  PhraseCheckEvents& events_;
  NewestRequest<Request> worker_;  // last: its thread uses the members above
};

}  // namespace morvane
