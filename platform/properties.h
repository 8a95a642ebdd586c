#pragma once
// Building blocks for published properties: each turns a getter/setter pair into a
// PropInfo that converts stored values, checks them, and writes them back.
#include <array>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/component.h"
#include "platform/sysutils.h"

// Resolves names while a layout loads: handlers at once, component references
// once every component exists (they may point forward).
class LoadContext {
 public:
  explicit LoadContext(TComponent& root);
  TComponent& Root() { return root_; }
  const PublishedMethod* FindMethod(std::string_view name) const;
  // Where the property being applied stands, for the errors of its fix-up.
  void SetWhere(AnsiString where) { where_ = std::move(where); }
  // Copies the current place into the fix-up, so SetWhere has to be called before the property is
  // applied; later calls do not change fix-ups already queued.
  void Defer(std::function<void()> fixup) { fixups_.push_back({where_, std::move(fixup)}); }
  // Runs every fix-up; an error is raised again prefixed with its property's place.
  void RunFixups();

 private:
  struct Fixup {
    AnsiString Where;
    std::function<void()> Run;
  };
  // Held by reference: the root must outlive the context.
  TComponent& root_;
  // Filled once in the constructor; FindMethod searches only this list.
  std::vector<MethodEntry> methods_;
  AnsiString where_;
  std::vector<Fixup> fixups_;
};

struct IdentEntry {
  // A view, not a copy, so the text must outlive the table; string literals do.
  std::string_view Ident;
  std::int64_t Value;
};

namespace props {

// Being noreturn, it lets a converter go on after the call as if the value were valid.
[[noreturn]] void Invalid(const LayoutValue& value);
std::int64_t ToInteger(const LayoutValue& value, std::int64_t min, std::int64_t max);
bool ToBool(const LayoutValue& value);
const AnsiString& ToString(const LayoutValue& value);
std::int64_t ToIdent(const LayoutValue& value, std::span<const IdentEntry> table);
LayoutValue Integer(std::int64_t v);
LayoutValue Ident(std::string_view ident);
LayoutValue String(const AnsiString& text);
LayoutValue IdentOrInteger(std::int64_t v, std::span<const IdentEntry> table);
TColor ToColor(const LayoutValue& value);
LayoutValue FromColor(TColor color);
TCursor ToCursor(const LayoutValue& value);
LayoutValue FromCursor(TCursor cursor);
const PublishedMethod& ToMethod(const LayoutValue& value, LoadContext& context);
TComponent* ToReference(const AnsiString& name, LoadContext& context);

// Splits a member pointer's type into its class and its value type. The first form takes const
// getters and strips the reference, so a getter returning const AnsiString& gives AnsiString; the
// second takes data members such as OnClick.
template <class M>
struct Member;
template <class C, class R>
struct Member<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Member<R C::*> {
  using Class = C;
  using Value = R;
};

// For an inherited getter this is the base class that declares it, even when written &C::Name. The
// setter is called on that same class, so it must belong to it or to one of its bases.
template <auto Get>
using ClassOf = typename Member<decltype(Get)>::Class;
template <auto Get>
using ValueOf = typename Member<decltype(Get)>::Value;

inline std::optional<LayoutValue> DefaultInteger(std::optional<std::int64_t> v) {
  return v ? std::optional<LayoutValue>(Integer(*v)) : std::nullopt;
}

// Integers of any width; out-of-range values are an error, never truncated.
template <auto Get, auto Set>
PropInfo Int(std::string_view name, std::optional<std::int64_t> dflt = std::nullopt) {
  using C = ClassOf<Get>;
  using T = ValueOf<Get>;
  // The range comes from the getter's type. For a std::int16_t property 40000 is refused; the cast
  // alone would have made it -25536.
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(static_cast<T>(
                ToInteger(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            return Integer((static_cast<const C&>(self).*Get)());
          },
          DefaultInteger(dflt)};
}

template <auto Get, auto Set>
PropInfo Bool(std::string_view name, std::optional<bool> dflt = std::nullopt) {
  using C = ClassOf<Get>;
  // Stored as the names True and False; ToBool refuses the numbers 0 and 1.
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(ToBool(v));
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            return Ident((static_cast<const C&>(self).*Get)() ? "True" : "False");
          },
          dflt ? std::optional<LayoutValue>(Ident(*dflt ? "True" : "False")) : std::nullopt};
}

