/*
 * Runs AddScopeFolder over a table of cases. Each row starts from a scope, adds one folder,
 * answers the questions put to it from a list in turn, and then checks the outcome, the scope left
 * behind, how many questions were asked and, where the row gives it, their exact wording.
 */
#include "directsearch/ScanScope.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using Scope = std::vector<std::string>;

TEST(ScanScope, AddScopeFolder) {
  const std::string q = "\"";
  // Going by the rows, "/database/" is not inside "/data/", and "/Data/" and "/data/" are two
  // different folders.
  struct Row {
    const char* what;
    Scope before;
    std::string added;
    std::vector<bool> answers;  // to the questions in turn
    Scope after;
    ScopeAddition outcome;
    std::vector<std::string> asked;
  } rows[] = {
      {"into an empty scope", {}, "/data", {}, {"/data/"}, ScopeAddition::Added, {}},
      {"beside another", {"/data/"}, "/database/", {}, {"/data/", "/database/"}, ScopeAddition::Added, {}},
      {"already there", {"/a/", "/data/"}, "/data", {}, {"/a/", "/data/"}, ScopeAddition::AlreadySelected, {}},
      {"case differs: another folder", {"/Data/"}, "/data/", {}, {"/Data/", "/data/"}, ScopeAddition::Added, {}},
      {"inside an entry, No", {"/data/"}, "/data/Sub", {false}, {"/data/"}, ScopeAddition::Declined,
       {"Folder " + q + "/data/Sub/" + q + " exists  in " + q + "/data/" + q +
        "\r\n ,Are you sure to select Folder " + q + "/data/Sub/" + q + " instead of the entire " + q + "/data/" + q +
        " ?"}},
      {"inside an entry, Yes", {"/x/", "/data/", "/y/"}, "/data/Sub/", {true}, {"/x/", "/y/", "/data/Sub/"},
       ScopeAddition::Added, {}},
      {"holding two entries: asked once, Yes", {"/data/A/", "/other/", "/data/B/"}, "/data/", {true},
       {"/other/", "/data/"}, ScopeAddition::Added,
       {"Folder " + q + "/data/A/, /data/B/" + q + " exists  in " + q + "/data/" + q +
        "\r\n ,Are you sure to select Folder " + q + "/data/" + q + " instead of the  " + q + "/data/A/, /data/B/" +
        q + " ?"}},
      {"holding two entries, No", {"/data/A/", "/data/B/"}, "/data/", {false}, {"/data/A/", "/data/B/"},
       ScopeAddition::Declined, {}},
  };
  for (Row& r : rows) {
    std::vector<std::string> asked;
    size_t answer = 0;
    Scope scope = r.before;
    // The callback records each question and returns the row's next answer; any question beyond
    // the listed answers is answered No.
    const auto outcome = AddScopeFolder(scope, r.added, [&](const std::string& question) {
      asked.push_back(question);
      return answer < r.answers.size() && r.answers[answer++];
    });
    EXPECT_EQ(outcome, r.outcome) << r.what;
    EXPECT_EQ(scope, r.after) << r.what;
    // A row with no answers therefore asserts that nothing was asked at all.
    EXPECT_EQ(asked.size(), r.answers.size()) << r.what;
    // Rows with an empty wording list skip the wording check, so "holding two entries, No" checks
    // only the count.
    if (!r.asked.empty()) {
      EXPECT_EQ(asked, r.asked) << r.what;
    }
  }
}

}  // namespace
}  // namespace morvane
