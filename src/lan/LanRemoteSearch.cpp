/*
 * Connects one search asker and one search server to a LanService. Both sides send through the
 * private send() and read the service's own address. The constructor registers the
 * "[AskForSearch2]" and "[FindAResult]" handlers on the service. The destructor clears both
 * handlers before stopping the server.
 */
#include "lan/LanRemoteSearch.h"

#include "lan/LanService.h"

namespace morvane::lan {

LanRemoteSearch::LanRemoteSearch(LanService& lan, LanSearchData data)
    : lan_(lan),
      asker_([this](const std::string& ip, std::string m) { return send(ip, std::move(m)); },
             [&lan] { return lan.MyIp(); }),
      server_(LanSearchServer::Deps{data,
                                    [this](const std::string& ip, std::string m) { return send(ip, std::move(m)); },
                                    [&lan] { return lan.MyIp(); },
                                    [&lan](int state) { lan.setMyStatus(state); }}) {
  // The first request starts the server's worker; later calls to start() return at once, because
  // the worker is already joinable or stop() has run.
  lan_.setHandler(LanCommand::AskForSearch2, [this](const ReceivedMessage& m) {
    server_.start();
    server_.SearchForLanUser(m);
  });
  lan_.setHandler(LanCommand::FindAResult, [this](const ReceivedMessage& m) { asker_.ReceiveFindAResult(m); });
}

LanRemoteSearch::~LanRemoteSearch() {
  lan_.setHandler(LanCommand::AskForSearch2, nullptr);
  lan_.setHandler(LanCommand::FindAResult, nullptr);
  server_.stop();
}

void LanRemoteSearch::setSend(Send send) {
  std::lock_guard lock(sendMutex_);
  send_ = std::move(send);
}

// Copies the Send under the lock and calls it without the lock, so a slow send never holds
// sendMutex_ against setSend().
size_t LanRemoteSearch::send(const std::string& ip, std::string message) {
  Send custom;
  {
    std::lock_guard lock(sendMutex_);
    custom = send_;
  }
  return custom ? custom(ip, std::move(message)) : lan_.sendMsgToUsr(ip, std::move(message));
}

}  // namespace morvane::lan
