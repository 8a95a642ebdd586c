// System services: the single-instance guard, resources, screen and its factor, module,
// shell, clock.
#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "platform/win32/scaling.h"

#include "platform/win32/utf8.h"
#include "platform/win32/win32_widgetset.h"

InstanceGuard Win32Widgetset::AcquireInstanceGuard(const AnsiString& name) {
  // A small read-only mapping backed by the paging file; its handle stays open for the
  // life of the process: that is the guard.
  if (!CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name.c_str()))
    return InstanceGuard::Failed;
  return GetLastError() == ERROR_ALREADY_EXISTS ? InstanceGuard::AlreadyExists
                                                : InstanceGuard::Created;
}

std::optional<std::span<const std::uint8_t>> Win32Widgetset::ResourceData(std::string_view name,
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
  return Screen().ToLogical(TPoint{p.x, p.y});
}

TSize Win32Widgetset::ScreenSize() { return TSize{ScreenWidth(), ScreenHeight()}; }

// Each metric is a round trip to the wineserver under Wine: ask only for the one read.
std::int32_t Win32Widgetset::ScreenWidth() {
  return Screen().Unscale(GetSystemMetrics(SM_CXSCREEN));
}

std::int32_t Win32Widgetset::ScreenHeight() {
  return Screen().Unscale(GetSystemMetrics(SM_CYSCREEN));
}

// The system's DPI is the primary monitor's as it was at sign-in; Windows 7 has no other.
const ScreenMap& Win32Widgetset::Screen() {
  if (!screen_) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    const ScaleChoice choice = ChooseScale(EnvironmentValue("FLONKIE_SCALE"), dpi);
    if (!choice.Error.empty()) std::fprintf(stderr, "flonkie: %s\n", choice.Error.c_str());
    screen_.emplace(TRect{}, choice.Factor);
  }
  return *screen_;
}

void Win32Widgetset::MessageBeep(std::uint32_t type) { ::MessageBeep(type); }

bool Win32Widgetset::AltDown() { return GetKeyState(VK_MENU) < 0; }

// The whole path, however long: a buffer too small is filled to its end, so it grows until
// the path leaves room.
AnsiString Win32Widgetset::ModuleFileName() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return Utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<AnsiString> Win32Widgetset::WindowsDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return Utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length);  // the size needed, its NUL included
  }
}

bool Win32Widgetset::OpenDocument(const AnsiString& target) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, nullptr, target.c_str(), "", "", SW_SHOWNORMAL));
  return result > 32;
}

std::uint64_t Win32Widgetset::ClockSeed() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return GetTickCount64() * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(counter.QuadPart);
}
