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
    key = Key{SymOf(display, raw->sourceid, raw->detail), cookie.evtype == XI_RawKeyPress};
  XFreeEventData(display, &cookie);
  return key;
}

// By the keyboard's own map: the master keyboard takes a keyboard's map only with its next
// key handed on, and a virtual keyboard (wtype, a remote desktop's) brings a map of its own.
// Asked afresh each time, as a virtual keyboard changes it with each use; the few keys of a
// hold are all that ask.
KeySym RawKeys::SymOf(Display* display, int device, int keycode) {
  XkbDescPtr map =
      XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, static_cast<unsigned>(device));
  const auto kc = static_cast<KeyCode>(keycode);
  KeySym sym = NoSymbol;
  if (map && kc >= map->min_key_code && kc <= map->max_key_code && XkbKeyNumGroups(map, kc) > 0 &&
      XkbKeyGroupWidth(map, kc, 0) > 0)
    sym = XkbKeySymEntry(map, kc, 0, 0);
  if (map) XkbFreeKeyboard(map, 0, True);
  return map ? sym : XkbKeycodeToKeysym(display, kc, 0, 0);
}
