/*
 * Holds the behaviour and published properties that controls share, and ties a control to its
 * parent form. The setters here, SetBoundsQuiet apart, return early on an unchanged value, then
 * store it and pass on whatever repaint, realignment or cursor update it calls for. Colour and
 * font follow the form while parentColor_ and parentFont_ are set: updates coming from the form
 * write the fields directly, while SetColor and SetFont clear the flag. The mouse and click
 * methods fire the assigned events.
 */
#include "platform/controls.h"

#include <array>

#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/properties.h"

namespace {
constexpr std::array<IdentEntry, 2> kAligns{{{"alNone", 0}, {"alClient", 1}}};
constexpr std::array<IdentEntry, 8> kCharsets{{{"ANSI_CHARSET", 0},
                                               {"DEFAULT_CHARSET", 1},
                                               {"SYMBOL_CHARSET", 2},
                                               {"EASTEUROPE_CHARSET", 238},
                                               {"RUSSIAN_CHARSET", 204},
                                               {"GREEK_CHARSET", 161},
                                               {"TURKISH_CHARSET", 162},
                                               {"OEM_CHARSET", 255}}};
// One bit for each style, so a set folds into a single integer. The values must agree with
// StyleBits and with the masks in the Font.Style setter.
constexpr std::array<IdentEntry, 3> kStyles{{{"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}}};

// Font sub-properties are stored dotted (Font.Name); they write through a copy so
// ParentFont goes off exactly as a changed font would turn it off.
template <class Edit>
void EditFont(TComponent& self, Edit edit) {
  // The cast relies on these entries being listed in TControl's own record, so self is a TControl
  // or a descendant.
  auto& c = static_cast<TControl&>(self);
  TFont f = c.Font();
  edit(f);
  // SetFont ignores an equal font, so storing a value the font already has leaves ParentFont on.
  c.SetFont(f);
}

std::int64_t StyleBits(const TFontSpec& s) {
  return (s.Bold ? 1 : 0) | (s.Italic ? 2 : 0) | (s.Underline ? 4 : 0);
}

std::vector<PropInfo> FontProps() {
  using LV = LayoutValue;
  return {
      {"Font.Charset",
       [](TComponent& self, const LV& v, LoadContext&) {
         EditFont(self, [&](TFont& f) {
           // A charset may be stored as a name from the table or as a plain number; the limits are
           // those of the byte that holds it.
           f.Spec.Charset =
               static_cast<std::uint8_t>(v.kind == LV::Kind::Ident ? props::ToIdent(v, kCharsets)
                                                                   : props::ToInteger(v, 0, 255));
         });
       },
       [](const TComponent& self) -> std::optional<LV> {
         return props::IdentOrInteger(static_cast<const TControl&>(self).Font().Spec.Charset,
                                      kCharsets);
       },
       std::nullopt},
      {"Font.Color",
       [](TComponent& self, const LV& v, LoadContext&) {
         EditFont(self, [&](TFont& f) { f.Color = props::ToColor(v); });
       },
       [](const TComponent& self) -> std::optional<LV> {
         return props::FromColor(static_cast<const TControl&>(self).Font().Color);
       },
       std::nullopt},
      {"Font.Height",
       [](TComponent& self, const LV& v, LoadContext&) {
         EditFont(self, [&](TFont& f) {
           f.Spec.Height = static_cast<std::int32_t>(props::ToInteger(v, -1000, 1000));
         });
       },
       [](const TComponent& self) -> std::optional<LV> {
         return props::Integer(static_cast<const TControl&>(self).Font().Spec.Height);
       },
       std::nullopt},
      {"Font.Name",
       [](TComponent& self, const LV& v, LoadContext&) {
         EditFont(self, [&](TFont& f) { f.Spec.Name = props::ToString(v); });
       },
       [](const TComponent& self) -> std::optional<LV> {
         return props::String(static_cast<const TControl&>(self).Font().Spec.Name);
       },
       std::nullopt},
      {"Font.Style",
       [](TComponent& self, const LV& v, LoadContext&) {
         if (v.kind != LV::Kind::Set) props::Invalid(v);
         EditFont(self, [&](TFont& f) {
           // Starting from zero makes the stored set replace the old styles: fsBold with
           // fsUnderline gives 1 | 4 = 5 and turns italic off, and an empty set clears all three.
           std::int64_t bits = 0;
           for (const AnsiString& item : v.Items)
             bits |= props::ToIdent(props::Ident(item), kStyles);
           f.Spec.Bold = bits & 1;
           f.Spec.Italic = bits & 2;
           f.Spec.Underline = bits & 4;
         });
       },
       [](const TComponent& self) -> std::optional<LV> {
         LV set{LV::Kind::Set, 0, {}, {}};
         const std::int64_t bits = StyleBits(static_cast<const TControl&>(self).Font().Spec);
         // Names come out in table order, whatever order they were loaded in.
         for (const IdentEntry& e : kStyles)
           if (bits & e.Value) set.Items.emplace_back(e.Ident);
         return set;
       },
       std::nullopt},
  };
}
}  // namespace

const ClassInfo& TControl::Class() {
  // The lambda runs once, on first use, and lets the font entries be appended before the record
  // becomes const. FindProperty hands out pointers into Properties, so the list must not change
  // afterwards.
  static const ClassInfo info = [] {
    using C = TControl;
    ClassInfo i{
        "TControl",
        &TComponent::Class(),
        nullptr,
        {props::Int<&C::Left, &C::SetLeft>("Left"), props::Int<&C::Top, &C::SetTop>("Top"),
         props::Int<&C::Width, &C::SetWidth>("Width"),
         props::Int<&C::Height, &C::SetHeight>("Height"),
         props::Enum<&C::Align, &C::SetAlign, kAligns>("Align", 0),
         props::Text<&C::Caption, &C::SetCaption>("Caption"),
         props::Color<&C::Color, &C::SetColor>("Color"),
         props::Bool<&C::ParentColor, &C::SetParentColor>("ParentColor"),
         props::Bool<&C::ParentFont, &C::SetParentFont>("ParentFont", true),
         props::Cursor<&C::Cursor, &C::SetCursor>("Cursor", crDefault),
         props::Bool<&C::Enabled, &C::SetEnabled>("Enabled", true),
         props::Bool<&C::Visible, &C::SetVisible>("Visible", true),
         props::Text<&C::Hint, &C::SetHint>("Hint", false),
         props::Reference<&C::PopupMenu, &C::SetPopupMenu>("PopupMenu"),
         props::Handler<&C::OnClick>("OnClick"), props::Handler<&C::OnMouseDown>("OnMouseDown"),
         props::Handler<&C::OnMouseMove>("OnMouseMove"),
         props::Handler<&C::OnMouseUp>("OnMouseUp")}};
    for (PropInfo& p : FontProps()) i.Properties.push_back(p);
    return i;
  }();
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Takes the control off its parent form while it still exists. The owner's list is a separate
  // link, which ~TComponent undoes.
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TForm* parent) {
  if (parent_ == parent) return;
  if (parent_) parent_->RemoveControl(this);
  // Set before the steps below, since the font, colour and repaint calls all read parent_.
  parent_ = parent;
  // A null parent only detaches: the control keeps the colour and font it last had.
  if (!parent_) return;
  parent_->InsertControl(this);
  if (parentFont_) ParentFontChanged();
  if (parentColor_) ParentColorChanged();
  if (align_ == TAlign::alClient) parent_->Realign();
  Invalidate();
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

// Unlike SetBounds, stores the rectangle without asking for a repaint, so that is left to the
// caller.
void TControl::SetBoundsQuiet(const TRect& r) {
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  // Runs for a change either way, so the form can also lay itself out again when a control stops
  // being alClient. Without a parent the value just waits, and SetParent realigns later.
  if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (parent_) parent_->Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  if (TForm* form = GetParentForm(this)) form->CursorChanged();
}

void TControl::SetCaption(const AnsiString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  TextChanged();
}

void TControl::SetColor(TColor color) {
  // Returning here also leaves parentColor_ as it is: setting the colour a control already shows
  // does not detach it from its form.
  if (color_ == color) return;
  color_ = color;
  parentColor_ = false;
  Changed();
}

void TControl::SetParentColor(bool v) {
  if (parentColor_ == v) return;
  parentColor_ = v;
  // Turning the flag on takes the form's colour at once; turning it off keeps the present one.
  if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_ || color_ == parent_->Color()) return;
  // Written directly because SetColor would clear parentColor_, and the control would stop
  // following its form after the first change.
  color_ = parent_->Color();
  Changed();
}

void TControl::SetFont(const TFont& font) {
  if (font_ == font) return;
  font_ = font;
  parentFont_ = false;
  FontChanged();
}

// Goes through SetFont with a changed copy, so a new colour turns parentFont_ off and the whole
// font, not just its colour, stops following the form.
void TControl::SetFontColor(TColor color) {
  if (font_.Color == color) return;
  TFont f = font_;
  f.Color = color;
  SetFont(f);
}

void TControl::SetParentFont(bool v) {
  if (parentFont_ == v) return;
  parentFont_ = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_ || font_ == parent_->Font()) return;
  // Bypasses SetFont so that parentFont_ stays set and later changes of the form's font still
  // arrive.
  font_ = parent_->Font();
  FontChanged();
}

// Adds the control's offset within the form and leaves the rest to the form. With no parent the
// point comes back unchanged.
TPoint TControl::ClientToScreen(TPoint p) const {
  if (!parent_) return p;
  return parent_->ClientToScreen({p.X + left_, p.Y + top_});
}

TPoint TControl::ScreenToClient(TPoint p) const {
  // The mapping is a plain shift, so its inverse is to subtract where the control's origin lands.
  // If that is (110, 70), screen point (115, 90) becomes (5, 20).
  const TPoint origin = ClientToScreen({0, 0});
  return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::Invalidate() {
  if (parent_) parent_->Invalidate();
}

// An override has to call this version, as the drag label does, or the assigned handler never
// fires. Coordinates are passed on as received.
void TControl::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
  // The test matters because calling an empty std::function throws.
  if (OnClick) OnClick(this);
}
