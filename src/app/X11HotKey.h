#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace morvane {

// The global Super+S key, grabbed on the X11 root window. Where the display server is not X11
// (Wayland, offscreen) or another program holds the combination, nothing is grabbed and the
// key simply does nothing; everything else works.
class X11HotKey : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
public:
  explicit X11HotKey(QObject* parent = nullptr);
  ~X11HotKey() override;

  bool registered() const { return keycode_ != 0; }
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
  void pressed();

private:
  void* connection_ = nullptr;  // xcb_connection_t
  uint32_t root_ = 0;
  uint8_t keycode_ = 0;
};

}  // namespace morvane
