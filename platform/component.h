#pragma once
// Owned, streamable components: ownership, names, published properties, events.
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/layout.h"
#include "platform/types.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

// A handler bound to an event: the callable and, for writing layouts back, its name.
template <class Signature>
struct Event {
  std::function<Signature> Fn;
  AnsiString Name;
  explicit operator bool() const { return static_cast<bool>(Fn); }
  template <class... Args>
  void operator()(Args&&... args) const {
    Fn(std::forward<Args>(args)...);
  }
};

using TNotifyEvent = Event<void(TObject*)>;
using TCloseQueryEvent = Event<void(TObject*, bool&)>;
using TMouseEvent = Event<void(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t)>;
using TMouseMoveEvent = Event<void(TObject*, TShiftState, std::int32_t, std::int32_t)>;

// A form's published methods, which stored layouts bind to events by name.
using PublishedMethod = std::variant<
    std::function<void(TObject*)>, std::function<void(TObject*, bool&)>,
    std::function<void(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t)>,
    std::function<void(TObject*, TShiftState, std::int32_t, std::int32_t)>>;
struct MethodEntry {
  std::string_view Name;
  PublishedMethod Method;
};

class TComponent;
class LoadContext;

// One published property: how a stored value is applied and how it is written back.
// Get gives nothing for an unassigned reference or handler; a property with a
// Default is left out of written layouts while it holds that default.
struct PropInfo {
  std::string_view Name;
  void (*Set)(TComponent& self, const LayoutValue& value, LoadContext& context);
  std::optional<LayoutValue> (*Get)(const TComponent& self);
  std::optional<LayoutValue> Default;
};

struct ClassInfo {
  std::string_view Name;
  const ClassInfo* Parent;
  TComponent* (*Create)(TComponent* owner);  // null for classes never created by name
  std::vector<PropInfo> Properties;
  // Own properties first, then the ancestors'; names compare ignoring case.
  const PropInfo* FindProperty(std::string_view name) const;
  bool InheritsFrom(const ClassInfo& other) const;
};

// A form's published component fields, filled by name while its layout loads.
struct FieldEntry {
  std::string_view Name;
  const ClassInfo* Class;
  std::function<void(TComponent*)> Assign;
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const ClassInfo& Class();
  virtual const ClassInfo& ClassType() const { return Class(); }

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(std::string_view name) const;
  bool Loading() const { return loading_; }

  // Destroys the component: BeforeDestruction, then its owned components, last first.
  static void Free(TComponent* component);

  // Stored layouts call these around loading; Loaded runs once all values are in.
  void BeginLoading() { loading_ = true; }
  virtual void Loaded() { loading_ = false; }

  // A stored layout nests `child` inside this component's block.
  virtual void InsertChild(TComponent* child);

  virtual void PublishedMethods(std::vector<MethodEntry>&) {}
  virtual void PublishedFields(std::vector<FieldEntry>&) {}

 protected:
  virtual void BeforeDestruction() {}
  void DestroyComponents();

 private:
  AnsiString name_;
  std::int32_t tag_ = 0;
  TComponent* owner_;
  std::vector<TComponent*> components_;
  bool loading_ = false;
};

// Default ClassInfo::Create for a component class.
template <class C>
TComponent* CreateComponent(TComponent* owner) {
  return new C(owner);
}

// Entries for a form's published tables.
template <class T>
FieldEntry Field(std::string_view name, T*& slot) {
  return {name, &T::Class(), [&slot](TComponent* c) { slot = static_cast<T*>(c); }};
}
template <class C, class... A>
MethodEntry Method(std::string_view name, C* self, void (C::*method)(A...)) {
  return {name, std::function<void(A...)>([self, method](A... a) { (self->*method)(a...); })};
}
