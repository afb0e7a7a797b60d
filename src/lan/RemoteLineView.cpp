/*
 * Answers a request from another computer to list the lines of a shared text file that contain a
 * word. RecieveAskViewWordMatch takes the request on the receive path and starts serve() on a
 * worker thread, one request at a time. serve() checks the path against the shared folders, reads
 * the text, collects matching lines with matchingLineEntries, and sends them to the datagram's
 * source as a paced run of [FindAWordMatch] messages between Begin and End. Long lines are cut to
 * an excerpt around the match; stop() ends the server and waits for the worker.
 */
#include "lan/RemoteLineView.h"

#include "base/DebugLog.h"
#include "base/Text.h"
#include "lan/LanMessage.h"
#include "lan/LanMessageQueue.h"
#include "lan/ShareLists.h"
#include "lan/SharedFileOpen.h"
#include "search/ViewWordRule.h"

namespace morvane::lan {
namespace {

// An excerpt is 100 characters, starting up to 50 before the match.
constexpr size_t kExcerptChars = 100;
constexpr size_t kExcerptLead = 50;

// UTF-8 continuation bytes have the form 10xxxxxx; counting only the other bytes counts
// characters.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (UTF-8 sequences) in `text` before byte `at`.
size_t charsBefore(std::string_view text, size_t at) {
  size_t n = 0;
  for (size_t i = 0; i < at && i < text.size(); ++i)
    if (!continuation(text[i])) ++n;
  return n;
}

// Byte offset of character `index` (text.size() past the end).
size_t byteOfChar(std::string_view text, size_t index) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (continuation(text[i])) continue;
    if (n++ == index) return i;
  }
  return text.size();
}

std::string excerpt(std::string_view line, size_t matchByte) {
  size_t chars = charsBefore(line, line.size());
  // A line of at most 100 characters is sent whole.
  if (chars <= kExcerptChars) return std::string(line);
  size_t at = charsBefore(line, matchByte);
  // A 300-character line with its match at character 120 gives characters 70 to 169; a match at
  // character 20 starts the excerpt at 0.
  size_t from = at > kExcerptLead ? at - kExcerptLead : 0;
  size_t begin = byteOfChar(line, from);
  // When the window runs past the end of the line, byteOfChar returns the line's size.
  size_t end = byteOfChar(line, from + kExcerptChars);
  return "......" + std::string(line.substr(begin, end - begin)) + "......";
}

// Lines split at CR, LF or CR LF.
template <class Fn>
void forEachTextLine(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      fn(text.substr(start));
      return;
    }
    // A false return from fn stops the scan; the last line's return value is not needed.
    if (!fn(text.substr(start, end - start))) return;
    // CR LF counts as one break, so a text ending in a break yields no empty last line.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace

std::vector<LineEntry> matchingLineEntries(std::string_view text, std::string_view word, size_t limit) {
  std::vector<LineEntry> entries;
  std::string q = lowerAscii(trimmed(word));
  // A blank query lists nothing.
  if (q.empty()) return entries;
  // A query that is not one word also lists the lines holding any of its words.
  std::vector<std::string> words = viewQueryWords(q);
  // A one-word query is searched only once, as q itself.
  if (words.size() == 1 && words[0] == q) words.clear();
  size_t number = 0;
  forEachTextLine(text, [&](std::string_view line) {
    if (entries.size() >= limit) return false;
    std::string lower = lowerAscii(line);
    // Lowering ASCII keeps the byte length, so `at` is also a valid offset into the original line.
    size_t at = lower.find(q);
    // The whole query is tried first, then each word in turn; the first hit places the excerpt.
    for (size_t i = 0; at == std::string::npos && i < words.size(); ++i) at = lower.find(words[i]);
    if (at != std::string::npos) entries.push_back({number, excerpt(line, at)});
    // Lines are numbered from 0, and lines without a match are numbered too.
    ++number;
    return true;
  });
  return entries;
}

std::string findAWordMatchMessage(std::string_view line, std::string_view sentence) {
  std::string message = setNode("[FindAWordMatch]", "Line", line);
  message = setNode(std::move(message), "Sentence", sentence);
  // isWholeMatch is always "0".
  return setNode(std::move(message), "isWholeMatch", "0");
}

RemoteLineServer::RemoteLineServer(const ShareLists& shares, ReadText read, Send send, DebugLog& log)
    : shares_(shares), read_(std::move(read)), send_(std::move(send)), log_(log) {}

RemoteLineServer::~RemoteLineServer() { stop(); }

bool RemoteLineServer::RecieveAskViewWordMatch(const ReceivedMessage& message) {
  std::lock_guard lock(mutex_);
  // While stopped, or while a request is still being served, further requests are counted and
  // dropped.
  if (stopped_ || busy_) {
    ++dropped_;
    return false;
  }
  // A joinable std::thread must be joined before it is assigned to, or std::terminate is called.
  if (worker_.joinable()) worker_.join();  // the last one has ended (busy_ is off)
  busy_ = true;
  // The answer goes to the datagram's source, whatever the IP field says.
  worker_ = std::thread([this, source = message.sourceAddress, ip = message.sourceIp,
                         path = getNode(message.text, "FilePath"),
                         word = getNode(message.text, "Word")] { serve(source, ip, path, word); });
  return true;
}

void RemoteLineServer::serve(uint32_t source, std::string ip, std::string path, std::string word) {
  std::vector<LineEntry> entries;
  try {
    // The text-share folders come first, then the name-share folders.
    auto folders = shares_.ShareTextFolders();
    for (auto& folder : shares_.ShareNameFolders()) folders.push_back(folder);
    SharedFile file = openSharedFile(path, folders);
    if (file) {
      // Read by the checked file's own path (the readers of documents open it in a child).
      entries = matchingLineEntries(read_(file.realPath), word, options_.maxLines);
    } else if (logLimit_.allow(source, std::chrono::seconds(10))) {
      log_.write("line view for " + ip + " refused: " + file.error);
    }
  } catch (const std::exception& e) {
    log_.write(std::string("line view failed: ") + e.what());
  }
  // The pause between sends spaces out the datagrams by options_.pace.
  auto pause = [&] { std::this_thread::sleep_for(options_.pace); };
  send_(ip, findAWordMatchMessage("Begin", ""));
  pause();
  for (const auto& entry : entries) {
    send_(ip, findAWordMatchMessage(std::to_string(entry.line), entry.text));
    pause();
  }
  send_(ip, findAWordMatchMessage("End", ""));
  ++served_;
  // busy_ is cleared last, after End has been sent, so the next request can start.
  busy_ = false;
}

void RemoteLineServer::stop() {
  std::lock_guard lock(mutex_);
  // With stopped_ set under the lock, no new worker can start once stop() has joined the current
  // one.
  stopped_ = true;
  if (worker_.joinable()) worker_.join();
}

}  // namespace morvane::lan
