#pragma once
// Who made the components.
#include "platform/types.h"

inline const AnsiString AuthorName = "the Flonkie developers";
