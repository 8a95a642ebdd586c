#pragma once
// The program's own file as it stands on disk now, from what the kernel says of it.
#include <functional>
#include <string>
#include <string_view>

enum class FileAtPath { Missing, TheRunningFile, AnotherFile };

// The path from the text of /proc/self/exe: the kernel marks a file that was removed or
// replaced while it ran with " (deleted)"; a file now at the unmarked path (the upgrade,
// the rebuild) is the program the user means. Empty when no path can be known.
std::string ProgramPathFrom(std::string_view link,
                            const std::function<FileAtPath(const std::string&)>& fileAt);

// This process's, read from /proc/self/exe however long it is.
std::string ProgramPath();
