#include "app/ScreenshotMode.h"
#include "app/SingleInstance.h"
#include "app/TMainForm.h"
#include "engine/DriveRoots.h"
#include "engine/Engine.h"
#include "lan/LanService.h"
#include "lan/ui/UserListController.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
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
  QCommandLineOption network("network", "With --screenshot: join the LAN as a normal start does.");
  QCommandLineOption home("home", "Program folder (Setting.ini).", "DIR");
  QCommandLineOption data("data", "Application-data folder.", "DIR");
  QCommandLineOption drive("drive", "Catalogue this folder instead of the local disks (repeatable).", "DIR");
  parser.addOptions({screenshot, query, content, which, network, home, data, drive});
  parser.process(app);
  std::vector<std::string> drives;
  for (const QString& root : parser.values(drive)) drives.push_back(root.toStdString());
  if (const std::string refused = morvane::refusedDriveRoot(drives); !refused.empty()) {
    std::fprintf(stderr, "morvane: %s\n", refused.c_str());
    return 2;
  }

  // A second start shows the running one and ends before anything (the settings file
  // included) is touched. A screenshot run is a look at the window, not a start of the program.
  morvane::SingleInstance instance(morvane::SingleInstance::defaultKey(),
                                   morvane::SingleInstance::defaultFolder());
  if (!parser.isSet(screenshot) && !instance.claim()) return 0;

  morvane::EngineOptions options;
  options.home = parser.value(home).toStdString();
  options.data = parser.value(data).toStdString();
  options.drives = drives;
  morvane::Engine engine(options);

  morvane::MainFormHooks hooks = morvane::defaultMainFormHooks(engine);
  // A look at the window does not join the network unless asked: networking stays off and
  // the stored choice is left alone.
  if (parser.isSet(screenshot) && !parser.isSet(network))
    hooks.applyNetworkStatus = [&engine](morvane::TMainForm& form) {
      engine.lan().start();
      form.lanList()->attach();
    };
  morvane::TMainForm window(engine, std::move(hooks));
  QObject::connect(&instance, &morvane::SingleInstance::showRequested, &window, &morvane::TMainForm::showMainForm);
  QObject::connect(&window, &morvane::TMainForm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
  window.show();

  if (parser.isSet(screenshot))
    morvane::startScreenshot(engine, window,
                             {parser.value(screenshot), parser.value(which), parser.value(query), parser.isSet(content)});
  return app.exec();
}
