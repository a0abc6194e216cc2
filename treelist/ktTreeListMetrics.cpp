// The layout recalculation of the tree list: the metrics every other part
// measures with, the computed row height and DefaultRowHeight, and the
// steps that follow each recalculation.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace ktmetrics {

// A screen device context with Font selected, released on every path.
class ScreenText {
 public:
  explicit ScreenText(TFont* Font) : dc_(GetDC(nullptr)) {
    old_ = SelectObject(dc_, Font->Handle());
  }
  ~ScreenText() {
    SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  ScreenText(const ScreenText&) = delete;
  ScreenText& operator=(const ScreenText&) = delete;
  // Height of Text word-wrapped into Width pixels.
  int WrappedHeight(const AnsiString& Text, int Width) const {
    RECT r{0, 0, Width, 0};
    DrawTextA(dc_, Text.data(), static_cast<int>(Text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return r.bottom - r.top;
  }
  SIZE Extent(const AnsiString& Text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc_, Text.data(), static_cast<int>(Text.size()), &size);
    return size;
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace ktmetrics

int TCustomktTreeList::MeasureTextHeight(TFont* Font) {
  return ktmetrics::ScreenText(Font).Extent("Wg").cy;
}

int TCustomktTreeList::MeasureTextWidth(TFont* Font, const AnsiString& Text) {
  return ktmetrics::ScreenText(Font).Extent(Text).cx;
}

void TCustomktTreeList::RecalcLayout() {
  if (updateLock_ > 0 || recalcNesting_ > 0 || IsDestroying()) return;
  const TktTreeListBracket alive(this);
  ++recalcNesting_;
  try {
    RecalcMetrics();
  } catch (...) {
    if (alive.TreeAlive()) --recalcNesting_;
    throw;
  }
  if (alive.TreeAlive()) --recalcNesting_;
}

void TCustomktTreeList::RecalcMetrics() {
  if (IsDestroying() || ComponentState().Contains(csLoading)) return;
  TktTreeListMetrics& m = metrics_;
  m.bandRowCount = GetBandRowCount();
  m.headerPanelRowCount = GetHeaderPanelRowCount();
  m.headerMinRowCount = GetHeaderMinRowCount();
  m.flat = lookAndFeel_ != lfStandard;
  m.standardStyle = paintStyle_ == psStandard;
  const int notFlat = m.flat ? 0 : 1;
  m.bandTextHeight = MeasureTextHeight(bandFont_.get());
  m.bandPanelHeight = showBands_ ? m.bandRowCount * m.bandTextHeight + 5 + notFlat : 0;
  m.headerRowHeight = MeasureTextHeight(headerFont_.get()) * m.headerMinRowCount + 5 + notFlat;
  m.headerPanelHeight = showHeader_ ? m.headerRowHeight * m.headerPanelRowCount : 0;
  m.dropArrowsRect = TRect(0, 0, 11, m.headerRowHeight + 18);
  m.topPanelHeight = GetTopPanelHeight();
  m.indicatorWidth = showIndicator_ ? GetGrIndicatorWidth() : 0;
  m.textHeight = MeasureTextHeight(Font());
  m.textLineHeight = m.textHeight + 7;
  m.rowLineHeight = m.textHeight + 3;
  m.footerHeight = showFooter_ ? m.textLineHeight * m.headerPanelRowCount + 3 + notFlat : 0;
  const bool bothGrids = showGrid_ && showPreviewGrid_;
  m.nodeFooterRowHeight = m.textLineHeight * m.headerPanelRowCount + 2 + (bothGrids ? 1 : 0);
  m.bottomPanelHeight = IsBottomPanelVisible() ? std::max(m.textHeight, 12) + 5 : 0;
  m.horzLineStep = MeasureTextWidth(Font(), "0");
  m.imageWidth = images_ ? images_->Width() : 0;
  m.imageHeight = images_ ? images_->Height() : 0;
  m.stateImageWidth = stateImages_ ? stateImages_->Width() : 0;
  m.stateImageHeight = stateImages_ ? stateImages_->Height() : 0;
  m.buttonSize = 16;
  m.levelIndent = 16;

  // The computed row height: one text line, never below the expand button,
  // and tall enough for the images and the column fonts of a one-row header.
  const int grid = bothGrids ? 1 : 0;
  const int rows = m.headerPanelRowCount;
  int r = std::max(m.textHeight + 3, m.buttonSize);
  for (int needed : {m.imageHeight, m.stateImageHeight, GetMaxColumnLineHeight(nullptr)})
    if ((r + grid) * rows < needed) r = needed;
  r += grid;
  if (IsInvertSelect()) r += 2;
  m.rowHeight = r;

  if (!defaultRowHeightExplicit_)
    defaultRowHeight_ = r;
  else if (defaultRowHeight_ < r)
    defaultRowHeight_ = r;
  else if (defaultRowHeight_ == r)
    defaultRowHeightExplicit_ = false;

  m.newItemRowSeparator = m.flat ? 5 : 6;
  // Shown only under a one-row header with some band to span.
  newItemRowHeight_ = showNewItemRow_ && m.headerPanelRowCount == 1 && GetVisibleBandCount() > 0
                          ? defaultRowHeight_ + m.newItemRowSeparator
                          : 0;
  m.previewLineHeight = MeasureTextHeight(previewFont_.get());

  ClearVisibleNodeLists();
  const TktTreeListBracket alive(this);
  LayoutChanged();
  UpdateScrollBars();
  ClampScrollPositions();
  if (!alive) return;
  // Rebuilding the lists may move the focus, and the layout's end fires
  // events: their handlers may free the tree or what it shows.
  RebuildVisibleNodeLists();
  if (!alive) return;
  if (!cache_.built) RebuildVisibleNodeLists();
  if (!alive) return;
  LayoutRecalculated();
  if (!alive) return;
  FitScrollBarStyle();
  if (HandleAllocated()) Invalidate();
}

void TCustomktTreeList::SetDefaultRowHeight(int Value) {
  if (defaultRowHeight_ == Value) return;
  defaultRowHeightExplicit_ = true;
  defaultRowHeight_ = Value;
  RecalcLayout();
}

int TCustomktTreeList::GetPreviewLineCount(TktTreeListNode* Node) {
  if (!IsAutoCalcPreviewLines()) return previewLines_;
  const TktTreeListBracket alive(this);
  const AnsiString text = Node ? GetPreviewText(Node) : AnsiString();
  if (!alive || text.empty()) return 0;
  // The preview box of the row, less its 2-pixel margins at each side.
  const int width = std::max(GetNodeTextWidth(Node) - indentDesc_ - 4, 1);
  ktmetrics::ScreenText screen(previewFont_.get());
  const int line = std::max(static_cast<int>(screen.Extent("Wg").cy), 1);
  int lines = (screen.WrappedHeight(text, width) + line - 1) / line;
  if (previewLines_ != -1) lines = std::min(lines, previewLines_);
  return std::max(lines, 0);
}

void TCustomktTreeList::SetPreviewLines(int Value) {
  if (Value < -1) Value = -1;
  if (previewLines_ == Value) return;
  previewLines_ = Value;
  RecalcLayout();
}

void TCustomktTreeList::SetShowGrid(bool Value) {
  if (showGrid_ == Value) return;
  showGrid_ = Value;
  RecalcLayout();
}

void TCustomktTreeList::SetShowPreviewGrid(bool Value) {
  if (showPreviewGrid_ == Value) return;
  showPreviewGrid_ = Value;
  RecalcLayout();
}

int TCustomktTreeList::GetColumnLineHeight(TCanvas* Canvas, int Column) {
  (void)Canvas;
  if (!HasColumnFont(Column)) return 0;
  return MeasureTextHeight(GetColumnFont(Column)) + 3;
}

int TCustomktTreeList::GetMaxColumnLineHeight(TCanvas* Canvas) {
  int result = 0;
  for (int c = 0; c < GetColumnCount(); ++c)
    if (IsColumnVisible(c)) result = std::max(result, GetColumnLineHeight(Canvas, c));
  return result;
}

}  // namespace kt
