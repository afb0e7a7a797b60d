#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace morvane {

// Bounds on the extractor child program; a file that exceeds one loses its text only.
struct ExtractorLimits {
  std::chrono::milliseconds perFile{60000};  // wall-clock time for one request
  unsigned cpuSecondsPerFile = 60;           // CPU time for one request
  size_t memoryBytes = size_t{2} << 30;      // address space of the child
  size_t maxText = size_t{64} << 20;         // text of one file
  unsigned processes = 2;                    // children working side by side
};

// One persistent extractor child: started on first use and again after it died, it serves one
// request at a time. Not thread-safe; the owner gives each process to one caller at a time.
class ExtractorProcess {
public:
  enum class Outcome { Ok, Failed, Crashed, TimedOut, Unavailable };

  ExtractorProcess(std::string program, const ExtractorLimits& limits);
  ~ExtractorProcess();
  ExtractorProcess(const ExtractorProcess&) = delete;
  ExtractorProcess& operator=(const ExtractorProcess&) = delete;

  // Sends one request and waits for its reply within the time limit. On a crash, a time-out or
  // a garbled reply the child is ended, and the next request starts a new one. `detail`
  // explains a failure for the debug log.
  Outcome request(char kind, const std::string& payload, std::string& reply,
                  std::string& detail);

  pid_t pid() const { return pid_; }

private:
  bool start(std::string& detail);
  // Ends the child: politely (end of stream) when `force` is false, else at once.
  void stop(bool force, std::string* detail = nullptr);

  std::string program_;
  ExtractorLimits limits_;
  pid_t pid_ = 0;
  int socket_ = -1;
};

}  // namespace morvane
