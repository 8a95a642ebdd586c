#pragma once
// The XDG autostart entry that stands for the program's value under the Run key.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
std::string AutostartDirectory();

// The Exec value that runs `path` with no arguments, as it is written in the file:
// quoted, with the quoting's and the file's escapes, and % doubled.
std::string ExecValueFor(std::string_view path);

// The arguments of an Exec command (the key's string value, its escapes undone), or
// none when it does not parse as a plain command (an open quote, a field code).
std::optional<std::vector<std::string>> ExecArguments(std::string_view command);

// The whole entry that starts `path` at log-in.
std::string AutostartEntryFor(std::string_view path);

// What the session makes of an entry's content.
struct SessionEntry {
  bool SwitchedOff = false;  // Hidden, or X-GNOME-Autostart-enabled not true: never started
  bool Runs = false;         // an application entry the session starts by its Exec
  std::string Exec;          // the Exec command, the last one given; empty if none or unreadable
};
SessionEntry ReadSessionEntry(std::string_view content);

// The Run value's text for an entry: `exe` when the session starts exactly that file;
// otherwise the command (its one path, if it is one), or empty when that would pass for
// `exe` under the Windows comparison, since here it names another file.
std::string RunValueText(const SessionEntry& entry, std::string_view exe);

// An entry longer than this is not ours: ours is a few lines.
constexpr std::size_t kMaxEntrySize = std::size_t{4} << 20;

// Reads the entry at `file` as the Run value's text for `exe`. ENOENT when there is no
// entry, or one the session never starts; 0 otherwise (the text empty when the file
// cannot be read as an entry, or is larger than kMaxEntrySize).
int ReadAutostartEntry(const std::string& file, std::string_view exe, std::string& text);

// Removes our temporary files in `dirFd` left by a write that never finished: regular
// files of ours named like them, older than a write takes and not locked by a writer.
void RemoveStaleTemporaries(int dirFd, std::string_view name, time_t now);

// Replaces `dir`/`name` with the entry for `path` in one step: the file is whole or
// not there. Returns 0 or an errno value.
int WriteAutostartEntry(const std::string& dir, const std::string& name, std::string_view path);

// Removes `dir`/`name`. Returns 0 or an errno value (ENOENT when it is not there).
int DeleteAutostartEntry(const std::string& dir, const std::string& name);
