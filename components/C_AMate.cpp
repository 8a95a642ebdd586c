/*
 * Shows numbered frames on a host form or as a set of controls, and turns mouse-move messages into
 * events. ShowFrame is the centre: the X and Y setters call it while the mate is visible, and
 * CurrentFrame carries the last index from one call to the next. In mode 0 it shapes the form with
 * a region that LoadRegion finds in the resources and ReadRegion checks and builds. In modes 1 and
 * 2 it swaps controls instead. The menu and cursor setters share HandOn, which picks their targets
 * by mode.
 */
#include "components/C_AMate.h"

#include <new>
#include <vector>

#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/properties.h"
#include "platform/rgndata.h"

namespace {

constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint16_t MK_LBUTTON = 0x0001;
constexpr std::uint16_t MK_RBUTTON = 0x0002;
constexpr std::uint16_t MK_SHIFT = 0x0004;
constexpr std::uint16_t MK_CONTROL = 0x0008;
constexpr std::uint16_t MK_MBUTTON = 0x0010;

// Where a frame's control waits while another frame shows.
constexpr std::int32_t kParkedLeft = 10000;

// Published so the designer shows it; the value comes from the component, never a layout.
PropInfo ReadOnly(std::string_view name) {
  return {name,
          [](TComponent&, const LayoutValue&, LoadContext&) {
            throw EReadError("Property is read-only");
          },
          [](const TComponent&) -> std::optional<LayoutValue> { return std::nullopt; },
          std::nullopt};
}

}  // namespace

const ClassInfo& TJOTAnimMate::Class() {
  using C = TJOTAnimMate;
  static const ClassInfo info{
      "TJOTAnimMate",
      &TComponent::Class(),
      &CreateComponent<TJOTAnimMate>,
      {props::Int<&C::MateMode, &C::SetMateMode>("MateMode"),
       props::Reference<&C::PopupMenu, &C::SetPopupMenu>("PopupMenu"),
       props::Int<&C::Interval, &C::SetInterval>("Interval", 1000),
       props::Int<&C::MoveVar, &C::SetMoveVar>("MoveVar"), ReadOnly("FrameCount"),
       props::Color<&C::Color, &C::SetColor>("Color", 0), props::Int<&C::X, &C::SetX>("X"),
       props::Int<&C::Y, &C::SetY>("Y"),
       props::Bool<&C::AlwaysOnTop, &C::SetAlwaysOnTop>("AlwaysOnTop"),
       props::Cursor<&C::Cursor, &C::SetCursor>("Cursor"), ReadOnly("Visible"),
       props::Handler<&C::FOnMouseDown>("OnMouseDown"),
       props::Handler<&C::FOnMouseMove>("OnMouseMove"), props::Handler<&C::FOnMouseUp>("OnMouseUp"),
       // Where the component sat on the form designer's surface.
       props::DesignOnly("Left"), props::DesignOnly("Top")}};
  return info;
}

// The same 1000 is declared as the Interval default in Class; change both together.
TJOTAnimMate::TJOTAnimMate(TComponent* owner) : TComponent(owner) { FInterval = 1000; }

// Applies a change to the form in mode 0, otherwise to each of the first FFrameCount control
// slots; empty slots are skipped.
template <class Apply>
void TJOTAnimMate::HandOn(Apply apply) {
  if (FMateMode == 0) {
    if (MateForm) apply(*MateForm);
    return;
  }
  for (int k = 0; k < FFrameCount; ++k)
    if (TControl* control = FrameControls[static_cast<std::size_t>(k)]) apply(*control);
}

void TJOTAnimMate::SetPopupMenu(TPopupMenu* v) {
  FPopupMenu = v;
  HandOn([v](TControl& c) { c.SetPopupMenu(v); });
}

void TJOTAnimMate::SetCursor(TCursor v) {
  FCursor = v;
  HandOn([v](TControl& c) { c.SetCursor(v); });
}

void TJOTAnimMate::SetInterval(std::uint32_t v) {
  FInterval = v;
  if (MateTimer) MateTimer->SetInterval(v);
}

void TJOTAnimMate::SetX(std::int32_t v) {
  FX = v;
  // Passing CurrentFrame makes this a move only: ShowFrame sees the same index, so no other
  // control is hidden or parked.
  if (FVisible) ShowFrame(FX, FY, CurrentFrame);
}

void TJOTAnimMate::SetY(std::int32_t v) {
  FY = v;
  if (FVisible) ShowFrame(FX, FY, CurrentFrame);
}

void TJOTAnimMate::MoveControl(TControl& control, std::int32_t X, std::int32_t Y) {
  if (MoveStyle == 1) {
    control.SetLeft(X);
    control.SetTop(Y);
  } else {
    control.SetBounds(X, Y, control.Width(), control.Height());
  }
}

