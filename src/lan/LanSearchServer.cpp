/*
 * Queues remote search requests per asker on the LAN thread and serves them one at a time on a
 * worker thread. SearchForLanUser and the worker share order_, pending_ and running_ under mutex_.
 * stamp_ is the abandon signal: each serve keeps the value it saw when it began, and it stops as
 * soon as the stamp changes. start() and stop() are serialised by lifeMutex_, and after stop() the
 * worker never starts again.
 */
#include "lan/LanSearchServer.h"

#include "lan/FindAResultMessage.h"
#include "lan/LanMessage.h"
#include "lan/LanMessageQueue.h"
#include "search/ContentQuery.h"

#include <ctime>
#include <exception>

namespace morvane::lan {

LanSearchServer::LanSearchServer(Deps deps) : deps_(std::move(deps)) {}

LanSearchServer::~LanSearchServer() { stop(); }

void LanSearchServer::start() {
  std::lock_guard life(lifeMutex_);
  if (stopped_ || worker_.joinable()) return;
  worker_ = std::jthread([this](std::stop_token stop) { loop(stop); });
}

void LanSearchServer::stop() {
  std::jthread worker;
  {
    std::lock_guard life(lifeMutex_);
    stopped_ = true;
    // The worker is moved out under lifeMutex_, so a later start() finds stopped_ set and nothing
    // to join.
    worker = std::move(worker_);
  }
  if (!worker.joinable()) return;
  // Joined outside lifeMutex_: the worker may be waiting for the LAN thread, which may be
  // about to call start().
  worker.request_stop();
  {
    std::lock_guard lock(mutex_);
    // The stamp is bumped under mutex_ before notify_all, so a running serve sees itself abandoned
    // and the wait sees the change.
    stamp_.fetch_add(1);
  }
  wake_.notify_all();
  worker.join();
}

void LanSearchServer::SearchForLanUser(const ReceivedMessage& message) {
  // Our own broadcast heard back, or a request naming this computer as its asker.
  const std::string me = deps_.myIp();
  if (message.sourceIp == me || getNode(message.text, "IP") == me) return;
  auto request = parseAskForSearch2(message.text);
  std::lock_guard lock(mutex_);
  if (!request) {
    ++stats_.malformed;
    return;
  }
  const std::string& asker = message.sourceIp;
  auto it = pending_.find(asker);
  if (it != pending_.end()) {
    it->second.request = *request;
    ++stats_.replaced;
  } else {
    // A repeat from the asker now being served abandons that search through the stamp, and the new
    // request is then queued like any other.
    if (running_ == asker) {
      stamp_.fetch_add(1);
      ++stats_.replaced;
    }
    // The bound counts waiting askers only; the one being served is not counted.
    if (order_.size() >= kMaxAskers) {
      ++stats_.refused;
      return;
    }
    order_.push_back(asker);
    pending_.emplace(asker, Pending{asker, *request});
  }
  wake_.notify_all();
}

void LanSearchServer::loop(std::stop_token stop) {
  bool serving = false;
  while (!stop.stop_requested()) {
    Pending next;
    uint64_t mine;
    {
      std::unique_lock lock(mutex_);
      running_.clear();
      // The lock is released around setMyStatus, because that call can wait for the LAN thread,
      // which may be inside SearchForLanUser waiting for mutex_.
      if (order_.empty() && serving) {
        serving = false;
        lock.unlock();
        deps_.setMyStatus(1);
        lock.lock();
      }
      // The wait also returns when a stop is requested, which the check below catches.
      wake_.wait(lock, stop, [&] { return !order_.empty(); });
      if (stop.stop_requested()) break;
      const std::string asker = order_.front();
      order_.pop_front();
      next = std::move(pending_.at(asker));
      pending_.erase(asker);
      running_ = asker;
      mine = stamp_.load();
    }
    if (!serving) {
      serving = true;
      deps_.setMyStatus(3);
    }
    try {
      serve(next, mine);
    } catch (const std::exception&) {
      // One request's failure ends only that request.
    }
  }
  if (serving) deps_.setMyStatus(1);
}

void LanSearchServer::serve(const Pending& p, uint64_t mine) {
  const std::string me = deps_.myIp();
  auto abandoned = [&] { return stamp_.load() != mine; };
  std::vector<FileDataRecord> rows;
  // A blank query runs no search, so the asker gets only the end marker.
  if (!trimQuery(p.request.FindStr).empty())
    rows = findForLanUser(p.request, deps_.data, std::time(nullptr), stamp_, mine);
  for (const auto& row : rows) {
    if (abandoned()) return;
    deps_.send(p.ip, FindAResultMessage(me, row));
    {
      std::lock_guard lock(mutex_);
      ++stats_.resultsSent;
    }
    std::this_thread::sleep_for(pacing_);
  }
  if (abandoned()) return;
  deps_.send(p.ip, ResultEndMessage(me));
  std::lock_guard lock(mutex_);
  ++stats_.served;
}

LanSearchServer::Stats LanSearchServer::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

bool LanSearchServer::busy() const {
  std::lock_guard lock(mutex_);
  return !running_.empty() || !order_.empty();
}

}  // namespace morvane::lan
