/*
 * Declares a menu item that can hold further items, and a popup menu that wraps one such item as
 * its root. The links between items are plain pointers that do not own what they point to.
 */
#pragma once
// Popup menus and their items; the native menu is built afresh at each popup.
#include <vector>

#include "platform/component.h"

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner) : TComponent(owner) {}
  ~TMenuItem() override;
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption) { caption_ = caption; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& hint) { hint_ = hint; }
  // A caption of a single dash makes the item a separator; there is no flag of its own for it.
  bool IsLine() const { return caption_ == "-"; }

  void Add(TMenuItem* item);
  // Unlinks the item without deleting it. Call it on the item's actual parent, since the item's
  // parent link is cleared in any case.
  void Remove(TMenuItem* item);
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void InsertChild(TComponent* child) override;
  virtual void Click();

  TNotifyEvent OnClick;

 private:
  AnsiString caption_;
  AnsiString hint_;
  bool checked_ = false;
  bool enabled_ = true;
  // Null while the item is in no list; otherwise the item whose items_ holds this one.
  TMenuItem* parentItem_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TMenuItem* Items() const { return items_; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  void InsertChild(TComponent* child) override;
  // Shows the menu at a screen point and runs the chosen item's OnClick.
  void Popup(std::int32_t x, std::int32_t y);

 private:
  // Created in the constructor and freed in the destructor.
  TMenuItem* items_;  // the invisible root item
  bool autoPopup_ = true;
};
