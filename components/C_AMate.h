#pragma once
// TJOTAnimMate: an animated character made of frames, and the loader of the
// region blocks that cut windows to an outline.
#include <array>
#include <utility>

#include "platform/classes.h"
#include "platform/component.h"
#include "platform/winapi.h"

class TControl;
class TForm;
class TPopupMenu;
class TTimer;
struct DibImage;

struct TJotFrame {
  std::uint8_t ControlIndex = 0;
  std::uint8_t GraphicIndex = 0;
  AnsiString RegionName;
};

// A window message as the component's own dispatch takes it.
struct TMessage {
  std::uint32_t Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class TJOTAnimMate : public TComponent {
 public:
  explicit TJOTAnimMate(TComponent* owner);
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  // The region held by resource (ResName, ResType), or none after telling the user
  // that it could not be read. The caller owns the region.
  Windows::HRGN LoadRegion(const AnsiString& ResName, const AnsiString& ResType);
  // One region block from Stream: a 32-bit length N and N bytes of RGNDATA. Leaves
  // the stream right after the block; a malformed block gives no region, silently.
  Windows::HRGN ReadRegion(TStream& Stream);

  // Shows frame Index at screen position (X, Y) as MateMode says; an index past the
  // last frame changes nothing.
  void ShowFrame(std::int32_t X, std::int32_t Y, std::uint8_t Index);

  virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);

  // Hands a message to its handler, or to DefaultHandler when it has none.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage&) {}

  std::uint8_t MateMode() const { return FMateMode; }
  void SetMateMode(std::uint8_t v) { FMateMode = v; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* v);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t v);
  std::int32_t MoveVar() const { return FMoveVar; }
  void SetMoveVar(std::int32_t v) { FMoveVar = v; }
  std::uint8_t FrameCount() const { return FFrameCount; }
  // For code that fills Frames; not a stored property.
  void SetFrameCount(std::uint8_t v) { FFrameCount = v; }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  std::int32_t X() const { return FX; }
  void SetX(std::int32_t v);
  std::int32_t Y() const { return FY; }
  void SetY(std::int32_t v);
  bool AlwaysOnTop() const { return FAlwaysOnTop; }
  void SetAlwaysOnTop(bool v) { FAlwaysOnTop = v; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);
  bool Visible() const { return FVisible; }
  const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent v) { FOnMouseDown = std::move(v); }
  const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent v) { FOnMouseMove = std::move(v); }
  const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(TMouseEvent v) { FOnMouseUp = std::move(v); }

 protected:
  void WMMouseMove(TMessage& Message);

 private:
  // Hands a cursor or menu to the mate's form (mode 0) or to its frame controls.
  template <class Apply>
  void HandOn(Apply apply);
  void MoveControl(TControl& control, std::int32_t X, std::int32_t Y);

 public:
  std::uint8_t MoveStyle = 0;

 private:
  std::uint8_t FMateMode = 0;

 public:
  TTimer* MateTimer = nullptr;

 private:
  TColor FColor = 0;
  TPopupMenu* FPopupMenu = nullptr;
  std::uint32_t FInterval = 0;
  std::int32_t FX = 0;
  std::int32_t FY = 0;
  std::int32_t FMoveVar = 0;

 public:
  bool RegionApplied = false;

 private:
  bool FVisible = false;
  bool FAlwaysOnTop = false;
  TCursor FCursor = crDefault;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseUp;

 public:
  TForm* MateForm = nullptr;
  std::array<TJotFrame, 256> Frames{};
  std::array<TControl*, 256> FrameControls{};
  std::array<const DibImage*, 256> FrameGraphics{};
  std::uint8_t CurrentFrame = 0;

 private:
  std::uint8_t FFrameCount = 0;
};
