#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace morvane {

// One running program per user: a lock file and a local socket, both named after `key`, in a
// folder only this user can reach. The first start holds the lock and listens; a later start
// finds the lock taken, tells the first one to show itself and gives up.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  SingleInstance(QString key, QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True: this is the only instance and now listens for later starts. False: another one
  // runs and has been asked to show itself. When the lock cannot be made at all the program
  // runs as if it were alone.
  bool claim();

  // The product's key for this user, and the user's private runtime folder.
  static QString defaultKey();
  static QString defaultFolder();

signals:
  // A later start asked this instance to show itself.
  void showRequested();

private:
  QString socketPath() const;

  QString key_, folder_;
  QLockFile lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace morvane
