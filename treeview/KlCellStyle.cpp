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
