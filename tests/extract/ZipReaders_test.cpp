/*
 * Tests for the zip-based document readers (presentations, workbooks, ODF text, EPUB), both
 * through the content extractor and through their separate helpers. writeZip builds archives from
 * name and data pairs, and the small builders make the package XML so each case lists only its own
 * parts. The hostile-archive test runs every archive through ContentExtractor, set to the
 * morvane-extract program, and then requires an empty debug log. The remaining tests call
 * part-name resolution, the sheet markup writer, workbook value formatting and the XML text
 * walkers directly.
 */
#include "base/DebugLog.h"
#include "extract/ContentExtractor.h"
#include "extract/readers/EpubReader.h"
#include "extract/readers/OdfReader.h"
#include "extract/readers/SheetMarkupWriter.h"
#include "extract/readers/XlsxReader.h"
#include "extract/readers/ZipArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/mman.h>

#include <utility>
#include <vector>

namespace morvane {
namespace {

using test::readFile;
using test::TempDir;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Zeros that cost no memory until read: a bomb entry inflates from a few hundred kilobytes.
struct Zeros {
  size_t size;
  void* data;
  // A private, read-only anonymous mapping reads as zeros, so the buffer never needs filling.
  explicit Zeros(size_t n)
      : size(n), data(::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~Zeros() { ::munmap(data, size); }
};
// A marker, not content: writeZip swaps an entry whose data equals this string for the mapped
// zeros.
const std::string kBomb = "<an entry larger than any entry may inflate>";

// Writes a zip archive with these entries, in this order, under any names.
std::string writeZip(const std::string& path, const Entries& entries) {
  // 256 MiB plus one page, mapped once for the whole run and shared by every bomb entry; zeros
  // compress to very little, so the archive stays small while the entry inflates past any reader's
  // limit.
  static const Zeros zeros((size_t{256} << 20) + 4096);
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, data] : entries) {
    // zip_source_buffer with freep 0 borrows the bytes, so they must live until zip_close; that
    // holds because entries outlives the call and zeros is static.
    zip_source_t* source = data == kBomb ? zip_source_buffer(zip, zeros.data, zeros.size, 0)
                                         : zip_source_buffer(zip, data.data(), data.size(), 0);
    EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  // libzip reads the sources, compresses and writes the file only here, so write errors surface at
  // this call.
  EXPECT_EQ(zip_close(zip), 0);
  return path;
}

const std::string kOdfNs =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
std::string odfContent(const std::string& body) {
  return "<office:document-content" + kOdfNs + "><office:body><office:text>" + body +
         "</office:text></office:body></office:document-content>";
}

const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Ids count from rId1 in target order, and each Type is the officeDocument relationship base plus
// the short name given, such as slide or worksheet.
std::string rels(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string xml = "<Relationships>";
  for (size_t i = 0; i < targets.size(); ++i)
    xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kRel +
           targets[i].first + "\" Target=\"" + targets[i].second + "\"/>";
  return xml + "</Relationships>";
}
// The text is inserted unescaped, so callers can pass markup or cut the result short.
std::string slide(const std::string& text) {
  return "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}
// A presentation whose slides are these parts, in this order.
Entries presentation(const std::vector<std::string>& slideParts) {
  std::string list;
  std::vector<std::pair<std::string, std::string>> targets;
  for (size_t i = 0; i < slideParts.size(); ++i) {
    // Slide ids start at 256 and slide i refers to rId(i+1), which rels gives to target i, so list
    // order is reading order.
    list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    targets.emplace_back("slide", slideParts[i]);
  }
  // Only the presentation part and its relationships are returned; callers add the slide entries,
  // which lets a case omit, cut or poison a slide.
  return {{"ppt/presentation.xml",
           "<p:presentation xmlns:p=\"p\" xmlns:r=\"r\"><p:sldIdLst>" + list +
               "</p:sldIdLst></p:presentation>"},
          {"ppt/_rels/presentation.xml.rels", rels(targets)}};
}

// The container points to book/content.opf, so hrefs resolve under book/; href i gets manifest id
// c<i> and a spine itemref in the same order, with mimetype written first.
Entries epub(const std::vector<std::string>& hrefs) {
  std::string manifest, spine;
  for (size_t i = 0; i < hrefs.size(); ++i) {
    manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"" + hrefs[i] +
                "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  }
  return {{"mimetype", "application/epub+zip"},
          {"META-INF/container.xml",
           "<container><rootfiles><rootfile full-path=\"book/content.opf\"/></rootfiles></container>"},
          {"book/content.opf",
           "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"}};
}
std::string xhtml(const std::string& text) {
  return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + text + "</p></body></html>";
}

// Keeps order, so a poisoned part can sit between good ones in the written archive.
Entries operator+(Entries a, const Entries& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each instance has its own temporary home holding the debug log, and the folder passed to the
// extractor ends in a slash.
struct Extraction {
  TempDir home;
  DebugLog log{home.file("DebugLog.txt")};
  ContentExtractor extractor{home.path() + "/", log};
  Extraction() { extractor.setExtractorProgram(std::string(MORVANE_BIN_DIR) + "/morvane-extract"); }
};

TEST(ZipReaders, HostileArchiveCostsOnlyItsOwnText) {
  Extraction x;
  TempDir dir;
  Entries manySlides;
  std::vector<std::string> manyParts;
  // Every slide gets distinct text, so the cut-off point shows in the result: the case checks that
  // the text starts with the first two slides and never reaches slide 12000.
  for (int i = 1; i <= 12000; ++i) {
    manyParts.push_back("slides/s" + std::to_string(i) + ".xml");
    manySlides.emplace_back("ppt/slides/s" + std::to_string(i) + ".xml", slide("page" + std::to_string(i)));
  }
  // The expected texts show each reader recovering: an oversized or truncated part is dropped
  // while its neighbours still read, a slide or sheet named by relationships but absent is skipped
  // (the workbook still yields its sheet name A), and an ODF package without content.xml gives
  // nothing.
  struct Row {
    const char* name;
    // Invalid UTF-8 bytes in content.xml each come out as '?', and the EPUB href
    // in%20side.xhtml#top is percent-decoded and loses its fragment before lookup.
    Entries entries;
    std::string text;  // exact, or the start when `prefix`
    bool prefix = false;
  } rows[] = {
      {"bomb.pptx",
       presentation({"slides/a.xml", "slides/bomb.xml", "slides/c.xml"}) +
           Entries{{"ppt/slides/a.xml", slide("before")},
                   {"ppt/slides/bomb.xml", kBomb},
                   {"ppt/slides/c.xml", slide("after")}},
       "before\r\nafter\r\n"},
      // Each slide is one part and its relationships another: the part count stops the reading.
      {"many.pptx", presentation(manyParts) + manySlides, "page1\r\npage2\r\n", true},
      {"nocontent.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"}}, ""},
      {"noslides.pptx", presentation({"slides/gone.xml", "slides/here.xml"}) +
                            Entries{{"ppt/slides/here.xml", slide("kept")}},
       "kept\r\n"},
      {"nosheets.xlsx",
       {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"A\" r:id=\"rId1\" xmlns:r=\"r\"/>"
                            "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels({{"worksheet", "worksheets/missing.xml"}})}},
       "A"},
      // Names that climb out of the archive are never followed, in the archive or on disk.
      {"traversal.pptx",
       presentation({"../../../../../../etc/hostname", "/ppt/slides/ok.xml"}) +
           Entries{{"../etc/hostname", slide("outside")}, {"ppt/slides/ok.xml", slide("inside")}},
       "inside\r\n"},
      {"traversal.epub",
       epub({"../../outside.xhtml", "../../../etc/hostname", "in%20side.xhtml#top"}) +
           Entries{{"outside.xhtml", xhtml("escaped")}, {"book/in side.xhtml", xhtml("inside")}},
       "inside\r\n"},
      {"traversal.odt", {{"../content.xml", odfContent("<text:p>outside</text:p>")}}, ""},
      {"broken.odt", {{"content.xml", odfContent("<text:p>cut").substr(0, 200)}}, ""},
      {"broken.pptx", presentation({"slides/a.xml", "slides/b.xml"}) +
                          Entries{{"ppt/slides/a.xml", slide("lost").substr(0, 60)},
                                  {"ppt/slides/b.xml", slide("whole")}},
       "whole\r\n"},
      {"broken.epub", epub({"a.xhtml"}) + Entries{{"book/a.xhtml", "<html><body><p>not <b>closed"}},
       "not closed"},
      {"latin1.odt", {{"content.xml", odfContent("<text:p>caf\xE9 cr\xE8me</text:p>")}},
       "caf? cr?me\r\n"},
      {"notazip.epub", {}, ""},
  };
  for (const auto& r : rows) {
    std::string path = dir.file(r.name);
    // An empty entry list writes raw bytes that start with the zip local header signature but hold
    // no archive.
    if (r.entries.empty()) dir.write(r.name, "PK\x03\x04 but not an archive");
    else writeZip(path, r.entries);
    auto text = x.extractor.ReadFileContent(path);
    if (r.prefix) {
      EXPECT_EQ(text.substr(0, r.text.size()), r.text) << r.name;
      // Slide 12000 must be missing: the part limit ended the reading before the last slide.
      EXPECT_EQ(text.find("page12000"), std::string::npos) << r.name;
    } else {
      EXPECT_EQ(text, r.text) << r.name;
    }
  }
  // Checked once after every row, so a case that made the extractor log anything fails here rather
  // than at its own row.
  EXPECT_EQ(readFile(x.log.path()), "") << "no child crashed or hung";
  // A real book from the fixtures must still match its stored expected text exactly.
  EXPECT_EQ(x.extractor.ReadFileContent(std::string(MORVANE_FIXTURES) + "/docs/book.epub"),
            readFile(std::string(MORVANE_FIXTURES) + "/docs/book.epub.expected"));
}

// Targets resolve against the directory of the source part, a leading '/' starts at the archive
// root, '.' and '..' fold away, and any climb above the root gives an empty name. With url set the
// target is percent-decoded and its fragment dropped; an invalid escape such as %zz stays literal,
// and encoded dots are decoded before folding, so they cannot climb either.
TEST(ZipReaders, PartNamesStayInsideTheArchive) {
  struct Row {
    const char *from, *target, *part;
    bool url;
  } rows[] = {
      {"ppt/presentation.xml", "slides/slide1.xml", "ppt/slides/slide1.xml", false},
      {"ppt/slides/slide1.xml", "../notesSlides/n1.xml", "ppt/notesSlides/n1.xml", false},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml", false},
      {"a/b.xml", "./c/../d.xml", "a/d.xml", false},
      {"a/b.xml", "../../x.xml", "", false},
      {"b.xml", "../x.xml", "", false},
      {"OEBPS/content.opf", "text/ch%201.xhtml#p3", "OEBPS/text/ch 1.xhtml", true},
      {"OEBPS/content.opf", "ch%zz.xhtml", "OEBPS/ch%zz.xhtml", true},
      {"OEBPS/content.opf", "%2e%2e/%2e%2e/x", "", true},
      {"", "", "", false},
  };
  for (const auto& r : rows) EXPECT_EQ(resolvePartName(r.from, r.target, r.url), r.part) << r.target;
}

// cell(text, n) repeats a cell n times, but empty cells and rows at the end are dropped, so a
// billion-fold empty count writes nothing: three empty cells give six markers and x twice gives
// two bracketed x cells.
TEST(ZipReaders, SheetMarkupTrustsNoRepeatCount) {
  SheetMarkupWriter w(1 << 20);
  w.beginSheet("S");
  w.cell("", 3);
  w.cell("x", 2);
  w.cell("", 1'000'000'000);
  w.endRow();
  w.endRow(1'000'000'000);  // empty rows at the end are left out, however many
  w.endSheet();
  EXPECT_EQ(w.take(), "<NewSheet><SheetName>S<SheetName><Row><Col><Col><Col><Col><Col><Col>"
                      "<Col>x<Col><Col>x<Col><Row><NewSheet>");
  // A non-empty cell repeated a billion times stops at exactly the 1000-byte cap, and full()
  // reports it.
  SheetMarkupWriter capped(1000);
  capped.beginSheet("S");
  capped.cell("word", 1'000'000'000);
  capped.endRow(1'000'000'000);
  capped.endSheet();
  EXPECT_TRUE(capped.full());
  EXPECT_EQ(capped.take().size(), 1000u);
}

// Serials count days with the fraction as time of day: 45322 is 2024-01-31, 0.5729166667 of a day
// is 13:45:00, and a pure fraction prints only a time. Serial 1 is 1900-01-01 and 61 is
// 1900-03-01, leaving 60 as the spreadsheet's nonexistent 1900-02-29; with date1904, 0 is
// 1904-01-01. Negative and far-out serials give an empty string.
TEST(ZipReaders, WorkbookValuesAsASheetShowsThem) {
  struct Row {
    double serial;
    bool date1904;
    const char* text;
  } dates[] = {{45322, false, "2024-01-31"},        {45322.5729166667, false, "2024-01-31 13:45:00"},
               {0.25, false, "06:00:00"},           {1, false, "1900-01-01"},
               {61, false, "1900-03-01"},           {0, true, "1904-01-01"},
               {-1, false, ""},                     {1e12, false, ""}};
  for (const auto& r : dates) EXPECT_EQ(formatSpreadsheetDate(r.serial, r.date1904), r.text) << r.serial;

  // Shared strings join a rich entry's runs and skip phonetic text. Styles map by cellXfs
  // position: built-in 14 is a date, 10 a two-decimal percent, a grouped two-decimal format
  // becomes money, a date code behind a colour tag stays a date, and a quoted literal with 0 falls
  // back to general.
  XlsxBook book;
  book.sharedStrings = sharedStringsFromXml(
      "<sst><si><t>plain</t></si><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>phonetic</t></rPh></si></sst>");
  book.numberStyles = numberStylesFromXml(
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"#,##0.00;[Red]-#,##0.00\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"[Red]yyyy-mm\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"&quot;day&quot; 0\"/></numFmts><cellXfs>"
      "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"10\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>");
  EXPECT_EQ(book.sharedStrings, (std::vector<std::string>{"plain", "rich"}));
  const NumberStyle general, date{NumberStyle::Date}, money{NumberStyle::Fixed, 2, false, true},
      percent{NumberStyle::Fixed, 2, true, false};
  EXPECT_EQ(book.numberStyles, (std::vector<NumberStyle>{general, date, money, date, percent, general}));
  struct Shown {
    double value;
    NumberStyle style;
    const char* text;
  } shown[] = {{1234567.891, money, "1,234,567.89"}, {-1234.5, money, "-1,234.50"},
               {-0.001, money, "0.00"},              {0.1234, percent, "12.34%"},
               {1e20, money, "1E+20"},               {45322, date, "2024-01-31"},
               {-3, date, "-3"},                     {0.1, general, "0.1"}};
  // A tiny negative rounds to an unsigned 0.00, a value too big for fixed notation falls back to
  // exponent form, and a date style on a negative serial prints the plain number.
  for (const auto& r : shown) EXPECT_EQ(formatStyledNumber(r.value, r.style, false), r.text) << r.value;
  SheetMarkupWriter w(1 << 20);
  w.beginSheet("S");
  // Each cell's r fixes its column, so empty cells fill A2 and the gap before E2, and a cell
  // without r takes the next column. A row's r adds empty rows only when it moves forward: row 2
  // gets one empty row before it, while row 1, listed later, is written where it stands. An
  // out-of-range shared-string index gives an empty cell, a boolean prints TRUE, an error keeps
  // its text and a newline in inline text becomes a space.
  xlsxSheetToMarkup(
      "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c t=\"s\"><v>9</v></c>"
      "<c r=\"E2\" s=\"1\"><v>45322</v></c><c s=\"5\"><v>0.1</v></c><c t=\"b\"><v>1</v></c>"
      "<c t=\"e\"><v>#DIV/0!</v></c><c t=\"inlineStr\"><is><t>in\nline</t></is></c></row>"
      "<row r=\"1\"><c r=\"A1\"><v>1E+20</v></c></row></sheetData></worksheet>",
      book, w);
  w.endSheet();
  EXPECT_EQ(w.take(),
            "<NewSheet><SheetName>S<SheetName><Row><Row><Row><Col><Col><Col>rich<Col><Col><Col>"
            "<Col><Col><Col>2024-01-31<Col><Col>0.1<Col><Col>TRUE<Col><Col>#DIV/0!<Col><Col>in line"
            "<Col><Row><Row><Col>1E+20<Col><Row><NewSheet>");
}

TEST(ZipReaders, DocumentTextLinesAsAReaderSeesThem) {
  // Leading space is dropped and runs of white space collapse to one space, while the text:s count
  // is capped at 1000, so the length is 'a b c' plus 1000 blanks plus the CRLF.
  EXPECT_EQ(odfXmlToText(odfContent(
                "<text:p>  a <text:span>b\n  c</text:span><text:s text:c=\"99999999\"/></text:p>"))
                .size(),
            std::string("a b c").size() + 1000 + 2)
      << "white space collapses; a blank count from the file is bounded";
  // Head content and scripts are dropped, a heading and a br each end a line, &nbsp; collapses
  // with the spaces around it, and named entities are decoded.
  EXPECT_EQ(xhtmlToText("<html><head><title>t</title></head><body><h1>A</h1>x<br/>"
                        "<script>no</script>y &nbsp; z &copy;</body></html>"),
            "A\r\nx\r\ny z \u00a9\r\n");
  std::string deep = odfContent("");
  // Each opening is inserted 50 characters before the end, among the closing tags, so the document
  // is both deeply nested and malformed.
  for (int i = 0; i < 100000; ++i) deep.insert(deep.size() - 50, "<text:span>");
  EXPECT_EQ(odfXmlToText(deep), "") << "deep nesting of broken XML neither crashes nor gives text";
}

}  // namespace
}  // namespace morvane
