#pragma once
// The mascot window: shaped, always on top, drifting up and to the right.
#include <cstdint>

#include "components/C_AMate.h"
#include "components/C_MovLab.h"
#include "platform/extctrls.h"
#include "platform/forms.h"

class TF_Flonkie : public TForm {
 public:
  explicit TF_Flonkie(TComponent* owner) : TForm(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TImage* Img = nullptr;
  TTimer* Timer = nullptr;
  TJotScootle* PAL = nullptr;
  TJOTAnimMate* PAM = nullptr;

  void InitAll(TObject* Sender);
  void TimeProc(TObject* Sender);
  void HideFromBar(TObject* Sender);
  void ExitProc(TObject* Sender);

  void PublishedMethods(std::vector<MethodEntry>& methods) override;
  void PublishedFields(std::vector<FieldEntry>& fields) override;
};

extern TF_Flonkie* F_Flonkie;
// The drift step in pixels per tick on both axes; 0 until InitAll sets it.
extern std::uint8_t Speed;

// Ends a second copy of the program before it shows anything.
void CheckInstance();

// One drift tick's new position (32-bit wrap-around arithmetic): a step up and to
// the right; past the right edge it re-enters from the left, above the top it
// comes back one window height below the bottom.
TPoint DriftStep(TPoint position, std::uint8_t speed, TSize client, TSize screen);

// A random coordinate that keeps the window on a screen `room` pixels larger than
// it; 0 where the screen is not larger.
std::int32_t RandomPlace(std::int32_t room);
