/*
 * Keeps the ownership tree and the class records. A component joins its owner's list when built
 * and leaves it when destroyed, taking the components it owns with it; property lookup and
 * inheritance tests walk the Parent chain of the records.
 */
#include "platform/component.h"

#include <algorithm>

#include "platform/properties.h"
#include "platform/sysutils.h"

const PropInfo* ClassInfo::FindProperty(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->Parent)
    for (const PropInfo& p : c->Properties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

const ClassInfo& TComponent::Class() {
  static const ClassInfo info{"TComponent",
                              nullptr,
                              nullptr,
                              {props::Text<&TComponent::Name, &TComponent::SetName>("Name"),
                               props::Int<&TComponent::Tag, &TComponent::SetTag>("Tag", 0)}};
  return info;
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  // During DestroyComponents owner_ is already null, so this runs only for a component destroyed
  // ahead of its owner.
  if (owner_) std::erase(owner_->components_, this);
}

void TComponent::Free(TComponent* component) {
  if (!component) return;
  // Must come before delete: once destructors run, a virtual call no longer reaches the derived
  // override.
  component->BeforeDestruction();
  delete component;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Each child is unlinked before it is freed, so its destructor does not touch this list.
    // Taking back() afresh each round also copes with a child that frees a sibling as it goes.
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    Free(last);
  }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// The default refuses nesting; a class that can hold children has to override it.
void TComponent::InsertChild(TComponent* child) {
  throw EReadError(AnsiString(ClassType().Name) + " cannot hold " +
                   AnsiString(child->ClassType().Name));
}
