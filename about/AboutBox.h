#pragma once
// The About box: picture, title, rule, the web page as a hover link, and credits.
#include <cstdint>

#include "components/C_ActLab.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

// Where InitAll puts things, from the labels' edges after they took their captions.
// The right edge R is the widest of title, author and URL, in unsigned 16-bit sums.
struct AboutLayout {
  std::int32_t MemoWidth;
  std::int32_t ClientWidth;
  std::int32_t ClientHeight;
  std::int32_t ButtonLeft;
  std::int32_t ButtonWidth;
};
AboutLayout LayOutAbout(const TRect& title, const TRect& author, const TRect& url,
                        const TRect& memo, std::int32_t imageLeft);

class TF_About : public TForm {
 public:
  explicit TF_About(TComponent* owner) : TForm(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TImage* IMG = nullptr;
  TLabel* L_TITLE = nullptr;
  TLabel* L_1 = nullptr;
  TLabel* L_AUTHOR = nullptr;
  TJotActiveLabel* AL_URL = nullptr;
  TMemo* M = nullptr;
  TButton* B_OK = nullptr;

  void InitAll(TObject* Sender);
  void ExitProc(TObject* Sender);
  void Send2Url(TObject* Sender);

  void PublishedMethods(std::vector<MethodEntry>& methods) override;
  void PublishedFields(std::vector<FieldEntry>& fields) override;
};

extern TF_About* F_About;
