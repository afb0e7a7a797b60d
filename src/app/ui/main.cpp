/*
 * Starts the Qt application: reads the command line, builds the Engine from the --home and --data
 * folders, and shows the main window until the event loop ends.
 */
#include "app/Engine.h"
#include "app/ui/TMainForm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Morvane");
  QApplication::setApplicationVersion(morvane::kVersion);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption screenshot("screenshot", "Save a picture of the main window to FILE and exit.",
                                "FILE");
  QCommandLineOption home("home", "Program folder (Setting.ini).", "DIR");
  QCommandLineOption data("data", "Application-data folder.", "DIR");
  parser.addOptions({screenshot, home, data});
  parser.process(app);

  morvane::EngineOptions options;
  options.home = parser.value(home).toStdString();
  options.data = parser.value(data).toStdString();
  morvane::Engine engine(options);

  morvane::TMainForm window(engine);
  window.show();

  // With --screenshot the window is grabbed half a second after it is shown and saved to FILE, and
  // the event loop ends with 0 when the save worked and 1 otherwise.
  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(500, &window, [&window, file] {
      const bool saved = window.grab().save(file);
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
