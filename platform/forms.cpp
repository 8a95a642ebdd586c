/*
 * Runs forms as native windows and routes their events to child controls kept in a list. Mouse
 * events reach the Ws methods, which pick a target with MouseTarget, shift the point into its
 * coordinates and call its hook; WsPaint draws the list in order. Handle makes the window on first
 * use, so bounds and caption can be set earlier and go in through Params. SetBounds records and
 * then places the window, while WsMoved only records. TApplication owns the message loop, and
 * ShowModal runs a nested one.
 */
#include "platform/forms.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/menus.h"
#include "platform/pointer.h"
#include "platform/properties.h"
#include "platform/streaming.h"

// Null at start, so code that may run early, such as Params and SetVisible, tests it first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
constexpr std::array<IdentEntry, 6> kBorderStyles{{{"bsNone", 0},
                                                   {"bsSingle", 1},
                                                   {"bsSizeable", 2},
                                                   {"bsDialog", 3},
                                                   {"bsToolWindow", 4},
                                                   {"bsSizeToolWin", 5}}};
constexpr std::array<IdentEntry, 2> kFormStyles{{{"fsNormal", 0}, {"fsStayOnTop", 1}}};
constexpr std::array<IdentEntry, 3> kPositions{
    {{"poDesigned", 0}, {"poDesktopCenter", 1}, {"poScreenCenter", 2}}};
constexpr std::array<IdentEntry, 4> kBorderIcons{{{"biSystemMenu", biSystemMenu},
                                                  {"biMinimize", biMinimize},
                                                  {"biMaximize", biMaximize},
                                                  {"biHelp", biHelp}}};

PropInfo BorderIconsProp() {
  return {"BorderIcons",
          [](TComponent& self, const LayoutValue& v, LoadContext&) {
            if (v.kind != LayoutValue::Kind::Set) props::Invalid(v);
            std::uint8_t bits = 0;
            for (const AnsiString& item : v.Items)
              bits |= static_cast<std::uint8_t>(props::ToIdent(props::Ident(item), kBorderIcons));
            static_cast<TForm&>(self).SetBorderIcons(bits);
          },
          [](const TComponent& self) -> std::optional<LayoutValue> {
            LayoutValue set{LayoutValue::Kind::Set, 0, {}, {}};
            // Items come out in table order, whatever order they were read in.
            for (const IdentEntry& e : kBorderIcons)
              if (static_cast<const TForm&>(self).BorderIcons() & e.Value)
                set.Items.emplace_back(e.Ident);
            return set;
          },
          std::nullopt};
}
}  // namespace

const ClassInfo& TForm::Class() {
  using C = TForm;
  static const ClassInfo info{
      "TForm",
      &TControl::Class(),
      nullptr,
      {props::Enum<&C::BorderStyle, &C::SetBorderStyle, kBorderStyles>("BorderStyle", 2),
       BorderIconsProp(), props::Enum<&C::FormStyle, &C::SetFormStyle, kFormStyles>("FormStyle", 0),
       props::Enum<&C::Position, &C::SetPosition, kPositions>("Position", 0),
       props::Int<&C::ClientWidth, &C::SetClientWidth>("ClientWidth"),
       props::Int<&C::ClientHeight, &C::SetClientHeight>("ClientHeight"),
       props::Handler<&C::OnCreate>("OnCreate"), props::Handler<&C::OnActivate>("OnActivate"),
       props::Handler<&C::OnCloseQuery>("OnCloseQuery"), props::Handler<&C::OnDestroy>("OnDestroy"),
       props::DesignOnly("OldCreateOrder"), props::DesignOnly("Scaled"),
       props::DesignOnly("PixelsPerInch"), props::DesignOnly("TextHeight"),
       props::DesignOnly("PrintScale")}};
  return info;
}

// Controls start visible, so a form has to be turned off here. No window is made, since hiding
// does not call Handle.
TForm::TForm(TComponent* owner) : TControl(owner) { SetVisible(false); }

TForm::~TForm() {
  // Children may outlive the form, and none may keep a parent_ that points at it.
  for (TControl* c : controls_) c->ParentDestroyed();
  controls_.clear();
}

// The window goes while the form is still whole: destroying it reports events.
void TForm::BeforeDestruction() {
  Application->Guard([&] {
    if (OnDestroy) OnDestroy(this);
  });
  // The handle is zeroed before the call, so events raised during destruction find no window and
  // Invalidate or ShowPointerAt do nothing.
  if (handle_) WS().DestroyWindow(std::exchange(handle_, 0));
}

