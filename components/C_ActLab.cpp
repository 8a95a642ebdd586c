/*
 * Polls the cursor from a timer the label owns and swaps its text and background colours as the
 * cursor enters or leaves its bounds. A click passes the command text to the shell.
 */
#include "components/C_ActLab.h"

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

// The TLabel base is built first, so Font() is ready here and both text colours start equal. Until
// one is set, hovering changes no text colour.
TJotActiveLabel::TJotActiveLabel(TComponent* owner)
    : TLabel(owner), FNotActiveColor(Font().Color), FActiveColor(Font().Color) {
  // Owned by the label, so DestroyComponents frees the timer along with it.
  HoverTimer = new TTimer(this);
  HoverTimer->SetEnabled(true);
  HoverTimer->SetInterval(100);
  HoverTimer->SetOnTimer({[this](TObject* s) { HoverProc(s); }, "HoverProc"});
  OnClick = {[this](TObject* s) { ClickProc(s); }, {}};
}

void TJotActiveLabel::ClickProc(TObject*) {
  if (!FCmdExec.empty()) ExecCmd();
}

void TJotActiveLabel::ExecCmd() {
  Windows::ShellExecuteA(0, nullptr, FCmdExec, "", "", Windows::SW_SHOWNORMAL);
}

void TJotActiveLabel::HoverProc(TObject*) {
  if (!Parent()) return;  // without a form there is no screen position to compare
  // Both colour setters return early on an unchanged value, so a tick that finds the cursor on the
  // same side of the edge repaints nothing.
  if (CursorOver(ScreenToClient(PolledCursorPos()), Width(), Height())) {
    SetFontColor(FActiveColor);
    SetColor(FActiveBKColor);
  } else {
    SetFontColor(FNotActiveColor);
    SetColor(FNotActiveBKColor);
  }
}
