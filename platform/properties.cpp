/*
 * Converts stored layout values to property values and back, and resolves the names a layout
 * mentions. The To functions check kind and range and raise EReadError on a mismatch; their
 * counterparts build a LayoutValue, preferring a name from a table to a bare number. LoadContext
 * looks up methods at once, but holds component references back until RunFixups.
 */
#include "platform/properties.h"

#include <array>

LoadContext::LoadContext(TComponent& root) : root_(root) { root.PublishedMethods(methods_); }

// The result points into methods_, so it is valid only while this context lives.
const PublishedMethod* LoadContext::FindMethod(std::string_view name) const {
  for (const MethodEntry& m : methods_)
    if (SameText(m.Name, name)) return &m.Method;
  return nullptr;
}

void LoadContext::RunFixups() {
  // The list is moved out before the loop, so a fix-up that defers another does not disturb the
  // iteration; the new one waits for the next call. If a fix-up throws, the rest of this batch is
  // dropped.
  std::vector<Fixup> pending = std::move(fixups_);
  fixups_.clear();
  for (Fixup& fixup : pending) {
    try {
      fixup.Run();
    } catch (const Exception& e) {
      throw EReadError(fixup.Where + e.Message);
    }
  }
}

namespace props {
namespace {
// Red is the low byte and blue the third: clRed is 0x0000FF, clNavy 0x800000.
constexpr std::array<IdentEntry, 21> kColors{{
    {"clBlack", clBlack},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", clBlue},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", clWhite},
    {"clBtnFace", clBtnFace},
    {"clWindowText", clWindowText},
    {"clWindow", clSystemColor | 5},
    {"clHighlight", clSystemColor | 13},
    {"clNone", clNone},
}};
// Only these cursors have a name in a layout; the others are read and written as numbers.
constexpr std::array<IdentEntry, 6> kCursors{{{"crDefault", crDefault},
                                              {"crNone", crNone},
                                              {"crArrow", crArrow},
                                              {"crCross", crCross},
                                              {"crIBeam", crIBeam},
                                              {"crHandPoint", crHandPoint}}};
const IdentEntry* Find(std::span<const IdentEntry> table, std::string_view ident) {
  for (const IdentEntry& e : table)
    if (SameText(e.Ident, ident)) return &e;
  return nullptr;
}
}  // namespace

void Invalid(const LayoutValue&) { throw EReadError("Invalid property value"); }

// Both bounds are inclusive, and a wrong kind gives the same error as a value out of range.
std::int64_t ToInteger(const LayoutValue& value, std::int64_t min, std::int64_t max) {
  if (value.kind != LayoutValue::Kind::Integer || value.Int < min || value.Int > max)
    Invalid(value);
  return value.Int;
}

bool ToBool(const LayoutValue& value) {
  static constexpr std::array<IdentEntry, 2> kBool{{{"False", 0}, {"True", 1}}};
  return ToIdent(value, kBool) != 0;
}

// Returns a reference into value, so value must outlive its use.
const AnsiString& ToString(const LayoutValue& value) {
  if (value.kind != LayoutValue::Kind::String) Invalid(value);
  return value.Text;
}

std::int64_t ToIdent(const LayoutValue& value, std::span<const IdentEntry> table) {
  const IdentEntry* e = value.kind == LayoutValue::Kind::Ident ? Find(table, value.Text) : nullptr;
  if (!e) Invalid(value);
  return e->Value;
}

LayoutValue Integer(std::int64_t v) { return {LayoutValue::Kind::Integer, v, {}, {}}; }
LayoutValue Ident(std::string_view ident) {
  return {LayoutValue::Kind::Ident, 0, AnsiString(ident), {}};
}
LayoutValue String(const AnsiString& text) { return {LayoutValue::Kind::String, 0, text, {}}; }

// The first entry with the value wins. A value without an entry is written as a number, so it is
// not lost.
LayoutValue IdentOrInteger(std::int64_t v, std::span<const IdentEntry> table) {
  for (const IdentEntry& e : table)
    if (e.Value == v) return Ident(e.Ident);
  return Integer(v);
}

// Accepts -2147483648 to 4294967295 and keeps the low 32 bits, so -1 and $FFFFFFFF give the same
// colour.
TColor ToColor(const LayoutValue& value) {
  if (value.kind == LayoutValue::Kind::Ident) return static_cast<TColor>(ToIdent(value, kColors));
  // Colours are 32-bit patterns; stored layouts may write system colours either way.
  return static_cast<TColor>(static_cast<std::uint32_t>(ToInteger(value, INT32_MIN, UINT32_MAX)));
}
LayoutValue FromColor(TColor color) { return IdentOrInteger(color, kColors); }

TCursor ToCursor(const LayoutValue& value) {
  if (value.kind == LayoutValue::Kind::Ident) return static_cast<TCursor>(ToIdent(value, kCursors));
  return static_cast<TCursor>(ToInteger(value, INT16_MIN, INT16_MAX));
}
LayoutValue FromCursor(TCursor cursor) { return IdentOrInteger(cursor, kCursors); }

const PublishedMethod& ToMethod(const LayoutValue& value, LoadContext& context) {
  const PublishedMethod* m =
      value.kind == LayoutValue::Kind::Ident ? context.FindMethod(value.Text) : nullptr;
  if (!m) throw EReadError("Invalid property value: no method " + value.Text);
  return *m;
}

// The root's own name is compared first, so a component can also refer to the root that holds it.
TComponent* ToReference(const AnsiString& name, LoadContext& context) {
  TComponent* found =
      SameText(name, context.Root().Name()) ? &context.Root() : context.Root().FindComponent(name);
  if (!found) throw EReadError("Invalid property value: no component " + name);
  return found;
}

// Reading ignores a value of any kind and writing yields nothing, so such a property disappears
// when a loaded layout is written again.
PropInfo DesignOnly(std::string_view name) {
  return {name, [](TComponent&, const LayoutValue&, LoadContext&) {},
          [](const TComponent&) -> std::optional<LayoutValue> { return std::nullopt; },
          std::nullopt};
}

}  // namespace props
