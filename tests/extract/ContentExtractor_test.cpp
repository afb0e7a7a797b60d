#include "base/DebugLog.h"
#include "engine/Engine.h"
#include "extract/ContentExtractor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace morvane {
namespace {

using test::readFile;
using test::TempDir;

const std::string kDocs = std::string(MORVANE_FIXTURES) + "/docs/";
const std::string kExtractor = std::string(MORVANE_BIN_DIR) + "/morvane-extract";

std::string fixture(const std::string& name) { return readFile(kDocs + name); }
std::string expected(const std::string& name) { return readFile(kDocs + name + ".expected"); }

// An extractor on a program folder of its own, with the child program of this build.
struct Extraction {
  TempDir home;
  DebugLog log{home.file("DebugLog.txt")};
  ContentExtractor extractor;

  explicit Extraction(ExtractorLimits limits = {})
      : extractor(home.path() + "/", log, limits) {
    extractor.setExtractorProgram(kExtractor);
  }
  std::string read(const std::string& path) { return extractor.ReadFileContent(path); }
  std::string logText() { return readFile(log.path()); }
};

#if defined(__SANITIZE_ADDRESS__)
// The heap's high-water mark while `fn` runs, seen through the address sanitizer's hooks. The
// hooks are plain functions, so what they count lives in statics.
struct HeapPeak {
  static inline std::atomic<bool> on{false};
  static inline std::atomic<int64_t> now{0}, peak{0};
  static void onMalloc(const volatile void*, size_t size) {
    if (!on) return;
    int64_t n = now += int64_t(size);
    for (int64_t p = peak; n > p && !peak.compare_exchange_weak(p, n);) {}
  }
  static void onFree(const volatile void* ptr) {
    if (on && ptr) now -= int64_t(__sanitizer_get_allocated_size(ptr));
  }
  template <class Fn>
  static int64_t of(Fn&& fn) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    (void)installed;
    now = 0;
    peak = 0;
    on = true;
    fn();
    on = false;
    return peak;
  }
};
#endif

// RTF is read in this process: a file of nothing but group openings must cost no more than its
// text, not memory in proportion to its depth or its size.
TEST(ContentExtractor, DeeplyNestedRtfCostsOnlyItsText) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the heap's peak is measured through the address sanitizer (asan build)";
#else
  Extraction x;
  TempDir dir;
  constexpr size_t kDepth = 2u << 20;
  const std::string path = dir.file("deep.rtf");
  {
    std::ofstream out(path, std::ios::binary);
    out << "{\\rtf1 ";
    const std::string opening(1 << 20, '{'), closing(1 << 20, '}');
    for (size_t i = 0; i < kDepth / opening.size(); ++i) out << opening;
    out << "deepword";
    for (size_t i = 0; i < kDepth / closing.size(); ++i) out << closing;
    out << " after}";
  }
  std::string text;
  const int64_t peak = HeapPeak::of([&] { text = x.read(path); });
  EXPECT_EQ(text, "deepword after");
  EXPECT_LT(peak, int64_t(2) << 20) << "bytes at the peak for a 4 MB file with 14 bytes of text";
#endif
}

TEST(ContentExtractor, EachFixtureGivesItsText) {
  Extraction x;
  for (const char* name : {"sample.rtf", "writer.rtf", "sample.doc", "sample.docx", "sample.pdf", "locked.pdf",
                           "sheets.xls", "multipart.eml", "plain-only.eml", "single-html.eml",
                           "question.docx", "plain.eml", "writer.odt", "book.ods", "book.xlsx",
                           "slides.odp", "slides.pptx", "book.epub"}) {
    auto text = x.read(kDocs + name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text, expected(name)) << name;
  }
  EXPECT_EQ(x.logText(), "") << "no reader failed";
}

