/*
 * Shows the text over the active window, with an empty title while Application is null.
 */
#include "platform/dialogs.h"

#include "platform/forms.h"

void ShowMessage(const AnsiString& text) {
  WS().ShowMessageBox(WS().ActiveWindow(), text, Application ? Application->Title() : AnsiString(),
                      MessageIcon::Plain);
}
