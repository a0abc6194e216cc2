// A table-like view for the controller tests: twenty rows of an in-memory data
// controller, three string items, records of a fixed height stacked from the
// top of the view and a view info that shows a fixed number of them (five
// unless a test says otherwise), so that paging, scrolling and record hit
// tests do not wait for the real table layout. The data provider can play
// grid mode: it logs the buffer scrolls asked of it and answers the
// beginning and end of the data as the test sets them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GridDataCells.h"
#include "GridFixture.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableHitTest.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace table_view_fixture {

constexpr int kRowHeight = 20;
constexpr int kRows = 20;
constexpr int kShown = 5;

// The first item's values: "ab" first matches row 3, "a" row 1.
inline const char* RowName(int ARow) {
  static const char* const names[kRows] = {
      "delta", "alpha", "beta", "abacus", "gamma", "able", "kappa", "lambda", "mu",  "nu",
      "xi",    "omega", "pi",   "rho",    "sigma", "tau",  "abbey", "phi",    "chi", "psi"};
  return names[ARow % kRows];
}

// A grid-mode stand-in: the rows stay the in-memory ones; what the
// controller asks of the buffer is logged.
class TFixtureProvider : public TkxCustomDataProvider {
  KL_CLASS(TFixtureProvider, TkxCustomDataProvider)
 public:
  using TkxCustomDataProvider::TkxCustomDataProvider;
  bool IsGridMode() override { return gridMode; }
  bool IsBOF() override { return gridMode ? bof : TkxCustomDataProvider::IsBOF(); }
  bool IsEOF() override { return gridMode ? eof : TkxCustomDataProvider::IsEOF(); }
  void Scroll(int ADistance) override { scrolls.push_back(ADistance); }
  void First() override {
    TkxCustomDataProvider::First();
    GridLog().push_back("first");
  }
  void Last() override { GridLog().push_back("last"); }

  bool gridMode = false;
  bool bof = true;
  bool eof = true;
  std::vector<int> scrolls;
};

class TFixtureDataController : public TkxGridDataController {
  KL_CLASS(TFixtureDataController, TkxGridDataController)
 public:
  using TkxGridDataController::TkxGridDataController;
  TkxCustomDataProviderClass GetDataProviderClass() override {
    return &TFixtureProvider::StaticClass();
  }
  void UpdateGridModeBufferCount() override { ++bufferCountUpdates; }
  TFixtureProvider* FixtureProvider() const { return static_cast<TFixtureProvider*>(Provider()); }
  int bufferCountUpdates = 0;
};

class TFixtureRowViewInfo : public TkxCustomGridRecordViewInfo {
  KL_CLASS(TFixtureRowViewInfo, TkxCustomGridRecordViewInfo)
 public:
  using TkxCustomGridRecordViewInfo::TkxCustomGridRecordViewInfo;
  int CalculateHeight() override { return kRowHeight; }
  int CalculateWidth() override { return RecordsViewInfo()->Bounds.Width(); }
  void GetExpandButtonAreaBounds(TRect& R) override { R = ExpandButtonBounds; }
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override {
    TkxCustomGridRecordViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
    cells.Build(this);
  }
  void Offset(int DX, int DY) override {
    TkxCustomGridRecordViewInfo::Offset(DX, DY);
    cells.Offset(DX, DY);
  }
  TkxCustomGridHitTest* GetHitTest(const TPoint& P) override {
    if (TkxCustomGridHitTest* test = cells.HitTest(P)) return test;
    return TkxCustomGridRecordViewInfo::GetHitTest(P);
  }
  TGridDataCells cells;
};

