// The demo program's forms, one per issue of the tree view family.
#pragma once

#include <string>

#include "ExtCtrls.h"
#include "Forms.h"
#include "HTMLRender.h"
#include "KlHintWnd.h"
#include "KlScrollBar.h"
#include "StdCtrls.h"

class TKlTree;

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

// Custom scroll bars in their looks: flat, raised, the three kinds of second
// buttons, an owner-drawn thumb, a disabled bar, and a vertical bar whose
// thumb is held so that its track hint shows.
class TScrollBarsForm : public TForm {
  KL_CLASS(TScrollBarsForm, TForm)
 public:
  explicit TScrollBarsForm(TComponent* AOwner);

 protected:
  void Paint() override;

 private:
  void DrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R, kl::TKlScrollBarPart Part,
                bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw);
  void HintNeeded(TObject* Sender, int TrackPosition, kl::TKlFString& Hint);
  void HoldThumb(TObject* Sender);

  kl::TKlScrollBar* bars_[7] = {};
  kl::TKlScrollBar* vertical_ = nullptr;
  TTimer* holdTimer_ = nullptr;
  bool held_ = false;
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

// A three-column tree of accounts: striped rows, a selected row shown over
// the whole row, a locked first column with the others scrolled under it, a
// password column, an HTML caption and divider lines.
class TTreeRowsForm : public TForm {
  KL_CLASS(TTreeRowsForm, TForm)
 public:
  explicit TTreeRowsForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  TKlTree* tree_ = nullptr;
};

// The report dialog's check-box tree of groups and accounts: lines, expand
// buttons, images, check boxes some of them checked, a grayed three-state
// box, a disabled box and a group of radio buttons.
class TTreeChecksForm : public TForm {
  KL_CLASS(TTreeChecksForm, TForm)
 public:
  explicit TTreeChecksForm(TComponent* AOwner);
};

// The check-box tree under the mouse: once shown, the form clicks a check
// box, expands a group by its button, frames three rows and leaves the
// pointer over a row, listing the tree's events beside it.
class TTreeMouseForm : public TForm {
  KL_CLASS(TTreeMouseForm, TForm)
 public:
  explicit TTreeMouseForm(TComponent* AOwner);

 protected:
  void Paint() override;

 private:
  void Replay(TObject* Sender);

  TKlTree* tree_ = nullptr;
  TListBox* log_ = nullptr;
  TTimer* timer_ = nullptr;
  bool replayed_ = false;
};

// Click sorting: a tree sorted by a number column descending, ties broken by
// the main column as an extra sort section, with three rows selected.
class TTreeSortingForm : public TForm {
  KL_CLASS(TTreeSortingForm, TForm)
 public:
  explicit TTreeSortingForm(TComponent* AOwner);
};

// A two-column tree whose main column is too narrow for one entry: the
// entry's line hint shows its whole text over the cell.
class TTreeLineHintsForm : public TForm {
  KL_CLASS(TTreeLineHintsForm, TForm)
 public:
  explicit TTreeLineHintsForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  void PointerRests(TObject* Sender);

  TKlTree* tree_ = nullptr;
  TTimer* restTimer_ = nullptr;
};
