#pragma once
// The registry accessor: one open key at a time under a root; string values, and any value
// read as stored.
#include <cstdint>
#include <optional>

#include "platform/sysutils.h"
#include "platform/widgetset.h"

class ERegistryException : public Exception {
  using Exception::Exception;
};

constexpr std::uintptr_t HKEY_CURRENT_USER = kCurrentUserKey;

class TRegIniFile {
 public:
  // An empty name gives HKEY_CURRENT_USER as the root, itself open as the current key.
  explicit TRegIniFile(const AnsiString& fileName);
  ~TRegIniFile();
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  void SetRootKey(std::uintptr_t root);
  // Opens Key (a leading "\" names the same key) under the root, creating every
  // missing level when canCreate; the previous key closes. False when it failed.
  bool OpenKey(const AnsiString& key, bool canCreate);

  // An empty section means the open key. Strings are read exactly as stored up to
  // the first NUL; empty data of any type reads as empty.
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& dflt);
  // The value as stored, whatever its type; none when it is not there, nor its key.
  std::optional<RegValue> ReadData(const AnsiString& section, const AnsiString& ident);
  // Stores value as REG_SZ with its terminating NUL.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  // Removes the value `ident` (not a key, in spite of the name); a missing one is no failure,
  // any other refusal is.
  void DeleteKey(const AnsiString& section, const AnsiString& ident);

 private:
  // The key a section names: the open key itself, or a subkey of it (0 if none).
  RegKey SectionKey(const AnsiString& section, bool create, bool& opened);
  void CloseKey();
  std::uintptr_t root_ = HKEY_CURRENT_USER;
  RegKey current_ = 0;           // 0: nothing opened yet, the root is current
  std::int32_t openStatus_ = 0;  // of the last OpenKey
};
