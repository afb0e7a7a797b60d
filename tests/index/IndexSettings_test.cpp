/*
 * Tests the index scope tree and the index settings: how stored tree text parses into nodes and
 * gives the list of scope folders, how typed file types are normalised, and how IndexSettings
 * loads, saves and reports its settings file and its separate scope file. Trees are built from
 * their stored lines by the local tree() helper, so each table row reads as it would on disk. The
 * settings fixture points an IndexSettings at both files in a fresh temporary folder, and each
 * test calls loadSetting with a drive list before changing anything.
 */
#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "index/IndexScopeTree.h"
#include "index/IndexSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvane {
namespace {

// A tree in the stored form: depth tabs, state|image|selectedImage|text.
IndexScopeTree tree(const std::vector<std::string>& lines) {
  // Each line gets the CRLF ending of the stored form, so parse sees the same text a scope file on
  // disk would hold.
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return IndexScopeTree::parse(text);
}

// Each row is a stored tree and the folders scopeList must give, in tree order; every listed
// folder ends with a slash, and a folder whose listed ancestor already covers it is not listed
// again.
TEST(IndexScopeTree, ScopeRuleTakesCheckedDrivesAndCheckedFoldersUnderPartlyCheckedParents) {
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> scope;
    const char* what;
  } rows[] = {
      {{"1|1|1|/", "2|1|1|/data"}, {"/data/"}, "a checked drive alone"},
      {{"3|1|1|/data", "\t3|0|0|Docs", "\t\t2|2|2|Work", "\t\t1|2|2|Play", "\t1|2|2|Music"},
       {"/data/Docs/Work/"},
       "a deep folder with its ancestors partly checked"},
      {{"3|1|1|/data", "\t2|0|0|Docs", "\t\t2|2|2|Work"}, {"/data/Docs/"},
       "a checked folder and its checked sub-folder: the folder covers it"},
      {{"2|1|1|/", "\t2|2|2|home"}, {"/"}, "the root drive covers everything"},
      {{"3|1|1|/", "\t2|2|2|home", "2|1|1|/srv"}, {"/home/", "/srv/"}, "tree order"},
      {{"1|1|1|/data", "\t2|2|2|Docs"}, {}, "a checked folder below an unchecked parent adds nothing"},
  };
  for (const auto& r : rows) EXPECT_EQ(tree(r.lines).scopeList(), r.scope) << r.what;
}

// Parsing and then printing valid text must give back the same bytes, CRLF endings and a folder
// name holding a bar included.
TEST(IndexScopeTree, StoredTextRoundTripsByteForByteAndBadLinesAreLeftOut) {
  const std::string text =
      "3|1|1|/data\r\n\t3|0|0|My Docs\r\n\t\t2|2|2|a|b\r\n\t1|2|2|x\r\n1|1|1|/\r\n";
  EXPECT_EQ(IndexScopeTree::parse(text).toText(), text);
  const auto t = IndexScopeTree::parse(text);
  EXPECT_EQ(t.nodes()[2].text, "a|b") << "the text is everything after the third bar";
  // fullPath joins the drive and each ancestor's text with slashes and adds a final slash, keeping
  // the bar inside the name.
  EXPECT_EQ(t.fullPath(2), "/data/My Docs/a|b/");

  // These lines end in LF alone, yet toText writes every kept line with CRLF.
  const std::string bad =
      "\t2|2|2|orphan\n"    // a folder before any drive
      "2|1|1|/d\n"
      "\t\t2|2|2|skip\n"   // skips a level
      "\t4|2|2|state\n"    // no such state
      "\tx|2|2|nan\n"
      "\t2|2|2\n"          // no text
      "\t2|2|2|a/b\n"      // a folder name with a separator
      "\t1|2|2|ok\n";
  // Only the drive /d and its last child survive; dropping the invalid lines between them does not
  // drop the valid child that follows.
  EXPECT_EQ(IndexScopeTree::parse(bad).toText(), "2|1|1|/d\r\n\t1|2|2|ok\r\n");
}

TEST(IndexScopeTree, DefaultTreeChecksTheSecondDrive) {
  // With three drives only the second is marked as checked; with a single drive there is no second
  // one, so nothing is in scope.
  EXPECT_EQ(IndexScopeTree::defaultTree({"/", "/home/", "/srv/"}).toText(),
            "1|1|1|/\r\n2|1|1|/home\r\n1|1|1|/srv\r\n");
  EXPECT_EQ(IndexScopeTree::defaultTree({"/"}).scopeList(), std::vector<std::string>{});
}

