#pragma once

#include "index/Tokenizer.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

// The distinct words of one file with their hashes, or the fact that the file was not there.
struct FileWords {
  bool exists = false;
  std::vector<std::string> words;
  std::vector<uint32_t> hashes;  // wordHash of each word
};

// Reads and tokenises the files of a list ahead of the thread that enters their words, on
// worker threads, and hands the results back strictly in list order, so that what is entered
// is the same as a one-thread pass would enter. At most `window` files are held ahead.
// Worker 0 always reads; the others read only while `allThreads()` says so (the fastest
// speed), so a slower speed leaves one core to the user.
class ReadAhead {
public:
  using Reader = std::function<FileWords(size_t position)>;

  ReadAhead(size_t first, size_t end, size_t threads, Reader read,
            std::function<bool()> allThreads, size_t window = 64);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the workers; results not taken are dropped.
  ~ReadAhead();

  // The words of the file at `position`, which must be the next one in order.
  FileWords take(size_t position);

private:
  struct Slot {
    size_t position = static_cast<size_t>(-1);
    bool ready = false;
    FileWords words;
  };
  void work(std::stop_token stop, size_t worker);

  const size_t end_;
  Reader read_;
  std::function<bool()> allThreads_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<Slot> slots_;
  size_t next_;      // next position to hand to a worker
  size_t consumed_;  // next position take() returns
  std::vector<std::jthread> workers_;  // last: joined before the members they use go
};

}  // namespace morvane
