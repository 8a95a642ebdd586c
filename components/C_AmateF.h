#pragma once
// TJotAMForm: a blank form for an animated mate, built from its stored layout.
#include "platform/forms.h"

class TJotAMForm : public TForm {
 public:
  explicit TJotAMForm(TComponent* owner) : TForm(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }
};

extern TJotAMForm* JotAMForm;
