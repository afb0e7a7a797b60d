// morvane-make-icons OUTDIR: writes the program's icon into OUTDIR/hicolor/NxN/apps/morvane.png
// at the sizes desktops look for. Run by the build; not installed.
#include "ui/ToolbarPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvane-make-icons OUTDIR\n");
    return 2;
  }
  // Drawing needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(folder) || !morvane::programIcon(size).save(folder + QStringLiteral("/morvane.png"))) {
      std::fprintf(stderr, "morvane-make-icons: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
