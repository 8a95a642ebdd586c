#pragma once
// The few Windows API calls the units make by name, with their Win32 argument
// lists and values, carried out by the backend on every platform.
// Never include this next to <windows.h>: the names are the same on purpose.
#include <cstdint>
#include <span>

#include "platform/error_codes.h"
#include "platform/types.h"

namespace Windows {

using DWORD = std::uint32_t;
using BOOL = bool;
using HWND = WindowHandle;
using HRGN = RegionHandle;

constexpr std::uintptr_t INVALID_HANDLE_VALUE = ~std::uintptr_t{0};
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD ERROR_ALREADY_EXISTS = kErrorAlreadyExists;
constexpr HWND HWND_TOP = 0;
constexpr DWORD SWP_SHOWWINDOW = 0x0040;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr DWORD MAX_PATH = 260;

// Only the paging-file-backed, unnamed-attributes form the program uses; the
// handle stays open for the life of the process, so none is returned.
void CreateFileMappingA(std::uintptr_t hFile, const void* attributes, DWORD protect,
                        DWORD maximumSizeHigh, DWORD maximumSizeLow, const AnsiString& name);
DWORD GetLastError();

BOOL SetWindowPos(HWND wnd, HWND insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, DWORD flags);
BOOL ShowWindow(HWND wnd, int cmd);
int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw);
// `data` is the RGNDATA image; `count` its size in bytes.
HRGN ExtCreateRegion(const void* transform, DWORD count, std::span<const std::uint8_t> data);
BOOL MessageBeep(DWORD type);
BOOL GetCursorPos(TPoint& point);
void ShellExecuteA(HWND wnd, const char* operation, const AnsiString& file,
                   const AnsiString& parameters, const AnsiString& directory, int showCmd);
DWORD GetWindowsDirectoryA(char* buffer, DWORD size);

}  // namespace Windows
