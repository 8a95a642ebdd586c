#pragma once
// Key files (desktop entries) read by the rules the desktop session reads them with.
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct KeyFile {
  std::string StartGroup;  // the first group of the file
  // Group -> key -> raw value. A group given twice is one group; a key given twice
  // keeps its last value. Locale keys ("Name[de]") are keys of their own.
  std::map<std::string, std::map<std::string, std::string>> Groups;

  // The raw value, or none when the group or the key is not there.
  std::optional<std::string_view> Raw(const std::string& group, const std::string& key) const;
};

// The parsed file, or none when the session would refuse it as a whole: a line that is
// neither a comment, a group nor a key, a key before any group, a malformed group or key
// name, an encoding other than UTF-8.
std::optional<KeyFile> ParseKeyFile(std::string_view content);

// A string value with its escapes undone; none when an escape is not one of the file's.
std::optional<std::string> KeyFileString(std::string_view raw);

// A boolean value ("true" or "1", "false" or "0"); none when it is neither.
std::optional<bool> KeyFileBoolean(std::string_view raw);
