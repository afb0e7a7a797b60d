#include "extract/readers/WordTextDecoder.h"

#include "extract/readers/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvane {
namespace {

std::optional<uint16_t> u16(std::string_view s, size_t at) {
  if (at > s.size() || s.size() - at < 2) return std::nullopt;
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}

std::optional<uint32_t> u32(std::string_view s, size_t at) {
  if (at > s.size() || s.size() - at < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Turns the document's UTF-16 code units into text, dropping field instructions and
// translating Word's control characters.
class TextSink {
public:
  explicit TextSink(size_t max) : max_(max) {}

  bool full() const { return out_.size() >= max_; }

  // `rowEnd`: the character ends a table row (its paragraph is a row mark).
  void unit(char16_t u, bool rowEnd = false) {
    switch (u) {
      case 0x13:  // field begin: its instruction follows
        fields_.push_back(false);
        ++hidden_;
        return;
      case 0x14:  // field separator: its shown result follows
        if (!fields_.empty() && !fields_.back()) {
          fields_.back() = true;
          --hidden_;
        }
        return;
      case 0x15:  // field end
        if (!fields_.empty()) {
          if (!fields_.back()) --hidden_;
          fields_.pop_back();
        }
        return;
      default:
        break;
    }
    if (hidden_ > 0) return;
    if (high_) {
      char16_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        appendUtf8(out_, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (u - 0xDC00));
        return;
      }
      out_.push_back('?');
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
      return;
    }
    switch (u) {
      case 0x0D:
      case 0x0B:
      case 0x0C:
        out_.append("\r\n");
        return;
      case 0x07:
        if (rowEnd) {
          out_.append("\r\n");
          return;
        }
        out_.push_back('\t');
        return;
      case 0x09:
        out_.push_back('\t');
        return;
      case 0x1E:
        out_.push_back('-');
        return;
      default:
        if (u < 0x20) return;  // pictures, footnote marks, drawn objects, optional hyphens
        appendUtf8(out_, u);
    }
  }

  std::string take() {
    if (high_) out_.push_back('?');
    if (out_.size() > max_) out_.resize(max_);
    return std::move(out_);
  }

private:
  size_t max_;
  std::string out_;
  std::vector<bool> fields_;  // per open field: true once its result has begun
  size_t hidden_ = 0;         // open fields still in their instruction
  char16_t high_ = 0;
};

// Whether a paragraph's properties (an istd, then sprms) mark the end of a table row.
bool marksRowEnd(std::string_view props) {
  size_t i = 2;
  while (i + 2 <= props.size()) {
    uint16_t sprm = *u16(props, i);
    i += 2;
    if ((sprm == 0x2417 || sprm == 0x244C) && i < props.size())  // sprmPFTtp, sprmPFInnerTtp
      return props[i] == 1;
    size_t operand = 0;
    switch (sprm >> 13) {
      case 0:
      case 1: operand = 1; break;
      case 2:
      case 4:
      case 5: operand = 2; break;
      case 3: operand = 4; break;
      case 7: operand = 3; break;
      default:
        if (sprm == 0xD608) {  // table definition: a 16-bit size, one more than what follows
          auto size = u16(props, i);
          if (!size || *size == 0) return false;
          operand = 2 + *size - 1;
        } else {
          if (i >= props.size()) return false;
          operand = 1 + static_cast<unsigned char>(props[i]);
        }
    }
    i += operand;
  }
  return false;
}

// Stream offsets [start, end) of the paragraphs that end table rows, sorted, read from the
// paragraph property pages (512-byte pages in the WordDocument stream, listed in the table
// stream). Pages and entries that do not fit are skipped.
std::vector<std::pair<uint32_t, uint32_t>> rowEndRanges(std::string_view wd, std::string_view table,
                                                        size_t blob, uint16_t pairs) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  if (pairs <= 13) return ranges;
  auto fc = u32(wd, blob + 13 * 8);
  auto lcb = u32(wd, blob + 13 * 8 + 4);
  if (!fc || !lcb || *fc > table.size() || *lcb > table.size() - *fc || *lcb < 4) return ranges;
  std::string_view plc = table.substr(*fc, *lcb);
  size_t pages = (plc.size() - 4) / 8;
  for (size_t k = 0; k < pages; ++k) {
    size_t page = size_t{*u32(plc, (pages + 1) * 4 + k * 4) & 0x3FFFFFu} * 512;
    if (page > wd.size() || wd.size() - page < 512) continue;
    std::string_view fkp = wd.substr(page, 512);
    size_t runs = static_cast<unsigned char>(fkp[511]);
    if ((runs + 1) * 4 + runs * 13 > 511) continue;
    for (size_t r = 0; r < runs; ++r) {
      size_t at = size_t{static_cast<unsigned char>(fkp[(runs + 1) * 4 + r * 13])} * 2;
      if (at == 0 || at >= 511) continue;
      size_t cb = static_cast<unsigned char>(fkp[at++]);
      size_t size = cb != 0 ? 2 * cb - 1 : 2 * size_t{static_cast<unsigned char>(fkp[at++])};
      if (at > 511 || size > 511 - at) continue;
      if (marksRowEnd(fkp.substr(at, size))) ranges.emplace_back(*u32(fkp, r * 4), *u32(fkp, (r + 1) * 4));
    }
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

bool inRanges(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, size_t offset) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(),
                             std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(std::min<size_t>(offset, UINT32_MAX)), UINT32_MAX));
  if (it == ranges.begin()) return false;
  --it;
  return offset >= it->first && offset < it->second;
}

