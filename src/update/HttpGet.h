#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace morvane {

struct HttpReply {
  enum Status { Ok, Failed, Cancelled };
  Status status = Failed;
  std::string body;   // the whole body when Ok; empty otherwise
  std::string error;  // why it failed, for the user ("the server answered 404", ...)
};

// Bytes received so far and the size the server announced (0: not announced). Called on the
// thread of httpGet.
using HttpProgress = std::function<void(int64_t received, int64_t total)>;

// One HTTP(S) GET into memory (libcurl). Only http:// and https:// are fetched, redirects
// included; certificates are checked. An answer of 400 or above, a body longer than
// `maxBytes`, a body shorter than the length the server announced (a cut connection) or a
// stalled transfer is Failed. Setting `*cancel` ends the transfer within about a second
// (Cancelled). Blocks the calling thread.
HttpReply httpGet(const std::string& url, size_t maxBytes, const HttpProgress& progress = {},
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace morvane
