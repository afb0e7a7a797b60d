#include "extract/readers/RtfReader.h"

#include "extract/readers/TextEncoding.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace morvane {
namespace {

// Groups whose content is not document text (tables of fonts, colours and styles, document
// properties, pictures, field instructions, shape properties, numbering definitions ...).
constexpr std::array<std::string_view, 33> kSkippedDestinations = {
    "colortbl",   "stylesheet", "info",        "pict",        "themedata",
    "colorschememapping",      "datastore",  "latentstyles", "listtable",  "listoverridetable",
    "revtbl",    "rsidtbl",    "xmlnstbl",   "generator",   "fldinst",     "filetbl",
    "nonshppict", "pgdsctbl",  "mmathPr",    "userprops",   "template",    "objdata",
    "sp",        "sn",         "sv",         "pn",          "pntxta",      "pntxtb",
    "bkmkstart", "bkmkend",    "private",    "xe",          "tc"};

struct GroupState {
  bool skip = false;
  bool fontTable = false;  // inside \fonttbl: font numbers and their character sets
  int uc = 1;              // fallback characters after \uN
  long long font = -1;     // current font (\fN), whose character set may name a code page
};

// Code page of a font character set (\fcharsetN); 0 when the document's own applies.
int charsetCodePage(long long charset) {
  switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

class RtfParser {
public:
  RtfParser(std::string_view in, size_t maxOutput) : in_(in), max_(maxOutput) {}

  std::string run() {
    while (pos_ < in_.size() && out_.size() < max_) {
      char c = in_[pos_++];
      switch (c) {
        case '{':
          flush();
          stack_.push_back(state_);
          skipCount_ = 0;
          break;
        case '}':
          flush();
          if (!stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
          }
          skipCount_ = 0;
          break;
        case '\\':
          controlSymbol();
          break;
        case '\r':
        case '\n':
          break;
        case '\t':
          emitText("\t");
          break;
        default:
          byte(static_cast<unsigned char>(c));
          break;
      }
    }
    flush();
    if (out_.size() > max_) out_.resize(max_);
    return std::move(out_);
  }

private:
  void byte(unsigned char b) {
    if (skipCount_ > 0) {
      --skipCount_;
      return;
    }
    if (state_.skip) return;
    pending_.push_back(static_cast<char>(b));
  }

  void flush() {
    if (pendingHigh_) {
      out_.push_back('?');
      pendingHigh_ = 0;
    }
    if (pending_.empty()) return;
    int codePage = codePage_;
    if (auto it = fontCodePages_.find(state_.font); it != fontCodePages_.end()) codePage = it->second;
    auto& decoder = decoders_[codePage];
    if (!decoder) decoder = std::make_unique<CodePageDecoder>(codePage);
    decoder->append(out_, pending_);
    pending_.clear();
  }

  void emitText(std::string_view text) {
    if (skipCount_ > 0) {
      --skipCount_;
      return;
    }
    if (state_.skip) return;
    flush();
    out_.append(text);
  }

  void emitCodePoint(char32_t cp) {
    if (state_.skip) return;
    if (!pending_.empty()) {
      auto keepHigh = pendingHigh_;
      pendingHigh_ = 0;
      flush();
      pendingHigh_ = keepHigh;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pendingHigh_) out_.push_back('?');
      pendingHigh_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF && pendingHigh_) {
      appendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (cp - 0xDC00));
      pendingHigh_ = 0;
      return;
    }
    if (pendingHigh_) {
      out_.push_back('?');
      pendingHigh_ = 0;
    }
    appendUtf8(out_, cp);
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void controlSymbol() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      controlWord();
      return;
    }
    ++pos_;
    switch (c) {
      case '\'': {
        int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
        int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
        if (hi < 0 || lo < 0) return;
        pos_ += 2;
        byte(static_cast<unsigned char>(hi * 16 + lo));
        return;
      }
      case '*':
        state_.skip = true;
        return;
      case '\\':
      case '{':
      case '}':
        byte(static_cast<unsigned char>(c));
        return;
      case '~':
        emitText("\u00A0");
        return;
      case '_':
        emitText("-");
        return;
      case '\r':
      case '\n':
        emitText("\r\n");
        return;
      default:
        return;  // \- optional hyphen, \: index subentry, unknown symbols
    }
  }

  void controlWord() {
    size_t start = pos_;
    while (pos_ < in_.size() && pos_ - start < 32 &&
           ((in_[pos_] >= 'a' && in_[pos_] <= 'z') || (in_[pos_] >= 'A' && in_[pos_] <= 'Z')))
      ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    size_t digits = 0;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
      if (digits < 10) param = param * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    hasParam = digits > 0;
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;

    if (word == "bin") {
      // Raw binary data follows; its bytes are not RTF.
      size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
      pos_ += std::min(n, in_.size() - pos_);
      return;
    }
    if (word == "u") {
      if (hasParam) {
        long long v = param;
        if (v < 0) v += 65536;
        if (v >= 0 && v <= 0xFFFF) emitCodePoint(static_cast<char32_t>(v));
      }
      skipCount_ = state_.uc;
      return;
    }
    if (skipCount_ > 0) {
      --skipCount_;
      return;
    }
    if (word == "uc") {
      state_.uc = hasParam && param >= 0 && param < 16 ? static_cast<int>(param) : 1;
      return;
    }
    if (word == "ansicpg") {
      if (hasParam && param > 0 && param < 100000 && param != codePage_) {
        flush();
        codePage_ = static_cast<int>(param);
      }
      return;
    }
    if (word == "f" && hasParam) {
      flush();
      state_.font = param;
      if (state_.fontTable) fontCodePages_.erase(param);
      return;
    }
    if (word == "fcharset" && hasParam && state_.fontTable) {
      // Bounded: one entry per distinct font number of the table.
      if (int cp = charsetCodePage(param); cp != 0 && fontCodePages_.size() < 4096)
        fontCodePages_[state_.font] = cp;
      return;
    }
    if (word == "fonttbl") {
      state_.skip = true;
      state_.fontTable = true;
      return;
    }
    for (auto d : kSkippedDestinations) {
      if (word == d) {
        state_.skip = true;
        return;
      }
    }
    if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
      emitText("\r\n");
    else if (word == "tab" || word == "cell")
      emitText("\t");
    else if (word == "emdash")
      emitText("\u2014");
    else if (word == "endash")
      emitText("\u2013");
    else if (word == "bullet")
      emitText("\u2022");
    else if (word == "lquote")
      emitText("\u2018");
    else if (word == "rquote")
      emitText("\u2019");
    else if (word == "ldblquote")
      emitText("\u201C");
    else if (word == "rdblquote")
      emitText("\u201D");
    else if (word == "emspace" || word == "enspace" || word == "qmspace")
      emitText(" ");
  }

  std::string_view in_;
  size_t max_;
  size_t pos_ = 0;
  std::string out_;
  std::string pending_;  // code-page bytes not yet decoded (a double-byte pair may be split)
  char32_t pendingHigh_ = 0;
  int skipCount_ = 0;
  int codePage_ = 1252;
  std::map<long long, int> fontCodePages_;
  std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
  GroupState state_;
  std::vector<GroupState> stack_;
};

}  // namespace

std::string rtfToText(std::string_view rtf, size_t maxOutput) {
  // Only documents that say they are RTF are read as RTF.
  size_t i = 0;
  while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\r' || rtf[i] == '\n' || rtf[i] == '\t')) ++i;
  if (rtf.substr(i, 5) != "{\\rtf") return {};
  return RtfParser(rtf, maxOutput).run();
}

}  // namespace morvane
