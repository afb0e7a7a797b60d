/*
 * Tests the exact-phrase check. phraseExcerpt cuts a short excerpt around a phrase found on a
 * single line, and withPhraseRows builds a new result set in which content rows with a hit become
 * phrase rows. ExactPhraseChecker reads each content row's file through the reader it is given and
 * reports hits and its end to a PhraseCheckEvents sink. Collected gathers those reports under a
 * mutex so that a test can wait, with a limit, for checkEnded.
 */
#include "support/TempDir.h"
#include "viewers/ExactPhraseChecker.h"
#include "viewers/PhraseCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvane {
namespace {

using test::TempDir;

TEST(PhraseCheck, TheExcerptStartsTwentyCharactersBeforeThePhrase) {
  const std::string before(30, 'x');
  const std::string after(200, 'y');
  // The excerpt is "..." plus 120 characters starting 20 before the phrase: 20 'x', the 7
  // characters of "Big Cat", then 93 'y'. The text keeps its own case, and the "first" line before
  // it is not part of it.
  EXPECT_EQ(phraseExcerpt("first\n" + before + "Big Cat" + after + "\n", "big cat"),
            "..." + std::string(20, 'x') + "Big Cat" + std::string(93, 'y'))
      << "120 characters from 20 before the phrase";
  // With fewer than 20 characters before the phrase, the excerpt starts at the line's start.
  EXPECT_EQ(phraseExcerpt("a big cat", "big cat"), "...a big cat") << "from the line's start";
  EXPECT_EQ(phraseExcerpt("big\ncat", "big cat"), std::nullopt) << "a phrase across a line break does not count";
  // A query of spaces alone has no words, so nothing is found.
  EXPECT_EQ(phraseExcerpt("anything", "  "), std::nullopt);
  std::string accents;
  for (int i = 0; i < 21; ++i) accents += "\u00e9";  // two bytes each
  std::string expected = "...";
  for (int i = 0; i < 19; ++i) expected += "\u00e9";
  // 21 two-byte characters plus a space come before "big". Going back 20 characters gives 19 of
  // them and the space, which is 39 bytes and not 20.
  EXPECT_EQ(phraseExcerpt(accents + " big cat", "big cat"), expected + " big cat") << "characters, never bytes";
}

TEST(PhraseCheck, AReplacedSetLeavesTheShownSetAlone) {
  auto shown = std::make_shared<ResultSet>();
  shown->stamp = 7;
  shown->appendRows({{"/a", "big", 1, 0, kContentRow}, {"/b", "big", 1, 0, kContentRow}, {"/a", "", 1, 0, kFileNameRow}});
  // The shown set is passed in and a new set comes back, so the rows the list is showing are never
  // altered in place.
  const ResultSetPtr replaced = withPhraseRows(shown, {{"/a", "...big cat"}});
  EXPECT_EQ(shown->row(0).RecordType, kContentRow);
  // The stamp is carried over into the new set.
  EXPECT_EQ(replaced->stamp, 7u);
  EXPECT_EQ(replaced->row(0).RecordType, kPhraseRow);
  EXPECT_EQ(replaced->row(0).WordStr, "...big cat");
  EXPECT_EQ(replaced->row(1), shown->row(1));
  // Row 2 has the hit path "/a" but is a file-name row, so it stays as it was.
  EXPECT_EQ(replaced->row(2), shown->row(2)) << "only content rows become phrase rows";
}

// Gathers the hits of every phrasesFound call, which may come more than once, and ignores the
// stamp argument.
struct Collected : PhraseCheckEvents {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<PhraseHit> hits;
  bool ended = false;
  void phrasesFound(uint64_t, std::vector<PhraseHit> found) override {
    std::lock_guard lock(mutex);
    hits.insert(hits.end(), found.begin(), found.end());
  }
  void checkEnded() override {
    std::lock_guard lock(mutex);
    ended = true;
    // Notifying while the lock is held, after ended is set, means waitEnded's predicate cannot
    // miss the change.
    changed.notify_all();
  }
  bool waitEnded() {
    std::unique_lock lock(mutex);
    // wait_for with a predicate returns false after 10 seconds without an end, so a stuck check
    // fails the ASSERT instead of hanging the test.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return ended; });
  }
};

// hit.txt holds the phrase on one line, and apart.txt splits it across a line break. The file-name
// row also points at hit.txt, so exactly one hit shows that only content rows are read and
// reported. The spaces around the query are ignored.
TEST(PhraseCheck, TheCheckerReadsTheRealFilesOfContentRows) {
  TempDir dir;
  const std::string hit = dir.write("hit.txt", "intro\nthe Big cat sat\n");
  const std::string apart = dir.write("apart.txt", "big\ncat\n");
  auto set = std::make_shared<ResultSet>();
  set->appendRows({{hit, "big", 1, 0, kContentRow}, {apart, "big", 1, 0, kContentRow}, {hit, "", 1, 0, kFileNameRow}});
  RunState state;
  state.ProgramRunning = true;
  Collected events;
  ExactPhraseChecker checker(state, [](const std::string& p) { return test::readFile(p); }, events);
  checker.CheckExactPhrases(set, " big cat ");
  ASSERT_TRUE(events.waitEnded());
  ASSERT_EQ(events.hits.size(), 1u);
  EXPECT_EQ(events.hits[0].filePath, hit);
  EXPECT_EQ(events.hits[0].WordStr, "...the Big cat sat");
}

// Fifty content rows share one hit file. On the third read the reader raises SearchRunning, and
// the check stops there: three reads and only two hits, because the hit from the third read is
// dropped.
TEST(PhraseCheck, ASearchStopsTheCheck) {
  TempDir dir;
  const std::string file = dir.write("hit.txt", "big cat");
  auto set = std::make_shared<ResultSet>();
  for (int i = 0; i < 50; ++i) set->append({file, "big", 1, 0, kContentRow});
  RunState state;
  state.ProgramRunning = true;
  Collected events;
  int reads = 0;
  ExactPhraseChecker checker(state, [&](const std::string& p) {
    if (++reads == 3) state.SearchRunning = true;
    return test::readFile(p);
  }, events);
  checker.CheckExactPhrases(set, "big cat");
  ASSERT_TRUE(events.waitEnded()) << "the check ends (and offers itself again) when a search starts";
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(events.hits.size(), 2u) << "the row read while the search started is not counted";
}

}  // namespace
}  // namespace morvane
