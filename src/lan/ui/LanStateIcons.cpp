/*
 * Paints the six LAN state icons once, at the first call, and hands out the cached copies
 * afterwards. drawState paints one 16x16 pixmap per state.
 */
#include "lan/ui/LanStateIcons.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace morvane {
namespace {

// A small screen with a coloured lamp; sharing adds a folder at the lower left.
QPixmap drawState(int state) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Only state 0 gets the grey screen; states 1 to 5 get the blue one.
  const bool off = state == 0;
  p.setPen(QPen(off ? QColor(140, 140, 140) : QColor(50, 70, 110), 1));
  p.setBrush(off ? QColor(215, 215, 215) : QColor(170, 205, 245));
  p.drawRoundedRect(QRectF(1.5, 2.5, 12, 9), 1.5, 1.5);
  p.drawLine(QPointF(7.5, 11.5), QPointF(7.5, 13.5));
  p.drawLine(QPointF(4.5, 13.5), QPointF(10.5, 13.5));
  // The folder is painted before the lamp, so the lamp overlaps its corner.
  if (state == 5) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(245, 200, 70));
    p.drawRect(QRectF(0.5, 9.5, 6, 5));
  }
  QColor lamp;
  switch (state) {
    case 1:
    case 5: lamp = QColor(40, 170, 70); break;  // on line
    case 2: lamp = QColor(235, 190, 30); break;  // starting up
    case 3: lamp = QColor(40, 110, 220); break;  // searching
    case 4: lamp = QColor(235, 120, 30); break;  // moving a file
    default: lamp = QColor(150, 150, 150); break;
  }
  p.setPen(QPen(lamp.darker(150), 1));
  p.setBrush(lamp);
  p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
  return pixmap;
}

}  // namespace

QIcon lanStateIcon(int state) {
  // The function-local static is built once, on first use. QPixmap needs the application object,
  // so the first call must come after it exists.
  static const std::array<QIcon, 6> icons = [] {
    std::array<QIcon, 6> out;
    for (int s = 0; s < 6; ++s) out[s] = QIcon(drawState(s));
    return out;
  }();
  // Example: lanStateIcon(9) and lanStateIcon(-1) both return the state-0 icon.
  return icons[state >= 0 && state < 6 ? state : 0];
}

}  // namespace morvane
