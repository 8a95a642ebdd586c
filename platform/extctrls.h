#pragma once
// The picture control and the timer.
#include <memory>

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/widgetset.h"

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner) : TControl(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  // The picture is a bitmap resource of type "BMP", named in the stored layout.
  const AnsiString& Picture() const { return pictureName_; }
  void SetPicture(const AnsiString& resourceName);
  // With its pixels, decoded when first asked for.
  const DibImage* Bitmap() const;
  void SetBitmap(std::unique_ptr<DibImage> bitmap);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  // The picture's colour at (x, y), or clBlack (0) outside it or without one.
  TColor Pixel(std::int32_t x, std::int32_t y) const;

  void Paint(Canvas& canvas) override;

 private:
  void AdjustSize();
  AnsiString pictureName_;
  // A picture from a resource holds its pixels only while they are needed: decoded from
  // the resource for a paint or a read, and let go once a canvas that keeps its own copy
  // has drawn it.
  mutable std::unique_ptr<DibImage> bitmap_;
  bool autoSize_ = false;
};

// Where the cursor is, for a timer's handler that asks at every tick: the answer may be
// one tick old.
inline TPoint PolledCursorPos() { return WS().PolledCursorPos(); }

class TTimer : public TComponent, private TimerEvents {
 public:
  explicit TTimer(TComponent* owner) : TComponent(owner) {}
  ~TTimer() override;
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t v);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  // Runs while enabled with a positive interval and a handler, like the native timer.
  void UpdateTimer();
  void WsTimer() override;
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  TimerHandle timer_ = 0;
};