// checkFolder creates any missing nodes along the path, marks the drives above them, and returns
// the folder's node index, which setCheck then takes.
TEST(IndexScopeTree, CheckingFoldersMarksAncestorsAndKeepsTheRule) {
  IndexScopeTree t;
  const std::vector<std::string> drives{"/", "/data/"};
  t.checkFolder("/data/Docs/Work", drives);
  EXPECT_EQ(t.scopeList(), std::vector<std::string>{"/data/Docs/Work/"});
  t.checkFolder("/home/u", drives);
  EXPECT_EQ(t.scopeList(), (std::vector<std::string>{"/data/Docs/Work/", "/home/u/"}));
  // Checking /data/Docs after /data/Docs/Work leaves only the ancestor in the list, since it
  // covers the sub-folder.
  t.checkFolder("/data/Docs", drives);
  EXPECT_EQ(t.scopeList(), (std::vector<std::string>{"/data/Docs/", "/home/u/"}));
  // Unchecking the only checked folder below a drive leaves the drive unchecked.
  t.setCheck(t.checkFolder("/home/u", drives), IndexScopeTree::kUnchecked);
  EXPECT_EQ(t.scopeList(), std::vector<std::string>{"/data/Docs/"});
  // The drive / no longer holds a checked folder below it, while /data still holds one.
  for (const auto& n : t.nodes()) {
    if (n.text == "/") {
      EXPECT_EQ(n.state, IndexScopeTree::kUnchecked);
    }
    if (n.text == "/data") {
      EXPECT_EQ(n.state, IndexScopeTree::kPartly);
    }
  }
  // A path that starts at none of the given drives is refused with npos.
  EXPECT_EQ(t.checkFolder("relative/x", drives), IndexScopeTree::npos);
}

TEST(IndexScopeTree, ExpansionListsVisibleSubfolders) {
  test::TempDir d;
  d.write("b/x", "");
  d.write("a/y", "");
  d.write(".hidden/z", "");
  d.write("file", "");
  // Only folders are listed, sorted by name; the dot-folder and the plain file are left out.
  EXPECT_EQ(IndexScopeTree::listSubfolders(d.path()), (std::vector<std::string>{"a", "b"}));
}

// Each row is raw user input with the outcome and text parseFileTypeInput must give: a bare name
// gets a dot in front and is lower-cased, a file name gives everything from its first dot, so
// report.Tar.GZ gives .tar.gz, while input that is empty, blank or ends in a dot is ignored, and
// input with a blank inside gets the message.
TEST(IndexSettings, FileTypeInputTable) {
  using O = FileTypeInput::Outcome;
  struct Row {
    const char* input;
    O outcome;
    const char* text;
  } rows[] = {
      {"PDF", O::Add, ".pdf"},
      {"report.Tar.GZ", O::Add, ".tar.gz"},
      {".txt", O::Add, ".txt"},
      {".", O::Ignore, ""},
      {"abc.", O::Ignore, ""},
      {"", O::Ignore, ""},
      {"   ", O::Ignore, ""},
      {"my type", O::Message, "my type is not the right file type."},
  };
  for (const auto& r : rows) {
    auto got = parseFileTypeInput(r.input);
    EXPECT_EQ(got.outcome, r.outcome) << r.input;
    EXPECT_EQ(got.text, r.text) << r.input;
  }
}

// Neither file exists until a save, so each test starts from the defaults.
struct SettingsFixture : ::testing::Test {
  test::TempDir dir;
  SettingsFile file{dir.file("Setting.ini")};
  IndexSettings settings{file, dir.file("IndexPath.txt")};
};

TEST_F(SettingsFixture, MissingKeysAndFileGiveTheDefaults) {
  // With neither file present, the types default to .doc alone and the scope comes from the
  // default tree for the given drives, which here covers the second drive /home/.
  settings.loadSetting({"/", "/home/"});
  EXPECT_EQ(settings.IndexFileTypes(), std::vector<std::string>{".doc"});
  EXPECT_EQ(settings.IndexScopeList(), std::vector<std::string>{"/home/"});
  EXPECT_EQ(settings.GlobalFileTypeList().size(), 9u);
}

