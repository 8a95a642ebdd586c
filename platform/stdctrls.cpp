/*
 * Measures and paints labels, memos and buttons through a Canvas, and describes their stored
 * properties in ClassInfo tables that layout loading and saving use. Setters that alter the look
 * call Changed; a label also resizes itself when its caption or font changes. Text size comes from
 * WS().MeasureText, with label and button captions first passed through DisplayText so that the
 * measured and drawn strings agree.
 */
#include "platform/stdctrls.h"

#include <array>

#include "platform/properties.h"
#include "platform/widgetset.h"

AnsiString DisplayText(const AnsiString& caption) {
  AnsiString shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Skips the marker and copies whatever follows: "&File" gives "File" and "A&&B" gives "A&B". A
    // lone '&' at the end has nothing to mark and is kept.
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
  // A label read from a stored layout is measured once it is loaded, in its own font.
  if (!owner || !owner->Loading()) AdjustBounds();
}

void TLabel::SetAutoSize(bool v) {
  // An unchanged value returns early, so no measuring is repeated.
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

// Makes up for the measuring that AdjustBounds skipped while the properties were being applied,
// when caption and font could still change.
void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // A client-aligned label keeps the bounds it has, whatever its caption measures.
  if (!autoSize_ || Loading() || Align() == TAlign::alClient) return;
  const AnsiString shown = DisplayText(Caption());
  // Measuring a space keeps an empty label one text line high.
  const TSize size = WS().MeasureText(shown.empty() ? AnsiString(" ") : shown, Font().Spec);
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TLabel::Paint(Canvas& canvas) {
  if (!transparent_) canvas.FillRect(BoundsRect(), Color());
  if (!Caption().empty())
    canvas.DrawString(Left(), Top(), DisplayText(Caption()), Font().Spec, Font().Color);
}

namespace {
constexpr std::array<IdentEntry, 2> kMemoBorders{{{"bsNone", 0}, {"bsSingle", 1}}};
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clWindow = clSystemColor | 5;
constexpr std::int32_t kMargin = 2;

// Describes the memo's text as a string list. An empty memo yields no value, so SaveComponent
// leaves the property out, and there is no default to compare with.
PropInfo LinesProp() {
  return {"Lines.Strings",
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            if (v.kind != LayoutValue::Kind::Strings) props::Invalid(v);
            // The cast holds because this entry is listed in TMemo's own table alone.
            static_cast<TMemo&>(self).SetLines({v.Items});
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            const TStrings& lines = static_cast<const TMemo&>(self).Lines();
            if (lines.Lines.empty()) return std::nullopt;
            return LayoutValue{LayoutValue::Kind::Strings, 0, {}, lines.Lines};
          },
          std::nullopt};
}
}  // namespace

const ClassInfo& TMemo::Class() {
  using C = TMemo;
  static const ClassInfo info{
      "TMemo",
      &TControl::Class(),
      &CreateComponent<TMemo>,
      {props::Enum<&C::BorderStyle, &C::SetBorderStyle, kMemoBorders>("BorderStyle", 1),
       props::Bool<&C::ReadOnly, &C::SetReadOnly>("ReadOnly", false), LinesProp(),
       props::DesignOnly("TabOrder")}};
  return info;
}

TMemo::TMemo(TComponent* owner) : TControl(owner) { SetColor(clWindow); }

void TMemo::SetLines(const TStrings& lines) {
  lines_ = lines;
  Changed();
}

void TMemo::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  Changed();
}

void TMemo::Paint(Canvas& canvas) {
  const TRect r = BoundsRect();
  std::int32_t inset = 0;
  if (borderStyle_ == TBorderStyle::bsSingle) {
    // The border is what remains of this full fill once the interior, one pixel smaller on each
    // side, is painted over it.
    canvas.FillRect(r, clBtnShadow);
    inset = 1;
  }
  canvas.FillRect({r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset}, Color());
  // One height serves each row, so empty lines take up the same space as others.
  const std::int32_t lineHeight = WS().MeasureText("Wg", Font().Spec).cy;
  const TColor ink = Enabled() ? Font().Color : clGrayText;
  // With a border and the top at 0, the first line starts at 0 + 1 + 2 = 3.
  std::int32_t y = r.Top + inset + kMargin;
  for (const AnsiString& line : lines_.Lines) {
    // Stops at the first line that would start at or below the bottom edge; a line starting above
    // it is still drawn, even if it does not fit whole.
    if (y >= r.Bottom) break;
    canvas.DrawString(r.Left + inset + kMargin, y, line, Font().Spec, ink);
    y += lineHeight;
  }
}

const ClassInfo& TButton::Class() {
  static const ClassInfo info{
      "TButton", &TControl::Class(), &CreateComponent<TButton>, {props::DesignOnly("TabOrder")}};
  return info;
}

void TButton::Paint(Canvas& canvas) {
  const TRect r = BoundsRect();
  canvas.FillRect(r, clBtnShadow);
  // Leaving out the last column and row lets the shadow colour show as a line along the right and
  // bottom edges.
  canvas.FillRect({r.Left, r.Top, r.Right - 1, r.Bottom - 1}, Color());
  const AnsiString shown = DisplayText(Caption());
  const TSize size = WS().MeasureText(shown, Font().Spec);
  // Centres the caption: a 25 pixel text in a 75 pixel button starts 25 in. A text wider than the
  // button gives a negative offset and overhangs both sides.
  canvas.DrawString(r.Left + (r.Width() - size.cx) / 2, r.Top + (r.Height() - size.cy) / 2, shown,
                    Font().Spec, Font().Color);
}
