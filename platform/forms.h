#pragma once
// Forms (native windows built from stored layouts), the application object and the screen.
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/sysutils.h"
#include "platform/widgetset.h"

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poDesktopCenter, poScreenCenter };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

constexpr int mrNone = 0;
constexpr int mrCancel = 2;

// A form's surface for drawing outside its paint. The last picture drawn stays as
// the form's drawn picture: painted over the background and under the controls at
// every repaint, so it comes back when the window is uncovered.
class TCanvas {
 public:
  explicit TCanvas(TForm& form) : form_(form) {}
  // Replaces the drawn picture with a copy of `image` at (x, y); null draws nothing.
  void Draw(std::int32_t x, std::int32_t y, const DibImage* image);
  const DibImage* Picture() const { return picture_ ? &*picture_ : nullptr; }

 private:
  friend class TForm;
  void PaintOn(Canvas& canvas) const;
  TForm& form_;
  std::optional<DibImage> picture_;
  TPoint at_;
};

class TForm : public TControl, private WindowEvents {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  // The native window, created when first needed.
  WindowHandle Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  // Inline, as the drift reads them at every tick.
  std::int32_t ClientWidth() const {
    const TRect in = Insets();
    return Width() - in.Left - in.Right;
  }
  std::int32_t ClientHeight() const {
    const TRect in = Insets();
    return Height() - in.Top - in.Bottom;
  }
  void SetClientWidth(std::int32_t w);
  void SetClientHeight(std::int32_t h);
  TPoint ClientToScreen(TPoint p) const override;
  void Invalidate() override;
  TCanvas* Canvas() { return &canvas_; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v) {
    borderStyle_ = v;
    insets_.reset();
  }
  std::uint8_t BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(std::uint8_t v) {
    borderIcons_ = v;
    insets_.reset();
  }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v) { formStyle_ = v; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }

  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void Close();
  int ShowModal();
  bool Modal() const { return modal_; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;

  // Builds the form from its stored layout (named after its class), then runs OnCreate.
  void InitInstance();

  // Controls on the form, in creation order (later ones lie above earlier ones).
  const std::vector<TControl*>& Controls() const { return controls_; }
  void InsertChild(TComponent* child) override;  // controls get the form as parent
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void Realign();
  void Loaded() override;
  // The form's or a control's Cursor changed: the pointer shows it if it is there.
  void CursorChanged();

 protected:
  void BeforeDestruction() override;
  void Changed() override;
  void FontChanged() override;
  void TextChanged() override;

 private:
  WindowParams Params() const;
  TRect Insets() const {
    return borderStyle_ == TFormBorderStyle::bsNone ? TRect{} : BorderInsets();
  }
  TRect BorderInsets() const;  // asked of the backend once
  TControl* ControlAt(std::int32_t x, std::int32_t y) const;
  TControl* MouseTarget(std::int32_t x, std::int32_t y) const;
  // The cursor of the topmost control at a client point, else the form's own.
  TCursor CursorAt(std::int32_t x, std::int32_t y) const;
  void ShowPointerAt(std::int32_t x, std::int32_t y);
  bool CloseQuery();
  bool TryClose();  // false when OnCloseQuery said no
  void PopupAt(TControl* target, std::int32_t x, std::int32_t y);

  void WsPaint(::Canvas& canvas) override;
  void WsMouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void WsMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
  void WsMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void WsActivate() override;
  void WsMoved(const TRect& bounds) override;
  bool WsCloseRequest() override;
  void WsDestroyed() override;
  bool WsQueryEndSession() override;

  WindowHandle handle_ = 0;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  std::uint8_t borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  mutable std::optional<TRect> insets_;  // asked once: the poll converts points often
  TSize pendingClient_{-1, -1};
  bool shownOnce_ = false;
  bool modal_ = false;
  int modalResult_ = mrNone;
  std::vector<TControl*> controls_;
  TControl* captured_ = nullptr;  // takes every mouse event from a left press to its release
  TControl* pressed_ = nullptr;   // a left release over it is a click
  PointerShape pointer_ = PointerShape::Default;  // as the window has it
  TCanvas canvas_{*this};
};

class TApplication : public TComponent, private WindowEvents {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  void Initialize() {}
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& title);
  // The application's own top-level window: owner of the forms, carrier of the taskbar button.
  WindowHandle Handle() const { return handle_; }
  TForm* MainForm() const { return mainForm_; }

  template <class F>
  void CreateForm(F*& reference) {
    F* form = new F(this);
    reference = form;
    form->InitInstance();
    if (!mainForm_) {
      mainForm_ = form;
      form->Handle();
    }
  }
  void Run();
  void Terminate();

  // A form became visible: like any visible window of the program, the application
  // window shows (and with it the taskbar button) until someone hides it.
  void FormShown();

  // The standard handling of an error in an event handler: a box with its message.
  void ShowException(const AnsiString& message);
  // Runs an event handler under that handling; the process-ending signal passes through.
  template <class Fn>
  void Guard(Fn&& fn) {
    try {
      fn();
    } catch (const Exception& e) {
      ShowException(e.Message);
    } catch (const std::bad_alloc&) {
      ShowException("Out of memory");
    } catch (const std::exception& e) {
      ShowException(e.what());
    }
  }

 private:
  // Its own window asked to close: the main form is asked in its place.
  bool WsCloseRequest() override;
  bool WsQueryEndSession() override { return true; }
  void WsDestroyed() override {}
  void WsPaint(Canvas&) override {}
  void WsMouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) override {}
  void WsMouseMove(TShiftState, std::int32_t, std::int32_t) override {}
  void WsMouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) override {}
  void WsActivate() override {}
  void WsMoved(const TRect&) override {}

  AnsiString title_;
  WindowHandle handle_ = 0;
  TForm* mainForm_ = nullptr;
};

class TScreen {
 public:
  std::int32_t Width() const { return WS().ScreenWidth(); }
  std::int32_t Height() const { return WS().ScreenHeight(); }
};

// The form a control sits on (a form is its own), or null.
TForm* GetParentForm(TControl* control);

extern TApplication* Application;
extern TScreen* Screen;
