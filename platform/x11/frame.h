#pragma once
// The window manager's frame around a form, asked of the window manager.
#include "platform/widgetset.h"

// How far a window manager's frame reaches beyond a window with these params, asked
// of the window manager; an estimate where none answers.
TRect MeasureFrame(const WindowParams& params);
