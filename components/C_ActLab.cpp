#include "components/C_ActLab.h"

#include "platform/forms.h"
#include "platform/properties.h"
#include "platform/winapi.h"

bool CursorOver(TPoint client, std::int32_t width, std::int32_t height) {
  return !(client.X < 0 || client.Y < 0 || client.X > width || client.Y > height);
}

const ClassInfo& TJotActiveLabel::Class() {
  using C = TJotActiveLabel;
  static const ClassInfo info{
      "TJotActiveLabel",
      &TLabel::Class(),
      &CreateComponent<TJotActiveLabel>,
      {props::Color<&C::ActiveColor, &C::SetActiveColor>("ActiveColor"),
       props::Color<&C::NotActiveColor, &C::SetNotActiveColor>("NotActiveColor"),
       props::Color<&C::ActiveBKColor, &C::SetActiveBKColor>("ActiveBKColor"),
       props::Color<&C::NotActiveBKColor, &C::SetNotActiveBKColor>("NotActiveBKColor"),
       props::Text<&C::CmdExec, &C::SetCmdExec>("CmdExec", false)}};
  return info;
}

TJotActiveLabel::TJotActiveLabel(TComponent* owner)
    : TLabel(owner), FNotActiveColor(Font().Color), FActiveColor(Font().Color) {
  HoverTimer = new TTimer(this);
  HoverTimer->SetEnabled(false);  // until the label is on a shown form
  HoverTimer->SetInterval(100);
  HoverTimer->SetOnTimer({[this](TObject* s) { HoverProc(s); }, "HoverProc"});
  OnClick = {[this](TObject* s) { ClickProc(s); }, {}};
  ParentShowingChanged();
}

// On a hidden form no colour can be seen to change: nothing polls, and the loop wakes
// only for what is on the screen. A form coming up shows the colours of the moment.
void TJotActiveLabel::ParentShowingChanged() {
  const bool shown = Parent() && Parent()->Visible();
  if (shown == HoverTimer->Enabled()) return;
  HoverTimer->SetEnabled(shown);
  if (shown) HoverProc(HoverTimer);
}

void TJotActiveLabel::ClickProc(TObject*) {
  if (!FCmdExec.empty()) ExecCmd();
}

void TJotActiveLabel::ExecCmd() {
  Windows::ShellExecuteA(0, nullptr, FCmdExec, "", "", Windows::SW_SHOWNORMAL);
}

void TJotActiveLabel::HoverProc(TObject*) {
  if (!Parent()) return;  // without a form there is no screen position to compare
  TPoint cursor;
  Windows::GetCursorPos(cursor);
  if (CursorOver(ScreenToClient(cursor), Width(), Height())) {
    SetFontColor(FActiveColor);
    SetColor(FActiveBKColor);
  } else {
    SetFontColor(FNotActiveColor);
    SetColor(FNotActiveBKColor);
  }
}