// The tree is stored as its own text in IndexPath.txt and the types as a lower-cased, bar-joined
// list under fileTypeList; a second IndexSettings loads both back, and the stored tree wins over
// the different drive list it is given.
TEST_F(SettingsFixture, SaveAndLoadRoundTripTreeAndTypes) {
  settings.loadSetting({"/"});
  IndexScopeTree t;
  t.checkFolder(dir.path() + "/Docs", {"/"});
  settings.setTree(t);
  settings.setIndexFileTypes({".TXT", ".pdf"});
  ASSERT_TRUE(settings.saveSetting());
  EXPECT_EQ(file.get("fileTypeList"), ".txt|.pdf");
  std::string stored;
  ASSERT_TRUE(readWholeFile(dir.file("IndexPath.txt"), stored));
  EXPECT_EQ(stored, t.toText());

  IndexSettings again(file, dir.file("IndexPath.txt"));
  again.loadSetting({"/other/"});
  EXPECT_EQ(again.IndexScopeList(), std::vector<std::string>{dir.path() + "/Docs/"});
  EXPECT_EQ(again.IndexFileTypes(), (std::vector<std::string>{".txt", ".pdf"}));
  EXPECT_TRUE(again.scope().CheckIfInIndexScope(dir.path() + "/Docs/a.pdf"));
}

TEST_F(SettingsFixture, AddingAndDeletingTypes) {
  settings.loadSetting({"/"});
  settings.setIndexFileTypes({".txt", ".pdf"});
  // PAS is already in the global list, so the message comes back; Readme.MD adds .md at the end of
  // the global list, and the file holds the new list at once.
  EXPECT_EQ(settings.addFileTypeFromInput("PAS").text, "File type already exists");
  EXPECT_EQ(settings.addFileTypeFromInput("Readme.MD").text, ".md");
  EXPECT_FALSE(settings.AddNewFileType(".MD")) << "letter case is ignored";
  EXPECT_EQ(file.get("GlobalFileTypeList"), ".txt|.doc|.xls|.pdf|.ppt|.html|.eml|.pas|.java|.md");

  // Deleting a type takes it out of both the index types and the global list, and both keys are
  // written at once.
  settings.DeleteFileType(".pdf");
  EXPECT_EQ(settings.IndexFileTypes(), std::vector<std::string>{".txt"});
  EXPECT_EQ(file.get("fileTypeList"), ".txt") << "the index types change at once";
  EXPECT_EQ(file.get("GlobalFileTypeList"), ".txt|.doc|.xls|.ppt|.html|.eml|.pas|.java|.md");
}

TEST_F(SettingsFixture, InformationTextQuotesFoldersWithBlanksCommasAndQuotes) {
  settings.loadSetting({"/"});
  // With no scope the text asks for a build; once there is one, folders holding a blank or a quote
  // are wrapped in quotes, with each inner quote doubled, other folders are written bare, and the
  // types follow joined by bars.
  EXPECT_EQ(settings.informationText(), "Please create search index to perform quick content search. ");
  settings.setTree(IndexScopeTree::parse("3|1|1|/\r\n\t2|2|2|My Docs\r\n\t2|2|2|a\"b\r\n\t2|2|2|c\r\n"));
  settings.setIndexFileTypes({".txt", ".doc"});
  EXPECT_EQ(settings.informationText(),
            "Your current search index:\r\nScope- \"/My Docs/\",\"/a\"\"b/\",/c/\r\nFile Types- .txt|.doc");
}

TEST_F(SettingsFixture, AScopeFileThatCouldNotBeReadIsNeverWrittenOver) {
  // Root reads every file, so the settings are read by a child running as nobody.
  if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to read the settings as an unprivileged user";
  dir.write("IndexPath.txt", "1|0|0|/\r\n");
  ::chmod(dir.file("IndexPath.txt").c_str(), 0);
  // The folder and the file go to an unprivileged owner, and the file's mode is zero, so once the
  // child has dropped its groups, group and user, opening the scope file fails with a permission
  // error.
  ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(dir.file("IndexPath.txt").c_str(), 65534, 65534), 0);
  // The unprivileged work runs in a child process, so the test itself keeps root to restore the
  // mode and read the file afterwards.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
    // loadSetting must keep the reason the scope file could not be read, and saveSetting must then
    // refuse to replace that file, even with a new tree.
    settings.loadSetting({"/"});
    const bool reported = settings.unreadable().find("Permission denied") != std::string::npos;
    IndexScopeTree t;
    t.checkFolder(dir.path() + "/Docs", {"/"});
    settings.setTree(t);
    ::_exit((settings.saveSetting() ? 1 : 0) | (reported ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written over, 2: the failed read was not reported, 9: no user change";
  ::chmod(dir.file("IndexPath.txt").c_str(), 0600);
  // The mode is restored only so the test can check that the file still holds its original bytes.
  EXPECT_EQ(test::readFile(dir.file("IndexPath.txt")), "1|0|0|/\r\n");
}

}  // namespace
}  // namespace morvane
