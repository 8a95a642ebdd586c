#include "app/Flonk_U.h"

#include "app/VarConst.h"
#include "platform/program.h"
#include "platform/sysutils.h"
#include "platform/winapi.h"

TF_Flonkie* F_Flonkie = nullptr;
std::uint8_t Speed = 0;

namespace {
std::int32_t Wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
}  // namespace

TPoint DriftStep(TPoint position, std::uint8_t speed, TSize client, TSize screen) {
  std::int32_t left = Wrap(std::int64_t{position.X} + speed);
  std::int32_t top = Wrap(std::int64_t{position.Y} - speed);
  if (left > screen.cx) left = Wrap(-std::int64_t{client.cx});
  if (top < Wrap(-std::int64_t{client.cy})) top = Wrap(std::int64_t{screen.cy} + client.cy);
  return {left, top};
}

std::int32_t RandomPlace(std::int32_t room) { return room > 0 ? Random(room) : 0; }

void CheckInstance() {
  Windows::CreateFileMappingA(Windows::INVALID_HANDLE_VALUE, nullptr, Windows::PAGE_READONLY, 0, 32,
                              ProgramName);
  if (Windows::GetLastError() != 0) Halt();
}

const ClassInfo& TF_Flonkie::Class() {
  static const ClassInfo info{"TF_Flonkie", &TForm::Class(), nullptr, {}};
  return info;
}

void TF_Flonkie::PublishedFields(std::vector<FieldEntry>& fields) {
  fields.push_back(Field("Img", Img));
  fields.push_back(Field("Timer", Timer));
  fields.push_back(Field("PAL", PAL));
  fields.push_back(Field("PAM", PAM));
}

void TF_Flonkie::PublishedMethods(std::vector<MethodEntry>& methods) {
  methods.push_back(Method("InitAll", this, &TF_Flonkie::InitAll));
  methods.push_back(Method("TimeProc", this, &TF_Flonkie::TimeProc));
  methods.push_back(Method("HideFromBar", this, &TF_Flonkie::HideFromBar));
  methods.push_back(Method("ExitProc", this, &TF_Flonkie::ExitProc));
}

void TF_Flonkie::InitAll(TObject*) {
  CheckInstance();
  Timer->SetEnabled(true);
  Img->SetLeft(0);
  Img->SetTop(0);
  SetClientWidth(Img->Width());
  SetClientHeight(Img->Height());
  // The outline first; the window itself is created only after it.
  const Windows::HRGN region = PAM->LoadRegion("FlonkRegion", "RGN");
  Windows::SetWindowRgn(Handle(), region, true);
  PAL->SetAlign(TAlign::alClient);
  PAL->SetCaption("");
  Randomize();
  Speed = static_cast<std::uint8_t>(Random(2) + 2);
  SetLeft(RandomPlace(Screen->Width() - ClientWidth()));
  SetTop(RandomPlace(Screen->Height() - ClientHeight()));
}

void TF_Flonkie::TimeProc(TObject*) {
  const TPoint to = DriftStep({Left(), Top()}, Speed, {ClientWidth(), ClientHeight()},
                              {Screen->Width(), Screen->Height()});
  SetBounds(to.X, to.Y, Img->Width(), Img->Height());
}

void TF_Flonkie::HideFromBar(TObject*) {
  Windows::ShowWindow(Application->Handle(), Windows::SW_HIDE);
}

void TF_Flonkie::ExitProc(TObject*) { Halt(1); }
