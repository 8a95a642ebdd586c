#include "components/C_AMate.h"

#include <new>
#include <vector>

#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/properties.h"
#include "platform/rgndata.h"

const ClassInfo& TJOTAnimMate::Class() {
  using C = TJOTAnimMate;
  static const ClassInfo info{"TJOTAnimMate",
                              &TComponent::Class(),
                              &CreateComponent<TJOTAnimMate>,
                              {props::Int<&C::MateMode, &C::SetMateMode>("MateMode"),
                               props::Reference<&C::PopupMenu, &C::SetPopupMenu>("PopupMenu"),
                               props::Int<&C::Interval, &C::SetInterval>("Interval", 1000),
                               props::Int<&C::MoveVar, &C::SetMoveVar>("MoveVar"),
                               props::Color<&C::Color, &C::SetColor>("Color", 0),
                               props::Int<&C::X, &C::SetX>("X"), props::Int<&C::Y, &C::SetY>("Y"),
                               props::Bool<&C::AlwaysOnTop, &C::SetAlwaysOnTop>("AlwaysOnTop"),
                               props::Cursor<&C::Cursor, &C::SetCursor>("Cursor"),
                               // Where the component sat on the form designer's surface.
                               props::DesignOnly("Left"), props::DesignOnly("Top")}};
  return info;
}

TJOTAnimMate::TJOTAnimMate(TComponent* owner) : TComponent(owner) { FInterval = 1000; }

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
