#pragma once
// TJotScootle: a label that drags the form it sits on.
#include "platform/classes.h"
#include "platform/stdctrls.h"

// Where a drag step puts the form: its present position moved by the cursor's
// offset from the press point (32-bit wrap-around, as the window system computes).
TPoint DragTarget(TPoint form, TPoint cursor, TPoint down);

class TJotScootle : public TLabel {
 public:
  explicit TJotScootle(TComponent* owner) : TLabel(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  TStrings* About() const { return FAbout; }
  // Shows who made the label; the value itself is discarded.
  void SetAbout(TStrings* value);

  void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;

  bool IsMoving() const { return Moving; }

 private:
  std::int32_t FormLeft = 0;
  std::int32_t FormTop = 0;
  std::int32_t FormWidth = 0;
  std::int32_t FormHeight = 0;
  std::int32_t DownX = 0;
  std::int32_t DownY = 0;
  bool Moving = false;
  WindowHandle FormHandle = 0;
  TStrings* FAbout = nullptr;
};
