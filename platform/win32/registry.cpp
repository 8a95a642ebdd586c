// The registry, as thin wrappers that hand back the Win32 status. Names and string data are
// UTF-8 on this side and UTF-16 in the registry, through the wide calls.
#include <cstring>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/win32/utf8.h"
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

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A string's bytes as UTF-8, from the UTF-16 the registry holds (an odd last byte, which no
// character can use, left out), and back.
std::vector<std::uint8_t> FromRegistry(DWORD type, const std::vector<std::uint8_t>& data) {
  if (!IsText(type)) return data;
  std::wstring wide(data.size() / 2, L'\0');
  std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
  const std::string text = Utf8(wide);
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> ToRegistry(DWORD type, const std::vector<std::uint8_t>& data) {
  if (!IsText(type)) return data;
  const std::wstring wide =
      Wide(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  std::vector<std::uint8_t> out(wide.size() * sizeof(wchar_t));
  std::memcpy(out.data(), wide.data(), out.size());
  return out;
}

}  // namespace

std::int32_t Win32Widgetset::OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                             RegKey& key) {
  HKEY opened = nullptr;
  LONG status = RegOpenKeyExW(Key(root), Wide(subKey).c_str(), 0, KEY_ALL_ACCESS, &opened);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(opened);
  return status;
}

std::int32_t Win32Widgetset::CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                               RegKey& key) {
  HKEY created = nullptr;
  LONG status =
      RegCreateKeyExW(Key(root), Wide(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(created);
  return status;
}

std::int32_t Win32Widgetset::QueryRegistryValue(RegKey key, const AnsiString& name,
                                                RegValue& value) {
  const std::wstring wideName = Wide(name);
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExW(Key(key), wideName.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::uint8_t> data(size);
  status = RegQueryValueExW(Key(key), wideName.c_str(), nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  data.resize(size);
  value.Type = type;
  value.Data = FromRegistry(type, data);
  return status;
}

std::int32_t Win32Widgetset::SetRegistryValue(RegKey key, const AnsiString& name,
                                              const RegValue& value) {
  const std::vector<std::uint8_t> data = ToRegistry(value.Type, value.Data);
  return RegSetValueExW(Key(key), Wide(name).c_str(), 0, value.Type, data.data(),
                        static_cast<DWORD>(data.size()));
}

std::int32_t Win32Widgetset::DeleteRegistryValue(RegKey key, const AnsiString& name) {
  return RegDeleteValueW(Key(key), Wide(name).c_str());
}

void Win32Widgetset::CloseRegistryKey(RegKey key) { ::RegCloseKey(Key(key)); }