// Text; `storedWhenEmpty` false leaves an empty value out of written layouts.
template <auto Get, auto Set>
PropInfo Text(std::string_view name, bool storedWhenEmpty = true) {
  using C = ClassOf<Get>;
  // The plus signs turn both lambdas into function pointers. Each lambda has a type of its own,
  // and the conditional needs one common type.
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(ToString(v));
          },
          storedWhenEmpty ? +[](const TComponent& self) -> std::optional<LayoutValue> {
            return String((static_cast<const C&>(self).*Get)());
          }
                          : +[](const TComponent& self) -> std::optional<LayoutValue> {
                              const AnsiString& s = (static_cast<const C&>(self).*Get)();
                              return s.empty() ? std::nullopt : std::optional(String(s));
                            },
          std::nullopt};
}

template <auto Get, auto Set>
PropInfo Color(std::string_view name, std::optional<TColor> dflt = std::nullopt) {
  using C = ClassOf<Get>;
  // The default goes through FromColor like the written value, so equal colours give equal
  // LayoutValues. An Integer 255 would not compare equal to the name clRed.
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(ToColor(v));
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            return FromColor((static_cast<const C&>(self).*Get)());
          },
          dflt ? std::optional<LayoutValue>(FromColor(*dflt)) : std::nullopt};
}

template <auto Get, auto Set>
PropInfo Cursor(std::string_view name, std::optional<TCursor> dflt = std::nullopt) {
  using C = ClassOf<Get>;
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(ToCursor(v));
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            return FromCursor((static_cast<const C&>(self).*Get)());
          },
          dflt ? std::optional<LayoutValue>(FromCursor(*dflt)) : std::nullopt};
}

// An enumeration stored by its identifiers.
template <auto Get, auto Set, const auto& Table>
PropInfo Enum(std::string_view name, std::optional<std::int64_t> dflt = std::nullopt) {
  using C = ClassOf<Get>;
  using T = ValueOf<Get>;
  // Table is a template argument, so the lambdas reach it without capturing; it must be an object
  // with static storage.
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            (static_cast<C&>(self).*Set)(static_cast<T>(ToIdent(v, Table)));
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            return IdentOrInteger(static_cast<std::int64_t>((static_cast<const C&>(self).*Get)()),
                                  Table);
          },
          dflt ? std::optional<LayoutValue>(IdentOrInteger(*dflt, Table)) : std::nullopt};
}

// A handler, bound by name to one of the root's published methods; written when assigned.
template <auto Field>
PropInfo Handler(std::string_view name) {
  using C = ClassOf<Field>;
  using E = ValueOf<Field>;
  using Fn = decltype(E::Fn);
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext& context) {
            // A published method can have one of several signatures. get_if gives null if this one
            // differs from the event's, and the value is refused.
            const auto* fn = std::get_if<Fn>(&ToMethod(v, context));
            if (!fn) Invalid(v);
            (static_cast<C&>(self).*Field) = E{*fn, v.Text};
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            // The name was stored beside the function when the handler was bound, which is what
            // allows it to be written back.
            const E& e = static_cast<const C&>(self).*Field;
            if (!e || e.Name.empty()) return std::nullopt;  // only named handlers are stored
            return Ident(e.Name);
          },
          std::nullopt};
}

// A reference to another component of the root, fixed up once all are loaded.
template <auto Get, auto Set>
PropInfo Reference(std::string_view name) {
  using C = ClassOf<Get>;
  using T = std::remove_pointer_t<ValueOf<Get>>;
  return {name,
          [](TComponent& self, const LayoutValue& v, LoadContext& context) {
            // The kind is checked at once; whether the component exists and has the right class
            // can only be told in the fix-up.
            if (v.kind != LayoutValue::Kind::Ident) Invalid(v);
            C* target = &static_cast<C&>(self);
            // The value is copied, as the caller's may be gone when the fix-up runs. The component
            // and the context are not copied and must still exist then.
            context.Defer([target, v, &context] {
              TComponent* found = ToReference(v.Text, context);
              // The static_cast below checks nothing itself, so a component of an unrelated class
              // has to be stopped here.
              if (!found->ClassType().InheritsFrom(T::Class())) Invalid(v);
              (target->*Set)(static_cast<T*>(found));
            });
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            const T* ref = (static_cast<const C&>(self).*Get)();
            if (!ref) return std::nullopt;
            // A target without a name gives an empty identifier, which WriteLayout refuses with
            // EWriteError.
            return Ident(ref->Name());
          },
          std::nullopt};
}

// Accepted and ignored: values only the form designer uses.
PropInfo DesignOnly(std::string_view name);

}  // namespace props
