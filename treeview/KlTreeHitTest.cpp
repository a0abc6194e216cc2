/*
 * Turns a point into a row's item, the part of the row that was hit and the header section. The
 * tree's GetItemAt shifts the point into the view's coordinates; the view finds the row by Y,
 * copies the tree's current settings and lets KlHitTestRow judge X. That function finds the column
 * first, and tries the text, pictures, check box and button unless another column holds the point.
 * SectionIndex is written only on a hit, so callers must set it beforehand.
 */
#include "KlTreeHitTest.h"

#include "KlTreeControl.h"
#include "KlTreeItem.h"

namespace {

// Left <= x < Left + Width.
bool Within(int X, int Left, int Width) { return X >= Left && X < Left + Width; }

int CheckBoxWidth(const TKlHitSettings& S, TKlTreeItem* Item) {
  if (!S.CustomCheckboxes) return S.CheckBoxSize;
  // The glyph bitmap holds six states side by side.
  return (Item->CheckBoxType() == cbtRadioButton ? S.RadioButtonGlyphWidth : S.CheckBoxGlyphWidth) /
         6;
}

bool HasButton(const TKlHitSettings& S, TKlTreeItem* Item) {
  // ShowButtons off rules out every button. With it on, an item without visible children still has
  // one when ForceButtons or ShowLeafButton is set.
  return S.ShowButtons &&
         (Item->GetHasVisibleChildren() || Item->ForceButtons() || S.ShowLeafButton);
}

// The main column's parts from the text outwards. Left-aligned trees walk
// right to left from the text's left edge; mirrored ones walk left to right
// from its right edge (Dir = +1), the same regions and gaps reflected.
bool MainColumnPart(const TKlHitSettings& S, TKlTreeItem* Item, int X, TKlHitPart& Part) {
  const int gap = S.ItemIndent / 3;
  const bool mirrored = S.RightAlignedTree;
  // The text's region reaches into the gap on the side of the pictures. With ItemIndent 17 the gap
  // is 5, so a TextLeft of 60 makes it start at 56.
  const int textFirst = mirrored ? Item->TextLeft : Item->TextLeft - gap + 1;
  const int textLast = mirrored ? Item->TextRight + gap - 1 : Item->TextRight;
  if (X >= textFirst && X <= textLast) {
    Part = hpText;
    return true;
  }
  // A region of width W next to the edge E: [E - W, E) or, mirrored, [E, E + W).
  auto region = [mirrored](int E, int W) { return mirrored ? E : E - W; };
  const int dir = mirrored ? 1 : -1;
  // e is the edge where the next region begins and moves away from the text with each part
  // present. From 56, a picture 16 wide covers 40 to 55.
  int e = mirrored ? textLast : textFirst;
  const bool checkBox = S.ShowCheckboxes && Item->ShowCheckBox();
  if (Item->ImageDrawn()) {
    if (Within(X, region(e, S.ImagesWidth), S.ImagesWidth)) {
      Part = hpPicture;
      return true;
    }
    e += dir * S.ImagesWidth;
    // The gap is passed only if a second picture or check box follows; e goes from 40 to 35. A
    // button directly after the picture touches it.
    if (Item->Image2Drawn() || checkBox) e += dir * gap;
  }
  if (Item->Image2Drawn()) {
    if (Within(X, region(e, S.Images2Width), S.Images2Width)) {
      Part = hpPicture2;
      return true;
    }
    e += dir * S.Images2Width;
  }
  if (checkBox) {
    // Steps one pixel back towards the text: from 35 to 36, so a box 15 wide covers 21 to 35.
    e -= dir;
    const int w = CheckBoxWidth(S, Item);
    if (Within(X, region(e, w), w)) {
      Part = hpCheckBox;
      return true;
    }
    e += dir * w;
  }
  if (HasButton(S, Item) && Within(X, region(e, S.ItemIndent), S.ItemIndent)) {
    // A suppressed button's place still counts as a hit of the main column, so the caller sets
    // SectionIndex.
    Part = Item->SuppressButtons() ? hpMainColumn : hpButton;
    return true;
  }
  return false;
}

}  // namespace

TKlHitPart KlHitTestRow(const TKlHitSettings& S, TKlTreeItem* Item, int X, int& SectionIndex) {
  TKlHitPart part = hpNone;
  int x = X + S.LeftPosition;
  if (S.ShowColumns) {
    for (int i = 0; i < static_cast<int>(S.Sections.size()); ++i) {
      const TKlHitSection& s = S.Sections[i];
      // The locked section does not scroll, so the offset added above is taken off again. With
      // both offsets 40, a view X of 10 becomes 50 and then 10.
      const int sx = s.Locked ? x - S.HeaderLeftPos : x;
      if (sx < s.Left || sx >= s.Right) continue;
      SectionIndex = i;
      if (i != S.MainTreeColumn) return hpColumn;
      part = hpMainColumn;
      x = sx;
      break;
    }
  }
  // On a miss, part keeps hpMainColumn from the loop, or hpNone when no section held the point or
  // columns are off.
  if (MainColumnPart(S, Item, x, part)) SectionIndex = S.MainTreeColumn;
  return part;
}

TKlHitSettings TKlTreeView::HitSettings() {
  const TCustomKlTree* t = FTree;
  TKlHitSettings s;
  s.LeftPosition = t->leftPosition_;
  s.ShowColumns = t->showColumns_;
  if (s.ShowColumns) {
    kl::TKlHeaderSections* sections = t->header_->Sections();
    kl::TKlHeaderSection* locked = t->header_->LockedSection();
    s.Sections.reserve(sections->Count());
    for (int i = 0; i < sections->Count(); ++i) {
      kl::TKlHeaderSection* section = sections->Item(i);
      s.Sections.push_back({section->Left(), section->Right(), section == locked});
    }
    s.HeaderLeftPos = t->header_->LeftPos();
  }
  s.MainTreeColumn = t->mainTreeColumn_;
  s.ItemIndent = t->itemIndent_;
  // A tree without an image list gets a width of 0, and a region that wide can never be hit.
  s.ImagesWidth = t->images_ ? t->images_->Width() : 0;
  TCustomImageList* second = t->images2_ ? t->images2_ : t->images_;
  s.Images2Width = second ? second->Width() : 0;
  s.ShowCheckboxes = t->showCheckboxes_;
  s.CustomCheckboxes = t->customCheckboxes_;
  s.CheckBoxSize = FTree->CheckBoxSize();
  s.CheckBoxGlyphWidth = t->checkBoxGlyph_->Width();
  s.RadioButtonGlyphWidth = t->radioButtonGlyph_->Width();
  s.ShowButtons = t->showButtons_;
  s.ShowLeafButton = t->showLeafButton_;
  s.RightAlignedTree = t->rightAlignedTree_;
  return s;
}

TKlTreeItem* TKlTreeView::GetItemAt(int X, int Y, TKlHitPart& Part, int& SectionIndex) {
  Part = hpNone;
  TKlTreeItem* item = GetItemAtY(Y);
  // The item is returned even when Part stays hpNone, so callers that need a real hit have to test
  // Part.
  if (item) Part = KlHitTestRow(HitSettings(), item, X, SectionIndex);
  return item;
}

TKlTreeItem* TCustomKlTree::GetItemAt(int X, int Y, TKlHitPart& Part, int& SectionIndex) {
  return view_->GetItemAt(X - view_->Left(), Y - view_->Top(), Part, SectionIndex);
}