class TFixtureRow : public TkxCustomGridRecord {
  KL_CLASS(TFixtureRow, TkxCustomGridRecord)
 public:
  using TkxCustomGridRecord::TkxCustomGridRecord;
  void DoCollapse(bool) override { expanded = false; }
  void DoExpand(bool) override { expanded = true; }
  bool GetExpandable() override { return expandable; }
  bool GetExpanded() override { return expanded; }
  bool GetHasCells() override { return true; }
  TClass GetViewInfoClass() override { return &TFixtureRowViewInfo::StaticClass(); }
  // A stand-in for an expanded detail's first (forwards) or last record.
  TkxCustomGridRecord* GetDetailFocusTarget(bool AForward) override {
    return AForward ? detailFirst : detailLast;
  }
  bool expandable = false;
  bool expanded = false;
  TkxCustomGridRecord* detailFirst = nullptr;
  TkxCustomGridRecord* detailLast = nullptr;
};

class TFixtureViewData : public TkxCustomGridTableViewData {
  KL_CLASS(TFixtureViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo&) override {
    return &TFixtureRow::StaticClass();
  }
  TkxCustomGridRecordClass GetNewItemRecordClass() override { return &TFixtureRow::StaticClass(); }
  bool HasNewItemRecord() override { return hasNewItemRecord; }
  bool hasNewItemRecord = false;
};

class TFixtureView;

// Rows of kRowHeight from the top of the records area, no more than the
// view's Shown count and no more than fit.
class TFixtureRowsViewInfo : public TkxCustomGridRecordsViewInfo {
  KL_CLASS(TFixtureRowsViewInfo, TkxCustomGridRecordsViewInfo)
 public:
  using TkxCustomGridRecordsViewInfo::TkxCustomGridRecordsViewInfo;
  void Calculate() override;
  void MainCalculate() override {
    Clear();
    BeforeCalculate();
    CalculateBounds();
    Calculate();
    AfterCalculate();
  }
  int GetItemLeftBound(int) override { return Bounds.Left; }
  int GetItemPixelScrollSize(int ADelta) override { return ADelta * kRowHeight; }
  int GetItemTopBound(int AIndex) override { return Bounds.Top + AIndex * kRowHeight; }
  void OffsetItem(int AIndex, int AOffset) override {
    if (TkxCustomGridRecordViewInfo* item = Items(AIndex)) item->Offset(0, AOffset);
  }
};

// With FastCount the view info tells its shown count without a layout, as a
// view of equal record heights does; without it the controller lays out a
// temporary view info.
class TFixtureTableViewInfo : public TkxCustomGridTableViewInfo {
  KL_CLASS(TFixtureTableViewInfo, TkxCustomGridTableViewInfo)
 public:
  using TkxCustomGridTableViewInfo::TkxCustomGridTableViewInfo;
  TClass GetRecordsViewInfoClass() override { return &TFixtureRowsViewInfo::StaticClass(); }
  int GetVisibleRecordCountFast() override;
};

class TFixtureController : public TkxCustomGridTableController {
  KL_CLASS(TFixtureController, TkxCustomGridTableController)
 public:
  using TkxCustomGridTableController::TkxCustomGridTableController;
  bool IsRecordsScrollHorizontal() override { return false; }
  void MakeItemVisible(TkxCustomGridTableItem* AItem) override {
    GridLog().push_back("item visible " + AItem->Caption());
  }
};

class TFixtureView : public TkxCustomGridTableView {
  KL_CLASS(TFixtureView, TkxCustomGridTableView)
 public:
  using TkxCustomGridTableView::TkxCustomGridTableView;
  TClass GetItemClass() override { return &TkxCustomGridTableItem::StaticClass(); }
  // Records the view shows at most, and whether it says so without a layout.
  int Shown = kShown;
  bool FastCount = true;

 protected:
  TkxGridViewHandlerClass GetControllerClass() override {
    return &TFixtureController::StaticClass();
  }
  TkxGridViewDataControllerClass GetDataControllerClass() override {
    return &TFixtureDataController::StaticClass();
  }
  TkxGridViewHandlerClass GetViewDataClass() override { return &TFixtureViewData::StaticClass(); }
  TkxGridViewHandlerClass GetViewInfoClass() override {
    return &TFixtureTableViewInfo::StaticClass();
  }
  TkxGridViewHandlerClass GetViewInfoCacheClass() override {
    return &TkxCustomGridTableViewInfoCache::StaticClass();
  }
};

