/*
 * Runs the File-Get list on one worker thread. add and viewFile put work into the list under
 * mutex_ and wake the worker, and loop gives a pending view request priority over the first
 * waiting entry. Each transfer runs with the lock released. Its progress and final state are
 * written back only if generation_ has not moved, because clear may empty the list while a fetch
 * is still running. cancel, clear and stop set the shared cancel_ flag that FileReceiver::fetch
 * reads. Events go out through the atomic events_ pointer outside the lock, and received entries
 * are appended to the receive log.
 */
#include "lan/FileGetQueue.h"

#include "base/FileIO.h"
#include "base/PathText.h"
#include "lan/FileReceiver.h"
#include "lan/ReceiveLog.h"
#include "platform/NetworkAdapters.h"

#include <chrono>
#include <ctime>

namespace morvane::lan {
namespace {

std::string nowText() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Whole percent, rounded down: 512 of 2048 bytes gives "25%". A zero size counts as "100%", so
// there is no division by zero.
std::string percent(uint64_t received, uint64_t size) {
  return std::to_string(size == 0 ? 100 : received * 100 / size) + "%";
}

// With no '/', find_last_of gives npos, npos + 1 wraps to 0, and the whole path is returned.
std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

FileGetQueue::FileGetQueue(FileReceiver& receiver, const ReceiveLog& log, Asker ask,
                           Completed completed, DefaultFolder defaultFolder)
    : receiver_(receiver), log_(log), ask_(std::move(ask)), completed_(std::move(completed)),
      defaultFolder_(std::move(defaultFolder)) {}

FileGetQueue::~FileGetQueue() { stop(); }

void FileGetQueue::start() {
  // A second start while the worker exists does nothing.
  if (worker_.joinable()) return;
  worker_ = std::jthread([this](std::stop_token stop) { loop(stop); });
}

void FileGetQueue::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Both flags are set under the lock, so the worker cannot test its wait predicate between them
    // and miss the wake-up. cancel_ makes a running fetch return.
    cancel_ = true;
    worker_.request_stop();
  }
  wake_.notify_all();
  worker_.join();
  cancel_ = false;
}

size_t FileGetQueue::add(const std::vector<RemoteFile>& files, const std::string& folder) {
  size_t added = 0;
  {
    std::lock_guard lock(mutex_);
    // One timestamp for the whole batch, so every entry of one add shows the same GetTime.
    std::string time = nowText();
    for (const auto& file : files) {
      // Files past kFileQueueSize are left out. The return value tells the caller how many fit.
      if (queue_.size() >= kFileQueueSize) break;
      QueueRecord entry;
      entry.filename = nameOf(file.filePath);
      entry.filePath = file.filePath;
      entry.savePath = withTrailingSlash(folder);
      entry.GetTime = time;
      entry.size = file.size;
      entry.ownerName = file.ownerName;
      entry.ownerIP = file.ownerIP;
      entry.progress = "0%";
      entry.Status = QueueRecord::Waiting;
      queue_.push_back(std::move(entry));
      ++added;
    }
  }
  wake_.notify_all();
  if (added > 0) notifyChanged();
  return added;
}

void FileGetQueue::viewFile(const std::string& ownerIP, const std::string& path,
                            const std::string& folder) {
  {
    std::lock_guard lock(mutex_);
    view_ = ViewRequest{ownerIP, path, withTrailingSlash(folder)};
  }
  wake_.notify_all();
}

bool FileGetQueue::cancel(size_t index) {
  {
    std::lock_guard lock(mutex_);
    if (index >= queue_.size()) return false;
    auto& entry = queue_[index];
    // A running entry is not marked here. The flag stops the fetch, and runEntry then records the
    // entry as Failed with "Cancelled".
    if (entry.Status == QueueRecord::Receiving && running_ == index) {
      cancel_ = true;  // the worker marks it when the transfer has stopped
      return true;
    }
    // Received and Failed entries cannot be cancelled. A Waiting one becomes Failed at once, so
    // nextWaiting skips it.
    if (entry.Status != QueueRecord::Waiting) return false;
    entry.Status = QueueRecord::Failed;
    entry.progress = "Cancelled";
  }
  notifyChanged();
  return true;
}

bool FileGetQueue::clear(std::string* error) {
  {
    std::lock_guard lock(mutex_);
    // A running fetch is told to stop. Bumping the generation voids its index, so runEntry writes
    // nothing into the new list.
    if (running_) cancel_ = true;
    queue_.clear();
    running_.reset();
    ++generation_;
  }
  // The log is cleared after the lock is released. The list stays empty even when clearing the log
  // fails.
  bool ok = log_.clear(error);
  notifyChanged();
  return ok;
}

FileRead FileGetQueue::loadHistory() {
  std::vector<ReceiveLogLine> lines;
  FileRead read = log_.load(lines, kFileQueueSize);
  // On a failed read the status is returned and the list is left untouched.
  if (!read.read()) return read;
  {
    std::lock_guard lock(mutex_);
    std::vector<QueueRecord> history;
    // Entries rebuilt from the log have no filePath, so nextWaiting can never pick them.
    for (auto& line : lines) {
      QueueRecord entry;
      entry.filename = std::move(line.filename);
      entry.size = std::move(line.size);
      entry.ownerName = std::move(line.ownerName);
      entry.GetTime = std::move(line.GetTime);
      entry.savePath = std::move(line.savePath);
      entry.Status = QueueRecord::Received;
      history.push_back(std::move(entry));
    }
    // Loaded once at start; entries queued before that keep the list as it is.
    if (!queue_.empty()) return read;
    queue_ = std::move(history);
  }
  notifyChanged();
  return read;
}

