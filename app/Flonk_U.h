#pragma once
// The mascot window: shaped, always on top, drifting up and to the right.
#include <concepts>
#include <cstdint>

#include "components/C_AMate.h"
#include "components/C_MovLab.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "platform/sysutils.h"

class TF_Flonkie : public TForm {
 public:
  explicit TF_Flonkie(TComponent* owner) : TForm(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TImage* Img = nullptr;
  TTimer* Timer = nullptr;
  TJotScootle* PAL = nullptr;
  TPopupMenu* PopM1 = nullptr;
  TMenuItem* M_TITLE = nullptr;
  TMenuItem* M_N1 = nullptr;
  TMenuItem* M_Exit = nullptr;
  TMenuItem* M_N2 = nullptr;
  TMenuItem* m_lww = nullptr;
  TMenuItem* M_URL = nullptr;
  TJOTAnimMate* PAM = nullptr;

  void InitAll(TObject* Sender);
  void TimeProc(TObject* Sender);
  void HideFromBar(TObject* Sender);
  void ExitProc(TObject* Sender);
  void LoadWWinzoz(TObject* Sender);
  void SendToWeb(TObject* Sender);
  void ExitProc2(TObject* Sender);
  void ExitQuery(TObject* Sender, bool& CanClose);
  void ShowAbout(TObject* Sender);

  void PublishedMethods(std::vector<MethodEntry>& methods) override;
  void PublishedFields(std::vector<FieldEntry>& fields) override;

 private:
  // Checks "Load with Windows" when the Run value names this executable.
  void CheckRunValue();
  // Set by a close request that came while the About box was open: the program
  // ends when that box closes.
  bool endWhenAboutCloses_ = false;
};

extern TF_Flonkie* F_Flonkie;
// The drift step in pixels per tick on both axes; 0 until InitAll sets it.
extern std::uint8_t Speed;

// Ends a second copy of the program before it shows anything.
void CheckInstance();

// One drift tick's new position (32-bit wrap-around arithmetic): a step up and to
// the right; past the right edge it re-enters from the left, above the top it
// comes back one window height below the bottom. The screen's height is read only
// then, when it is used: each read of a screen metric is a round trip to the system.
template <std::invocable ScreenHeight>
TPoint DriftStep(TPoint position, std::uint8_t speed, TSize client, std::int32_t screenWidth,
                 ScreenHeight screenHeight) {
  std::int32_t left = Wrap32(std::int64_t{position.X} + speed);
  std::int32_t top = Wrap32(std::int64_t{position.Y} - speed);
  if (left > screenWidth) left = Wrap32(-std::int64_t{client.cx});
  if (top < Wrap32(-std::int64_t{client.cy}))
    top = Wrap32(std::int64_t{std::int32_t{screenHeight()}} + client.cy);
  return {left, top};
}

// The Run value for an executable path: quoted when it holds a space, so that the
// command line cannot be read as a shorter path.
AnsiString RunValueFor(const AnsiString& path);
// Whether a stored Run value names `path`, ignoring the case of ASCII letters; never
// when the path is not known (empty).
bool NamesExecutable(const AnsiString& stored, const AnsiString& path);

// A drift step drawn from MinSpeed .. MaxSpeed, each as likely.
std::uint8_t RandomSpeed();

// A random coordinate that keeps the window on a screen `room` pixels larger than
// it; 0 where the screen is not larger.
std::int32_t RandomPlace(std::int32_t room);
