#include "app/ScreenshotMode.h"
#include "app/SingleInstance.h"
#include "app/TMainForm.h"
#include "engine/DriveRoots.h"
#include "engine/Engine.h"
#include "lan/LanService.h"
#include "lan/ui/UserListController.h"
#include "update/Reexecute.h"
#include "ui/AutostartEntry.h"
#include "update/UpdateTarget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct ProgramOptions {
  bool screenshot = false;
  morvane::ScreenshotRequest request;
  bool network = false;
  morvane::EngineOptions engine;
  bool installUpdate = false;
};

// One run of the window program; true when it ended to restart into an installed update.
bool runProgram(QApplication& app, const ProgramOptions& options, const morvane::UpdateTarget& target) {
  // A second start shows the running one and ends before anything (the settings file
  // included) is touched. A screenshot run is a look at the window, not a start of the program.
  morvane::SingleInstance instance(morvane::SingleInstance::defaultKey(),
                                   morvane::SingleInstance::defaultFolder());
  if (!options.screenshot && !instance.claim()) return false;

  morvane::Engine engine(options.engine);

  morvane::MainFormHooks hooks = morvane::defaultMainFormHooks(engine);
  hooks.updateTarget = target;
  hooks.installUpdateWithoutAsking = options.installUpdate;
  // A look at the window never asks the update server.
  if (options.screenshot) hooks.updateTarget.reset();
  // A look at the window does not join the network unless asked: networking stays off and
  // the stored choice is left alone.
  if (options.screenshot && !options.network)
    hooks.applyNetworkStatus = [&engine](morvane::TMainForm& form) {
      engine.lan().start();
      form.lanList()->attach();
    };
  morvane::TMainForm window(engine, std::move(hooks));
  QObject::connect(&instance, &morvane::SingleInstance::showRequested, &window, &morvane::TMainForm::showMainForm);
  QObject::connect(&window, &morvane::TMainForm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
  window.show();
  // The session's start entry follows the executable wherever it now is; a look at the window
  // leaves it alone.
  if (!options.screenshot &&
      morvane::refreshAutostartEntry(morvane::userConfigFolder(), QCoreApplication::applicationFilePath()) ==
          morvane::AutostartRefresh::Failed)
    QTimer::singleShot(0, &window, [&window] { QMessageBox::warning(&window, QString(), QStringLiteral("Fail to set")); });

  if (options.screenshot) morvane::startScreenshot(engine, window, options.request);
  app.exec();
  return window.restartRequested();
}

}  // namespace

int main(int argc, char** argv) {
  // Read before an update renames a new file over it: afterwards the link names a deleted file.
  const morvane::UpdateTarget target = morvane::UpdateTarget::ofRunningProgram();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Morvane");
  QApplication::setApplicationVersion(morvane::kVersion);
  // Closing the window keeps the program in the tray; only Exit ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption screenshot("screenshot", "Save a picture of the main window to FILE and exit.", "FILE");
  QCommandLineOption query("query", "With --screenshot: type TEXT into the search box first.", "TEXT");
  QCommandLineOption content("content", "With --screenshot: search file contents.");
  QCommandLineOption which("window", "With --screenshot: the window to picture (main, share, settings, indexing).", "NAME", "main");
  QCommandLineOption select("select", "With --screenshot: select result row N (from 0) so both viewers fill; "
                            "the Full-text Content tab goes to FILE with -fulltext before its extension.", "N");
  QCommandLineOption network("network", "With --screenshot: join the LAN as a normal start does.");
  QCommandLineOption home("home", "Program folder (Setting.ini).", "DIR");
  QCommandLineOption data("data", "Application-data folder.", "DIR");
  QCommandLineOption installUpdate("install-update",
                                   "Check for a newer version at start and install it without asking; the program then restarts into it.");
  QCommandLineOption drive("drive", "Catalogue this folder instead of the local disks (repeatable).", "DIR");
  parser.addOptions({screenshot, query, content, which, select, network, home, data, installUpdate, drive});
  parser.process(app);
  std::vector<std::string> drives;
  for (const QString& root : parser.values(drive)) drives.push_back(root.toStdString());
  if (const std::string refused = morvane::refusedDriveRoot(drives); !refused.empty()) {
    std::fprintf(stderr, "morvane: %s\n", refused.c_str());
    return 2;
  }

  ProgramOptions options;
  options.screenshot = parser.isSet(screenshot);
  options.request = {parser.value(screenshot), parser.value(which), parser.value(query), parser.isSet(content),
                     parser.isSet(select) ? parser.value(select).toInt() : -1};
  options.network = parser.isSet(network);
  options.engine.home = parser.value(home).toStdString();
  options.engine.data = parser.value(data).toStdString();
  options.engine.drives = drives;
  options.installUpdate = parser.isSet(installUpdate);
  if (!runProgram(app, options, target)) return 0;

  // The update is in place and everything of the old program (the single-instance lock, the
  // settings, the index) has been let go: the new executable starts with the same arguments,
  // less the request to install, which is done.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--install-update") != 0) args.push_back(argv[i]);
  args.push_back(nullptr);
  std::cerr << "morvane: " << morvane::reexecute(target.executable, args.data()) << "\n";
  return 1;
}
