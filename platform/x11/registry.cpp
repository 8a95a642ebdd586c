// The registry the program uses, mapped onto this system: its value under the Run key
// is the XDG autostart entry. No other key holds values.
#include <algorithm>
#include <cerrno>

#include "platform/sysutils.h"
#include "platform/x11/x11_widgetset.h"
#include "platform/xdg/autostart.h"
#include "platform/xdg/errors.h"

namespace {

constexpr char kRunKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";
constexpr char kRunValue[] = "Flonkie";
constexpr char kEntryName[] = "Flonkie.desktop";

// Upper-cased, without trailing backslashes (a leading one is refused before).
AnsiString KeyPath(const AnsiString& subKey) {
  const std::size_t last = subKey.find_last_not_of('\\');
  if (last == AnsiString::npos) return {};
  return UpperCase(subKey.substr(0, last + 1));
}

// As on Windows, a key name may end in a backslash but not begin with one.
bool BadPathname(const AnsiString& subKey) { return !subKey.empty() && subKey.front() == '\\'; }

// The keys that exist: the Run key and those on the way to it.
bool OnRunPath(const AnsiString& path) {
  const std::string_view run = kRunKey;
  return path.empty() || path == run || (run.starts_with(path) && run[path.size()] == '\\');
}

std::string EntryFile() { return AutostartDirectory() + "/" + kEntryName; }

// A Run value is a command line: a path with a space comes in double quotes.
std::string PathFromCommand(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

std::optional<X11Widgetset::OpenKey> X11Widgetset::ResolveKey(std::uintptr_t root,
                                                              const AnsiString& subKey) const {
  AnsiString base;
  if (root != kCurrentUserKey) {
    const auto open = keys_.find(root);
    if (open == keys_.end()) return std::nullopt;
    base = open->second.Path;
  }
  const AnsiString sub = KeyPath(subKey);
  const AnsiString path = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
  return OpenKey{path == kRunKey, path};
}

std::int32_t X11Widgetset::OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                           RegKey& key) {
  if (BadPathname(subKey)) return kErrorBadPathname;
  const std::optional<OpenKey> resolved = ResolveKey(root, subKey);
  if (!resolved || !OnRunPath(resolved->Path)) return kErrorFileNotFound;
  key = nextHandle_++;
  keys_[key] = *resolved;
  return 0;
}

std::int32_t X11Widgetset::CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                             RegKey& key) {
  if (BadPathname(subKey)) return kErrorBadPathname;
  const std::optional<OpenKey> resolved = ResolveKey(root, subKey);
  if (!resolved || !OnRunPath(resolved->Path)) return kErrorAccessDenied;
  key = nextHandle_++;
  keys_[key] = *resolved;
  return 0;
}

std::int32_t X11Widgetset::QueryRegistryValue(RegKey key, const AnsiString& name, RegValue& value) {
  const auto open = keys_.find(key);
  if (open == keys_.end()) return kErrorInvalidHandle;
  if (!open->second.RunKey || !SameText(name, kRunValue)) return kErrorFileNotFound;
  std::string text;
  const int error = ReadAutostartEntry(EntryFile(), ModuleFileName(), text);
  if (error) return Win32Error(error);
  value.Type = kRegSz;
  value.Data.assign(text.begin(), text.end());
  value.Data.insert(value.Data.end(), 2, 0);
  return 0;
}

std::int32_t X11Widgetset::SetRegistryValue(RegKey key, const AnsiString& name,
                                            const RegValue& value) {
  const auto open = keys_.find(key);
  if (open == keys_.end()) return kErrorInvalidHandle;
  if (!open->second.RunKey || !SameText(name, kRunValue)) return kErrorAccessDenied;
  if (value.Type != kRegSz && value.Type != kRegExpandSz) return kErrorInvalidParameter;
  const auto end = std::find(value.Data.begin(), value.Data.end(), std::uint8_t{0});
  const std::string path = PathFromCommand(std::string(value.Data.begin(), end));
  if (path.empty()) return kErrorInvalidParameter;
  const int error = WriteAutostartEntry(AutostartDirectory(), kEntryName, path);
  return error ? Win32Error(error) : 0;
}

std::int32_t X11Widgetset::DeleteRegistryValue(RegKey key, const AnsiString& name) {
  const auto open = keys_.find(key);
  if (open == keys_.end()) return kErrorInvalidHandle;
  if (!open->second.RunKey || !SameText(name, kRunValue)) return kErrorAccessDenied;
  const int error = DeleteAutostartEntry(AutostartDirectory(), kEntryName);
  return error ? Win32Error(error) : 0;
}

void X11Widgetset::CloseRegistryKey(RegKey key) { keys_.erase(key); }
