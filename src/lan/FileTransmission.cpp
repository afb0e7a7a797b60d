/*
 * Ties one peer's file transfer together. The constructor wires the sender, the receiver, the
 * File-Get queue and the line server to the LAN service and the settings, start() registers the
 * message handlers, and stop() removes them before ending each part. Queue notices pass through
 * QueueEvents to the listener, if one is set, and the LAN status follows whether a send or a fetch
 * is running.
 */
#include "lan/FileTransmission.h"

#include "base/FileIO.h"
#include "base/DataFolders.h"
#include "base/DebugLog.h"
#include "base/PathText.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "lan/LanMessage.h"
#include "lan/LanService.h"

namespace morvane::lan {
namespace {

constexpr const char* kSaveFilePathKey = "SaveFilePath";

}  // namespace

// The queue's notices go on to the listener; a fetch starting or ending moves the LAN state.
class FileTransmission::QueueEvents : public FileGetEvents {
public:
  explicit QueueEvents(FileTransmission& owner) : owner_(owner) {}
  void queueChanged() override {
    // events_ is atomic, so a listener set or cleared on another thread is seen here; with none
    // set, the notice is dropped.
    if (auto* e = owner_.events_.load()) e->queueChanged();
  }
  void progress(size_t index, uint64_t received, uint64_t size) override {
    if (auto* e = owner_.events_.load()) e->progress(index, received, size);
  }
  void receiveFolderReplaced(const std::string& folder) override {
    if (auto* e = owner_.events_.load()) e->receiveFolderReplaced(folder);
  }
  void viewReady(const std::string& localPath, const std::string& remotePath) override {
    if (auto* e = owner_.events_.load()) e->viewReady(localPath, remotePath);
  }
  void viewFailed(const std::string& remotePath, const std::string& why) override {
    if (auto* e = owner_.events_.load()) e->viewFailed(remotePath, why);
  }
  void busyChanged(bool busy) override {
    // The fetch state is recorded before the status refresh so that refreshState sees it, and only
    // then is the change passed on.
    owner_.receiving_ = busy;
    owner_.refreshState();
    if (auto* e = owner_.events_.load()) e->busyChanged(busy);
  }

private:
  FileTransmission& owner_;
};

// Members are built in declaration order: receiveLog_ reads deps_, and queue_ takes receiver_ and
// receiveLog_, which both come before it. The sender's busy flag is ignored because refreshState
// asks the sender for its running count.
FileTransmission::FileTransmission(TransferDeps deps, TransferOptions options)
    : deps_(std::move(deps)),
      receiveLog_(deps_.folders.getReceiveLogPath()),
      sender_(deps_.lan.shares(), deps_.log, [this](bool) { refreshState(); }),
      queue_(
          receiver_, receiveLog_,
          [this](const std::string& ip, const std::string& path) {
            // The request carries this peer's IP and the path; the ask counts as sent only when
            // sendMsgToUsr returns more than 0.
            std::string message = setNode("[AskForFile]", "UserIP", deps_.lan.MyIp());
            return deps_.lan.sendMsgToUsr(ip, setNode(std::move(message), "FileName", path)) > 0;
          },
          [this](const std::string& ip) { deps_.lan.sendMsgToUsr(ip, "[FileGetOk]"); },
          [this] { return defaultReceiveFolder(); }),
      lines_(
          deps_.lan.shares(), deps_.readText,
          [this](const std::string& ip, std::string message) {
            deps_.lan.sendMsgToUsr(ip, std::move(message));
          },
          deps_.log),
      queueEvents_(std::make_unique<QueueEvents>(*this)) {
  sender_.setOptions(options.sender);
  receiver_.setOptions(options.receiver);
  lines_.setOptions(options.lines);
  queue_.setEvents(queueEvents_.get());
}

FileTransmission::~FileTransmission() { stop(); }

void FileTransmission::setEvents(TransferEvents* events) { events_ = events; }

void FileTransmission::start() {
  // A second start() does nothing, so the handlers and the queue's worker are set up once.
  if (started_) return;
  started_ = true;
  auto& lan = deps_.lan;
  // The owner connects back only to the address the request came from, whatever UserIP says.
  lan.setHandler(LanCommand::AskForFile, [this](const ReceivedMessage& m) {
    sender_.sendFile(getNode(m.text, "FileName"), m.sourceAddress);
  });
  lan.setHandler(LanCommand::FileGetOk,
                 [this](const ReceivedMessage& m) { sender_.fileGetOk(m.sourceAddress); });
  lan.setHandler(LanCommand::AskViewWordMatch,
                 [this](const ReceivedMessage& m) { lines_.RecieveAskViewWordMatch(m); });
  lan.setHandler(LanCommand::FindAWordMatch,
                 [this](const ReceivedMessage& m) { receiveFindAWordMatch(m); });
  queue_.start();
}

void FileTransmission::stop() {
  if (!started_) return;
  started_ = false;
  auto& lan = deps_.lan;
  // Handlers are removed first so that no new request arrives while the parts end; the queue stops
  // before the receiver it fetches through.
  for (auto command : {LanCommand::AskForFile, LanCommand::FileGetOk, LanCommand::AskViewWordMatch,
                       LanCommand::FindAWordMatch})
    lan.setHandler(command, nullptr);
  queue_.stop();
  lines_.stop();
  sender_.stop();
  receiver_.stop();
}

std::string FileTransmission::defaultReceiveFolder() const {
  return withTrailingSlash(deps_.folders.getReceivePath());
}

std::string FileTransmission::SaveFilePath() {
  // A stored value that is blank after trimming counts as unset. The default folder is then
  // stored, so later calls return the same folder.
  std::string stored(trimmed(deps_.settings.get(kSaveFilePathKey).value_or("")));
  if (!stored.empty()) return withTrailingSlash(stored);
  std::string folder = defaultReceiveFolder();
  deps_.settings.set(kSaveFilePathKey, folder);
  return folder;
}

bool FileTransmission::setSaveFilePath(const std::string& folder) {
  std::string path(trimmed(folder));
  if (!isFolder(path)) return false;
  // The folder is stored trimmed and without a trailing slash, which SaveFilePath adds when
  // reading. The result is whatever the settings write reports.
  return deps_.settings.set(kSaveFilePathKey, path);
}

size_t FileTransmission::getFiles(const std::vector<RemoteFile>& files, const std::string& folder) {
  std::string into(trimmed(folder));
  return queue_.add(files, into.empty() ? SaveFilePath() : into);
}

void FileTransmission::viewFile(const std::string& ownerIP, const std::string& path) {
  queue_.viewFile(ownerIP, path, deps_.folders.getViewFileTempPath());
}

bool FileTransmission::SendAskViewWordMatch(const std::string& ownerIP, const std::string& filePath,
                                            const std::string& word) {
  {
    std::lock_guard lock(askedMutex_);
    // The peer is recorded before the request goes out so that its first answer is accepted; it
    // stays recorded even when the send fails.
    askedPeer_ = ownerIP;
  }
  std::string message = setNode("[AskViewWordMatch]", "IP", deps_.lan.MyIp());
  message = setNode(std::move(message), "FilePath", filePath);
  message = setNode(std::move(message), "Word", std::string(trimmed(word)));
  return deps_.lan.sendMsgToUsr(ownerIP, std::move(message)) > 0;
}

void FileTransmission::receiveFindAWordMatch(const ReceivedMessage& message) {
  {
    // Lines are shown only from the peer that was asked: no one else can write into the view.
    std::lock_guard lock(askedMutex_);
    if (askedPeer_.empty() || message.sourceIp != askedPeer_) return;
  }
  if (auto* events = events_.load())
    events->wordMatch(getNode(message.text, "Line"), getNode(message.text, "Sentence"),
                      getNode(message.text, "isWholeMatch"));
}

void FileTransmission::refreshState() {
  // Called from several threads without a lock around the state change: each caller applies
  // what holds now and applies again if it changed meanwhile, so the last word is true.
  auto busy = [this] { return sender_.running() > 0 || receiving_.load(); };
  bool applied = busy();
  deps_.lan.setMyStatus(applied ? 4 : 1);
  // Example: a send ends and the running count reaches 0 while a fetch starts. A caller that read
  // idle applies 1, then sees busy is now true and applies 4. At most three re-checks follow the
  // first apply.
  for (int i = 0; i < 3 && busy() != applied; ++i) {
    applied = busy();
    deps_.lan.setMyStatus(applied ? 4 : 1);
  }
}

}  // namespace morvane::lan
