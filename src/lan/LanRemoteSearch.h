#pragma once

#include "lan/FindForLanUser.h"
#include "lan/LanSearchAsker.h"
#include "lan/LanSearchServer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace morvane::lan {

class LanService;

// Remote search of one peer, both sides, on its LanService: registers "[AskForSearch2]"
// (served by LanSearchServer, whose worker starts with the first request) and "[FindAResult]"
// (kept by LanSearchAsker). Stop it before the service stops.
class LanRemoteSearch {
public:
  using Send = LanSearchAsker::Send;

  LanRemoteSearch(LanService& lan, LanSearchData data);
  ~LanRemoteSearch();
  LanRemoteSearch(const LanRemoteSearch&) = delete;
  LanRemoteSearch& operator=(const LanRemoteSearch&) = delete;

  LanSearchAsker& asker() { return asker_; }
  LanSearchServer& server() { return server_; }
  // Where both sides send (LanService::sendMsgToUsr unless replaced, as a test's own wire does).
  void setSend(Send send);
  void stop() { server_.stop(); }

private:
  size_t send(const std::string& ip, std::string message);

  LanService& lan_;
  std::mutex sendMutex_;
  Send send_;  // guarded by sendMutex_; empty: the service
  LanSearchAsker asker_;
  LanSearchServer server_;
};

}  // namespace morvane::lan
