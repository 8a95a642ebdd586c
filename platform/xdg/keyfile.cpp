/*
 * Turns the text of a key file into a KeyFile and decodes single values on request. ParseKeyFile
 * walks the content line by line, remembers the group last opened and files each key under it, and
 * one malformed line makes the whole result none. Values are stored raw, with escapes and trailing
 * blanks intact, so a caller looks one up with Raw and then hands it to KeyFileString or
 * KeyFileBoolean.
 */
#include "platform/xdg/keyfile.h"

namespace {

// The session's notion of white space: the ASCII one.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The cast keeps bytes from 0x80 up from comparing as negative, so UTF-8 letters do not count as
// control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool IsLocaleChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 are parts of non-ASCII letters, which a locale may hold.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '@' || u >= 0x80;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// "[name]" with nothing but blanks after it; the name itself is checked by the caller.
bool IsGroupLine(std::string_view line, std::string_view& name) {
  if (line.empty() || line[0] != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  for (char c : line.substr(close + 1))
    if (c != ' ' && c != '\t') return false;
  name = line.substr(1, close - 1);
  return true;
}

bool IsGroupName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == '[' || c == ']' || IsControl(c)) return false;
  return true;
}

// A key, or a key with a locale in brackets: no blank at either end of it.
bool IsKeyName(std::string_view key) {
  std::size_t q = 0;
  while (q < key.size() && key[q] != '=' && key[q] != '[' && key[q] != ']') ++q;
  if (q == 0 || key[0] == ' ' || key[q - 1] == ' ') return false;
  if (q < key.size() && key[q] == '[') {
    // In "Name[de]" q stops at 4 on the bracket, runs over "de" to 7 and steps to 8, the size, so
    // the key passes; "Name[de]x" also gets to 8 but has 9 characters and fails. An empty locale,
    // "Name[]", passes.
    for (++q; q < key.size() && IsLocaleChar(key[q]); ++q) {
    }
    if (q == key.size() || key[q] != ']') return false;
    ++q;
  }
  return q == key.size();
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// The view points into this object's own map, so it must not outlive the KeyFile or a change to
// that entry.
std::optional<std::string_view> KeyFile::Raw(const std::string& group,
                                             const std::string& key) const {
  const auto g = Groups.find(group);
  if (g == Groups.end()) return std::nullopt;
  const auto k = g->second.find(key);
  if (k == g->second.end()) return std::nullopt;
  return k->second;
}

std::optional<KeyFile> ParseKeyFile(std::string_view content) {
  KeyFile file;
  std::map<std::string, std::string>* group = nullptr;
  std::string groupName;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The session reads each line as a C string.
    line = line.substr(0, line.find('\0'));
    line = TrimLeft(line);
    if (line.empty() || line[0] == '#') continue;
    std::string_view name;
    if (IsGroupLine(line, name)) {
      if (!IsGroupName(name)) return std::nullopt;
      groupName = name;
      // Has to run before operator[] below adds the group, or Groups would never be empty here and
      // StartGroup would stay unset.
      if (file.Groups.empty()) file.StartGroup = groupName;
      // Adding to a std::map moves no existing entry, so the pointer stays good; a repeated name
      // leads back to the group already there.
      group = &file.Groups[groupName];
      continue;
    }
    const std::size_t eq = line.find('=');
    // A line like "[a]b" is no group line because of its tail, and ends up here with no '=' to
    // save it.
    if (eq == std::string_view::npos || eq == 0 || !group) return std::nullopt;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && IsSpace(key.back())) key.remove_suffix(1);
    if (!IsKeyName(key)) return std::nullopt;
    const std::string_view value = TrimLeft(line.substr(eq + 1));
    if (groupName == file.StartGroup && key == "Encoding" &&
        !EqualsIgnoringAsciiCase(value, "UTF-8"))
      return std::nullopt;
    (*group)[std::string(key)] = std::string(value);
  }
  return file;
}

std::optional<std::string> KeyFileString(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    // A backslash as the last character escapes nothing, so the value is refused.
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Trailing blanks survive parsing, so they are dropped here: "true " still reads as true, while
// "True" gives none.
std::optional<bool> KeyFileBoolean(std::string_view raw) {
  while (!raw.empty() && IsSpace(raw.back())) raw.remove_suffix(1);
  if (raw == "true" || raw == "1") return true;
  if (raw == "false" || raw == "0") return false;
  return std::nullopt;
}
