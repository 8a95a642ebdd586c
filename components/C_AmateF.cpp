/*
 * Defines the form's class record, without a creator function, and its global pointer.
 */
#include "components/C_AmateF.h"

TJotAMForm* JotAMForm = nullptr;

const ClassInfo& TJotAMForm::Class() {
  static const ClassInfo info{"TJotAMForm", &TForm::Class(), nullptr, {}};
  return info;
}
