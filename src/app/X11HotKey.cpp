/*
 * Grabs Super+S on the X11 root window and turns its presses into the pressed signal. The
 * constructor looks up the keycode that carries an S keysym, grabs it with Super under every Caps
 * Lock and Num Lock combination, and only when all grabs succeed does it store the connection,
 * root and keycode and install itself as a native event filter. registered() tests that stored
 * keycode. The filter claims matching key presses, and the destructor removes the filter and
 * releases each grab.
 */
#include "app/X11HotKey.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <initializer_list>

namespace morvane {
namespace {

constexpr uint32_t kKeysymLowerS = 0x0073, kKeysymUpperS = 0x0053;
// Caps Lock and Num Lock must not stop the key, so each of their states is grabbed too.
constexpr uint16_t kIgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint8_t keycodeOfS(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, static_cast<uint8_t>(count)), nullptr);
  // A failed mapping request gives keycode 0, which the constructor treats as no key.
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
  uint8_t found = 0;
  // Keysyms come in rows of keysyms_per_keycode, one row per keycode from min_keycode on; with 4
  // per keycode, index 9 is in row 2, so the keycode is first + 2.
  for (int i = 0; i < total && !found; ++i)
    if (syms[i] == kKeysymLowerS || syms[i] == kKeysymUpperS) found = static_cast<uint8_t>(first + i / perCode);
  // The reply is allocated by xcb and must be released with free.
  std::free(reply);
  return found;
}

}  // namespace

X11HotKey::X11HotKey(QObject* parent) : QObject(parent) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Without an X11 connection nothing is grabbed and keycode_ stays 0, so registered() is false.
  if (!x11 || !x11->connection()) return;
  auto* c = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint8_t code = keycodeOfS(c);
  if (!screen || !code) return;
  for (uint16_t extra : kIgnoredModifiers) {
    xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, screen->root, XCB_MOD_MASK_4 | extra, code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      // Taken by another program: give back what was grabbed and do without the key.
      std::free(error);
      for (uint16_t undo : kIgnoredModifiers) xcb_ungrab_key(c, code, screen->root, XCB_MOD_MASK_4 | undo);
      xcb_flush(c);
      return;
    }
  }
  xcb_flush(c);
  connection_ = c;
  root_ = screen->root;
  keycode_ = code;
  qGuiApp->installNativeEventFilter(this);
}

X11HotKey::~X11HotKey() {
  if (!registered()) return;
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
  auto* c = static_cast<xcb_connection_t*>(connection_);
  for (uint16_t extra : kIgnoredModifiers) xcb_ungrab_key(c, keycode_, root_, XCB_MOD_MASK_4 | extra);
  xcb_flush(c);
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The high bit of response_type only marks an event sent by another client, so it is masked off
  // before comparing the type.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  // A press counts when it is the grabbed key with Super held, whatever lock state comes with it.
  if (key->detail != keycode_ || !(key->state & XCB_MOD_MASK_4)) return false;
  emit pressed();
  return true;
}

}  // namespace morvane
