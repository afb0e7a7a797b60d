// What a person sees of morvane-cli: rows in the piped and the terminal form, the options that
// shape them, and the hints that answer a mistake.
#include "base/BytesToStr.h"
#include "base/DosDateTime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/time.h>

namespace morvane {
namespace {

// Standard output only (standard error to `err` when given), with NO_COLOR unset so that
// --color alone decides.
std::string cliOut(const test::TempDir& home, const std::string& args, int* status,
                   const std::string& err = "/dev/null") {
  // env -u removes NO_COLOR only from the program's environment. Standard error goes to the file
  // named by err.
  return test::runCommand("env -u NO_COLOR " + std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + home.path() +
                              " --data " + home.path() + "/data " + args + " 2>" + err,
                          status);
}

// The fixture holds one 1536-byte file, docs/Fox-report.txt, under dir, plus a separate home. The
// file and its folder get the same modification time, so both rows show the same date.
struct Tree {
  test::TempDir home, dir;
  std::string report, folder;
  // The blanks on both sides let the option be appended after a command or placed between other
  // arguments.
  std::string drive() const { return " --drive " + dir.path() + " "; }
  Tree() {
    report = dir.write("docs/Fox-report.txt", std::string(1536, 'x'));
    folder = dir.file("docs");
    // The time is built without seconds worth showing, because the rows print only up to the
    // minute ("2021-03-04 05:06").
    const std::time_t t = unixTimeOf({2021, 3, 4, 5, 6, 0});
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    ::utimes(report.c_str(), tv);
    ::utimes(folder.c_str(), tv);
  }
};

// This builds the expected size column from BytesToStr itself, so the rows below do not hard-code
// its format.
std::string kb(int64_t bytes) {
  std::string s = BytesToStr(bytes);
  return s.substr(0, s.size() - 1);  // without its trailing blank
}

TEST(CliOutput, RowsPipedAndOnATerminal) {
  Tree t;
  const std::string date = "2021-03-04 05:06";
  // A piped row has tab-separated fields: kind, path, size, date, and an empty words column. The
  // folder row leaves its size field empty.
  const std::string fileRow = "file\t" + t.report + "\t" + kb(1536) + "\t" + date + "\t\n";
  const std::string folderRow = "folder\t" + t.folder + "\t\t" + date + "\t\n";
  // In the terminal form the header is printed in bold without its own newline, followed by the
  // reset code and a newline. The file row then gives the size right-aligned to a width of 11
  // through the padding of 11 - kb(1536).size() blanks.
  const std::string header = "KIND            SIZE  MODIFIED          PATH  WORDS\n";
  const std::string dir = t.dir.path() + "/docs/";
  struct Row {
    std::string args;
    std::string out;  // standard output, whole
    const char* why;
  } rows[] = {
      {"search fox" + t.drive(), fileRow, "piped: kind in words, BytesToStr, minutes, tabs, no header, no count"},
      {"search doc" + t.drive() + "--color=never", folderRow, "a folder has no size"},
      {"catalogue --list" + t.drive(), fileRow + folderRow, "the catalogue lists through the same printer"},
      {"search o --limit 1" + t.drive(), fileRow, "--limit"},
      {"search fox -0" + t.drive(), t.report + '\0', "-0: the paths alone, NUL-ended"},
      {"search fox --null" + t.drive(), t.report + '\0', "--null"},
      {"--color=always search fox" + t.drive(),
       "\033[1m" + header.substr(0, header.size() - 1) + "\033[0m\nfile     " + std::string(11 - kb(1536).size(), ' ') +
           kb(1536) + "  " + date + "  " + dir + "\033[1;31mFox\033[0m-report.txt\n1 rows\n",
       "terminal form: header, colour, the match highlighted, the count"},
      {"search o --limit 1 --color=always" + t.drive(),
       "\033[1m" + header.substr(0, header.size() - 1) + "\033[0m\nfile     " + std::string(11 - kb(1536).size(), ' ') +
           kb(1536) + "  " + date + "  " + dir + "F\033[1;31mo\033[0mx-rep\033[1;31mo\033[0mrt.txt\n1 of 2 rows\n",
       "every match highlighted; the count says how many were held back"},
  };
  // Each row must produce exactly its expected standard output and exit 0. "o" matches both the
  // file (twice) and the docs folder, which is why "--limit 1" in the terminal form reports "1 of
  // 2 rows".
  for (const auto& r : rows) {
    int status = -1;
    EXPECT_EQ(cliOut(t.home, r.args, &status), r.out) << r.why << ": " << r.args;
    EXPECT_EQ(status, 0) << r.args;
  }
  // The count of a piped run goes to standard error, so that only rows reach the next program.
  int status = -1;
  // Without --limit, "o" yields both rows on standard output, while the count is written to the
  // error file.
  const std::string stderrFile = t.home.file("err.txt");
  EXPECT_EQ(cliOut(t.home, "search o" + t.drive(), &status, stderrFile), fileRow + folderRow);
  // The check takes the error text from the first "2 rows" to its end, so the count must be the
  // last thing written there.
  EXPECT_EQ(test::readFile(stderrFile).substr(test::readFile(stderrFile).find("2 rows")), "2 rows\n");
}

// The catalogue lists files before folders, so the first line of its JSON output is the report
// file, which must equal the object search prints for that file.
TEST(CliOutput, JsonKeysAreTheSameForSearchAndCatalogue) {
  Tree t;
  int status = -1;
  const auto found = nlohmann::json::parse(cliOut(t.home, "--json search fox" + t.drive(), &status));
  std::string listed = cliOut(t.home, "--json catalogue --list" + t.drive(), &status);
  const auto first = nlohmann::json::parse(listed.substr(0, listed.find('\n')));
  EXPECT_EQ(found, first) << "the same file, the same object";
  // RecordType 1 marks a file row.
  EXPECT_EQ(found["RecordType"], 1);
  EXPECT_EQ(found["filePath"], t.report);
  EXPECT_EQ(found["Size1"], 1536);
  EXPECT_EQ(found["FileDate1"], packDosDateTime({2021, 3, 4, 5, 6, 0}));
  EXPECT_EQ(found["WordStr"], "");
}

// Each row must fail with a non-zero status and leave its message in standard error. Both
// misspellings of search get a suggestion, while "frobnicate" gets only a pointer to --help.
TEST(CliOutput, MistakesGetAHint) {
  Tree t;
  struct Row {
    std::string args;
    std::string message;  // in standard error
  } rows[] = {
      {"serch fox", "unknown command \"serch\" for morvane-cli; did you mean search?"},
      {"saerch fox", "did you mean search?"},
      {"settings gett SearchMode", "unknown command \"gett\" for morvane-cli settings; did you mean get?"},
      {"frobnicate", "unknown command \"frobnicate\" for morvane-cli (see morvane-cli --help)"},
      {"search --mode content fox" + t.drive(), "no index yet: morvane-cli index build --scope DIR --types .txt,.pdf"},
      {"search fox --drive " + t.dir.file("nonexistent"), t.dir.file("nonexistent")},
      {"search fox --size-mode 9" + t.drive(), "--size-mode: Value 9 not in range 0 to 6"},
      {"search fox --date-mode 7" + t.drive(), "--date-mode: Value 7 not in range 0 to 6"},
      {"search fox --limit 0" + t.drive(), "--limit"},
      {"search fox --color=sometimes" + t.drive(), "--color"},
      {"settings set SearchMode Bogus", "SearchMode takes \"FileContent\" or \"FileName\", not \"Bogus\""},
      {"settings set networkstatus on", "takes \"ON\" or \"Off\""},
      {"settings set MainFormWidth -5", "MainFormWidth takes a number of pixels above 0"},
      {"settings set HomePageUrl file:///etc/passwd", "HomePageUrl takes an http:// or https:// address"},
  };
  // The same err.txt is reused for every row, and each run's redirection overwrites it, so each
  // check sees only that run's errors.
  for (const auto& r : rows) {
    int status = 0;
    const std::string err = t.home.file("err.txt");
    cliOut(t.home, r.args, &status, err);
    EXPECT_NE(status, 0) << r.args;
    EXPECT_NE(test::readFile(err).find(r.message), std::string::npos) << r.args << ": " << test::readFile(err);
  }
  // Known keys still take their values, and unknown keys anything.
  int status = -1;
  // Valid values for known keys are accepted, and a key the program does not know takes any value
  // with status 0.
  for (const char* ok : {"settings set SearchMode FileName", "settings set NetworkStatus Off",
                         "settings set HomePageUrl https://example.invalid/", "settings set SomethingElse Bogus"}) {
    cliOut(t.home, ok, &status);
    EXPECT_EQ(status, 0) << ok;
  }
  // Names and content together: the name rows come, the missing index is told.
  const std::string err = t.home.file("err.txt");
  // With --mode both and no index, the run still exits 0 and prints the name match; the missing
  // index is only reported on standard error.
  EXPECT_NE(cliOut(t.home, "search fox --mode both" + t.drive(), &status, err).find(t.report), std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_NE(test::readFile(err).find("no index yet"), std::string::npos);
}

TEST(CliOutput, DaemonHelpSaysForegroundAndLogin) {
  test::TempDir home;
  int status = -1;
  const std::string help = cliOut(home, "daemon --help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("runs in the foreground"), std::string::npos) << help;
  EXPECT_NE(help.find("systemctl --user enable --now morvane-daemon.service"), std::string::npos) << help;
}

}  // namespace
}  // namespace morvane