// The layout loads first, so OnCreate finds the stored components and properties in place.
void TForm::InitInstance() {
  LoadLayoutResource(*this);
  Application->Guard([&] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::Loaded() {
  TControl::Loaded();
  // A negative value means the layout gave no client size. SetClientWidth only stores its argument
  // while Loading() holds, so the base Loaded must have ended that state.
  if (pendingClient_.cx >= 0) SetClientWidth(pendingClient_.cx);
  if (pendingClient_.cy >= 0) SetClientHeight(pendingClient_.cy);
  // Needed even without a client size, because SetBounds realigns only when the size changes.
  Realign();
}

void TForm::TextChanged() {
  if (handle_) WS().SetCaption(handle_, Caption());
}

WindowParams TForm::Params() const {
  WindowParams p;
  p.ClassName = AnsiString(ClassType().Name);
  p.Caption = Caption();
  p.Bounds = BoundsRect();
  p.Frame = borderStyle_ != TFormBorderStyle::bsNone;
  p.ToolWindow = borderStyle_ == TFormBorderStyle::bsToolWindow ||
                 borderStyle_ == TFormBorderStyle::bsSizeToolWin;
  p.Topmost = formStyle_ == TFormStyle::fsStayOnTop;
  // The buttons depend on each other: no frame means no system menu, and no system menu means no
  // minimize box. A bsToolWindow form with biSystemMenu and biMinimize gets the menu but not the
  // box.
  p.SystemMenu = p.Frame && (borderIcons_ & biSystemMenu);
  p.MinimizeBox = p.SystemMenu && !p.ToolWindow && (borderIcons_ & biMinimize);
  p.Owner = Application ? Application->Handle() : 0;
  return p;
}

TRect TForm::BorderInsets() const {
  // Works from Params rather than a handle, so client sizes can be computed before the window
  // exists.
  if (!insets_) insets_ = WS().FrameInsets(Params());
  return *insets_;
}

WindowHandle TForm::Handle() {
  if (!handle_) {
    handle_ = WS().CreateFormWindow(Params(), this);
    pointer_ = PointerShape::Default;  // a new window starts with its own
  }
  return handle_;
}

void TForm::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) {
  const TRect old = BoundsRect();
  if (old == TRect{left, top, left + width, top + height}) return;
  // Recorded before the window is placed, so that the resulting WsMoved finds equal bounds and
  // stops there.
  SetBoundsQuiet({left, top, left + width, top + height});
  if (handle_) WS().PlaceWindow(handle_, Placement{TPoint{left, top}, TSize{width, height}});
  if (old.Width() != width || old.Height() != height) Realign();
}

void TForm::WsMoved(const TRect& bounds) {
  const TRect old = BoundsRect();
  if (bounds == old) return;  // the report of a move the form made itself
  SetBoundsQuiet(bounds);
  if (old.Width() != bounds.Width() || old.Height() != bounds.Height()) Realign();
}

void TForm::SetClientWidth(std::int32_t w) {
  if (Loading()) {
    pendingClient_.cx = w;  // the border style may still be on its way
    return;
  }
  const TRect in = Insets();
  // With insets of 8 on the left and right, a client width of 300 makes the form 316 wide.
  SetBounds(Left(), Top(), w + in.Left + in.Right, Height());
}

void TForm::SetClientHeight(std::int32_t h) {
  if (Loading()) {
    pendingClient_.cy = h;
    return;
  }
  const TRect in = Insets();
  SetBounds(Left(), Top(), Width(), h + in.Top + in.Bottom);
}

TPoint TForm::ClientToScreen(TPoint p) const {
  const TRect in = Insets();
  // A form at (100, 50) with insets of 8 left and 31 top maps client point (5, 5) to (113, 86).
  return {Left() + in.Left + p.X, Top() + in.Top + p.Y};
}

void TForm::Invalidate() {
  if (handle_) WS().Invalidate(handle_);
}

void TForm::Changed() {
  Invalidate();
  for (TControl* c : controls_) c->ParentColorChanged();
}

// The form paints no text of its own in WsPaint, so only the children need to hear of it.
void TForm::FontChanged() {
  for (TControl* c : controls_) c->ParentFontChanged();
}

void TForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  TControl::SetVisible(visible);
  if (!visible) {
    if (handle_) WS().ShowWindow(handle_, ShowCommand::Hide);
    return;
  }
  Handle();
  // Centred on the first show only, so a form the user has moved comes back where it was. On a
  // 1920 by 1080 screen a 400 by 300 form lands at (760, 390).
  if (!shownOnce_ && position_ != TPosition::poDesigned) {
    const TSize screen = WS().ScreenSize();
    SetBounds((screen.cx - Width()) / 2, (screen.cy - Height()) / 2, Width(), Height());
  }
  shownOnce_ = true;
  // The application's window owns the form's and is shown first, without activation.
  if (Application) Application->FormShown();
  WS().ShowWindow(handle_, ShowCommand::Show);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() { TryClose(); }

bool TForm::TryClose() {
  // A modal form only records the result; the loop in ShowModal sees it and does the hiding.
  // OnCloseQuery is not asked on this path.
  if (modal_) {
    modalResult_ = mrCancel;
    return true;
  }
  if (!CloseQuery()) return false;
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else
    Hide();
  return true;
}

int TForm::ShowModal() {
  if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  const WindowHandle previous = WS().ActiveWindow();
  // Remembers the forms disabled here, so that one whose Enabled() was already false is not
  // enabled afterwards.
  std::vector<TForm*> disabled;
  for (TComponent* c : Application->Components()) {
    auto* f = dynamic_cast<TForm*>(c);
    if (f && f != this && f->HandleAllocated() && f->Enabled()) {
      WS().EnableWindow(f->Handle(), false);
      disabled.push_back(f);
    }
  }
  modal_ = true;
  // A result left from an earlier run would end the loop at once. It is cleared before Show, so a
  // result set by a handler during Show still counts.
  modalResult_ = mrNone;
  Show();
  while (modalResult_ == mrNone) {
    if (!WS().HandleMessage()) {
      WS().PostQuit();  // the outer loop must see the quit too
      break;
    }
  }
  Hide();
  modal_ = false;
  for (TForm* f : disabled) WS().EnableWindow(f->Handle(), true);
  // Comes last, because the earlier window may be one that was disabled until the line above.
  if (previous) WS().Activate(previous);
  return modalResult_;
}

void TForm::InsertChild(TComponent* child) {
  if (auto* control = dynamic_cast<TControl*>(child)) control->SetParent(this);
}

void TForm::InsertControl(TControl* control) { controls_.push_back(control); }

// Dropping the mouse pointers too keeps later events from reaching a removed control. If a MouseUp
// handler removes the pressed control, WsMouseUp finds pressed_ null and sends no click.
void TForm::RemoveControl(TControl* control) {
  std::erase(controls_, control);
  if (captured_ == control) captured_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
}

void TForm::Realign() {
  for (TControl* c : controls_)
    if (c->Align() == TAlign::alClient) c->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

TControl* TForm::ControlAt(std::int32_t x, std::int32_t y) const {
  // Backwards, because controls later in the list are painted over earlier ones. Disabled controls
  // are skipped, so the mouse reaches whatever lies beneath them.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const TRect r = (*it)->BoundsRect();
    // Right and bottom edges are outside: a control at Left 10 with width 20 takes x from 10 to
    // 29.
    if ((*it)->Visible() && (*it)->Enabled() && x >= r.Left && x < r.Right && y >= r.Top &&
        y < r.Bottom)
      return *it;
  }
  return nullptr;
}

TControl* TForm::MouseTarget(std::int32_t x, std::int32_t y) const {
  // A captured control gets the event even when the pointer has left its bounds.
  if (captured_) return captured_;
  TControl* c = ControlAt(x, y);
  return c ? c : const_cast<TForm*>(this);
}

TCursor TForm::CursorAt(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return crDefault;
  const TControl* c = ControlAt(x, y);
  // A control with crDefault takes the form's cursor. The lookup ignores capture, so during a drag
  // the pointer shows the cursor of what lies under it.
  return c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
}

void TForm::ShowPointerAt(std::int32_t x, std::int32_t y) {
  if (!handle_) return;
  const PointerShape shape = PointerShapeOf(CursorAt(x, y));
  // Mouse moves come in streams; the window system is told only when the shape changes.
  if (shape == pointer_) return;
  pointer_ = shape;
  WS().SetPointerShape(handle_, shape);
}

void TForm::CursorChanged() {
  if (!handle_) return;
  // Asks for the position now, since a cursor can change without any mouse move to report it.
  const TPoint p = ScreenToClient(WS().CursorPos());
  ShowPointerAt(p.X, p.Y);
}

namespace {
TPoint Local(const TControl* target, const TForm* form, std::int32_t x, std::int32_t y) {
  if (target == form) return {x, y};
  // For a control at (40, 20), form point (55, 25) becomes (15, 5). Under capture the result can
  // be negative: x 30 becomes -10.
  return {x - target->Left(), y - target->Top()};
}
}  // namespace

void TForm::WsMouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  Application->Guard([&] {
    TControl* target = MouseTarget(x, y);
    if (button == TMouseButton::mbLeft) {
      // Set before the MouseDown hook runs, so that RemoveControl can clear it if a handler
      // removes the control.
      pressed_ = target;
      if (target != this && target->CapturesMouse() && !captured_) {
        captured_ = target;
        WS().SetCapture(Handle());
      }
    }
    const TPoint p = Local(target, this, x, y);
    target->MouseDown(button, shift, p.X, p.Y);
  });
}

