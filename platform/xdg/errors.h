#pragma once
// errno values as the Win32 error codes the portable code expects.
#include <cerrno>
#include <cstdint>

#include "platform/error_codes.h"

inline std::int32_t Win32Error(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameExcedRange;
    default:
      return kErrorIoDevice;
  }
}