std::vector<QueueRecord> FileGetQueue::entries() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

size_t FileGetQueue::FileQueueCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool FileGetQueue::receiving() const {
  std::lock_guard lock(mutex_);
  return running_.has_value() || viewRunning_;
}

// Called with mutex_ held. Scanning from index 0 keeps the list first in, first out.
std::optional<size_t> FileGetQueue::nextWaiting() const {
  for (size_t i = 0; i < queue_.size(); ++i)
    if (queue_[i].Status == QueueRecord::Waiting && !queue_[i].filePath.empty()) return i;
  return std::nullopt;
}

void FileGetQueue::loop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // The request is moved out of view_ before the fetch, so a viewFile made during the fetch
    // leaves the next request in view_.
    if (view_) {
      ViewRequest view = std::move(*view_);
      view_.reset();
      runView(std::move(view), lock);
      continue;
    }
    if (auto next = nextWaiting()) {
      runEntry(*next, lock);
      // The next entry starts a moment after this one ended.
      wake_.wait_for(lock, pause_, [&] { return stop.stop_requested(); });
      continue;
    }
    // Sleeps until a stop, a view request or a waiting entry. The predicate also covers wake-ups
    // sent before the wait began.
    wake_.wait(lock, [&] { return stop.stop_requested() || view_ || nextWaiting(); });
  }
}

void FileGetQueue::runEntry(size_t index, std::unique_lock<std::mutex>& lock) {
  // A snapshot of generation_. If clear runs during the fetch, index may point into a new list, so
  // every write-back compares against this.
  uint64_t generation = generation_;
  QueueRecord& entry = queue_[index];
  entry.Status = QueueRecord::Receiving;
  running_ = index;
  cancel_ = false;
  std::string folder = entry.savePath;
  std::string replaced;
  // A receive folder that no longer exists is replaced by the default one, which the entry then
  // shows. replaced stays empty otherwise, and then no event is sent.
  if (!isFolder(folder)) {
    folder = withTrailingSlash(defaultFolder_());
    entry.savePath = replaced = folder;
  }
  FetchRequest request;
  platform::parseIpv4(entry.ownerIP, request.owner);
  request.remotePath = entry.filePath;
  request.folder = folder;
  std::string ownerIP = entry.ownerIP;
  // Everything the fetch needs was copied first, because once unlocked queue_ may be cleared or
  // grown, which invalidates entry.
  lock.unlock();

  setBusy(true);
  if (auto* events = events_.load(); events && !replaced.empty()) events->receiveFolderReplaced(replaced);
  notifyChanged();
  auto progress = [&](uint64_t received, uint64_t size) {
    {
      std::lock_guard inner(mutex_);
      if (generation_ == generation && running_ == index) {
        queue_[index].received = received;
        queue_[index].total = size;
        queue_[index].progress = percent(received, size);
      }
    }
    if (auto* events = events_.load()) events->progress(index, received, size);
  };
  // Blocks the worker until the file is complete, the fetch fails or cancel_ is seen.
  FetchResult result = receiver_.fetch(request, [&] { return ask_(ownerIP, request.remotePath); },
                                       progress, cancel_);
  if (result.ok) completed_(ownerIP);

  ReceiveLogLine logLine;
  lock.lock();
  // After a clear the outcome is dropped: the entry, the running mark and the log line belong to a
  // list that is gone.
  bool current = generation_ == generation;
  if (current) {
    QueueRecord& done = queue_[index];
    done.received = result.bytes;
    done.total = result.size;
    if (result.ok) {
      done.Status = QueueRecord::Received;
      done.filename = nameOf(result.savedPath);
      done.progress = "100%";
      logLine = {done.filename, done.size, done.ownerName, done.GetTime, done.savePath};
    } else {
      done.Status = QueueRecord::Failed;
      done.progress = result.cancelled ? "Cancelled" : result.error;
    }
    running_.reset();
  }
  cancel_ = false;
  lock.unlock();
  // The log is written outside the lock, and only for an entry still in the current list.
  if (current && result.ok) log_.append(logLine);
  setBusy(false);
  notifyChanged();
  // Returns with the lock held, as loop expects.
  lock.lock();
}

void FileGetQueue::runView(ViewRequest view, std::unique_lock<std::mutex>& lock) {
  // viewRunning_ lets receiving() report a view fetch, which has no list entry and no running_
  // index.
  viewRunning_ = true;
  cancel_ = false;
  lock.unlock();
  setBusy(true);
  FetchRequest request;
  platform::parseIpv4(view.ownerIP, request.owner);
  request.remotePath = view.path;
  request.folder = view.folder;
  // FileReceiver then overwrites an earlier copy instead of choosing a numbered name.
  request.replace = true;
  auto progress = [&](uint64_t received, uint64_t size) {
    if (auto* events = events_.load()) events->progress(SIZE_MAX, received, size);
  };
  FetchResult result = receiver_.fetch(request, [&] { return ask_(view.ownerIP, view.path); },
                                       progress, cancel_);
  if (result.ok) completed_(view.ownerIP);
  setBusy(false);
  if (auto* events = events_.load()) {
    if (result.ok)
      events->viewReady(result.savedPath, view.path);
    else
      events->viewFailed(view.path, result.error);
  }
  // Relocked before returning, because loop holds mutex_ between steps.
  lock.lock();
  viewRunning_ = false;
}

void FileGetQueue::notifyChanged() {
  if (auto* events = events_.load()) events->queueChanged();
}

void FileGetQueue::setBusy(bool busy) {
  if (auto* events = events_.load()) events->busyChanged(busy);
}

}  // namespace morvane::lan
