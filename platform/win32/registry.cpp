// The registry, as thin wrappers that hand back the Win32 status.
#include "platform/error_codes.h"
#include "platform/win32/win32_widgetset.h"

// The portable code's names for the codes are this system's own.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorInvalidHandle == ERROR_INVALID_HANDLE &&
              kErrorInvalidParameter == ERROR_INVALID_PARAMETER &&
              kErrorDiskFull == ERROR_DISK_FULL && kErrorInvalidName == ERROR_INVALID_NAME &&
              kErrorBadPathname == ERROR_BAD_PATHNAME &&
              kErrorAlreadyExists == ERROR_ALREADY_EXISTS &&
              kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE &&
              kErrorIoDevice == ERROR_IO_DEVICE && kErrorSuccess == ERROR_SUCCESS);

namespace {

// Predefined roots arrive as their 32-bit values (0x80000001); Win64 spells them
// sign-extended. Opened keys are handles, which fit in 32 bits as well.
HKEY Key(std::uintptr_t key) {
  return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(key)));
}

}  // namespace

std::int32_t Win32Widgetset::OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                             RegKey& key) {
  HKEY opened = nullptr;
  LONG status = RegOpenKeyExA(Key(root), subKey.c_str(), 0, KEY_ALL_ACCESS, &opened);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(opened);
  return status;
}

std::int32_t Win32Widgetset::CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                               RegKey& key) {
  HKEY created = nullptr;
  LONG status = RegCreateKeyExA(Key(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(created);
  return status;
}

std::int32_t Win32Widgetset::QueryRegistryValue(RegKey key, const AnsiString& name,
                                                RegValue& value) {
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExA(Key(key), name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  value.Data.resize(size);
  status = RegQueryValueExA(Key(key), name.c_str(), nullptr, &type, value.Data.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  value.Type = type;
  value.Data.resize(size);  // a string's ANSI form may come out shorter than first announced
  return status;
}

std::int32_t Win32Widgetset::SetRegistryValue(RegKey key, const AnsiString& name,
                                              const RegValue& value) {
  return RegSetValueExA(Key(key), name.c_str(), 0, value.Type, value.Data.data(),
                        static_cast<DWORD>(value.Data.size()));
}

std::int32_t Win32Widgetset::DeleteRegistryValue(RegKey key, const AnsiString& name) {
  return RegDeleteValueA(Key(key), name.c_str());
}

void Win32Widgetset::CloseRegistryKey(RegKey key) { ::RegCloseKey(Key(key)); }
