#pragma once

#include "lan/SourceRateLimit.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace morvane {
class DebugLog;
}

namespace morvane::lan {

class ShareLists;
struct ReceivedMessage;

// One line of a line view: its number, counted from 0, and its text or excerpt.
struct LineEntry {
  size_t line = 0;
  std::string text;
};

// The lines of `text` (split at CR, LF or CR LF) that hold the query `word`, in file order, at
// most `limit` of them. The query is trimmed and lower-cased (ASCII letters); a line matches
// when it holds the query, or, when the query's letters make several words (every character
// other than a blank or "a" to "z" counts as a blank), when it holds one of those words, the
// first in order that it holds giving the position. A line of more than 100 characters becomes
// "......" + its 100 characters from 50 before that position + "......". An empty query
// matches nothing.
std::vector<LineEntry> matchingLineEntries(std::string_view text, std::string_view word, size_t limit);

// The owner's side of a remote line view: answers "[AskViewWordMatch]" with "[FindAWordMatch]"
// messages to the datagram's source: the "Begin" marker, one per matching line, the "End"
// marker, 2 ms apart. Only a file inside a shared folder is read (the check is made on the
// opened file); any other request gets the two markers only, like an unreadable file. One
// request is served at a time on a thread of its own, so the LAN thread never waits for it;
// a request arriving meanwhile is dropped.
class RemoteLineServer {
public:
  struct Options {
    std::chrono::milliseconds pace{2};
    // A peer cannot make this computer send without end: a line view lists at most this many.
    size_t maxLines = 10000;
  };
  // The text of the file at this (checked, canonical) path.
  using ReadText = std::function<std::string(const std::string& path)>;
  // Sends one message to a dotted address.
  using Send = std::function<void(const std::string& ip, std::string message)>;

  RemoteLineServer(const ShareLists& shares, ReadText read, Send send, DebugLog& log);
  ~RemoteLineServer();
  RemoteLineServer(const RemoteLineServer&) = delete;
  RemoteLineServer& operator=(const RemoteLineServer&) = delete;

  void setOptions(const Options& options) { options_ = options; }

  // False when the request was dropped because one is being served.
  bool RecieveAskViewWordMatch(const ReceivedMessage& message);
  // Waits for the request being served; none is taken afterwards.
  void stop();
  uint64_t served() const { return served_.load(); }
  uint64_t dropped() const { return dropped_.load(); }

private:
  void serve(uint32_t source, std::string ip, std::string path, std::string word);

  const ShareLists& shares_;
  ReadText read_;
  Send send_;
  DebugLog& log_;
  Options options_;
  std::mutex mutex_;
  std::thread worker_;
  std::atomic<bool> busy_{false};
  bool stopped_ = false;
  std::atomic<uint64_t> served_{0}, dropped_{0};
  SourceRateLimit logLimit_;  // worker only: a refusal is logged once in a while per source
};

// The "[FindAWordMatch]" message for one line entry, and for the markers ("Begin", "End").
std::string findAWordMatchMessage(std::string_view line, std::string_view sentence);

}  // namespace morvane::lan
