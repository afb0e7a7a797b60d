#pragma once

#include "viewers/LineListing.h"
#include "viewers/NewestRequest.h"

#include <cstdint>
#include <functional>
#include <string>

namespace morvane {

// What a "  Text Location" run reports, from its own thread. Every report carries the stamp of
// its request: a receiver drops reports whose stamp is no longer current().
class ViewWordMatchEvents {
public:
  virtual ~ViewWordMatchEvents() = default;
  // The file exists and is being read: both views show "Loading.......".
  virtual void loading(uint64_t /*stamp*/) {}
  // The full-text viewer's part: for an .xls file its flattened text to show as it is...
  virtual void showFullText(uint64_t /*stamp*/, const std::string& /*text*/) {}
  // ...for any other file a load of the file into it.
  virtual void loadFileContent(uint64_t /*stamp*/, const std::string& /*path*/) {}
  // The lines of `path` to list (the view is cleared first).
  virtual void listed(uint64_t /*stamp*/, const std::string& /*path*/, const LineListing& /*listing*/) {}
};

// The worker of the "  Text Location" view: reads the newest requested file and lists the lines
// that hold the query. A run gives up at its next checkpoint (after reading, after the full-text
// step, before each line) once a newer request has come, and reports nothing more.
class TLocalViewWordMatch {
public:
  using ReadText = std::function<std::string(const std::string& path)>;

  TLocalViewWordMatch(ReadText read, ViewWordMatchEvents& events);

  // A new request for `fileName` (exact mode when `viewIfExactMatch`) against `query` (the
  // search box text); its stamp, the ViewRequestStamp.
  uint64_t goViewText(std::string fileName, bool viewIfExactMatch, std::string query);
  // Drops the running request; nothing more is reported for it.
  void cancel() { worker_.cancel(); }
  bool current(uint64_t stamp) const { return !worker_.superseded(stamp); }

private:
  struct Request {
    std::string fileName;
    bool viewIfExactMatch = false;
    std::string query;
  };
  void serve(uint64_t stamp, const Request& request);

  ReadText read_;
  ViewWordMatchEvents& events_;
  NewestRequest<Request> worker_;  // last: its thread uses the members above
};

}  // namespace morvane
