#pragma once
// Who made the program. The reusable components carry their own names.
#include "platform/types.h"

inline const AnsiString AuthorName = "the Flonkie developers";
