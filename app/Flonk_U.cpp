#include "app/Flonk_U.h"

#include "about/AboutBox.h"
#include "app/VarConst.h"
#include "app/startup_switch.h"
#include "platform/program.h"
#include "platform/sysutils.h"
#include "platform/winapi.h"
#include "util/Jotdelv1.h"

TF_Flonkie* F_Flonkie = nullptr;
std::uint8_t Speed = 0;

AnsiString RunValueFor(const AnsiString& path) {
  return path.find(' ') == AnsiString::npos ? path : '"' + path + '"';
}

bool NamesExecutable(const AnsiString& stored, const AnsiString& path) {
  const AnsiString a = UpperStr(stored);
  const AnsiString b = UpperStr(path);
  // No known path names nothing, not even an empty value.
  return !b.empty() && (a == b || a == '"' + b + '"');
}

std::int32_t RandomPlace(std::int32_t room) { return room > 0 ? Random(room) : 0; }

std::uint8_t RandomSpeed() {
  return static_cast<std::uint8_t>(MinSpeed + Random(MaxSpeed - MinSpeed + 1));
}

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
  fields.push_back(Field("PopM1", PopM1));
  fields.push_back(Field("M_TITLE", M_TITLE));
  fields.push_back(Field("M_N1", M_N1));
  fields.push_back(Field("M_Exit", M_Exit));
  fields.push_back(Field("M_N2", M_N2));
  fields.push_back(Field("m_lww", m_lww));
  fields.push_back(Field("M_URL", M_URL));
  fields.push_back(Field("PAM", PAM));
}

void TF_Flonkie::PublishedMethods(std::vector<MethodEntry>& methods) {
  methods.push_back(Method("InitAll", this, &TF_Flonkie::InitAll));
  methods.push_back(Method("TimeProc", this, &TF_Flonkie::TimeProc));
  methods.push_back(Method("HideFromBar", this, &TF_Flonkie::HideFromBar));
  methods.push_back(Method("ExitProc", this, &TF_Flonkie::ExitProc));
  methods.push_back(Method("LoadWWinzoz", this, &TF_Flonkie::LoadWWinzoz));
  methods.push_back(Method("SendToWeb", this, &TF_Flonkie::SendToWeb));
  methods.push_back(Method("ExitProc2", this, &TF_Flonkie::ExitProc2));
  methods.push_back(Method("ExitQuery", this, &TF_Flonkie::ExitQuery));
  methods.push_back(Method("ShowAbout", this, &TF_Flonkie::ShowAbout));
}

void TF_Flonkie::InitAll(TObject*) {
  CheckInstance();
  M_URL->SetHint(ProgramURL);
  M_TITLE->SetCaption(ProgramTitle);
  // An unreadable Run value is reported, but the mascot still comes up, whatever the
  // failure (out of memory too).
  Application->Guard([this] { CheckRunValue(); });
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
  Speed = RandomSpeed();
  SetLeft(RandomPlace(Screen->Width() - ClientWidth()));
  SetTop(RandomPlace(Screen->Height() - ClientHeight()));
}

void TF_Flonkie::TimeProc(TObject*) {
  const TPoint to = DriftStep({Left(), Top()}, Speed, {ClientWidth(), ClientHeight()},
                              Screen->Width(), [] { return Screen->Height(); });
  SetBounds(to.X, to.Y, Img->Width(), Img->Height());
}

void TF_Flonkie::HideFromBar(TObject*) {
  Windows::ShowWindow(Application->Handle(), Windows::SW_HIDE);
}

void TF_Flonkie::ExitProc(TObject*) { Halt(1); }

void TF_Flonkie::CheckRunValue() {
  const AnsiString stored = ReadRegValue(RunRoot, RunKey, ProgramName, "");
  // Ours, and not turned off by the system's own switch: only then does it start at log-in.
  if (NamesExecutable(stored, ParamStr(0)) && !RunEntrySwitchedOff(ProgramName))
    m_lww->SetChecked(true);
}

void TF_Flonkie::LoadWWinzoz(TObject*) {
  if (m_lww->Checked()) {
    DeleteRegValue(RunRoot, RunKey, ProgramName);
    m_lww->SetChecked(false);
  } else {
    const AnsiString path = ParamStr(0);
    // Nothing to start at log-in: say so rather than write a value that names nothing.
    if (path.empty())
      throw EInvalidOperation("The program's own file cannot be found: nothing to start at log-in");
    WriteRegValue(RunRoot, RunKey, ProgramName, RunValueFor(path));
    SwitchRunEntryOn(ProgramName);  // or it would still not start at log-in
    m_lww->SetChecked(true);
  }
}

void TF_Flonkie::SendToWeb(TObject*) {
  Windows::ShellExecuteA(0, nullptr, M_URL->Hint(), "", "", Windows::SW_SHOWNORMAL);
}

// The drift timer is off while the About box is up: the box is modal, but its loop still
// delivers the mascot's ticks. ShowAbout switches it back on when the box closes; the Exit
// sequence (ExitProc2) leaves it off, since the program ends when its box closes.
void TF_Flonkie::ShowAbout(TObject*) {
  Timer->SetEnabled(false);
  F_About->ShowModal();
  if (endWhenAboutCloses_) Halt(1);
  Timer->SetEnabled(true);
}

void TF_Flonkie::ExitProc2(TObject*) {
  Timer->SetEnabled(false);  // for good: see ShowAbout
  Hide();
  F_About->ShowModal();
  Halt(1);
}

void TF_Flonkie::ExitQuery(TObject*, bool& CanClose) {
  // The box cannot be shown twice: end when the one that is open closes.
  if (F_About->Modal()) {
    endWhenAboutCloses_ = true;
    CanClose = false;
    return;
  }
  ExitProc2(this);
}
