#include "platform/x11/raw_keys.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

bool RawKeys::Listen(Display* display, bool on) {
  if (opcode_ < 0) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    const bool known = XQueryExtension(display, "XInputExtension", &opcode, &event, &error) &&
                       XIQueryVersion(display, &major, &minor) == Success;
    opcode_ = known ? opcode : 0;
  }
  if (opcode_ == 0) return false;
  unsigned char mask[XIMaskLen(XI_RawKeyRelease)] = {};
  if (on) {
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
  }
  XIEventMask select{XIAllDevices, sizeof mask, mask};
  XISelectEvents(display, DefaultRootWindow(display), &select, 1);
  return true;
}

std::optional<RawKeys::Key> RawKeys::Of(Display* display, const XEvent& event) const {
  // The toolkit hands the event on read-only; the cookie's data is found by its number.
  XGenericEventCookie cookie = event.xcookie;
  if (opcode_ <= 0 || cookie.type != GenericEvent || cookie.extension != opcode_ ||
      (cookie.evtype != XI_RawKeyPress && cookie.evtype != XI_RawKeyRelease) ||
      !XGetEventData(display, &cookie))
    return std::nullopt;
  const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
  std::optional<Key> key;
  if (raw->deviceid == raw->sourceid)
    key = Key{XkbKeycodeToKeysym(display, static_cast<KeyCode>(raw->detail), 0, 0),
              cookie.evtype == XI_RawKeyPress};
  XFreeEventData(display, &cookie);
  return key;
}
