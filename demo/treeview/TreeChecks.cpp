/*
 * Fills a check-box tree with groups and accounts in the states such a box can have, above an OK
 * and a Cancel button. The constructor draws two pictures into an image list, adds the items
 * through a local helper while the tree is in its updating state, then opens the top-level groups.
 * The form owns all controls and keeps no pointers to them.
 */
#include "DemoForms.h"
#include "ImgList.h"
#include "KlTreeControl.h"
#include "StdCtrls.h"

namespace {

// A 16 x 16 picture on a white surround, which the list masks out.
void AddPicture(TCustomImageList* List, bool Folder) {
  TBitmap b;
  b.SetSize(16, 16);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  // The whole square is painted white first, because white is the mask color: whatever the shapes
  // below leave uncovered turns transparent.
  c->FillRect(TRect(0, 0, 16, 16));
  c->Pen()->SetColor(static_cast<TColor>(RGB(96, 96, 96)));
  if (Folder) {
    c->Brush()->SetColor(static_cast<TColor>(RGB(240, 200, 80)));
    c->Rectangle(1, 4, 15, 14);
    // The small tab is drawn after the body and overlaps its top edge by a pixel, so the two read
    // as one folder.
    c->Rectangle(1, 2, 7, 5);
  } else {
    c->Brush()->SetColor(static_cast<TColor>(RGB(90, 140, 210)));
    c->Ellipse(2, 2, 9, 9);
    c->Rectangle(6, 6, 14, 9);
    c->Rectangle(11, 8, 13, 12);
  }
  List->AddMasked(&b, clWhite);
}

}  // namespace

TTreeChecksForm::TTreeChecksForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 360, 400);
  SetColor(clBtnFace);
  TLabel* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(12, 10, 330, 16);
  label->SetCaption("Groups and accounts to put in the report:");

  TCustomImageList* images = Create<TCustomImageList>(this);
  // The order fixes the image indexes: the folder becomes 0 and the other picture 1, as the add
  // helper below expects.
  AddPicture(images, true);
  AddPicture(images, false);

  TKlTree* tree = Create<TKlTree>(this);
  tree->SetParent(this);
  tree->SetUseXPThemes(false);
  tree->SetBounds(12, 30, 330, 290);
  tree->SetBkColor(clWindow);
  tree->SetImages(images);
  tree->SetShowRoot(true);
  tree->SetShowCheckboxes(true);
  tree->SetLinesColor(clGrayText);
  tree->SetUpdating(true);
  // Gives each new item a check box and a picture by its kind, and returns it so that the caller
  // can change the state at once. A null parent makes a top-level item.
  auto add = [&](TKlTreeItem* Parent, const wchar_t* Text, bool Group) {
    TKlTreeItem* item = tree->Items()->AddChild(Parent, Text);
    item->SetShowCheckBox(true);
    item->SetImageIndex(Group ? 0 : 1);
    return item;
  };
  TKlTreeItem* personal = add(nullptr, L"Personal", true);
  add(personal, L"Mail", false)->SetChecked(true);
  TKlTreeItem* banking = add(personal, L"Banking", true);
  // Grayed is a third state beside checked and unchecked, so the box is made three-state before
  // the state is set.
  banking->SetCheckBoxType(cbtThreeState);
  banking->SetCheckBoxState(cbGrayed);
  add(banking, L"Savings bank", false)->SetChecked(true);
  add(banking, L"Credit card", false);
  add(personal, L"Library", false);
  TKlTreeItem* work = add(nullptr, L"Work", true);
  work->SetChecked(true);
  add(work, L"Intranet", false)->SetChecked(true);
  TKlTreeItem* router = add(work, L"Router", false);
  router->SetChecked(true);
  router->SetCheckBoxEnabled(false);
  TKlTreeItem* format = add(nullptr, L"Report format", true);
  // The helper has given this heading a check box; it is taken away again, since only the radio
  // buttons below it are to be chosen.
  format->SetShowCheckBox(false);
  const wchar_t* formats[] = {L"Plain list", L"Table", L"Table with notes"};
  for (int i = 0; i < 3; ++i) {
    TKlTreeItem* item = add(format, formats[i], false);
    // Replaces the index 1 set by the helper, so the radio items carry no picture.
    item->SetImageIndex(-1);
    item->SetCheckBoxType(cbtRadioButton);
    if (i == 1) item->SetChecked(true);
  }
  add(nullptr, L"Old accounts", true);
  // Items added with a null parent are children of the tree's root, so this walk meets the four
  // top-level groups.
  for (TKlTreeItem* t = tree->Items()->Root()->GetFirstChild(); t; t = t->GetNextSibling())
    t->Expand(true);
  tree->SetUpdating(false);

  const char* captions[] = {"OK", "Cancel"};
  for (int i = 0; i < 2; ++i) {
    TButton* button = Create<TButton>(this);
    button->SetParent(this);
    // The buttons start at 186 and 266, 5 pixels apart, and the second ends at 341, next to the
    // tree's right edge at 342.
    button->SetBounds(186 + i * 80, 330, 75, 25);
    button->SetCaption(captions[i]);
  }
}
