/*
 * Prints search result rows in one of three forms: NUL-ended paths, one JSON object per line, or
 * text. Text is tab-separated when piped, or fixed-width columns under a header on a terminal,
 * with kinds coloured and query pieces highlighted when colour is on. Each add appends to an
 * in-memory buffer that is written to standard output once it passes 1 MiB, on flush, or on
 * destruction; finish also writes the row count. printed_ and seen_ let that count show how many
 * rows the limit held back.
 */
#include "cli/ResultRowOutput.h"

#include "base/BytesToStr.h"
#include "base/Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace morvane::cli {
namespace {

constexpr const char* kReset = "\033[0m";
constexpr const char* kMatch = "\033[1;31m";
constexpr const char* kHeader = "\033[1m";
constexpr size_t kBufferBytes = 1 << 20;

const char* kindWord(int32_t type) {
  switch (type) {
    case kFolderNameRow: return "folder";
    case kFileNameRow: return "file";
    default: return "content";
  }
}

const char* kindColour(int32_t type) {
  switch (type) {
    case kFolderNameRow: return "\033[1;34m";
    case kFileNameRow: return "";
    default: return "\033[32m";
  }
}

// No size for folders and for rows that recorded none; the trailing blank of BytesToStr goes.
std::string sizeText(const FileDataRecord& r) {
  // A negative Size1 marks a row with no recorded size.
  if (r.RecordType == kFolderNameRow || r.Size1 < 0) return {};
  std::string s = BytesToStr(r.Size1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string dateText(DosDateTime value) {
  const auto t = unpackDosDateTime(value);
  // A value that does not unpack leaves the column empty.
  if (!t) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
  return buf;
}

// Only A to Z change, byte for byte, so positions in the lowered copy match the original;
// highlighted relies on this.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Pads on the left when right-aligned, else on the right; longer text is kept whole, e.g. "SIZE"
// right-aligned at width 11 gets 7 blanks first.
void pad(std::string& out, std::string_view text, size_t width, bool right) {
  if (right && text.size() < width) out.append(width - text.size(), ' ');
  out += text;
  if (!right && text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

RowFormat rowFormatFor(bool json, const std::string& color, bool nulls, int64_t limit, bool stdoutIsTerminal) {
  RowFormat f;
  f.json = json;
  f.nulls = nulls;
  f.limit = limit;
  // "always" forces the column layout through a pipe; "never" still keeps it on a terminal.
  f.terminal = color == "always" || stdoutIsTerminal;
  const char* noColor = std::getenv("NO_COLOR");
  // NO_COLOR counts only when it is set and not empty.
  f.color = color == "always" || (color == "auto" && stdoutIsTerminal && !(noColor && *noColor));
  return f;
}

ResultRowOutput::ResultRowOutput(const RowFormat& format, std::string_view query, bool peerColumn)
    : format_(format), peerColumn_(peerColumn) {
  // Wildcards and blanks separate the literal pieces a name or word was matched by.
  std::string piece;
  // The appended blank ends the last piece: "Re*port x" gives the terms "re", "port" and "x".
  // Terms are escaped like the text they are looked for in.
  for (char c : asciiLower(query) + ' ') {
    if (c == ' ' || c == '*' || c == '?') {
      if (!piece.empty()) terms_.push_back(escapeControlCharacters(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
}

ResultRowOutput::~ResultRowOutput() { flush(); }

bool ResultRowOutput::add(const FileDataRecord& r, const std::string* peer) {
  // seen_ counts every row offered, also those past the limit, for the "N of M rows" count.
  ++seen_;
  // With limit 0 no row is printed and every call returns false.
  if (format_.limit >= 0 && printed_ >= size_t(format_.limit)) return false;
  ++printed_;
  if (format_.nulls) {
    out_ += r.filePath;
    out_ += '\0';
  } else if (format_.json) {
    nlohmann::json row{{"RecordType", r.RecordType},
                       {"filePath", r.filePath},
                       {"Size1", r.Size1},
                       {"FileDate1", r.FileDate1},
                       {"WordStr", r.WordStr}};
    if (peer) row["peer"] = *peer;
    out_ += row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out_ += '\n';
  } else {
    text(r, peer);
  }
  if (out_.size() > kBufferBytes) flush();
  // With limit 2, the second add prints its row and already returns false.
  return format_.limit < 0 || printed_ < size_t(format_.limit);
}

void ResultRowOutput::text(const FileDataRecord& r, const std::string* peer) {
  // A name holding a tab, a newline or ESC must neither break the columns nor reach the
  // terminal raw.
  const std::string path = escapeControlCharacters(r.filePath);
  const std::string words = escapeControlCharacters(r.WordStr);
  // A null peer leaves the peer column empty.
  const std::string from = peerColumn_ ? escapeControlCharacters(peer ? *peer : std::string()) : std::string();
  if (!format_.terminal) {
    if (peerColumn_) out_ += from + '\t';
    out_ += kindWord(r.RecordType);
    out_ += '\t';
    out_ += path;
    out_ += '\t';
    out_ += sizeText(r);
    out_ += '\t';
    out_ += dateText(r.FileDate1);
    out_ += '\t';
    out_ += words;
    out_ += '\n';
    return;
  }
  // Fixed-width columns first and the path last, so that rows found one by one (scan) line up
  // without waiting for the widest path.
  if (!headerShown_) {
    headerShown_ = true;
    if (format_.color) out_ += kHeader;
    if (peerColumn_) pad(out_, "PEER", 17, false);
    pad(out_, "KIND", 9, false);
    pad(out_, "SIZE", 11, true);
    out_ += "  ";
    pad(out_, "MODIFIED", 18, false);
    out_ += "PATH  WORDS";
    if (format_.color) out_ += kReset;
    out_ += '\n';
  }
  if (peerColumn_) pad(out_, from, 17, false);
  const char* colour = format_.color ? kindColour(r.RecordType) : "";
  out_ += colour;
  pad(out_, kindWord(r.RecordType), 9, false);
  if (*colour) out_ += kReset;
  pad(out_, sizeText(r), 11, true);
  out_ += "  ";
  pad(out_, dateText(r.FileDate1), 18, false);
  // Only the name after the last slash is highlighted, not its folders.
  const size_t slash = path.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  out_.append(path, 0, nameAt);
  out_ += highlighted(std::string_view(path).substr(nameAt));
  if (!words.empty()) {
    out_ += "  ";
    out_ += highlighted(words);
  }
  out_ += '\n';
}

std::string ResultRowOutput::highlighted(std::string_view escaped) const {
  if (!format_.color || terms_.empty()) return std::string(escaped);
  const std::string lower = asciiLower(escaped);
  std::vector<bool> marked(escaped.size(), false);
  for (const auto& term : terms_)
    for (size_t at = lower.find(term); at != std::string::npos; at = lower.find(term, at + 1))
      for (size_t i = at; i < at + term.size(); ++i) marked[i] = true;
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    // Escapes go only at the start and end of each run of marked bytes, not around every byte.
    if (marked[i] && (i == 0 || !marked[i - 1])) out += kMatch;
    out += escaped[i];
    if (marked[i] && (i + 1 == escaped.size() || !marked[i + 1])) out += kReset;
  }
  return out;
}

void ResultRowOutput::flush() {
  // fwrite writes the buffer by its size, so the NULs of --null pass through.
  if (!out_.empty()) std::fwrite(out_.data(), 1, out_.size(), stdout);
  out_.clear();
  std::fflush(stdout);
}

void ResultRowOutput::finish() {
  flush();
  if (format_.json || format_.nulls) return;
  const std::string count = printed_ < seen_
                                ? std::to_string(printed_) + " of " + std::to_string(seen_) + " rows\n"
                                : std::to_string(printed_) + " rows\n";
  std::fputs(count.c_str(), format_.terminal ? stdout : stderr);
  std::fflush(format_.terminal ? stdout : stderr);
}

void printRows(const RowFormat& format, std::string_view query, const std::vector<FileDataRecord>& rows) {
  ResultRowOutput output(format, query);
  // add's false is ignored, so rows past the limit still raise seen_ for the closing count.
  for (const auto& r : rows) output.add(r);
  output.finish();
}

}  // namespace morvane::cli
