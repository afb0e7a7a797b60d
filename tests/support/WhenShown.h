#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace morvane::test {

// Acts on the next window of type T once it shows: message, input and file boxes are modal, so
// the test answers them from a timer while the window under test waits in exec().
template <class T>
void whenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(d);
        return;
      }
  });
  timer->start();
}

}  // namespace morvane::test
