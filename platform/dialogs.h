#pragma once
#include "platform/types.h"

// A modal box with the text and one OK button, titled with the application's title;
// returns when the user closes it.
void ShowMessage(const AnsiString& text);
