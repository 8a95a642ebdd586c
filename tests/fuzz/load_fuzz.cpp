// Loads arbitrary text into a form of every component class the program has, so the
// setters, their range checks, the class lookup and the reference fix-ups all see it.
// Refusing the input with EReadError is fine; anything else escaping is a finding.
#include <cstdint>
#include <string_view>

#include "components/C_AMate.h"
#include "components/C_ActLab.h"
#include "components/C_MovLab.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"
#include "platform/layout.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"
#include "platform/streaming.h"

namespace {

// Fields and handlers named as in the program's own layouts, so their text is a seed.
class TFuzzRoot : public TForm {
 public:
  using TForm::TForm;
  static const ClassInfo& Class() {
    static const ClassInfo info{"TFuzzRoot", &TForm::Class(), nullptr, {}};
    return info;
  }
  const ClassInfo& ClassType() const override { return Class(); }
  void PublishedFields(std::vector<FieldEntry>& f) override {
    f.push_back(Field("Img", Img));
    f.push_back(Field("Timer", Timer));
    f.push_back(Field("PAL", PAL));
    f.push_back(Field("PopM1", PopM1));
    f.push_back(Field("M_Exit", M_Exit));
    f.push_back(Field("PAM", PAM));
    f.push_back(Field("AL_URL", AL_URL));
    f.push_back(Field("L_TITLE", L_TITLE));
    f.push_back(Field("M", M));
    f.push_back(Field("B_OK", B_OK));
  }
  void PublishedMethods(std::vector<MethodEntry>& m) override {
    for (const char* name : {"InitAll", "TimeProc", "HideFromBar", "ExitProc", "LoadWWinzoz",
                             "SendToWeb", "ExitProc2", "ShowAbout", "Send2Url"})
      m.push_back(Method(name, this, &TFuzzRoot::Notify));
    m.push_back(Method("ExitQuery", this, &TFuzzRoot::CloseQuery));
    m.push_back(Method("MouseButton", this, &TFuzzRoot::MouseButton));
    m.push_back(Method("MouseMoved", this, &TFuzzRoot::MouseMoved));
  }

 private:
  void Notify(TObject*) {}
  void CloseQuery(TObject*, bool&) {}
  void MouseButton(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
  void MouseMoved(TObject*, TShiftState, std::int32_t, std::int32_t) {}
  TImage* Img = nullptr;
  TTimer* Timer = nullptr;
  TJotScootle* PAL = nullptr;
  TPopupMenu* PopM1 = nullptr;
  TMenuItem* M_Exit = nullptr;
  TJOTAnimMate* PAM = nullptr;
  TJotActiveLabel* AL_URL = nullptr;
  TLabel* L_TITLE = nullptr;
  TMemo* M = nullptr;
  TButton* B_OK = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LayoutObject layout;
  try {
    layout = ParseLayout(text);
  } catch (const EReadError&) {
    return 0;
  }
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* root = new TFuzzRoot(Application);
  try {
    LoadLayout(*root, layout);
    // What loaded must also paint and tick without harm. Painted only up to what a
    // screen can show (an 8K one, either way up): a stored size of millions of pixels
    // would measure the harness's memory and time, not find a fault.
    constexpr std::int64_t kLongSide = 7680, kShortSide = 4320;
    const std::int64_t w = root->Width(), h = root->Height();
    const bool onAScreen = w <= kLongSide && h <= kLongSide && w * h <= kLongSide * kShortSide;
    if (root->HandleAllocated() && onAScreen) Headless().Render(root->Handle());
    Headless().Advance(1000);
  } catch (const EReadError&) {
  }
  TComponent::Free(Application);
  Application = nullptr;
  return 0;
}
