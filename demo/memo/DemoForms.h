// The demo program's forms, one per issue of the rich memo family.
#pragma once

#include "Forms.h"
#include "LoomMemo.h"

// Release notes as the update dialog shows them: coloured section keywords,
// bold and italic formatted text, a selection, non-printing marks and the
// right margin line.
class TMemoPaintingForm : public TForm {
  KL_CLASS(TMemoPaintingForm, TForm)
 public:
  explicit TMemoPaintingForm(TComponent* AOwner);

 private:
  TLoomMemo* memo_ = nullptr;
};
