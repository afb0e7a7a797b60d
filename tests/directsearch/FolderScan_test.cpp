// The folder scan on real folders and files, with the extractor child program of this build.

#include "base/DebugLog.h"
#include "base/RunState.h"
#include "directsearch/FolderScan.h"
#include "extract/ContentExtractor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morvane {
namespace {

using test::TempDir;

// Folder of fixture documents (doc, pdf, docx) used for the extractor test.
const std::string kDocs = std::string(MORVANE_FIXTURES) + "/docs/";

// Every report, in the order it came.
struct Recorder : ScanListener {
  std::vector<std::string> examined;
  std::vector<FileDataRecord> rows;
  // Pairs of (examined, found) counts, taken from both file reports in arrival order.
  std::vector<std::pair<int64_t, int64_t>> counts;  // at each report
  int ended = 0;
  // Both stay -1 until scanEnded is called.
  int64_t endExamined = -1, endFound = -1;
  // Keeps its default of true unless state is set. When it is, it records DirectSearchRunning at
  // the moment the end is reported.
  bool runningAtEnd = true;
  RunState* state = nullptr;
  // Called after each row is recorded, so a test can act in the middle of a scan, for example by
  // stopping it.
  std::function<void()> onFound;

  void fileExamined(int64_t e, int64_t f, const std::string& path) override {
    examined.push_back(path);
    counts.emplace_back(e, f);
  }
  void fileFound(const FileDataRecord& row, int64_t e, int64_t f) override {
    rows.push_back(row);
    counts.emplace_back(e, f);
    if (onFound) onFound();
  }
  void scanEnded(int64_t e, int64_t f) override {
    ++ended;
    endExamined = e;
    endFound = f;
    if (state) runningAtEnd = state->DirectSearchRunning;
  }
  std::vector<std::string> foundPaths() const {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.filePath);
    return out;
  }
};

// Members are built in declaration order. The log must exist before the extractor, and the state
// and extractor before the scan that holds them.
struct Scanner {
  TempDir home;
  DebugLog log{home.file("DebugLog.txt")};
  ContentExtractor extractor{home.path() + "/", log};
  RunState state;
  FolderScan scan{state, extractor};
  Recorder seen;

  Scanner() {
    extractor.setExtractorProgram(std::string(MORVANE_BIN_DIR) + "/morvane-extract");
    // With ProgramRunning false, a scan examines nothing; the last test relies on this.
    state.ProgramRunning = true;
    seen.state = &state;
  }
  Recorder& run(const std::string& text, std::vector<std::string> folders, std::vector<std::string> types) {
    // Runs synchronously into the same Recorder. A second run on the same Scanner would add to the
    // earlier reports.
    scan.run({text, std::move(folders), std::move(types)}, seen);
    return seen;
  }
};

// Gives the DOS date and time of the file's modification time, matching the date a row carries.
DosDateTime dosDateOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return dosDateTimeOf(st.st_mtime);
}

TEST(FolderScan, RowsHoldTheFirstMatchingLineInWalkOrder) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  dir.write("b/annual.txt", "intro\nannual REPORT 2011\nclosing report\n");
  dir.write("a.txt", "nothing\n");
  dir.write("c.TXT", "1\n2\nreport on line 3\n4\n5\n6\n7\n8\nreport on line 9\n");
  dir.write("b/notes.md", "a report in a type not chosen\n");
  dir.write("b/z/deep.txt", "Deep Report\r\n");
  dir.write("d.txt", "");
  Scanner s;
  Recorder& r = s.run("Report", {root}, {".txt"});
  // Name order, a folder's files before the entries after it; .TXT is a .txt.
  EXPECT_EQ(r.examined, (std::vector<std::string>{root + "a.txt", root + "b/annual.txt", root + "b/z/deep.txt",
                                                  root + "c.TXT", root + "d.txt"}));
  ASSERT_EQ(r.rows.size(), 3u);
  // Field order is path, line, size, date, then 3, the record type the CLI's JSON also shows.
  EXPECT_EQ(r.rows[0], (FileDataRecord{root + "b/annual.txt", "annual REPORT 2011", static_cast<int64_t>(std::filesystem::file_size(root + "b/annual.txt")),
                                       dosDateOf(root + "b/annual.txt"), 3}));
  EXPECT_EQ(r.rows[1].WordStr, "Deep Report");
  EXPECT_EQ(r.rows[2].WordStr, "report on line 3");
  // Counts as the progress window shows them: examined before found.
  EXPECT_EQ(r.counts, (std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 2},
                                                                 {4, 3}, {5, 3}}));
  EXPECT_EQ(r.ended, 1);
  EXPECT_EQ(r.endExamined, 5);
  EXPECT_EQ(r.endFound, 3);
  EXPECT_FALSE(r.runningAtEnd) << "DirectSearchRunning is cleared before the end is reported";
}

TEST(FolderScan, SkippedFolderNamesBelowAScopeButNotTheScopeItself) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  // Only Docs and temp of these folders end up searched under top.
  for (const char* folder : {"Temp", "Program Files", "WINDOWS", ".hidden", "temp", "Docs"})
    dir.write(std::string("top/") + folder + "/f.txt", "needle\n");
  dir.write("Temp/inside.txt", "needle\n");
  dir.write("Temp/Temp/below.txt", "needle\n");
  Scanner s;
  // The second scope is the folder Temp itself.
  Recorder& r = s.run("needle", {root + "top/", root + "Temp"}, {".txt"});
  // Names compare exactly: "temp" is searched; the scope "Temp" is searched, its "Temp" is not.
  EXPECT_EQ(r.foundPaths(), (std::vector<std::string>{root + "top/Docs/f.txt", root + "top/temp/f.txt",
                                                      root + "Temp/inside.txt"}));
}

