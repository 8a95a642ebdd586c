/*
 * Fills and sizes the About form when it is set up. InitAll writes the captions first, passes the
 * resulting control rectangles to LayOutAbout, then applies the returned numbers to the memo, the
 * form and the button. The published tables pair text names with the form's fields and handlers.
 */
#include "about/AboutBox.h"

#include "app/VarConst.h"
#include "util/Jotdelv1.h"

TF_About* F_About = nullptr;

AboutLayout LayOutAbout(const TRect& title, const TRect& author, const TRect& url,
                        const TRect& memo, std::int32_t imageLeft) {
  const auto edge = [](const TRect& r) {
    // Both terms are cut to 16 bits before adding: a Left of -8 counts as 65528, and with a Width
    // of 20 the sum wraps to 12.
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(r.Left) +
                                      static_cast<std::uint16_t>(r.Width()));
  };
  std::uint16_t right = edge(title);
  if (edge(author) > right) right = edge(author);
  if (edge(url) > right) right = edge(url);
  // With right edges 200, 180 and 240, memo left 100 and image left 8, the memo gets 140, the
  // client 248 and the button 232, so memo and button both end at 240.
  return {right - memo.Left, right + 8, memo.Top + memo.Height() + 8, imageLeft, right - imageLeft};
}

const ClassInfo& TF_About::Class() {
  static const ClassInfo info{"TF_About", &TForm::Class(), nullptr, {}};
  return info;
}

void TF_About::PublishedFields(std::vector<FieldEntry>& fields) {
  fields.push_back(Field("IMG", IMG));
  fields.push_back(Field("L_TITLE", L_TITLE));
  fields.push_back(Field("L_1", L_1));
  fields.push_back(Field("L_AUTHOR", L_AUTHOR));
  fields.push_back(Field("AL_URL", AL_URL));
  fields.push_back(Field("M", M));
  fields.push_back(Field("B_OK", B_OK));
}

void TF_About::PublishedMethods(std::vector<MethodEntry>& methods) {
  methods.push_back(Method("InitAll", this, &TF_About::InitAll));
  methods.push_back(Method("ExitProc", this, &TF_About::ExitProc));
  methods.push_back(Method("Send2Url", this, &TF_About::Send2Url));
}

void TF_About::InitAll(TObject*) {
  SetColor(IMG->Pixel(1, 1));
  SetCaption("About");
  L_TITLE->SetCaption(ProgramTitle);
  L_AUTHOR->SetCaption("");
  L_1->SetCaption(RepeatChar(30, '-'));
  AL_URL->SetCaption(ProgramURL);
  AL_URL->SetCmdExec(ProgramURL);
  const AboutLayout layout = LayOutAbout(L_TITLE->BoundsRect(), L_AUTHOR->BoundsRect(),
                                         AL_URL->BoundsRect(), M->BoundsRect(), IMG->Left());
  M->SetWidth(layout.MemoWidth);
  // Color() is the picture's corner pixel taken above, so the memo blends into the form.
  M->SetColor(Color());
  M->SetBorderStyle(TBorderStyle::bsNone);
  SetClientWidth(layout.ClientWidth);
  SetClientHeight(layout.ClientHeight);
  B_OK->SetLeft(layout.ButtonLeft);
  B_OK->SetWidth(layout.ButtonWidth);
}

void TF_About::ExitProc(TObject*) { Close(); }

void TF_About::Send2Url(TObject*) {
  AL_URL->ExecCmd();
  ExitProc(this);
}
