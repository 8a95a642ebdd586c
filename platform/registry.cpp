/*
 * Wraps the WS() registry calls around one held key. OpenKey replaces current_ and records its
 * status in openStatus_; each read, write or delete then passes through SectionKey, which picks
 * the held key, the root or a freshly opened subkey. A subkey lives for a single call and is
 * closed before the result is judged. After a failed OpenKey, reads give their fallback, while
 * writes and deletes throw.
 */
#include "platform/registry.h"

#include <algorithm>

#include "platform/error_codes.h"

namespace {
// Strips a single leading backslash, so "\Software\X" becomes "Software\X"; an empty key passes
// through because the length is tested before key[0].
AnsiString Relative(const AnsiString& key) {
  return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}
}  // namespace

TRegIniFile::TRegIniFile(const AnsiString&) {}

TRegIniFile::~TRegIniFile() { CloseKey(); }

// Zeroing current_ makes a second call harmless and sends later lookups back to root_.
void TRegIniFile::CloseKey() {
  if (current_) WS().CloseRegistryKey(current_);
  current_ = 0;
}

// The held key was opened under the old root, so it must not outlive the change.
void TRegIniFile::SetRootKey(std::uintptr_t root) {
  CloseKey();
  root_ = root;
}

bool TRegIniFile::OpenKey(const AnsiString& key, bool canCreate) {
  RegKey opened = 0;
  const std::int32_t status = canCreate ? WS().CreateRegistryKey(root_, Relative(key), opened)
                                        : WS().OpenRegistryKey(root_, Relative(key), opened);
  // Closing the old key can wait until here because the new one is opened from root_, not from
  // current_. It closes even when the open failed.
  CloseKey();
  openStatus_ = status;
  if (status == 0) current_ = opened;
  return status == 0;
}

// Sets `opened` only when the caller receives a handle of its own to close. The base key is
// returned with it false, since closing that would break current_ or the root.
RegKey TRegIniFile::SectionKey(const AnsiString& section, bool create, bool& opened) {
  opened = false;
  // A key that could not be opened must not turn every act onto the root instead.
  if (openStatus_ != 0) return 0;
  const RegKey base = current_ ? current_ : root_;
  if (section.empty()) return base;
  RegKey sub = 0;
  const std::int32_t status = create ? WS().CreateRegistryKey(base, Relative(section), sub)
                                     : WS().OpenRegistryKey(base, Relative(section), sub);
  if (status != 0) return 0;
  opened = true;
  return sub;
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& dflt) {
  bool opened = false;
  const RegKey key = SectionKey(section, false, opened);
  if (!key) return dflt;
  RegValue value;
  const std::int32_t status = WS().QueryRegistryValue(key, ident, value);
  // Closed before the status checks, as those may throw and would otherwise leak the subkey.
  if (opened) WS().CloseRegistryKey(key);
  if (status == kErrorFileNotFound) return dflt;  // no such value
  if (status != 0) throw ERegistryException("Failed to get data for '" + ident + "'");
  if (value.Data.empty()) return {};
  if (value.Type != kRegSz && value.Type != kRegExpandSz)
    throw ERegistryException("Invalid data type for '" + ident + "'");
  // Data "ab", NUL, "cd" reads as "ab"; without a NUL the whole data is taken.
  const auto end = std::find(value.Data.begin(), value.Data.end(), std::uint8_t{0});
  return AnsiString(value.Data.begin(), end);
}

std::optional<RegValue> TRegIniFile::ReadData(const AnsiString& section, const AnsiString& ident) {
  bool opened = false;
  const RegKey key = SectionKey(section, false, opened);
  if (!key) return std::nullopt;
  RegValue value;
  const std::int32_t status = WS().QueryRegistryValue(key, ident, value);
  if (opened) WS().CloseRegistryKey(key);
  if (status == kErrorFileNotFound) return std::nullopt;
  if (status != 0) throw ERegistryException("Failed to get data for '" + ident + "'");
  return value;
}

void TRegIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                              const AnsiString& value) {
  bool opened = false;
  const RegKey key = SectionKey(section, true, opened);
  if (!key) throw ERegistryException("Failed to create key " + section);
  RegValue data{kRegSz, {value.begin(), value.end()}};
  data.Data.push_back(0);
  const std::int32_t status = WS().SetRegistryValue(key, ident, data);
  if (opened) WS().CloseRegistryKey(key);
  if (status != 0) throw ERegistryException("Failed to set data for '" + ident + "'");
}

void TRegIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  bool opened = false;
  const RegKey key = SectionKey(section, false, opened);
  // A key that is not there holds no value; one that would not open may well hold it.
  std::int32_t status = openStatus_;
  if (key) {
    status = WS().DeleteRegistryValue(key, ident);
    if (opened) WS().CloseRegistryKey(key);
  } else if (status == 0) {
    status = kErrorFileNotFound;  // the section key is not there
  }
  if (status != 0 && status != kErrorFileNotFound)
    throw ERegistryException("Failed to delete value '" + ident + "'");
}