inline void TFixtureRowsViewInfo::Calculate() {
  TkxCustomGridRecordsViewInfo::Calculate();
  auto* view = static_cast<TFixtureView*>(GridView());
  int fit = static_cast<int>(Bounds.Height() / kRowHeight);
  int count = std::min({MaxCount(), fit, view->Shown});
  std::vector<TkxCustomGridRecordViewInfo*>& list = ItemList();
  for (int i = count; i < ItemCount(); ++i)
    if (list[i]) list[i]->Free();
  if (ItemCount() > count) list.resize(count);
  for (int i = 0; i < count; ++i)
    if (TkxCustomGridRecordViewInfo* item = Items(i))
      if (!item->Calculated()) item->Calculate(GetItemLeftBound(i), GetItemTopBound(i));
  VisibleCount = count;
}

inline int TFixtureTableViewInfo::GetVisibleRecordCountFast() {
  auto* view = static_cast<TFixtureView*>(GridView());
  return view->FastCount ? view->Shown : -1;
}

// A shown form with a grid holding the fixture view, its items filled with
// RowName values and the records laid out on a 200 x 200 area.
class TableViewTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 300, 240);
    view = static_cast<TFixtureView*>(TFixtureView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "Level1", view);
    for (const char* caption : {"Name", "Login", "Url"}) {
      TkxCustomGridTableItem* item = view->CreateItem();
      item->SetCaption(caption);
      item->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      item->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    }
    dc = static_cast<TFixtureDataController*>(view->DataController());
    dc->SetRecordCount(kRows);
    for (int r = 0; r < kRows; ++r) {
      dc->SetValue(r, 0, AnsiString(RowName(r)));
      dc->SetValue(r, 1, AnsiString("login") + std::to_string(r));
    }
    data = static_cast<TFixtureViewData*>(view->TableViewData());
    controller = static_cast<TFixtureController*>(view->TableController());
    form->Show();
    info = static_cast<TFixtureTableViewInfo*>(view->ViewInfo());
    Layout();
    TakeGridLog();
  }

  // Lays the records out again from the controller's top record.
  void Layout() { info->MainCalculate(TRect(0, 0, 200, 200)); }
  TkxCustomGridRecordsViewInfo* Rows() { return info->RecordsViewInfo(); }
  TFixtureRow* Row(int ARow) { return static_cast<TFixtureRow*>(data->Records(ARow)); }
  TFixtureProvider* Provider() { return dc->FixtureProvider(); }
  // The record hit test at the middle of the ARow-th shown record.
  TkxGridRecordHitTest* HitAt(int AShownRow) {
    TRect R = Rows()->Items(AShownRow)->Bounds;
    return dynamic_cast<TkxGridRecordHitTest*>(
        info->GetHitTest(TPoint(R.Left + 50, R.Top + kRowHeight / 2)));
  }
  void Focus(int ARow) { dc->ChangeFocusedRowIndex(ARow); }
  int Focused() { return dc->GetFocusedRowIndex(); }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int i = 0; i < dc->GetSelectedCount(); ++i) rows.push_back(dc->GetSelectedRowIndex(i));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void Select(const std::vector<int>& ARows) {
    dc->ClearSelection();
    for (int r : ARows) data->Records(r)->SetSelected(true);
  }
  // Multi-selection on, with the view the grid's focused view.
  void MultiSelect() {
    view->GetOptionsSelection()->SetMultiSelect(true);
    view->SetFocused(true);
  }
  WORD Key(WORD AKey, TShiftState AShift = {}) {
    controller->KeyDown(AKey, AShift);
    return AKey;
  }
  char Press(char AChar) {
    controller->KeyPress(AChar);
    return AChar;
  }

  TFakePainterGrid* grid = nullptr;
  TFixtureView* view = nullptr;
  TFixtureDataController* dc = nullptr;
  TFixtureViewData* data = nullptr;
  TFixtureController* controller = nullptr;
  TFixtureTableViewInfo* info = nullptr;
};

}  // namespace table_view_fixture
