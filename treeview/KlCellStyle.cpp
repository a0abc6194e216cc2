/*
 * Copies the look of a cell style and manages the control hosted in the cell: SetControl and the
 * destructor both hand the old control to ReleaseControl, which unlinks it and may free it.
 */
#include "KlCellStyle.h"

#include "KlTreeItem.h"

void TKlCellStyle::Assign(TKlCellStyle* Source) {
  if (!Source) return;
  UseTextBackColor = Source->UseTextBackColor;
  CellColor = Source->CellColor;
  TextBackColor = Source->TextBackColor;
  TextColor = Source->TextColor;
  DrawFlags = Source->DrawFlags;
  Bitmap = Source->Bitmap;
  CellType = Source->CellType;
  DrawStyle = Source->DrawStyle;
  InheritProps = Source->InheritProps;
  FontSize = Source->FontSize;
  FontStyles = Source->FontStyles;
  FontName = Source->FontName;
}

void TKlCellStyle::Update() {
  if (OwnerItem) OwnerItem->UpdateItem();
}

TKlCellStyle::~TKlCellStyle() { ReleaseControl(); }

void TKlCellStyle::ReleaseControl() {
  TKlCellControl* old = control_;
  if (!old) return;
  // Both links are cut before Free, so code run by the control's destruction no longer finds it
  // through this style.
  control_ = nullptr;
  // A control that another style has claimed since keeps that link.
  if (old->OwnerStyle == this) old->OwnerStyle = nullptr;
  IKlTreeHost* tree = OwnerItem ? OwnerItem->Owner() : nullptr;
  if (tree && tree->VirtualityLevel() == vlNone) old->Free();
}

void TKlCellStyle::SetControl(TKlCellControl* Value) {
  if (Value == control_) return;
  ReleaseControl();
  control_ = Value;
  if (control_) control_->OwnerStyle = this;
  Update();
}

KL_CLASS_IMPL(TKlCellControl)
KL_CLASS_IMPL(TKlCellStyle)
