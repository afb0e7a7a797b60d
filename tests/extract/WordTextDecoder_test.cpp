#include "extract/readers/WordTextDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace morvane {
namespace {

void put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// A Word 97 document in the shape Word writes it: file information block, an 8-bit piece and a
// UTF-16 piece, and a piece table behind a property modifier in the table stream.
struct Document {
  std::string wordDocument;
  std::string table;
  uint16_t flags = 0x0200;  // table stream "1Table"

  explicit Document(uint32_t ccpText = 0xFFFFFFFF) {
    const std::string narrow = "Hello \x13 PAGE \x14";         // field begins, instruction
    const std::u16string wide = u"7\x15 caf\u00e9\r\x07x\x0B\U0001F600";  // result, field ends
    put16(wordDocument, 0, 0xA5EC);
    put16(wordDocument, 2, 0x00C1);
    put16(wordDocument, 0x20, 14);   // csw
    put16(wordDocument, 0x3E, 22);   // cslw
    put16(wordDocument, 0x98, 93);   // cbRgFcLcb
    wordDocument.resize(0x400, '\0');
    wordDocument += narrow;
    wordDocument.resize(0x500, '\0');
    for (char16_t u : wide) {
      wordDocument.push_back(static_cast<char>(u & 0xFF));
      wordDocument.push_back(static_cast<char>(u >> 8));
    }
    uint32_t n0 = static_cast<uint32_t>(narrow.size());
    uint32_t n1 = static_cast<uint32_t>(wide.size());
    put32(wordDocument, 0x4C, ccpText == 0xFFFFFFFF ? n0 + n1 : ccpText);

    table = std::string(16, 'z');  // something before the piece table
    size_t clx = table.size();
    table += std::string("\x01\x02\x00\xAA\xBB", 5);  // a property modifier to step over
    table.push_back('\x02');
    put32(table, table.size(), 4 * 3 + 8 * 2);
    size_t plc = table.size();
    put32(table, plc, 0);
    put32(table, plc + 4, n0);
    put32(table, plc + 8, n0 + n1);
    put32(table, plc + 12 + 2, 0x40000000u | (0x400 * 2));  // 8-bit piece
    put16(table, plc + 12 + 6, 0);
    put32(table, plc + 20 + 2, 0x500);                       // UTF-16 piece
    put16(table, plc + 20 + 6, 0);
    put32(wordDocument, 0x1A2, static_cast<uint32_t>(clx));
    put32(wordDocument, 0x1A6, static_cast<uint32_t>(table.size() - clx));
  }

  std::string decode() {
    put16(wordDocument, 0x0A, flags);
    if (flags & 0x0200) return decodeWordText({wordDocument, "", table});
    return decodeWordText({wordDocument, table, ""});
  }
};

TEST(WordTextDecoder, PiecesFieldsAndControlCharacters) {
  Document doc;
  EXPECT_EQ(doc.decode(), "Hello 7 caf\u00e9\r\n\tx\r\n\U0001F600");
  doc.flags = 0;  // the piece table in "0Table"
  EXPECT_EQ(doc.decode(), "Hello 7 caf\u00e9\r\n\tx\r\n\U0001F600");
  // The paragraph property page marks the second 0x07 as a row end.
  Document table;
  table.wordDocument.resize(0xA00, '\0');
  size_t page = 0x800;
  put32(table.wordDocument, page, 0x50E);       // the run: "\x07" after "\r"
  put32(table.wordDocument, page + 4, 0x512);
  table.wordDocument[page + 8] = 0x80;          // its properties at 0x100 in the page
  table.wordDocument[page + 0x100] = 3;         // 5 bytes: istd, sprmPFTtp, 1
  put16(table.wordDocument, page + 0x101, 0);
  put16(table.wordDocument, page + 0x103, 0x2417);
  table.wordDocument[page + 0x105] = 1;
  table.wordDocument[page + 511] = 1;           // one run
  size_t plc = table.table.size();
  put32(table.table, plc, 0x500);
  put32(table.table, plc + 4, 0x600);
  put32(table.table, plc + 8, 0x800 / 512);
  put32(table.wordDocument, 0x9A + 13 * 8, static_cast<uint32_t>(plc));
  put32(table.wordDocument, 0x9A + 13 * 8 + 4, 12);
  EXPECT_EQ(table.decode(), "Hello 7 caf\u00e9\r\n\r\nx\r\n\U0001F600");
  table.wordDocument[page + 0x105] = 0;  // not a row end after all
  EXPECT_EQ(table.decode(), "Hello 7 caf\u00e9\r\n\tx\r\n\U0001F600");

  Document shorter(8);  // "Hello " and the field's start, then a footnote story of 7
  put32(shorter.wordDocument, 0x50, 7);
  EXPECT_EQ(shorter.decode(), "Hello 7");
}

TEST(WordTextDecoder, RefusesWhatItCannotRead) {
  Document encrypted;
  encrypted.flags = 0x0300;
  EXPECT_EQ(encrypted.decode(), "");
  Document wrongTable;
  put16(wrongTable.wordDocument, 0x0A, 0x0200);
  EXPECT_EQ(decodeWordText({wrongTable.wordDocument, wrongTable.table, ""}), "");
  Document word95;
  put16(word95.wordDocument, 2, 100);
  EXPECT_EQ(word95.decode(), "");
  EXPECT_EQ(decodeWordText({"", "", ""}), "");
}

TEST(WordTextDecoder, TruncatedAndCorruptStreamsAreSafe) {
  Document doc;
  put16(doc.wordDocument, 0x0A, doc.flags);
  // Every prefix of each stream: checked by the sanitizers, and never more text than the whole.
  for (size_t n = 0; n <= doc.wordDocument.size(); n += 7)
    EXPECT_LE(decodeWordText({doc.wordDocument.substr(0, n), "", doc.table}).size(), 40u);
  for (size_t n = 0; n <= doc.table.size(); ++n)
    EXPECT_LE(decodeWordText({doc.wordDocument, "", doc.table.substr(0, n)}).size(), 40u);
  // A piece pointing past the stream is skipped; the other still reads.
  Document far;
  put32(far.table, far.table.size() - 8 + 2, 0x7FFFFFF0u);
  EXPECT_EQ(far.decode(), "Hello ");
  // A field end without a beginning is ignored; a field without a separator shows nothing.
  Document fields;
  fields.wordDocument[0x400] = '\x15';
  fields.wordDocument[0x40D] = 'x';
  EXPECT_EQ(fields.decode(), "ello  caf\u00e9\r\n\tx\r\n\U0001F600");
}

}  // namespace
}  // namespace morvane