void TJOTAnimMate::ShowFrame(std::int32_t X, std::int32_t Y, std::uint8_t Index) {
  // Compared as int so that a count of 0 gives -1 and rejects even index 0; with 3 frames, index 2
  // passes and 3 does not.
  if (int{Index} > int{FFrameCount} - 1) return;
  FVisible = true;
  // Saved before CurrentFrame is overwritten, since the old frame's control still has to be put
  // away.
  const std::uint8_t Prev = CurrentFrame;
  CurrentFrame = Index;
  const std::uint8_t C = Frames[Index].ControlIndex;
  const std::uint8_t G = Frames[Index].GraphicIndex;
  const std::uint8_t P = Frames[Prev].ControlIndex;
  TControl* control = FrameControls[C];
  // Null when both frames use one control, for otherwise that control would be put away right
  // after being placed.
  TControl* previous = Index != Prev && P != C ? FrameControls[P] : nullptr;
  switch (FMateMode) {
    case 0: {
      if (!MateForm) break;
      if (control) {
        MateForm->SetWidth(control->Width());
        MateForm->SetHeight(control->Height());
      }
      MateForm->SetLeft(X);
      MateForm->SetTop(Y);
      // Showing the same frame again keeps the outline it already has.
      if (Index != Prev || !RegionApplied) {
        const Windows::HRGN R = LoadRegion(Frames[C].RegionName, "REGION");
        // The system owns R once this call succeeds, so it is not deleted here; a zero R takes the
        // outline off and leaves a plain rectangle.
        Windows::SetWindowRgn(MateForm->Handle(), R, true);
      }
      MateForm->Canvas()->Draw(0, 0, FrameGraphics[G]);
      MateForm->SetVisible(true);
      RegionApplied = true;
      break;
    }
    case 1:
      if (control) MoveControl(*control, X, Y);
      // The old control is moved aside and keeps its Visible state; mode 2 hides it instead.
      if (previous) previous->SetLeft(kParkedLeft);
      break;
    case 2:
      if (control) {
        MoveControl(*control, X, Y);
        if (!control->Visible()) control->SetVisible(true);
      }
      if (previous) previous->SetVisible(false);
      break;
    default:
      Windows::MessageBeep(0);
  }
}

void TJOTAnimMate::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X,
                             std::int32_t Y) {
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TJOTAnimMate::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TJOTAnimMate::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TJOTAnimMate::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_MOUSEMOVE)
    WMMouseMove(Message);
  else
    DefaultHandler(Message);
}

void TJOTAnimMate::WMMouseMove(TMessage& Message) {
  DefaultHandler(Message);  // no ancestor handles the message
  const auto keys = static_cast<std::uint16_t>(Message.WParam);
  std::uint8_t bits = 0;
  if (keys & MK_SHIFT) bits |= ssShift;
  if (keys & MK_CONTROL) bits |= ssCtrl;
  if (keys & MK_LBUTTON) bits |= ssLeft;
  if (keys & MK_RBUTTON) bits |= ssRight;
  if (keys & MK_MBUTTON) bits |= ssMiddle;
  // The message's flags have no bit for Alt, so its state is asked for separately; a negative
  // result means the key is down.
  if (Windows::GetKeyState(Windows::VK_MENU) < 0) bits |= ssAlt;
  // Client coordinates are signed 16-bit halves: left of or above the client they are negative.
  const auto lParam = static_cast<std::uintptr_t>(Message.LParam);
  // An LParam of 0x0005FFFE gives x = -2 and y = 5.
  const auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam));
  const auto y = static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam >> 16));
  MouseMove(TShiftState{bits}, x, y);
}

// Returns 0 on failure. An exception while opening or reading the resource is reported to the
// user, but a malformed block makes ReadRegion return 0 without a message.
Windows::HRGN TJOTAnimMate::LoadRegion(const AnsiString& ResName, const AnsiString& ResType) {
  try {
    TResourceStream stream(ResName, ResType);
    return ReadRegion(stream);
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  ShowMessage("Resouce NOT found: " + ResName);
  return 0;
}

// Expects a 4-byte length followed by that many bytes of region data.
Windows::HRGN TJOTAnimMate::ReadRegion(TStream& Stream) {
  std::uint8_t length[4];
  if (Stream.Read(length, 4) != 4) return 0;
  const std::int32_t n = ReadInt32(length, 0);
  if (n < 0) return 0;
  // Never allocate more than the stream still holds: a short block is skipped unread.
  if (n < 32 || n > Stream.Remaining()) {
    Stream.SetPosition(Stream.Position() + std::min<std::int64_t>(n, Stream.Remaining()));
    return 0;
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
  Stream.Read(buffer.data(), n);
  if (!ParseRgnData(buffer)) return 0;
  return Windows::ExtCreateRegion(nullptr, static_cast<Windows::DWORD>(n), buffer);
}
