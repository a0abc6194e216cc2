// TKlCellStyle: how one cell of a tree item is painted (colours, text
// drawing flags, font, picture, drawing mode) and the data type offered to
// in-place editing. An item owns the styles of its cells.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "KlFieldTypes.h"

class TKlTreeItem;
class TKlCellStyle;

// A control hosted in a cell: it paints itself into the cell and receives
// the cell's mouse input (Click, MouseDown, MouseUp, DblClick, MouseMove,
// Visible and PopupMenu are the control's own). The application supplies
// the concrete class; none exists in this system.
class TKlCellControl : public TControl {
  KL_CLASS_EXTERN(TKlCellControl, TControl)
 public:
  explicit TKlCellControl(TComponent* AOwner) : TControl(AOwner) {}
  // Asked after MouseDown: true lets the press go on to select the row.
  virtual bool ClickSelectsRow() { return true; }
  // Draws the control into Rect, the cell shrunk by BorderWidth.
  virtual void Paint(TCanvas* Canvas, const TRect& Rect) {
    (void)Canvas;
    (void)Rect;
  }

  TKlCellStyle* OwnerStyle = nullptr;  // set by the style that holds the control
  int BorderWidth = 0;
};

// DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER
inline constexpr int KlDefaultCellDrawFlags = 0x8824;

class TKlCellStyle : public TObject {
  KL_CLASS_EXTERN(TKlCellStyle, TObject)
 public:
  // AOwnerItem may be nil (the tree's scratch style of virtual mode).
  explicit TKlCellStyle(TKlTreeItem* AOwnerItem) : OwnerItem(AOwnerItem) {}
  TKlCellStyle(const TKlCellStyle&) = delete;
  TKlCellStyle& operator=(const TKlCellStyle&) = delete;
  // Releases the control as SetControl(nil) does.
  ~TKlCellStyle() override;

  // Copies the look and the cell type; Tag, OwnerItem and Control stay.
  // A nil Source does nothing. The Bitmap is shared, not copied.
  void Assign(TKlCellStyle* Source);
  // Redraws the owner item's row; nothing without an owner.
  void Update();

  TKlCellControl* Control() const { return control_; }
  // The old control is destroyed when the style's owner item belongs to a
  // tree that is not in virtual mode, and only released otherwise (a virtual
  // tree's styles are scratch records the application refills per cell).
  void SetControl(TKlCellControl* Value);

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
  void ReleaseControl();

  // Owned while the tree is not in virtual mode; set only through the
  // style's control writer.
  TKlCellControl* control_ = nullptr;
};
