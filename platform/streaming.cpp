/*
 * Turns a parsed layout into live components and back. Loader checks the root's class, applies the
 * root's properties, then walks the children depth first, creating, naming, binding and inserting
 * each before its own properties and children are handled. Fixups run once the whole tree exists,
 * and Loaded comes last. SaveComponent goes the other way, reading properties through the same
 * PropInfo entries and leaving out those at their defaults.
 */
#include "platform/streaming.h"

#include "platform/extctrls.h"
#include "platform/menus.h"
#include "platform/properties.h"
#include "platform/stdctrls.h"
#include "platform/widgetset.h"

namespace {

// Classes a layout may name without the root declaring a field of that class.
const ClassInfo* StandardClass(std::string_view name) {
  // The table is built on the first call and holds pointers to the shared ClassInfo objects, so
  // the result stays valid after return.
  static const ClassInfo* const kStandard[] = {
      &TLabel::Class(),    &TImage::Class(), &TTimer::Class(), &TPopupMenu::Class(),
      &TMenuItem::Class(), &TMemo::Class(),  &TButton::Class()};
  for (const ClassInfo* c : kStandard)
    if (SameText(c->Name, name)) return c;
  return nullptr;
}

// Carries the state of one load. The root is held by reference and must outlive it; loaded_
// remembers creation order for the final Loaded calls.
class Loader {
 public:
  explicit Loader(TComponent& root) : root_(root), context_(root) { root.PublishedFields(fields_); }

  void Load(const LayoutObject& layout) {
    if (!SameText(layout.ClassName, root_.ClassType().Name))
      throw EReadError(At(layout) + "Layout is of class " + layout.ClassName + ", not " +
                       AnsiString(root_.ClassType().Name));
    root_.BeginLoading();
    root_.SetName(layout.Name);
    Apply(root_, layout);
    Children(root_, layout);
    // Waits for the whole tree, so that a property may refer to a component that comes later in
    // the layout.
    context_.RunFixups();
    root_.Loaded();
    for (TComponent* c : loaded_) c->Loaded();
  }

 private:
  const ClassInfo* FindClass(std::string_view name) const {
    // The root's declared field classes are searched first and so win over a standard class of the
    // same name.
    for (const FieldEntry& f : fields_)
      if (SameText(f.Class->Name, name)) return f.Class;
    return StandardClass(name);
  }

  // Every error names the object, the property where there is one, and the line.
  static AnsiString At(const LayoutObject& object) {
    return "Error reading " + object.Name + " (layout line " + std::to_string(object.Line) + "): ";
  }
  static AnsiString At(const LayoutObject& object, const LayoutProperty& p) {
    return "Error reading " + object.Name + "." + p.Name + " (layout line " +
           std::to_string(p.Line) + "): ";
  }

  void Apply(TComponent& component, const LayoutObject& object) {
    for (const LayoutProperty& p : object.Properties) {
      const AnsiString where = At(object, p);
      const PropInfo* info = component.ClassType().FindProperty(p.Name);
      if (!info) throw EReadError(where + "Property " + p.Name + " does not exist");
      context_.SetWhere(where);
      try {
        info->Set(component, p.Value, context_);
      } catch (const Exception& e) {  // a missing picture resource, say, as well as bad values
        // Adds the object, property and line to the setter's message, which cannot know them.
        throw EReadError(where + e.Message);
      }
    }
  }

  void Children(TComponent& parent, const LayoutObject& object) {
    for (const LayoutObject& child : object.Children) {
      const ClassInfo* cls = FindClass(child.ClassName);
      // A class without a Create function is known but cannot be built from a layout, so it is
      // refused like an unknown one.
      if (!cls || !cls->Create)
        throw EReadError(At(child) + "Class " + child.ClassName + " not found");
      // Checked before Create, so a clashing child is never built. The root's own name counts as
      // taken too.
      if (root_.FindComponent(child.Name) || SameText(root_.Name(), child.Name))
        throw EReadError(At(child) + "A component named " + child.Name + " already exists");
      // The root owns each component however deep it is nested; `parent` only receives it through
      // InsertChild.
      TComponent* c = cls->Create(&root_);
      c->SetName(child.Name);
      // Must precede Apply: a TLabel, for one, does not measure itself while loading.
      c->BeginLoading();
      loaded_.push_back(c);
      BindField(c, child);
      try {
        parent.InsertChild(c);
      } catch (const Exception& e) {
        throw EReadError(At(child) + e.Message);
      }
      Apply(*c, child);
      Children(*c, child);
    }
  }

  // A component without a matching field is left unbound, which is no error. The class is tested
  // before Assign, which is handed a plain TComponent pointer.
  void BindField(TComponent* c, const LayoutObject& object) {
    for (const FieldEntry& f : fields_) {
      if (!SameText(f.Name, c->Name())) continue;
      if (!c->ClassType().InheritsFrom(*f.Class))
        throw EReadError(At(object) + "Field " + c->Name() + " is not of class " +
                         AnsiString(f.Class->Name));
      f.Assign(c);
    }
  }

  TComponent& root_;
  LoadContext context_;
  std::vector<FieldEntry> fields_;
  std::vector<TComponent*> loaded_;
};

// Recursing into the parent first puts inherited properties ahead of the class's own. The pointers
// refer into the ClassInfo tables, not to copies.
void Collect(const ClassInfo& cls, std::vector<const PropInfo*>& out) {
  if (cls.Parent) Collect(*cls.Parent, out);
  for (const PropInfo& p : cls.Properties) out.push_back(&p);
}

}  // namespace

void LoadLayout(TComponent& root, const LayoutObject& layout) { Loader(root).Load(layout); }

void LoadLayoutResource(TComponent& root) {
  const std::string_view name = root.ClassType().Name;
  const auto bytes = WS().ResourceData(name, "LAYOUT");
  if (!bytes) throw EResNotFound("Resource " + AnsiString(name) + " not found");
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  LoadLayout(root, ParseLayout(text));
}

LayoutObject SaveComponent(const TComponent& component,
                           const std::vector<const TComponent*>& children) {
  LayoutObject o;
  o.Name = component.Name();
  o.ClassName = AnsiString(component.ClassType().Name);
  std::vector<const PropInfo*> all;
  Collect(component.ClassType(), all);
  for (const PropInfo* p : all) {
    if (SameText(p->Name, "Name")) continue;  // the block's header carries it
    std::optional<LayoutValue> v = p->Get(component);
    // Skips what the getter declines to store, such as the lines of an empty TMemo, and what
    // equals the default. A property without a default is written whenever it has a value.
    if (!v || (p->Default && *v == *p->Default)) continue;
    o.Properties.push_back({AnsiString(p->Name), *v, 0});
  }
  // Each child is saved with an empty list of its own, so nesting goes one level deep.
  for (const TComponent* child : children) o.Children.push_back(SaveComponent(*child));
  return o;
}
