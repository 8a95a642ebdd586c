// The suites of this executable run on the X11 backend.
#include "platform/x11/x11_widgetset.h"

[[maybe_unused]] const bool kHandedIn = (UseWidgetset(X11()), true);
