#pragma once
// Controls: things with bounds on a form. Plain controls are painted by the portable
// layer on their form's canvas; only forms are native windows.
#include "platform/component.h"

class Canvas;
class TForm;
class TPopupMenu;

enum class TAlign { alNone, alClient };

struct TFont {
  TFontSpec Spec;
  TColor Color = clWindowText;
  bool operator==(const TFont&) const = default;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TForm* Parent() const { return parent_; }
  virtual void SetParent(TForm* parent);

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
  void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);  // shown at once if the pointer is over the control
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& hint) { hint_ = hint; }

  TColor Color() const { return color_; }
  void SetColor(TColor color);  // a change also turns ParentColor off
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);  // a change also turns ParentFont off
  void SetFontColor(TColor color);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);

  virtual TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  virtual void Invalidate();

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Mouse hooks, client coordinates; overrides do their work, then call these.
  virtual void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  virtual void Click();
  virtual void Paint(Canvas&) {}
  // A left press on this control captures the mouse until the release.
  virtual bool CapturesMouse() const { return true; }

  // Parent's font or colour changed, or the parent is going away.
  void ParentFontChanged();
  void ParentColorChanged();
  void ParentDestroyed() { parent_ = nullptr; }

 protected:
  virtual void Changed() { Invalidate(); }  // something that shows changed
  virtual void TextChanged() { Changed(); }
  virtual void FontChanged() { Changed(); }
  void SetBoundsQuiet(const TRect& r);  // records bounds the window system already applied
  TForm* parent_ = nullptr;

 private:
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  bool visible_ = true;
  bool enabled_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  AnsiString caption_;
  AnsiString hint_;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
};