TEST(ContentExtractor, SpellingOfTheExtensionChoosesTheReader) {
  Extraction x;
  TempDir dir;
  const auto doc = fixture("sample.doc");
  const auto docx = fixture("sample.docx");
  struct Row {
    const char* name;
    std::string bytes;
    std::string text;
  } rows[] = {
      {"report.Doc", doc, expected("sample.doc")},
      {"REPORT.DOC", doc, expected("sample.doc")},
      {"report.doc", doc, expected("sample.doc")},
      {"report.docx", docx, expected("sample.docx")},
      // The .doc reader does not read a zip, and the .docx reader not a compound file.
      {"zip.doc", docx, ""},
      {"ole.docx", doc, ""},
      {"Sample.RTF", fixture("sample.rtf"), expected("sample.rtf")},
      {"sheets.Xls", fixture("sheets.xls"), expected("sheets.xls")},
      {"slides.ppt", fixture("slides.ppt"), ""},
      {"SLIDES.PPT", "anything", ""},
      // Only the exact extensions count; the rest is read as bytes.
      {"page.htm", "<b>bold</b>", "<b>bold</b>"},
      {"Book.XLSX", fixture("book.xlsx"), expected("book.xlsx")},
      {"slides.PpTx", fixture("slides.pptx"), expected("slides.pptx")},
      {"book.Epub", fixture("book.epub"), expected("book.epub")},
      // The readers of zip formats read no other bytes, and each reads only its own format.
      {"book.xlsx", "PK\x03\x04 not opened", ""},
      {"deck.pptx", "raw", ""},
      {"writer.pptx", fixture("writer.odt"), ""},
      {"slides.xlsx", fixture("slides.pptx"), ""},
      {"book.docx", fixture("book.xlsx"), ""},
      {"book.xlsm", "raw", "raw"},
      {"deck.ppsx", "raw", "raw"},
      {"doc.rtf.txt", "{\\rtf1 plain}", "{\\rtf1 plain}"},
      {"no_extension", "bytes as they are", "bytes as they are"},
      {"folder.doc/readme", "inner", "inner"},
  };
  for (const auto& r : rows) {
    auto path = dir.write(r.name, r.bytes);
    EXPECT_EQ(x.read(path), r.text) << r.name;
  }
}

TEST(ContentExtractor, PlainReadKeepsRawBytesBelowTenMillion) {
  Extraction x;
  TempDir dir;
  std::string below(9'999'999, 'a');
  below[17] = '\0';
  EXPECT_EQ(x.read(dir.write("below.txt", below)), below);
  EXPECT_EQ(x.read(dir.write("at.txt", std::string(10'000'000, 'a'))), "");
  // UTF-16 with its byte-order mark and NUL bytes passes through undecoded.
  const std::string utf16("\xFF\xFEH\0i\0\r\0\n\0", 10);
  EXPECT_EQ(x.read(dir.write("wide.txt", utf16)), utf16);
  EXPECT_EQ(x.read(dir.write("empty.txt", "")), "");
}

TEST(ContentExtractor, MissingFilesAndFoldersGiveNothing) {
  Extraction x;
  TempDir dir;
  std::filesystem::create_directories(dir.file("folder.pdf"));
  for (const auto& path : {dir.file("missing.txt"), dir.file("missing.pdf"), dir.file("folder.pdf"),
                           std::string()})
    EXPECT_EQ(x.read(path), "") << path;
  EXPECT_FALSE(std::filesystem::exists(x.home.file("p1.dat"))) << "no conversion was started";
  EXPECT_TRUE(x.extractor.extractorPids().empty()) << "no child was started";
}

