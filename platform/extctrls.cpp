/*
 * Gives a form pictures that decode on demand and timers that run only when they have something to
 * call. A picture passes its checks in SetPicture and is stored undecoded; Bitmap fills in the
 * pixels when a caller or Paint needs them, and Paint may drop them again. For the timer, changes
 * to its three settings lead to UpdateTimer, and ticks come back through WsTimer.
 */
#include "platform/extctrls.h"

#include <vector>

#include "platform/forms.h"
#include "platform/properties.h"

const ClassInfo& TImage::Class() {
  using C = TImage;
  static const ClassInfo info{"TImage",
                              &TControl::Class(),
                              &CreateComponent<TImage>,
                              {props::Bool<&C::AutoSize, &C::SetAutoSize>("AutoSize", false),
                               props::Text<&C::Picture, &C::SetPicture>("Picture", false)}};
  return info;
}

// Both checks throw before any member changes, so a missing or invalid resource leaves the earlier
// picture and its name in place.
void TImage::SetPicture(const AnsiString& resourceName) {
  const auto bytes = WS().ResourceData(resourceName, "BMP");
  if (!bytes) throw EResNotFound("Resource " + resourceName + " not found");
  const std::optional<BmpSize> size = CheckBmp(*bytes);
  if (!size) throw EReadError("Bitmap image is not valid");
  // Checked, and known by its size and its bytes: the pixels come when they are needed.
  auto picture = std::make_unique<DibImage>();
  picture->Width = size->Width;
  picture->Height = size->Height;
  picture->Source = *bytes;
  pictureName_ = resourceName;
  SetBitmap(std::move(picture));
}

void TImage::SetBitmap(std::unique_ptr<DibImage> bitmap) {
  bitmap_ = std::move(bitmap);
  AdjustSize();
  Invalidate();
}

void TImage::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustSize();
}

void TImage::AdjustSize() {
  // A 32 by 16 picture at (10, 20) gives bounds 10, 20, 32, 16. Turning AutoSize off leaves the
  // size as it was.
  if (autoSize_ && bitmap_) SetBounds(Left(), Top(), bitmap_->Width, bitmap_->Height);
}

const DibImage* TImage::Bitmap() const {
  // A bitmap without Source has nothing to decode from and is returned as it stands.
  if (bitmap_ && bitmap_->Pixels.empty() && !bitmap_->Source.empty()) {
    // The bytes were checked when the picture was set: they decode.
    std::optional<DibImage> again = DecodeBmp(bitmap_->Source);
    if (again) bitmap_->Pixels = std::move(again->Pixels);
  }
  return bitmap_.get();
}

TColor TImage::Pixel(std::int32_t x, std::int32_t y) const {
  if (!bitmap_ || x < 0 || y < 0 || x >= bitmap_->Width || y >= bitmap_->Height) return clBlack;
  if (!bitmap_->Pixels.empty()) return static_cast<TColor>(bitmap_->Pixel(x, y));
  // A pixel read is rare (the About box reads one, once): read from the bytes alone.
  const std::optional<std::uint32_t> pixel = BmpPixel(bitmap_->Source, x, y);
  return pixel ? static_cast<TColor>(*pixel) : clBlack;
}

void TImage::Paint(Canvas& canvas) {
  if (!bitmap_) return;
  const bool kept = canvas.KeepsPictures();
  // A canvas that keeps pictures finds this one again by its Source, pixels or none.
  canvas.DrawBitmap(Left(), Top(), kept ? *bitmap_ : *Bitmap());
  // Swapping with an empty vector gives the memory back, 40,000 bytes for 100 by 100 pixels, where
  // clear() would keep the capacity. Without Source the pixels could not be rebuilt, so they stay.
  if (kept && !bitmap_->Source.empty()) std::vector<std::uint32_t>().swap(bitmap_->Pixels);
}

const ClassInfo& TTimer::Class() {
  using C = TTimer;
  static const ClassInfo info{
      "TTimer",
      &TComponent::Class(),
      &CreateComponent<TTimer>,
      {props::Bool<&C::Enabled, &C::SetEnabled>("Enabled", true),
       props::Int<&C::Interval, &C::SetInterval>("Interval", 1000),
       {"OnTimer",
        [](TComponent& self, const LayoutValue& v, LoadContext& context) {
          // The stored text goes along as the event's name, which is what the getter below writes
          // back.
          const auto* fn = std::get_if<std::function<void(TObject*)>>(&props::ToMethod(v, context));
          if (!fn) props::Invalid(v);
          static_cast<TTimer&>(self).SetOnTimer({*fn, v.Text});
        },
        [](const TComponent& self) -> std::optional<LayoutValue> {
          const TNotifyEvent& e = static_cast<const TTimer&>(self).OnTimer();
          return e ? std::optional(props::Ident(e.Name)) : std::nullopt;
        },
        std::nullopt}}};
  return info;
}

TTimer::~TTimer() {
  // The window system holds a pointer to this object as the tick's receiver, so the timer must
  // stop before the object goes.
  if (timer_) WS().StopTimer(timer_);
}

void TTimer::SetEnabled(bool v) {
  // Setting the same value again must not restart the period that is already running.
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

// Stops the old timer before deciding on a new one, so at most one runs and a changed interval
// counts from now. An interval of 0 leaves it stopped.
void TTimer::UpdateTimer() {
  if (timer_) WS().StopTimer(timer_);
  timer_ = 0;
  if (enabled_ && interval_ > 0 && onTimer_) timer_ = WS().StartTimer(interval_, this);
}

void TTimer::WsTimer() {
  Application->Guard([&] {
    if (onTimer_) onTimer_(this);
  });
}
