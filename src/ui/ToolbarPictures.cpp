/*
 * Supplies the toolbar and program pictures. toolbarPicture uses the desktop icon theme's icon for
 * a freedesktop name when the theme has one, and otherwise paints its own 40×40 picture;
 * programIcon always paints. All painting uses a 40-unit coordinate space. The page and magnifier
 * helpers are combined by translating and scaling the painter before the second one draws.
 */
#include "ui/ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QPixmap>

namespace morvane {
namespace {

const char* themeName(ToolbarPicture which) {
  switch (which) {
    case ToolbarPicture::FileName: return "system-search";
    case ToolbarPicture::Content: return "x-office-document";
    case ToolbarPicture::Indexer: return "view-list-details";
    case ToolbarPicture::Share: return "folder-publicshare";
    case ToolbarPicture::FileGet: return "folder-download";
    case ToolbarPicture::Help: return "help-browser";
    case ToolbarPicture::Exit: return "application-exit";
    case ToolbarPicture::Program: return "system-search";
  }
  return "";
}

void drawMagnifier(QPainter& p, QColor color) {
  p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(QColor(255, 255, 255, 200));
  // The ring has radius 10 around (16,16), and the handle runs from (24,24) to (35,35).
  p.drawEllipse(QPointF(16, 16), 10, 10);
  p.drawLine(QPointF(24, 24), QPointF(35, 35));
}

void drawPage(QPainter& p, QColor color) {
  p.setPen(QPen(color.darker(140), 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(8, 4, 24, 32), 3, 3);
  p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
  // Lines are drawn at y 12, 17, 22 and 27; the last one ends at x 22 instead of 27, so it is
  // shorter.
  for (int y = 12; y <= 28; y += 5) p.drawLine(QPointF(13, y), QPointF(y == 27 ? 22 : 27, y));
}

QPixmap drawn(ToolbarPicture which) {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(40, 110, 200), green(40, 150, 80), orange(220, 120, 30), grey(90, 90, 100);
  switch (which) {
    case ToolbarPicture::FileName:
    case ToolbarPicture::Program:
      drawMagnifier(p, blue);
      break;
    case ToolbarPicture::Content:
      drawPage(p, blue);
      // The translation comes first, then the scale by 0.6, so the magnifier's ring centre (16,16)
      // lands at 8 + 9.6 = 17.6.
      p.translate(8, 8);
      p.scale(0.6, 0.6);
      drawMagnifier(p, orange);
      break;
    case ToolbarPicture::Indexer: {
      p.setPen(QPen(green.darker(130), 2));
      // Cards are drawn back to front, from i = 2 to i = 0, so the white front card at (6,6)
      // covers the tinted ones. The back cards use lighter(190) and lighter(170), and each step
      // moves 3 across and 4 down.
      for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? QColor(Qt::white) : green.lighter(150 + 20 * i));
        p.drawRoundedRect(QRectF(6 + 3 * i, 6 + 4 * i, 26, 22), 3, 3);
      }
      p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
      for (int y = 12; y <= 22; y += 5) p.drawLine(QPointF(11, y), QPointF(27, y));
      break;
    }
    case ToolbarPicture::Share: {
      const QPointF a(10, 20), b(30, 9), c(30, 31);
      p.setPen(QPen(orange, 3));
      p.drawLine(a, b);
      p.drawLine(a, c);
      p.setBrush(orange);
      // The dots are drawn after the lines so they cover the line ends.
      for (QPointF point : {a, b, c}) p.drawEllipse(point, 5.5, 5.5);
      break;
    }
    case ToolbarPicture::FileGet: {
      p.setPen(Qt::NoPen);
      p.setBrush(green);
      QPainterPath arrow;
      arrow.moveTo(15, 4);
      arrow.lineTo(25, 4);
      arrow.lineTo(25, 18);
      arrow.lineTo(32, 18);
      // The shaft runs from y 4 to 18, the head's tip sits at (20,30), and a grey bar is drawn
      // below at y 35.
      arrow.lineTo(20, 30);
      arrow.lineTo(8, 18);
      arrow.lineTo(15, 18);
      arrow.closeSubpath();
      p.drawPath(arrow);
      p.setPen(QPen(grey, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6, 35), QPointF(34, 35));
      break;
    }
    case ToolbarPicture::Help: {
      p.setPen(Qt::NoPen);
      p.setBrush(blue);
      p.drawEllipse(QPointF(20, 20), 17, 17);
      QFont font = p.font();
      font.setPixelSize(26);
      font.setBold(true);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case ToolbarPicture::Exit: {
      const QColor red(200, 50, 50);
      p.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
      // Angles are given in sixteenths of a degree. The arc starts at 120° and, with its negative
      // span, runs 240° clockwise to 240°, leaving 120° to 240° undrawn.
      p.drawArc(QRectF(7, 8, 26, 26), 120 * 16, -240 * 16);
      p.drawLine(QPointF(20, 4), QPointF(20, 19));
      break;
    }
  }
  return pixmap;
}

}  // namespace

QImage programIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling by size/40 lets the drawing keep the 40-unit coordinates at any size; a size of 32
  // gives a scale of 0.8.
  p.scale(size / 40.0, size / 40.0);
  const QColor blue(40, 110, 200), orange(220, 120, 30);
  p.setPen(QPen(blue.darker(120), 1.5));
  p.setBrush(QColor(235, 242, 252));
  p.drawRoundedRect(QRectF(1, 1, 38, 38), 7, 7);
  drawPage(p, blue);
  // The magnifier is drawn at 0.7 scale from (10,10), on top of the page.
  p.translate(10, 10);
  p.scale(0.7, 0.7);
  drawMagnifier(p, orange);
  return image;
}

QIcon toolbarPicture(ToolbarPicture which) {
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName(which)));
  // A theme icon is preferred, so the toolbar follows the desktop's icon theme wherever it names
  // these icons.
  if (!themed.isNull()) return themed;
  return QIcon(drawn(which));
}

}  // namespace morvane
