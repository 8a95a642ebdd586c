/*
 * Turns a press on the label into a drag of the form it sits on. MouseDown records the press point
 * and the form's handle and size, MouseMove shifts the form, and MouseUp ends the drag. Each of
 * the three then passes the event on to TLabel.
 */
#include "components/C_MovLab.h"

#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/properties.h"
#include "platform/sysutils.h"
#include "platform/winapi.h"

namespace {
// The component's own maker, shown by its About property wherever it is used.
const AnsiString kAuthor = "the Flonkie developers";
}  // namespace

// With the form at 100, a press at 10 and the cursor now at 15, the form goes to 105. The label
// travels with it, so the same cursor then reads 10 again and the next step adds nothing.
TPoint DragTarget(TPoint form, TPoint cursor, TPoint down) {
  return {Wrap32(std::int64_t{form.X} + cursor.X - down.X),
          Wrap32(std::int64_t{form.Y} + cursor.Y - down.Y)};
}

const ClassInfo& TJotScootle::Class() {
  static const ClassInfo info{
      "TJotScootle",
      &TLabel::Class(),
      &CreateComponent<TJotScootle>,
      {{"About",
        [](TComponent& self, const LayoutValue&, LoadContext&) {
          // The stored value is ignored and only the message is shown. The getter below yields
          // nothing, so there is no value to write back.
          static_cast<TJotScootle&>(self).SetAbout(nullptr);
        },
        [](const TComponent&) -> std::optional<LayoutValue> { return std::nullopt; },
        std::nullopt}}};
  return info;
}

void TJotScootle::SetAbout(TStrings*) {
  ShowMessage("Scootle v1.1" + AnsiString(1, '\x1E') + "by " + kAuthor);
}

void TJotScootle::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X,
                            std::int32_t Y) {
  // Off a form there is nothing to drag; the label still reports the press.
  if (TForm* form = GetParentForm(this)) {
    // SetWindowPos takes a size as well as a position, so the size at the press is kept and handed
    // back on each move.
    FormWidth = form->Width();
    FormHeight = form->Height();
    FormHandle = form->Handle();
    Moving = true;
    DownX = X;
    DownY = Y;
  }
  TLabel::MouseDown(Button, Shift, X, Y);
}

void TJotScootle::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
  TForm* form = GetParentForm(this);
  if (Moving && form) {
    FormLeft = form->Left();
    FormTop = form->Top();
    const TPoint to = DragTarget({FormLeft, FormTop}, {X, Y}, {DownX, DownY});
    Windows::SetWindowPos(FormHandle, Windows::HWND_TOP, to.X, to.Y, FormWidth, FormHeight,
                          Windows::SWP_SHOWWINDOW);
  }
  TLabel::MouseMove(Shift, X, Y);
}

void TJotScootle::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  // Any button's release ends the drag, just as any button's press starts it.
  Moving = false;
  TLabel::MouseUp(Button, Shift, X, Y);
}
