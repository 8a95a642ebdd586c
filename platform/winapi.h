#pragma once
// The few Windows API calls the units make by name, with their Win32 argument
// lists and values. Each is decoded here, once, into the boundary's own operations.
// Never include this next to <windows.h>: the names are the same on purpose.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/error_codes.h"
#include "platform/placement.h"
#include "platform/types.h"

namespace Windows {

using DWORD = std::uint32_t;
using BOOL = bool;
using HWND = WindowHandle;
using HRGN = RegionHandle;
using HINSTANCE = std::uintptr_t;

constexpr std::uintptr_t INVALID_HANDLE_VALUE = ~std::uintptr_t{0};
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD ERROR_ALREADY_EXISTS = kErrorAlreadyExists;
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = ~HWND{0};        // (HWND)-1
constexpr HWND HWND_NOTOPMOST = ~HWND{0} - 1;  // (HWND)-2
constexpr DWORD SWP_NOSIZE = 0x0001;
constexpr DWORD SWP_NOMOVE = 0x0002;
constexpr DWORD SWP_NOZORDER = 0x0004;
constexpr DWORD SWP_NOACTIVATE = 0x0010;
constexpr DWORD SWP_SHOWWINDOW = 0x0040;
constexpr DWORD SWP_HIDEWINDOW = 0x0080;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr DWORD MAX_PATH = 260;
constexpr int VK_MENU = 0x12;  // the Alt key
// ShellExecuteA's answers: above 32 it started, at or below it is the reason it did not.
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
constexpr HINSTANCE SE_ERR_STARTED = 42;

// Only the paging-file-backed form with default security, PAGE_READONLY or PAGE_READWRITE
// and a size, which the program uses as its single-instance guard; other arguments set
// ERROR_INVALID_PARAMETER. The object lasts as long as the process: no handle is returned.
// The last error is 0 when this call made it, ERROR_ALREADY_EXISTS when it was there, and
// ERROR_INVALID_HANDLE when the name cannot be had.
void CreateFileMappingA(std::uintptr_t hFile, const void* attributes, DWORD protect,
                        DWORD maximumSizeHigh, DWORD maximumSizeLow, const AnsiString& name);
DWORD GetLastError();

// The flags known here are the SWP_ constants above; any other refuses the call.
BOOL SetWindowPos(HWND wnd, HWND insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, DWORD flags);
// SW_HIDE, SW_SHOWNORMAL, SW_SHOWNOACTIVATE and SW_SHOW; any other refuses the call.
BOOL ShowWindow(HWND wnd, int cmd);
int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw);
// `data` is the RGNDATA image; `count` its size in bytes.
HRGN ExtCreateRegion(const void* transform, DWORD count, std::span<const std::uint8_t> data);
BOOL MessageBeep(DWORD type);
BOOL GetCursorPos(TPoint& point);
// A key's state now, negative (the high bit set) while it is held. Only VK_MENU is known
// here: any other reads as up and sets ERROR_INVALID_PARAMETER.
std::int16_t GetKeyState(int virtKey);
// Opens `file` (a document, a program or a URL) as the system's shell does by default:
// no owner, the default verb (null or "open"), no parameters, no directory of its own,
// SW_SHOWNORMAL. Other arguments are refused with SE_ERR_ACCESSDENIED and open nothing.
HINSTANCE ShellExecuteA(HWND wnd, const char* operation, const AnsiString& file,
                        const AnsiString& parameters, const AnsiString& directory, int showCmd);
// Copies the directory and its NUL when `size` holds both and returns its length; returns
// the size needed, copying nothing, when it does not fit; 0 when there is none.
DWORD GetWindowsDirectoryA(char* buffer, DWORD size);

// The decoding behind SetWindowPos and ShowWindow; nothing for what they refuse.
std::optional<Placement> PlacementFromFlags(HWND insertAfter, std::int32_t x, std::int32_t y,
                                            std::int32_t cx, std::int32_t cy, DWORD flags);
std::optional<ShowCommand> ShowCommandFromSw(int cmd);

}  // namespace Windows
