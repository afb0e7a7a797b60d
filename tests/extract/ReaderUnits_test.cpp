/*
 * Unit tests for the reader helpers that turn document bytes into index text: spreadsheet markup
 * and numbers, tag stripping, Word XML, capped zip entry reads and conversion to UTF-8. Each case
 * passes literal input to a free function and compares the exact string returned, so the expected
 * values fix the output format.
 */
#include "extract/readers/ExcelReader.h"
#include "extract/readers/TagRemoval.h"
#include "extract/readers/TextEncoding.h"
#include "extract/readers/WordXReader.h"
#include "extract/readers/ZipArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Each <Row> marker becomes CRLF and each <Col> marker two spaces, so 'a' between two markers
// reads '  a  '. Markers with nothing between them still emit their separators, as the third
// case's four spaces show.
TEST(SpreadsheetMarkup, FlattensAsTheIndexReadsIt) {
  EXPECT_EQ(flattenSpreadsheetMarkup(
                "<NewSheet><SheetName>S1<SheetName><Row><Col>a<Col><Col>b<Col><Row><NewSheet>"),
            "S1\r\n  a    b  \r\n");
  EXPECT_EQ(flattenSpreadsheetMarkup(""), "");
  EXPECT_EQ(flattenSpreadsheetMarkup("<Row><Row><Col><Col>"), "\r\n\r\n    ");
}

// Values keep at most 15 significant digits, so 1/3 gives fifteen threes; 1e20 and 2.5e-7 switch
// to exponent form with a signed two-digit exponent.
TEST(SpreadsheetMarkup, NumbersAsASpreadsheetShowsThem) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {{3, "3"},           {0.1, "0.1"},         {-2.5, "-2.5"},
              {0, "0"},           {1e20, "1E+20"},      {123456789012345.0, "123456789012345"},
              {1.0 / 3, "0.333333333333333"}, {2.5e-7, "2.5E-07"}, {100, "100"}};
  for (const auto& r : rows) EXPECT_EQ(formatSpreadsheetNumber(r.value), r.text) << r.value;
}

// Everything from '<' to the next '>' is dropped and entities stay as written; a second '<' inside
// a tag does not nest, so '<a<b>c>' keeps 'c>', and an unclosed tag drops the rest of the input.
TEST(TagRemoval, RemovesEveryTagAndEnds) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"<p>Hello <b>world</b></p>", "Hello world"},
      {"a&nbsp;b &lt;", "a&nbsp;b &lt;"},
      {"x > y", "x > y"},
      {"<a<b>c>", "c>"},
      {"keep <unclosed tag", "keep "},
      {"<", ""},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(removeTags(r.in), r.out) << r.in;
}

// Each paragraph ends in CRLF even when empty, runs join with nothing between them, a tab and a
// break become a tab and CRLF, and a table cell's paragraph reads like a body one.
TEST(WordXml, ParagraphsAreLinesAndRunsJoin) {
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  struct Row {
    std::string body;
    std::string text;
  } rows[] = {
      {"<w:p><w:r><w:t>spl</w:t></w:r><w:r><w:t>it</w:t></w:r></w:p>", "split\r\n"},
      {"<w:p><w:r><w:t xml:space=\"preserve\">a </w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t>"
       "</w:r></w:p><w:p/>",
       "a \tb\r\nc\r\n\r\n"},
      // A field shows its result, never its instruction; deleted text is gone.
      {"<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText>"
       "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r>"
       "<w:fldChar w:fldCharType=\"end\"/></w:r><w:del><w:r><w:delText>old</w:delText></w:r>"
       "</w:del></w:p>",
       "7\r\n"},
      {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A &amp; B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
       "A & B\r\n"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(wordXmlToText("<w:document " + w + "><w:body>" + r.body + "</w:body></w:document>"),
              r.text)
        << r.body;
  // Malformed XML yields no partial text at all, not the words read before the cut.
  EXPECT_EQ(wordXmlToText("<w:document><w:body><w:p><w:t>cut"), "") << "malformed XML";
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<w:p>";
  EXPECT_EQ(wordXmlToText(deep), "") << "deep nesting neither crashes nor yields text";
}

TEST(WordXml, ZipEntriesAreInflatedOnlyUpToTheCap) {
  const std::string docx = std::string(MORVANE_FIXTURES) + "/docs/sample.docx";
  std::string xml;
  EXPECT_TRUE(readZipEntry(docx, "word/document.xml", xml));
  EXPECT_NE(xml.find("Quarterly"), std::string::npos);
  // With a 100-byte cap the entry fails and the output is cleared rather than left holding a
  // prefix.
  EXPECT_FALSE(readZipEntry(docx, "word/document.xml", xml, 100));
  EXPECT_EQ(xml, "");
  EXPECT_FALSE(readZipEntry(docx, "word/missing.xml", xml));
  // A .doc file is not a zip archive, so any entry name fails.
  EXPECT_FALSE(readZipEntry(std::string(MORVANE_FIXTURES) + "/docs/sample.doc", "a", xml));
}

// Bytes that cannot be decoded each become '?': an unpaired surrogate, a truncated or invalid
// UTF-8 sequence, a code-page byte with no mapping, and a double-byte lead with no trail.
TEST(TextEncoding, ConversionsToUtf8) {
  EXPECT_EQ(utf16leToUtf8(std::string("h\0\xE9\0\x3D\xD8\x00\xDE", 8)), "h\u00e9\U0001F600");
  EXPECT_EQ(utf16leToUtf8(std::string("\x3D\xD8x\0", 4)), "?x") << "unpaired surrogate";
  EXPECT_EQ(sanitizeUtf8("ok \xC3\xA9 \xC3 \xED\xA0\x80 \xF5"), "ok \u00e9 ? ??? ?");
  std::string out;
  CodePageDecoder(1252).append(out, "\x80\x81\xE9");
  EXPECT_EQ(out, "\u20ac?\u00e9");
  out.clear();
  CodePageDecoder(1251).append(out, "\xCF\xF0\xE8");
  EXPECT_EQ(out, "\u041f\u0440\u0438");
  out.clear();
  CodePageDecoder(932).append(out, "\x82\xA0x\x82");
  EXPECT_EQ(out, "\u3042x?") << "a lead byte without its trail";
}

}  // namespace
}  // namespace morvane