TEST(ContentExtractor, OtherFormsOfTheReaders) {
  Extraction x;
  EXPECT_EQ(x.extractor.GetEmlText(kDocs + "multipart.eml", false),
            "anna@example.org\r\nGr\u00fc\u00dfe aus Z\u00fcrich\r\nHello world&nbsp;caf\u00e9\r\n");
  const std::string firstSheet =
      "<NewSheet><SheetName>S1<SheetName><Row><Col>a<Col><Col>b<Col><Row><NewSheet>";
  EXPECT_EQ(x.extractor.ReadExcelContent(kDocs + "sheets.xls").substr(0, firstSheet.size()),
            firstSheet);
  // The newer workbooks give the same markup, so the sheet grid shows them as it shows an .xls.
  EXPECT_EQ(x.extractor.ReadExcelContent(kDocs + "book.xlsx").substr(0, firstSheet.size()),
            firstSheet);
  // One workbook saved both ways: the .ods keeps the text the sheet shows, the .xlsx the number
  // and its format, which the reader applies ("0.00" shows 1234.5 as 1234.50).
  EXPECT_EQ(x.extractor.ReadExcelContent(kDocs + "book.xlsx"),
            x.extractor.ReadExcelContent(kDocs + "book.ods"));
  EXPECT_EQ(x.extractor.ReadPdfContent(kDocs + "sample.pdf"), expected("sample.pdf"));
  EXPECT_EQ(readFile(x.home.file("p1.dat")), kDocs + "sample.pdf");
  EXPECT_FALSE(std::filesystem::exists(x.home.file("p2.dat"))) << "the text was left behind";
}

TEST(ContentExtractor, PdfExchangeNeverMixesTextsOfConcurrentCallers) {
  // Two extractors on one program folder stand for two engines or two processes.
  Extraction a;
  ContentExtractor b(a.home.path() + "/", a.log);
  b.setExtractorProgram(kExtractor);
  TempDir dir;
  const auto pdf1 = dir.write("one.pdf", fixture("sample.pdf"));
  const auto pdf2 = dir.write("two.pdf", fixture("locked.pdf"));
  const auto text1 = expected("sample.pdf");
  const auto text2 = expected("locked.pdf");
  std::atomic<int> wrong{0};
  auto run = [&](ContentExtractor& e, const std::string& mine, const std::string& want) {
    for (int i = 0; i < 15; ++i)
      if (e.ReadFileContent(mine) != want) ++wrong;
  };
  std::vector<std::jthread> threads;
  threads.emplace_back(run, std::ref(a.extractor), pdf1, text1);
  threads.emplace_back(run, std::ref(a.extractor), pdf2, text2);
  threads.emplace_back(run, std::ref(b), pdf2, text2);
  threads.emplace_back(run, std::ref(b), pdf1, text1);
  threads.clear();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ContentExtractor, StaleConversionIsNeverTakenForANewFile) {
  TempDir dir;
  const auto bad = dir.write("broken.pdf", "%PDF-1.4 this is not a document");
  const auto good = dir.write("good.pdf", fixture("sample.pdf"));
  {
    Extraction x;
    EXPECT_EQ(x.read(good), expected("sample.pdf"));
    EXPECT_EQ(x.read(bad), "") << "p2.dat still held good.pdf's text";
    x.home.write("p2.dat", "stale text");
    EXPECT_EQ(x.read(bad), "");
  }
  {
    Extraction x;  // the child cannot even start: the old p2.dat must not be read
    x.extractor.setExtractorProgram(x.home.file("no-such-program"));
    x.home.write("p2.dat", "stale text");
    EXPECT_EQ(x.read(good), "");
    EXPECT_NE(x.logText().find("cannot start"), std::string::npos) << x.logText();
    EXPECT_FALSE(std::filesystem::exists(x.home.file("p2.dat"))) << "an old text was left behind";
  }
}

