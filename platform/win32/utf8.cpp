/*
 * Converts between UTF-8 and UTF-16 by asking the system twice: first for the length, then to fill
 * a string of exactly that size.
 */
#include "platform/win32/utf8.h"

#include "platform/win32/win32.h"

std::wstring Wide(std::string_view utf8) {
  // The system calls fail on a length of 0, so empty text returns before them.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring out(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), static_cast<int>(out.size()));
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string out(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}
