#pragma once
// The XDG autostart entry that stands for the program's value under the Run key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
std::string AutostartDirectory();

// The Exec value that runs `path` with no arguments, as it is written in the file:
// quoted, with the quoting's and the file's escapes, and % doubled.
std::string ExecValueFor(std::string_view path);

// The arguments of an Exec value as it stands in the file, or none when it does not
// parse as a plain command (an open quote, a field code).
std::optional<std::vector<std::string>> ExecArguments(std::string_view stored);

// The whole entry that starts `path` at log-in.
std::string AutostartEntryFor(std::string_view path);

// Reads the entry at `file`. 0 with the program's path when its Exec is exactly one
// path; 0 with the Exec text (maybe empty) when it cannot be read that way; an errno
// value (ENOENT) when there is no entry.
int ReadAutostartEntry(const std::string& file, std::string& text);

// Replaces `dir`/`name` with the entry for `path` in one step: the file is whole or
// not there. Returns 0 or an errno value.
int WriteAutostartEntry(const std::string& dir, const std::string& name, std::string_view path);
