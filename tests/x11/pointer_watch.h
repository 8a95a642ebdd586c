#pragma once
// The cursor image the X server shows under the real pointer, and font cursors on a
// window of the test's own to compare it with. No X header here: the units' names
// (Screen among them) would clash with Xlib's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CursorImage {
  int Width = 0, Height = 0, HotX = 0, HotY = 0;
  unsigned long Serial = 0;  // the server's cursor object
  std::vector<unsigned long> Pixels;
  bool SamePicture(const CursorImage& o) const {
    return Width == o.Width && Height == o.Height && HotX == o.HotX && HotY == o.HotY &&
           Pixels == o.Pixels;
  }
  bool Invisible() const;
};

class PointerWatch {
 public:
  // The test's own window covers the screen's top-left 40 x 40 pixels.
  PointerWatch();
  ~PointerWatch();
  PointerWatch(const PointerWatch&) = delete;
  PointerWatch& operator=(const PointerWatch&) = delete;

  bool Available() const;  // a display with XFIXES
  CursorImage Shown();
  // Moves the real pointer and waits until the server has it there.
  bool PointerTo(int x, int y);
  // The same by a warp, as a program moves it: the server makes no motion of a device.
  bool WarpTo(int x, int y);
  // The picture of a font cursor (an XC_ glyph), shown on the test's own window.
  CursorImage FontCursorPicture(unsigned glyph);
  // Runs the backend's loop until the pointer shows this picture.
  bool Becomes(const CursorImage& picture);
  // Runs the backend's loop until `count` windows of this role are viewable.
  bool Mapped(const std::string& role, std::size_t count);
  // The colour on the screen at a point, as 0x00BBGGRR.
  std::uint32_t ScreenPixel(int x, int y) const;

 private:
  bool PointerThere(int x, int y);  // runs the backend's loop until the server has it there
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Lets every request of the backend reach the server and every answer come back.
void SettleBackend();
// Runs the backend's loop until `done` holds; the cap only keeps a broken test from hanging.
bool PumpBackendUntil(const std::function<bool()>& done);
