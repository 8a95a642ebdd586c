#pragma once
// The Win32 error codes the program and the backends speak: registry statuses and the
// facade's last error. Backends without Win32 report their own failures in these terms.
#include <cstdint>

constexpr std::int32_t kErrorSuccess = 0;
constexpr std::int32_t kErrorFileNotFound = 2;
constexpr std::int32_t kErrorPathNotFound = 3;
constexpr std::int32_t kErrorAccessDenied = 5;
constexpr std::int32_t kErrorInvalidHandle = 6;
constexpr std::int32_t kErrorInvalidParameter = 87;
constexpr std::int32_t kErrorDiskFull = 112;
constexpr std::int32_t kErrorInvalidName = 123;
constexpr std::int32_t kErrorBadPathname = 161;
constexpr std::int32_t kErrorAlreadyExists = 183;
constexpr std::int32_t kErrorFilenameExcedRange = 206;
constexpr std::int32_t kErrorIoDevice = 1117;
