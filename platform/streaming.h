#pragma once
// Building components from stored layouts, and writing them back.
#include <string_view>

#include "platform/component.h"
#include "platform/layout.h"

// Creates the children in stored order (owned by `root`), applies every property
// through its setter in stored order, binds handlers and fields by name, fixes up
// references, then calls Loaded on each. Throws EReadError for anything it cannot apply.
void LoadLayout(TComponent& root, const LayoutObject& layout);
// The layout stored as resource type "LAYOUT" under the root's class name.
void LoadLayoutResource(TComponent& root);

// The stored form of a component: properties that are stored in their present
// state, in published order; `children` lists what to nest inside it.
LayoutObject SaveComponent(const TComponent& component,
                           const std::vector<const TComponent*>& children = {});