TEST(FolderScan, DocumentsAreReadThroughTheExtractor) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  std::filesystem::copy_file(kDocs + "sample.doc", root + "q.doc");
  std::filesystem::copy_file(kDocs + "sample.pdf", root + "q.pdf");
  std::filesystem::copy_file(kDocs + "sample.docx", root + "q.docx");  // a type not chosen
  dir.write("raw.txt", "Zürich in plain text\n");
  Scanner s;
  Recorder& r = s.run("zürich", {root}, {".doc", ".pdf", ".txt"});
  ASSERT_EQ(r.foundPaths(), (std::vector<std::string>{root + "q.doc", root + "q.pdf", root + "raw.txt"}));
  // Matching in the doc and the pdf goes through the extracted text, which gives the same line for
  // both.
  EXPECT_EQ(r.rows[0].WordStr, "Quarterly report for Zürich");
  EXPECT_EQ(r.rows[1].WordStr, "Quarterly report for Zürich");
  EXPECT_EQ(r.rows[0].Size1, static_cast<int64_t>(std::filesystem::file_size(root + "q.doc")));
}

TEST(FolderScan, WhatCannotBeReadAsTextHasNoRow) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  dir.write("target/linked.txt", "needle\n");
  std::filesystem::create_directory_symlink(root + "target", root + "a-link");
  std::filesystem::create_symlink(root + "target/linked.txt", root + "b-link.txt");
  ASSERT_EQ(::mkfifo((root + "c-fifo.txt").c_str(), 0600), 0);
  // As ReadFileContent: a plain file of 10,000,000 bytes or more is not read.
  dir.write("d-big.txt", "needle\n" + std::string(kPlainReadLimit, 'x'));
  dir.write("e-just-below.txt", "needle\n" + std::string(kPlainReadLimit - 8, 'x'));
  Scanner s;
  Recorder& r = s.run("needle", {root}, {".txt"});
  // Neither link and not the FIFO is examined, even though the FIFO's name ends in .txt.
  // linked.txt is reached only through target.
  EXPECT_EQ(r.examined, (std::vector<std::string>{root + "d-big.txt", root + "e-just-below.txt",
                                                  root + "target/linked.txt"}))
      << "links are not followed; a FIFO is not a file";
  EXPECT_EQ(r.foundPaths(), (std::vector<std::string>{root + "e-just-below.txt", root + "target/linked.txt"}));
  // A scope folder that does not exist contributes nothing.
  Scanner missing;
  EXPECT_TRUE(missing.run("needle", {root + "gone/"}, {".txt"}).examined.empty());
}

TEST(FolderScan, ManyReadersKeepTheWalkOrder) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  std::vector<std::string> expected;
  // Files of very different sizes, so that readers finish out of order.
  for (int f = 0; f < 12; ++f)
    for (int i = 0; i < 40; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "f%02d/n%03d.txt", f, i);
      const bool match = (f * 40 + i) % 3 == 0;
      const std::string body = std::string((i % 7) * 20000, 'y') + (match ? "\nthe needle\n" : "\nnone\n");
      dir.write(name, body);
      if (match) expected.push_back(root + name);
    }
  Scanner s;
  // With four readers working at once, the rows must still come out in walk order.
  s.scan.setReaders(4);
  Recorder& r = s.run("NEEDLE", {root}, {".txt"});
  EXPECT_EQ(r.examined.size(), 480u);
  EXPECT_EQ(r.foundPaths(), expected);
}

TEST(FolderScan, StopEndsTheScanAtOnce) {
  TempDir dir;
  const std::string root = dir.path() + "/";
  for (int i = 0; i < 400; ++i) dir.write("f" + std::to_string(1000 + i) + ".txt", "needle\n");
  Scanner s;
  // stop is called from inside the row report, on the scanning thread itself.
  s.seen.onFound = [&] { s.scan.stop(); };  // Stop as the first row arrives
  Recorder& r = s.run("needle", {root}, {".txt"});
  EXPECT_EQ(r.examined.size(), 1u) << "after Stop no further file is examined or listed";
  EXPECT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.ended, 1);
  EXPECT_FALSE(s.state.DirectSearchRunning);

  // A new scan clears the stop; one on its own thread stops from outside.
  Recorder again;
  // start runs the scan on its own thread, and DirectSearchRunning is already set when it returns.
  s.scan.start({"needle", {root}, {".txt"}}, again);
  EXPECT_TRUE(s.state.DirectSearchRunning);
  // Even when stopped at once, the scan reports its end exactly once.
  s.scan.stop();
  s.scan.wait();
  EXPECT_EQ(again.ended, 1);
  EXPECT_FALSE(s.state.DirectSearchRunning);
  Recorder whole;
  // The earlier stop is cleared, so this scan runs to all 400 rows.
  s.scan.start({"needle", {root}, {".txt"}}, whole);
  s.scan.wait();
  EXPECT_EQ(whole.rows.size(), 400u);

  // Program exit stops the walk too.
  s.state.ProgramRunning = false;
  Recorder exiting;
  s.scan.run({"needle", {root}, {".txt"}}, exiting);
  EXPECT_TRUE(exiting.examined.empty());
  EXPECT_EQ(exiting.ended, 1);
}

}  // namespace
}  // namespace morvane
