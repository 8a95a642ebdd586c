#pragma once
// TJOTAnimMate: an animated character made of frames, and the loader of the
// region blocks that cut windows to an outline.
#include <array>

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

  std::uint8_t MateMode() const { return FMateMode; }
  void SetMateMode(std::uint8_t v) { FMateMode = v; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* v);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t v);
  std::int32_t MoveVar() const { return FMoveVar; }
  void SetMoveVar(std::int32_t v) { FMoveVar = v; }
  std::uint8_t FrameCount() const { return FFrameCount; }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  std::int32_t X() const { return FX; }
  void SetX(std::int32_t v) { FX = v; }
  std::int32_t Y() const { return FY; }
  void SetY(std::int32_t v) { FY = v; }
  bool AlwaysOnTop() const { return FAlwaysOnTop; }
  void SetAlwaysOnTop(bool v) { FAlwaysOnTop = v; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);
  bool Visible() const { return FVisible; }

  std::uint8_t MoveStyle = 0;
  TTimer* MateTimer = nullptr;
  TForm* MateForm = nullptr;
  std::array<TJotFrame, 256> Frames{};
  std::array<TControl*, 256> FrameControls{};
  std::array<const DibImage*, 256> FrameGraphics{};

 private:
  // Hands a cursor or menu to the mate's form (mode 0) or to its frame controls.
  template <class Apply>
  void HandOn(Apply apply);

  std::uint8_t FMateMode = 0;
  TColor FColor = 0;
  TPopupMenu* FPopupMenu = nullptr;
  std::uint32_t FInterval = 0;
  std::int32_t FX = 0;
  std::int32_t FY = 0;
  std::int32_t FMoveVar = 0;
  bool RegionApplied = false;
  bool FVisible = false;
  bool FAlwaysOnTop = false;
  TCursor FCursor = crDefault;
  std::uint8_t CurrentFrame = 0;
  std::uint8_t FFrameCount = 0;
};
