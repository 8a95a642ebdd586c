// System services: the single-instance guard, resources, screen, module, shell, clock.
#include <string>

#include "platform/win32/win32_widgetset.h"

std::uint32_t Win32Widgetset::CreateFileMappingGuard(const AnsiString& name, std::uint32_t protect,
                                                     std::uint32_t sizeHigh,
                                                     std::uint32_t sizeLow) {
  // The handle stays open for the life of the process: that is the guard.
  CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, sizeHigh, sizeLow, name.c_str());
  return GetLastError();
}

std::optional<std::span<const std::uint8_t>> Win32Widgetset::FindResource(std::string_view name,
                                                                          std::string_view type) {
  HMODULE module = GetModuleHandleA(nullptr);
  const std::string n(name), t(type);
  HRSRC info = FindResourceA(module, n.c_str(), t.c_str());
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return std::span(static_cast<const std::uint8_t*>(bytes), SizeofResource(module, info));
}

TPoint Win32Widgetset::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return TPoint{p.x, p.y};
}

TSize Win32Widgetset::ScreenSize() { return TSize{ScreenWidth(), ScreenHeight()}; }

// Each metric is a round trip to the wineserver under Wine: ask only for the one read.
std::int32_t Win32Widgetset::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

std::int32_t Win32Widgetset::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void Win32Widgetset::MessageBeep(std::uint32_t type) { ::MessageBeep(type); }

bool Win32Widgetset::AltDown() { return GetKeyState(VK_MENU) < 0; }

AnsiString Win32Widgetset::ModuleFileName() {
  char buffer[261];
  DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  return AnsiString(buffer, length);
}

std::uint32_t Win32Widgetset::WindowsDirectory(char* buffer, std::uint32_t size) {
  return GetWindowsDirectoryA(buffer, size);
}

void Win32Widgetset::ShellExecute(WindowHandle owner, const char* operation, const AnsiString& file,
                                  const AnsiString& parameters, const AnsiString& directory,
                                  int showCmd) {
  ShellExecuteA(reinterpret_cast<HWND>(owner), operation, file.c_str(), parameters.c_str(),
                directory.c_str(), showCmd);
}

std::uint64_t Win32Widgetset::ClockSeed() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return GetTickCount64() * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(counter.QuadPart);
}