// Code page 1252 as UTF-16, for the 8-bit pieces.
char16_t cp1252Unit(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return b;
  constexpr char16_t high[32] = {
      0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178};
  return high[b - 0x80];
}

}  // namespace

std::string decodeWordText(const WordStreams& streams, size_t maxOutput) {
  std::string_view wd = streams.wordDocument;
  if (u16(wd, 0) != 0xA5EC) return {};
  auto nFib = u16(wd, 2);
  auto flags = u16(wd, 0x0A);
  if (!nFib || !flags || *nFib < 101) return {};
  if (*flags & 0x0100) return {};  // encrypted
  std::string_view table = (*flags & 0x0200) ? streams.table1 : streams.table0;

  // Variable-length FIB: fibRgW (csw shorts), fibRgLw (cslw longs), then fc/lcb pairs.
  auto csw = u16(wd, 0x20);
  if (!csw) return {};
  size_t at = 0x22 + size_t{*csw} * 2;
  auto cslw = u16(wd, at);
  if (!cslw || *cslw < 4) return {};
  size_t rgLw = at + 2;
  auto ccpText = u32(wd, rgLw + 3 * 4);
  at = rgLw + size_t{*cslw} * 4;
  auto cbRgFcLcb = u16(wd, at);
  if (!ccpText || !cbRgFcLcb || *cbRgFcLcb <= 33) return {};
  size_t blob = at + 2;
  auto fcClx = u32(wd, blob + 33 * 8);
  auto lcbClx = u32(wd, blob + 33 * 8 + 4);
  if (!fcClx || !lcbClx || *fcClx > table.size() || *lcbClx > table.size() - *fcClx) return {};
  std::string_view clx = table.substr(*fcClx, *lcbClx);

  // Clx: property modifiers (type 1) precede the piece table (type 2).
  std::string_view plc;
  size_t i = 0;
  while (i < clx.size()) {
    if (clx[i] == 1) {
      auto cb = u16(clx, i + 1);
      if (!cb) return {};
      i += 3 + size_t{*cb};
    } else if (clx[i] == 2) {
      auto lcb = u32(clx, i + 1);
      if (!lcb || *lcb > clx.size() - (i + 5)) return {};
      plc = clx.substr(i + 5, *lcb);
      break;
    } else {
      return {};
    }
  }
  if (plc.size() < 4) return {};
  size_t pieces = (plc.size() - 4) / 12;
  size_t pcdBase = (pieces + 1) * 4;

  // The stories follow one another in character positions: main text, footnotes, headers,
  // (macro), comments, endnotes, text boxes, header text boxes. All of them are searchable text.
  uint64_t total = *ccpText;
  for (size_t story = 4; story <= 10 && story < *cslw; ++story)
    if (auto ccp = u32(wd, rgLw + story * 4)) total += *ccp;
  uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  const auto rowEnds = rowEndRanges(wd, table, blob, *cbRgFcLcb);
  TextSink sink(maxOutput);
  for (size_t k = 0; k < pieces && !sink.full(); ++k) {
    uint32_t cpStart = *u32(plc, k * 4);
    uint32_t cpEnd = *u32(plc, (k + 1) * 4);
    if (cpStart >= limit) break;
    if (cpEnd > limit) cpEnd = limit;
    if (cpEnd <= cpStart) continue;
    size_t count = cpEnd - cpStart;
    auto fcValue = u32(plc, pcdBase + k * 8 + 2);
    if (!fcValue) break;
    bool compressed = (*fcValue & 0x40000000u) != 0;
    size_t fc = *fcValue & 0x3FFFFFFFu;
    if (compressed) {
      size_t offset = fc / 2;
      if (offset > wd.size() || count > wd.size() - offset) continue;
      for (size_t c = 0; c < count && !sink.full(); ++c) {
        auto b = static_cast<unsigned char>(wd[offset + c]);
        sink.unit(cp1252Unit(b), b == 0x07 && inRanges(rowEnds, offset + c));
      }
    } else {
      if (fc > wd.size() || count > (wd.size() - fc) / 2) continue;
      for (size_t c = 0; c < count && !sink.full(); ++c) {
        char16_t u = *u16(wd, fc + 2 * c);
        sink.unit(u, u == 0x07 && inRanges(rowEnds, fc + 2 * c));
      }
    }
  }
  return sink.take();
}

}  // namespace morvane