void TForm::WsMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
  ShowPointerAt(x, y);
  Application->Guard([&] {
    TControl* target = MouseTarget(x, y);
    const TPoint p = Local(target, this, x, y);
    target->MouseMove(shift, p.X, p.Y);
  });
}

void TForm::WsMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  Application->Guard([&] {
    // Looked up before the capture is dropped, so a control dragged from still gets its release.
    TControl* target = MouseTarget(x, y);
    if (button == TMouseButton::mbLeft && captured_) {
      captured_ = nullptr;
      WS().ReleaseCapture();
    }
    const TPoint p = Local(target, this, x, y);
    target->MouseUp(button, shift, p.X, p.Y);
    if (button == TMouseButton::mbLeft) {
      TControl* under = ControlAt(x, y);
      // A click needs press and release on the same control, or both on bare form. The bounds test
      // matters for the form, which would otherwise count as hit by a release outside the window.
      const bool click = pressed_ && pressed_ == (under ? under : this) && x >= 0 && y >= 0 &&
                         x < ClientWidth() && y < ClientHeight();
      TControl* clicked = pressed_;
      // Cleared before Click, because the handler may run a message loop of its own and the old
      // press must not linger into it.
      pressed_ = nullptr;
      if (click) clicked->Click();
    } else if (button == TMouseButton::mbRight) {
      PopupAt(target, x, y);
    }
  });
}

