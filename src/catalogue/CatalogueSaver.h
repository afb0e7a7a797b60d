#pragma once

#include "catalogue/Catalogue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace morvane {

// Writes the stored catalogue (catalogue/StoredCatalogue.h) of one Catalogue: at once on
// saveNow() (after a whole walk, at exit), and coalesced after large changes: once `large`
// entries changed since the last write, one write follows `delay` after that, however many
// more changes come meanwhile. Each write replaces the whole file atomically (base/FileIO.h),
// so a crash leaves the old file or the new one. Nothing is written until enable(true): only
// the program that writes the data folder stores its catalogue, and a setting turns it off.
class CatalogueSaver {
public:
  CatalogueSaver(Catalogue& catalogue, std::string path, uint64_t large = 1000,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(5000));
  CatalogueSaver(const CatalogueSaver&) = delete;
  CatalogueSaver& operator=(const CatalogueSaver&) = delete;
  ~CatalogueSaver();

  const std::string& path() const { return path_; }
  void enable(bool on);
  bool enabled() const;

  // The catalogue's change count reached `total` (its change listener).
  void changed(uint64_t total);
  // Writes now, on the calling thread, when enabled and the catalogue is loaded. False, with
  // the reason in lastSave(), when the write failed.
  bool saveNow();
  // Writes a pending coalesced save now (exit).
  bool flush();

  struct LastSave {
    std::time_t when = 0;  // 0: none yet in this run
    bool ok = false;
    std::string error;
    uint64_t files = 0;
  };
  LastSave lastSave() const;

private:
  void run(std::stop_token stop);

  Catalogue& catalogue_;
  const std::string path_;
  const uint64_t large_;
  const std::chrono::milliseconds delay_;
  mutable std::mutex mutex_;
  std::mutex writeMutex_;  // one write at a time
  std::condition_variable_any wake_;
  bool enabled_ = false;
  bool pending_ = false;
  uint64_t savedAtCount_ = 0;
  std::chrono::steady_clock::time_point due_{};
  LastSave last_;
  std::jthread thread_;  // last: stopped before the members it uses go
};

}  // namespace morvane
