// Paging through a table view as a person does with Page Down, each page
// laid out and painted with the grid's PaintTo into a 1024 x 768 32-bit
// memory bitmap.
#pragma once

#include <windows.h>

#include "BenchClock.h"
#include "kxGrid.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"

// A 32-bit memory bitmap the grid paints itself into.
class TBenchPageBitmap {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  TBenchPageBitmap() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  TBenchPageBitmap(const TBenchPageBitmap&) = delete;
  TBenchPageBitmap& operator=(const TBenchPageBitmap&) = delete;
  ~TBenchPageBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC DC() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

struct TBenchPaging {
  int pages = 0;
  // Pages whose paint began at or above the row the page before began at:
  // each timed Page Down scrolls, so none may.
  int stalePages = 0;
  double seconds = 0;
};

// The first row the view laid out for its last paint.
inline int BenchFirstPaintedRow(TkxCustomGridTableView* AView) {
  auto* info = static_cast<TkxCustomGridTableViewInfo*>(AView->ViewInfo());
  TkxCustomGridRecordsViewInfo* records = info ? info->RecordsViewInfo() : nullptr;
  return records && records->VisibleCount > 0 ? records->RecordIndexAt(0) : -1;
}

// Page Down from the first page until the focus stays on the last row. A
// Page Down from a row above the page's last one only moves the focus down
// to it and shows nothing new: that first one runs, with the first page's
// paint, before the clock starts, so every timed Page Down scrolls.
inline TBenchPaging PageThrough(TkxGrid* AGrid, TkxCustomGridTableView* AView) {
  TkxCustomDataController* dc = AView->DataController();
  TkxCustomGridTableController* controller = AView->TableController();
  TBenchPageBitmap bitmap;
  controller->GoToFirst();
  AGrid->PaintTo(bitmap.DC(), 0, 0);
  WORD toPageEnd = VK_NEXT;
  controller->KeyDown(toPageEnd, {});
  AGrid->PaintTo(bitmap.DC(), 0, 0);
  TBenchPaging paging;
  int painted = BenchFirstPaintedRow(AView);
  const double start = BenchSeconds();
  for (;;) {
    const int before = dc->GetFocusedRowIndex();
    WORD key = VK_NEXT;
    controller->KeyDown(key, {});
    if (dc->GetFocusedRowIndex() == before) break;
    AGrid->PaintTo(bitmap.DC(), 0, 0);
    ++paging.pages;
    const int first = BenchFirstPaintedRow(AView);
    if (first <= painted) ++paging.stalePages;
    painted = first;
  }
  paging.seconds = BenchSeconds() - start;
  return paging;
}
