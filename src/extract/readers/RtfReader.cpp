#include "extract/readers/RtfReader.h"

#include "extract/readers/TextEncoding.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
  bool operator==(const GroupState&) const = default;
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

// Saved group states are kept as runs of equal states, at most this many runs; groups opened
// beyond that share their parent's state. A document of nothing but "{" costs one run.
constexpr size_t kMaxGroupRuns = 512;
// Code-page bytes held for decoding at most; a longer run is decoded in parts.
constexpr size_t kMaxPending = 64 * 1024;
constexpr size_t kMaxDecoders = 8;

// The document held in memory.
class MemorySource {
public:
  explicit MemorySource(std::string_view in) : in_(in) {}
  // The byte k places ahead (k below 16), or -1 past the end.
  int peek(size_t k = 0) const {
    return pos_ + k < in_.size() ? static_cast<unsigned char>(in_[pos_ + k]) : -1;
  }
  int get() { return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : -1; }
  void skip(size_t n) { pos_ += std::min(n, in_.size() - pos_); }

private:
  std::string_view in_;
  size_t pos_ = 0;
};

// The document read from a file a block at a time, no further than `size` bytes.
class FileSource {
public:
  FileSource(int fd, uint64_t size) : fd_(fd), left_(size) {}
  int peek(size_t k = 0) {
    if (pos_ + k >= len_ && !fill(k + 1)) return -1;
    return static_cast<unsigned char>(buf_[pos_ + k]);
  }
  int get() {
    int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  void skip(size_t n) {
    while (n > 0) {
      if (pos_ == len_ && !fill(1)) return;
      size_t step = std::min(n, len_ - pos_);
      pos_ += step;
      n -= step;
    }
  }

private:
  // Makes at least `want` bytes available from pos_; false at the end.
  bool fill(size_t want) {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    while (len_ < want && left_ > 0) {
      size_t room = std::min<uint64_t>(buf_.size() - len_, left_);
      ssize_t n = ::read(fd_, buf_.data() + len_, room);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        left_ = 0;
        break;
      }
      len_ += size_t(n);
      left_ -= uint64_t(n);
    }
    return len_ >= want;
  }

  int fd_;
  uint64_t left_;
  std::array<char, 64 * 1024> buf_{};
  size_t pos_ = 0, len_ = 0;
};

template <class Source>
class RtfParser {
public:
  RtfParser(Source& in, size_t maxOutput) : in_(in), max_(maxOutput) {}

  std::string run() {
    int c = 0;
    while (out_.size() < max_ && (c = in_.get()) >= 0) {
      switch (c) {
        case '{':
          flush();
          if (!stack_.empty() && stack_.back().state == state_ && deeper_ == 0)
            ++stack_.back().count;
          else if (stack_.size() < kMaxGroupRuns && deeper_ == 0)
            stack_.push_back({state_, 1});
          else
            ++deeper_;
          skipCount_ = 0;
          break;
        case '}':
          flush();
          if (deeper_ > 0) {
            --deeper_;
          } else if (!stack_.empty()) {
            state_ = stack_.back().state;
            if (--stack_.back().count == 0) stack_.pop_back();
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
    // An ASCII byte never leads a double-byte pair, so a flush after it splits none.
    if (pending_.size() >= kMaxPending && (b < 0x80 || pending_.size() >= 2 * kMaxPending)) flush();
  }

  void flush() {
    if (pendingHigh_) {
      out_.push_back('?');
      pendingHigh_ = 0;
    }
    if (pending_.empty()) return;
    int codePage = codePage_;
    if (auto it = fontCodePages_.find(state_.font); it != fontCodePages_.end()) codePage = it->second;
    if (decoders_.size() >= kMaxDecoders && !decoders_.count(codePage)) decoders_.clear();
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

  static bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }

  void controlSymbol() {
    const int c = in_.peek();
    if (c < 0) return;
    if (isLetter(c)) {
      controlWord();
      return;
    }
    in_.get();
    switch (c) {
      case '\'': {
        int hi = in_.peek(0) >= 0 ? hexValue(char(in_.peek(0))) : -1;
        int lo = in_.peek(1) >= 0 ? hexValue(char(in_.peek(1))) : -1;
        if (hi < 0 || lo < 0) return;
        in_.skip(2);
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
    char letters[32];
    size_t length = 0;
    while (length < sizeof letters && isLetter(in_.peek())) letters[length++] = char(in_.get());
    std::string_view word(letters, length);
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    if (in_.peek() == '-') {
      negative = true;
      in_.get();
    }
    size_t digits = 0;
    while (isDigit(in_.peek())) {
      int d = in_.get() - '0';
      if (digits < 10) param = param * 10 + d;
      ++digits;
    }
    hasParam = digits > 0;
    if (negative) param = -param;
    if (in_.peek() == ' ') in_.get();

    if (word == "bin") {
      // Raw binary data follows; its bytes are not RTF.
      in_.skip(hasParam && param > 0 ? static_cast<size_t>(param) : 0);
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

  Source& in_;
  size_t max_;
  std::string out_;
  std::string pending_;  // code-page bytes not yet decoded (a double-byte pair may be split)
  char32_t pendingHigh_ = 0;
  int skipCount_ = 0;
  int codePage_ = 1252;
  std::map<long long, int> fontCodePages_;
  std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
  struct Run {
    GroupState state;
    size_t count;
  };
  GroupState state_;
  std::vector<Run> stack_;
  size_t deeper_ = 0;  // groups open beyond the last run, sharing the state they found
};

// Only documents that say they are RTF are read as RTF.
template <class Source>
bool startsAsRtf(Source& in) {
  for (int c = in.peek(); c == ' ' || c == '\r' || c == '\n' || c == '\t'; c = in.peek()) in.get();
  constexpr std::string_view kMark = "{\\rtf";
  for (size_t k = 0; k < kMark.size(); ++k)
    if (in.peek(k) != static_cast<unsigned char>(kMark[k])) return false;
  return true;
}

}  // namespace

std::string rtfToText(std::string_view rtf, size_t maxOutput) {
  MemorySource in(rtf);
  return startsAsRtf(in) ? RtfParser<MemorySource>(in, maxOutput).run() : std::string();
}

std::string rtfFileToText(int fd, uint64_t size, size_t maxOutput) {
  FileSource in(fd, size);
  return startsAsRtf(in) ? RtfParser<FileSource>(in, maxOutput).run() : std::string();
}

}  // namespace morvane