void TForm::PopupAt(TControl* target, std::int32_t x, std::int32_t y) {
  // The control's own menu wins. If that one has AutoPopup off, nothing opens, and the form's menu
  // is not tried.
  TPopupMenu* menu = target->PopupMenu() ? target->PopupMenu() : PopupMenu();
  if (!menu || !menu->AutoPopup()) return;
  const TPoint at = ClientToScreen({x, y});
  menu->Popup(at.X, at.Y);
}

void TForm::WsActivate() {
  Application->Guard([&] {
    if (OnActivate) OnActivate(this);
  });
}

bool TForm::WsCloseRequest() {
  // Stays false unless TryClose runs to its end and agrees.
  bool closed = false;
  Application->Guard([&] { closed = TryClose(); });
  return closed;
}

// The window is already gone, so OnCloseQuery is not asked. The modal case comes first because
// ShowModal's loop waits for a result.
void TForm::WsDestroyed() {
  Application->Guard([&] {
    if (modal_)
      modalResult_ = mrCancel;
    else if (Application->MainForm() == this)
      Application->Terminate();
    else
      Hide();
  });
}

bool TForm::WsQueryEndSession() {
  bool may = false;
  Application->Guard([&] { may = CloseQuery(); });
  return may;
}

void TForm::WsPaint(::Canvas& canvas) {
  canvas.FillRect({0, 0, ClientWidth(), ClientHeight()}, Color());
  canvas_.PaintOn(canvas);
  // List order is stacking order, and ControlAt relies on it. Controls draw in form coordinates,
  // as TImage does with Left and Top.
  for (TControl* c : controls_) {
    if (!c->Visible()) continue;
    canvas.ClipRect(c->BoundsRect());
    c->Paint(canvas);
  }
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const DibImage* image) {
  if (!image) return;
  // Keeps a copy, so the caller's image may go away. Only one picture is held: a second Draw
  // replaces the first, and it appears with the next WsPaint.
  picture_ = *image;
  at_ = {x, y};
  form_.Invalidate();
}

void TCanvas::PaintOn(Canvas& canvas) const {
  if (picture_) canvas.DrawBitmap(at_.X, at_.Y, *picture_);
}

// Climbs to the topmost parent. The result is null for a null control or when the top is not a
// form.
TForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return dynamic_cast<TForm*>(control);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  handle_ = WS().CreateAppWindow(title_, this);
}

bool TApplication::WsCloseRequest() {
  if (mainForm_) Guard([&] { mainForm_->Close(); });
  // The request is handed to the main form, whose own closing ends the program, so this window
  // itself refuses.
  return false;
}

TApplication::~TApplication() {
  // Owned forms go first, while the window that owns theirs still exists.
  DestroyComponents();
  WS().DestroyWindow(handle_);
}

void TApplication::SetTitle(const AnsiString& title) {
  title_ = title;
  WS().SetCaption(handle_, title);
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  // Ends when HandleMessage reports a quit, which ShowModal posts again if its own loop took it.
  while (WS().HandleMessage()) {
  }
}

void TApplication::Terminate() { WS().PostQuit(); }

void TApplication::FormShown() { WS().ShowWindow(handle_, ShowCommand::ShowNoActivate); }

void TApplication::ShowException(const AnsiString& message) {
  WS().ShowMessageBox(WS().ActiveWindow(), message, title_, MessageIcon::Error);
}
