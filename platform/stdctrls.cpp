#include "platform/stdctrls.h"

#include "platform/properties.h"
#include "platform/widgetset.h"

AnsiString DisplayText(const AnsiString& caption) {
  AnsiString shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

const ClassInfo& TLabel::Class() {
  using C = TLabel;
  static const ClassInfo info{
      "TLabel",
      &TControl::Class(),
      &CreateComponent<TLabel>,
      {props::Bool<&C::AutoSize, &C::SetAutoSize>("AutoSize", true),
       props::Bool<&C::Transparent, &C::SetTransparent>("Transparent", false)}};
  return info;
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  SetParentColor(true);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Changed();
}

void TLabel::TextChanged() {
  AdjustBounds();
  Changed();
}

void TLabel::FontChanged() {
  AdjustBounds();
  Changed();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || Loading() || Align() == TAlign::alClient) return;
  const AnsiString shown = DisplayText(Caption());
  const TSize size = WS().MeasureText(shown.empty() ? AnsiString(" ") : shown, Font().Spec);
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TLabel::Paint(Canvas& canvas) {
  if (!transparent_) canvas.FillRect(BoundsRect(), Color());
  if (!Caption().empty())
    canvas.DrawText(Left(), Top(), DisplayText(Caption()), Font().Spec, Font().Color);
}
