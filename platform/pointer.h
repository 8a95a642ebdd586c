#pragma once
// Which pointer shape a control's cursor code stands for.
#include "platform/types.h"
#include "platform/widgetset.h"

// crDefault is Default (the window's own); a code with no shape of its own, such as
// one the program never registered, is Default too.
PointerShape PointerShapeOf(TCursor cursor);
