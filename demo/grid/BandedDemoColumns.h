// What the banded demo forms share: text columns placed in bands and rows.
#pragma once

#include <initializer_list>

#include "kxGridBandedTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

struct TBandedDemoColumn {
  const char* caption;
  int band, row, width, lines = 1;
};

// A text column for each entry, at its band and row, in the order given.
inline void AddBandedDemoColumns(TkxGridBandedTableView* AView,
                                 std::initializer_list<TBandedDemoColumn> AColumns) {
  for (const TBandedDemoColumn& c : AColumns) {
    TkxGridBandedColumn* column = AView->CreateColumn();
    column->SetCaption(c.caption);
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetWidth(c.width);
    column->Position()->SetBandIndex(c.band);
    column->Position()->SetRowIndex(c.row);
    column->Position()->SetLineCount(c.lines);
  }
}
