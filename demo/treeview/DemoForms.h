// The demo program's forms, one per issue of the tree view family.
#pragma once

#include "Forms.h"
#include "HTMLRender.h"
#include "KlHintWnd.h"

// Three HTML captions drawn by the caption renderer, and an HTML hint window
// shown beside them.
class THTMLCaptionsForm : public TForm {
  KL_CLASS(THTMLCaptionsForm, TForm)
 public:
  explicit THTMLCaptionsForm(TComponent* AOwner);
  void BeforeDestruction() override;

 protected:
  void Paint() override;

 private:
  void ShowHint();

  kl::TKlHTMLRender* render_ = nullptr;
  kl::TKlHintWindow* hint_ = nullptr;
  bool hintShown_ = false;
};

// Four advanced combo boxes: not flat, flat without focus, flat with the
// focus, and a flat transparent button.
class TAdvancedComboForm : public TForm {
  KL_CLASS(TAdvancedComboForm, TForm)
 public:
  explicit TAdvancedComboForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  TWinControl* focused_ = nullptr;
};

// A visible header: sort arrows both ways, an expandable section with a
// lookup button, a filter section, a locked first section scrolled over, an
// image section and an HTML caption.
class THeaderForm : public TForm {
  KL_CLASS(THeaderForm, TForm)
 public:
  explicit THeaderForm(TComponent* AOwner);
};