// Until the killed process is a zombie, as after any crash between two requests.
void waitUntilDead(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(ContentExtractor, ChildThatDiesOrHangsCostsOnlyThatFile) {
  ExtractorLimits limits;
  limits.perFile = std::chrono::milliseconds(500);
  Extraction x(limits);
  const auto doc = kDocs + "sample.doc";
  ASSERT_EQ(x.read(doc), expected("sample.doc"));

  // Killed between requests: the next request starts a new child.
  auto pids = x.extractor.extractorPids();
  ASSERT_EQ(pids.size(), 1u);
  ::kill(pids[0], SIGKILL);
  waitUntilDead(pids[0]);
  EXPECT_EQ(x.read(doc), expected("sample.doc"));
  EXPECT_NE(x.extractor.extractorPids(), pids);

  // A program that exits at once and one that never answers: the caller gets "" and goes on.
  const auto dies = x.home.write("dies.sh", "#!/bin/sh\nexit 3\n");
  const auto hangs = x.home.write("hangs.sh", "#!/bin/sh\nexec sleep 30\n");
  ::chmod(dies.c_str(), 0755);
  ::chmod(hangs.c_str(), 0755);
  x.extractor.setExtractorProgram(dies);
  EXPECT_EQ(x.read(doc), "");
  x.extractor.setExtractorProgram(hangs);
  EXPECT_EQ(x.read(kDocs + "sample.pdf"), "");
  EXPECT_EQ(x.read(kDocs + "sample.rtf"), expected("sample.rtf")) << "in-process readers go on";
  const auto log = x.logText();
  EXPECT_NE(log.find("sample.doc: extractor ended (exit status 3)"), std::string::npos) << log;
  EXPECT_NE(log.find("sample.pdf: extractor exceeded the time limit (signal 9)"),
            std::string::npos)
      << log;

  x.extractor.setExtractorProgram(kExtractor);
  EXPECT_EQ(x.read(doc), expected("sample.doc"));
}

TEST(ContentExtractor, EngineFindsTheChildBesideTheExecutable) {
  TempDir home;
  EngineOptions options;
  options.home = home.path();
  options.data = home.file("data");
  Engine engine(options);
  EXPECT_EQ(engine.extractor().extractorProgram(), defaultExtractorProgram());
  if (!std::getenv("MORVANE_EXTRACT")) {
    EXPECT_EQ(defaultExtractorProgram(), besideExecutable("morvane-extract"));
  }
  EXPECT_EQ(besideExecutable("x").back(), 'x');
  EXPECT_EQ(besideExecutable("x").front(), '/');
}

TEST(ContentExtractor, CommandLinePrintsTheText) {
  TempDir home;
  int status = -1;
  auto out = test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + home.path() +
                                  " --data " + home.file("data") + " extract " + kDocs +
                                  "sample.doc " + kDocs + "multipart.eml",
                              &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, expected("sample.doc") + expected("multipart.eml"));
  out = test::runCommand(std::string(MORVANE_BIN_DIR) + "/morvane-cli --home " + home.path() +
                             " --data " + home.file("data") + " extract " + home.file("gone.txt") +
                             " " + kDocs + "sample.rtf 2>&1",
                         &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "morvane-cli: no such file: " + home.file("gone.txt") + "\n" +
                     expected("sample.rtf"));
}

TEST(ContentExtractor, UpperExtension) {
  struct Row {
    const char* path;
    const char* ext;
  } rows[] = {{"/a/report.Doc", ".DOC"}, {"x.tar.gz", ".GZ"},    {"/a.b/noext", ""},
              {"/a/.bashrc", ".BASHRC"}, {"trailing.", "."},     {"", ""}};
  for (const auto& r : rows) EXPECT_EQ(upperExtension(r.path), r.ext) << r.path;
}

// The folder scan reads a file itself exactly when readsRawBytes says so: then ReadFileContent
// must give the bytes as they are, and for every type with a reader of its own something else.
TEST(ContentExtractor, ReadsRawBytesNamesTheTypesWithoutAReader) {
  Extraction x;
  const std::string bytes = "not a document \x01\xff";
  int raw = 0;
  for (const char* name : {"a.doc", "a.DOCX", "a.pdf", "a.xls", "a.eml", "a.ppt", "a.rtf", "a.txt", "a.TXT",
                           "a.html", "a.c", "a.odt", "a.epub", "a.xlsx", "a.pptx", "noext", "a.tar.gz"}) {
    const std::string path = x.home.write(name, bytes);
    EXPECT_EQ(readsRawBytes(path), x.read(path) == bytes) << name;
    raw += readsRawBytes(path);
  }
  EXPECT_GT(raw, 3);
}

}  // namespace
}  // namespace morvane
