// The tree view's hit test: which part of a row lies under a point. It reads
// the item's model and the text edges the painter recorded for it, and the
// tree's settings handed over in TKlHitSettings, so its tables need no window.
#pragma once

#include <vector>

class TKlTreeItem;

enum TKlHitPart {
  hpButton,
  hpText,
  hpColumn,
  hpMainColumn,
  hpPicture,
  hpPicture2,
  hpCheckBox,
  hpNone
};

// A header section by its index: its edges in display order (content x) and
// whether it is the locked section, which does not scroll.
struct TKlHitSection {
  int Left = 0;
  int Right = 0;
  bool Locked = false;
};

struct TKlHitSettings {
  int LeftPosition = 0;
  bool ShowColumns = false;
  std::vector<TKlHitSection> Sections;  // by index
  int HeaderLeftPos = 0;
  int MainTreeColumn = 0;
  int ItemIndent = 17;
  int ImagesWidth = 0;   // Images
  int Images2Width = 0;  // Images2, or Images when the tree has no second list
  bool ShowCheckboxes = false;
  bool CustomCheckboxes = false;
  int CheckBoxSize = 15;
  int CheckBoxGlyphWidth = 0;     // the six-state glyph bitmaps' widths
  int RadioButtonGlyphWidth = 0;  // (custom check boxes)
  bool ShowButtons = true;
  bool ShowLeafButton = false;
  bool RightAlignedTree = false;
};

// The part of Item's row at view x X. SectionIndex is set to the section the
// point lies in (MainTreeColumn for a part of the main column) and left as
// it was when no section holds the point.
TKlHitPart KlHitTestRow(const TKlHitSettings& S, TKlTreeItem* Item, int X, int& SectionIndex);
