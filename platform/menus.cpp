/*
 * Implements a tree of menu items and the popup menu that shows its top level. Add, Remove and the
 * item destructor keep two links in step, each parent's items_ and each child's parentItem_. Popup
 * copies the root's items into plain entries, hands them to the widgetset and uses the returned
 * index to find the item to click.
 */
#include "platform/menus.h"

#include <algorithm>

#include "platform/forms.h"
#include "platform/properties.h"

const ClassInfo& TMenuItem::Class() {
  using C = TMenuItem;
  // Built once, on the first call. The defaults for Checked and Enabled repeat the initial values
  // of the members, so change them together.
  static const ClassInfo info{
      "TMenuItem",
      &TComponent::Class(),
      &CreateComponent<TMenuItem>,
      {props::Text<&C::Caption, &C::SetCaption>("Caption"),
       props::Bool<&C::Checked, &C::SetChecked>("Checked", false),
       props::Bool<&C::Enabled, &C::SetEnabled>("Enabled", true),
       props::Text<&C::Hint, &C::SetHint>("Hint", false), props::Handler<&C::OnClick>("OnClick")}};
  return info;
}

// Children are unlinked, not deleted. Clearing their parentItem_ keeps their own destructors from
// calling Remove on an item that is gone.
TMenuItem::~TMenuItem() {
  for (TMenuItem* item : items_) item->parentItem_ = nullptr;
  if (parentItem_) parentItem_->Remove(this);
}

// An item has one parent at a time, so it leaves the old one first; adding it again to the same
// parent moves it to the end.
void TMenuItem::Add(TMenuItem* item) {
  if (item->parentItem_) item->parentItem_->Remove(item);
  item->parentItem_ = this;
  items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
  std::erase(items_, item);
  item->parentItem_ = nullptr;
}

void TMenuItem::InsertChild(TComponent* child) {
  auto* item = dynamic_cast<TMenuItem*>(child);
  if (!item) TComponent::InsertChild(child);
  Add(item);
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

const ClassInfo& TPopupMenu::Class() {
  using C = TPopupMenu;
  static const ClassInfo info{"TPopupMenu",
                              &TComponent::Class(),
                              &CreateComponent<TPopupMenu>,
                              {props::Bool<&C::AutoPopup, &C::SetAutoPopup>("AutoPopup", true)}};
  return info;
}

// The root item belongs to the menu alone, not to the menu's owner.
TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() { TComponent::Free(items_); }

// Children given to the menu become items of the root, so they form its top level.
void TPopupMenu::InsertChild(TComponent* child) { items_->InsertChild(child); }

void TPopupMenu::Popup(std::int32_t x, std::int32_t y) {
  std::vector<MenuEntry> entries;
  entries.reserve(items_->Items().size());
  // One entry for each item, in the same order, because the result is an index into Items().
  // Separator lines count too: with Open, a line and Exit, index 2 is Exit.
  for (const TMenuItem* item : items_->Items())
    entries.push_back({item->Caption(), item->IsLine(), item->Checked(), item->Enabled()});
  TForm* owner = Application ? Application->MainForm() : nullptr;
  const int chosen = WS().TrackPopupMenu(entries, {x, y}, owner ? owner->Handle() : 0);
  // A negative index means that no item was chosen.
  if (chosen < 0 || chosen >= static_cast<int>(items_->Items().size())) return;
  TMenuItem* item = items_->Items()[static_cast<std::size_t>(chosen)];
  Application->Guard([&] { item->Click(); });
}
