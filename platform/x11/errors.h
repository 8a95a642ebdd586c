/*
 * One switch does the mapping, and several errno values share a code, so it cannot be turned back.
 * Any value not listed gives 1117, even 0, so call it only after a failure.
 */
#pragma once
// errno values as the Win32 error codes the portable code expects.
#include <cerrno>
#include <cstdint>

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInvalidName = 123;
constexpr std::uint32_t kErrorBadPathname = 161;
constexpr std::uint32_t kErrorAlreadyExists = 183;

inline std::uint32_t Win32Error(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    // Opening a symlink with O_NOFOLLOW fails this way.
    case ELOOP:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return 112;  // ERROR_DISK_FULL
    case ENAMETOOLONG:
      return 206;  // ERROR_FILENAME_EXCED_RANGE
    default:
      return 1117;  // ERROR_IO_DEVICE
  }
}
