#pragma once
// Text controls painted by the portable layer.
#include "platform/classes.h"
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

enum class TBorderStyle { bsNone, bsSingle };

// A read-only text box painted by the portable layer; a disabled one shows grey text.
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* owner);
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }

  const TStrings& Lines() const { return lines_; }
  void SetLines(const TStrings& lines);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  void Paint(Canvas& canvas) override;

 private:
  TStrings lines_;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool readOnly_ = false;
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner) : TControl(owner) {}
  static const ClassInfo& Class();
  const ClassInfo& ClassType() const override { return Class(); }
  void Paint(Canvas& canvas) override;
};
