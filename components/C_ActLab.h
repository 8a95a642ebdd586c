#pragma once
// TJotActiveLabel: a label that shows its active colours while the cursor is over
// it, found by polling, and hands its command to the shell when clicked.
#include "platform/extctrls.h"
#include "platform/stdctrls.h"

// The hover test in the label's client coordinates: the bounds are inclusive, so the
// live area reaches one pixel beyond the right and bottom edges.
bool CursorOver(TPoint client, std::int32_t width, std::int32_t height);

class TJotActiveLabel : public TLabel {
 public:
  explicit TJotActiveLabel(TComponent* owner);
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TColor ActiveColor() const { return FActiveColor; }
  void SetActiveColor(TColor v) { FActiveColor = v; }
  TColor NotActiveColor() const { return FNotActiveColor; }
  void SetNotActiveColor(TColor v) { FNotActiveColor = v; }
  TColor ActiveBKColor() const { return FActiveBKColor; }
  void SetActiveBKColor(TColor v) { FActiveBKColor = v; }
  TColor NotActiveBKColor() const { return FNotActiveBKColor; }
  void SetNotActiveBKColor(TColor v) { FNotActiveBKColor = v; }
  const AnsiString& CmdExec() const { return FCmdExec; }
  void SetCmdExec(const AnsiString& v) { FCmdExec = v; }

  void ClickProc(TObject* Sender);
  void ExecCmd();
  void HoverProc(TObject* Sender);

  TTimer* HoverTimer = nullptr;

 private:
  AnsiString FCmdExec;
  TColor FNotActiveColor;
  TColor FActiveColor;
  TColor FNotActiveBKColor = clBlack;
  TColor FActiveBKColor = clBlack;
};
