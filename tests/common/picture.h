#pragma once
// The mascot picture's size, as the build read it from the picture (tests/common/picture.cmake).
#include "platform/types.h"

inline constexpr TSize kPicture{FLONKIE_PICTURE_WIDTH, FLONKIE_PICTURE_HEIGHT};
