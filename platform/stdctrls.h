#pragma once
// Text controls painted by the portable layer.
#include "platform/controls.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

  void Paint(Canvas& canvas) override;
  void Loaded() override;

 protected:
  void TextChanged() override;
  void FontChanged() override;

 private:
  // Follows the caption in the label's font; an empty caption measures as one space.
  void AdjustBounds();
  bool autoSize_ = true;
  bool transparent_ = false;
};

// The caption as shown: '&' marks an access key and is not drawn; "&&" is one '&'.
AnsiString DisplayText(const AnsiString& caption);
