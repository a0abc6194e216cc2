// TKlCellStyle: how one cell of a tree item is painted (colours, text
// drawing flags, font, picture, drawing mode) and the data type offered to
// in-place editing. An item owns the styles of its cells.
#pragma once

#include "Graphics.h"
#include "KlFieldTypes.h"

class TKlTreeItem;
// A control hosted in a cell; no concrete class of it exists in this system.
class TKlCellControl;

// DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER
inline constexpr int KlDefaultCellDrawFlags = 0x8824;

class TKlCellStyle : public TObject {
  KL_CLASS(TKlCellStyle, TObject)
 public:
  // AOwnerItem may be nil (the tree's scratch style of virtual mode).
  explicit TKlCellStyle(TKlTreeItem* AOwnerItem) : OwnerItem(AOwnerItem) {}
  TKlCellStyle(const TKlCellStyle&) = delete;
  TKlCellStyle& operator=(const TKlCellStyle&) = delete;

  // Copies the look and the cell type; Tag, OwnerItem and Control stay.
  // A nil Source does nothing. The Bitmap is shared, not copied.
  void Assign(TKlCellStyle* Source);
  // Redraws the owner item's row; nothing without an owner.
  void Update();

  TKlCellControl* Control() const { return control_; }

  int Tag = 0;
  TKlTreeItem* OwnerItem;
  TColor CellColor = 0;
  TColor TextBackColor = 0;
  TColor TextColor = 0;
  int DrawFlags = KlDefaultCellDrawFlags;
  TBitmap* Bitmap = nullptr;  // never owned
  TKlFieldType CellType = sftText;
  TKlSectionStyle DrawStyle = KlhsText;
  // The cell takes the item's and the tree's colours and font; the style's
  // own colours, font and control are then ignored.
  bool InheritProps = false;
  int FontSize = 0;
  TFontStyles FontStyles;
  AnsiString FontName;
  bool UseTextBackColor = false;

 private:
  // Owned while the tree is not in virtual mode; set only through the
  // style's control writer.
  TKlCellControl* control_ = nullptr;
};
