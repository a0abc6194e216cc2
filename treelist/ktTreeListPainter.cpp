// The painting of the tree list: the painters of its areas in their order,
// each skipped when the update region misses its rectangle. The draw
// information, the brushes and the off-screen buffer of header and indicator
// cells live for one paint and go with it, also when a painter or a
// custom-draw hook fails. Grid lines are collected while the rows are painted
// and drawn with one call at the end.
#include <algorithm>
#include <map>

#include "Controls.h"
#include "ktTreeList.h"
#include "ktTreeListPaint.h"
#include "ktUtils.h"

namespace kt {

namespace {

// Fills Rects with Brush in one request: the rectangles as one region.
// Each request costs the display driver more than a line it fills, and a
// page has a horizontal tree line a row besides its vertical ones.
// Overlapping rectangles are filled once, as one pattern laid from the brush
// origin covers them the same way.
void FillRects(HDC DC, const std::vector<TRect>& Rects, HBRUSH Brush) {
  // A single rectangle skips building a region and goes straight to ktFillRect, which also ignores
  // it when it is empty. An empty list passes this test, leaves count at 0 below and returns
  // without drawing.
  if (Rects.size() == 1) {
    ktFillRect(DC, Rects.front(), Brush);
    return;
  }
  // The buffer has room for all rectangles, but empty ones are skipped and only count of them are
  // described to GDI. With three rectangles of which one is empty, count is 2, nRgnSize is 32 and
  // the size passed on is the 32-byte header plus 32, although the buffer is 16 bytes longer.
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + Rects.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  RECT bounds{0, 0, 0, 0};
  auto* out = reinterpret_cast<RECT*>(region->Buffer);
  DWORD count = 0;
  for (const TRect& r : Rects) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
    const RECT rect = r;
    if (count == 0) {
      bounds = rect;
    } else {
      UnionRect(&bounds, &bounds, &rect);
    }
    out[count++] = rect;
  }
  if (count == 0) return;
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = count;
  region->rdh.nRgnSize = count * sizeof(RECT);
  region->rdh.rcBound = bounds;
  HRGN rgn = ExtCreateRegion(
      nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + count * sizeof(RECT)), region);
  // Without a region the rectangles are filled one by one, so the result on screen is the same and
  // just costs more requests.
  if (!rgn) {
    for (const TRect& r : Rects) ktFillRect(DC, r, Brush);
    return;
  }
  FillRgn(DC, rgn, Brush);
  DeleteObject(rgn);
}

}  // namespace

// One paint of one tree list.
class TktTreeListPainter {
 public:
  TktTreeListPainter(TCustomktTreeList* Tree, TCanvas* Canvas)
      : t_(Tree), canvas_(Canvas), alive_(Tree) {}
  void Run();

 private:
  using Row = TktTreeListDrawInfo::Row;
  using Cell = TktTreeListDrawInfo::Cell;
  // The colours and the brush for one part of a row. The brush is borrowed from the painter; when
  // it is the level brush, it lives only until LevelBrush is asked for another level colour, so a
  // Part should not be kept beyond the row it was made for.
  struct Part {
    TColor text;
    TColor back;
    TBrush* brush;
  };

  HDC DC() { return canvas_->Handle(); }
  // RectVisible tests against the current clipping region, so this answers false both for what the
  // update region misses and for panels that an earlier painter took out with ExcludeClipRect. A
  // rectangle that is visible in part counts as affected.
  bool Affected(const TRect& Rect) {
    if (Rect.IsEmpty()) return false;
    RECT r = Rect;
    return RectVisible(DC(), &r) != FALSE;
  }
  TBrush* MakeBrush(TColor Color);
  void MakeBrushes();
  TBrush* ColumnBrush(int Column);
  TColor LevelColor(int Level);
  TBrush* LevelBrush(int Level);
  Part Colours(TktTreeListNode* Node, int Column, bool Selected, bool GroupLook);
  // Fills one rectangle of a row's indent; fills of one brush that meet
  // side by side in the same rows, or lie inside the one before, go out as
  // one rectangle, as each rectangle costs the display driver a request of
  // its own. FlushFill ends the row's rectangle: it waits for the next
  // rows', the same columns of the page going on below it being one
  // rectangle. FlushPageFill draws what waits, before anything drawn over
  // it: FlushPageFillIn when something is drawn over Rect.
  void Fill(const TRect& Rect, HBRUSH Brush);
  void FlushFill();
  void FlushPageFillIn(const TRect& Rect);
  void FlushPageFill();
  // Tree lines of the rows wait and go out together: a vertical line that
  // goes on where one of an earlier row ends lengthens it, so a line down a
  // page is one rectangle, not one a row. The lines drawn meanwhile do not
  // meet them; FlushLinesIn draws them before anything drawn over Rect.
  void AddLines(const std::vector<TRect>& Lines, HBRUSH Brush, bool Dotted, COLORREF Text,
                COLORREF Back);
  void FlushLinesIn(const TRect& Rect);
  void FlushLines();
  void Segment(int X1, int Y1, int X2, int Y2);
  void HorizontalSegment(int X1, int X2, int Y, bool Interrupted);
  TRect Clipped(const TRect& Rect, int ClipLeft, int ClipRight) const;
  void FocusMark(const TRect& Rect);
  bool GroupLook(const Row& R) const;

  void PaintBandPanel();
  void PaintFixedBandLines();
  void PaintHeaderPanel();
  void PaintNewItemRow();
  void PaintIndicator();
  void PaintFooter();
  void PaintBottomPanel();
  void PaintRows();
  void PaintIndent(const Row& R);
  void PaintContent(const Row& R);
  void PaintGroupFooters(const Row& R, const TRect& Content);
  // Whether the row's node is gone: a handler called while it was drawn
  // freed it. The paint then stops and the control paints again.
  bool RowGone(const Row& R);
  // Whether a handler called meanwhile freed the whole control: the paint
  // ends and touches nothing of it again.
  bool TreeGone();

  // Rows: the left edge of level 0 and the layout of one row.
  int LevelLeft() const;
  int ContentBottom(const Row& R) const;
  int SeparatorStart(const Row& R) const;

  TCustomktTreeList* t_;
  TCanvas* canvas_;
  TktTreeListDrawInfo d_;
  // Owns the brushes made by MakeBrush until the paint ends. The named brush pointers below and
  // the values of columnBrushes_ point into it or at each other's brushes and must not be freed on
  // their own.
  std::vector<TOwnedPtr<TBrush>> brushes_;
  std::map<int, TBrush*> columnBrushes_;
  // One slot for the last level colour that differs from the group colour. Its brush is freed when
  // a different colour is asked for, unlike those in brushes_.
  TOwnedPtr<TBrush> levelBrush_;
  TOwnedPtr<TBitmap> buffer_;
  TBrush* band_ = nullptr;
  TBrush* header_ = nullptr;
  TBrush* group_ = nullptr;
  TBrush* color_ = nullptr;
  TBrush* shadow_ = nullptr;
  TBrush* highlight_ = nullptr;
  TBrush* treeLine_ = nullptr;
  TBrush* hideSelection_ = nullptr;
  TBrush* footerLight_ = nullptr;
  TBrush* fixedLine_ = nullptr;
  // The two stages of a waiting fill: pendingFill_ grows sideways within one row, then FlushFill
  // hands it to pageFill_, which grows downwards over the rows. A null pendingBrush_ or pageBrush_
  // marks its stage as empty, whatever the rectangle still holds.
  TRect pendingFill_;
  TRect pageFill_;
  HBRUSH pageBrush_ = nullptr;
  std::vector<TRect> lines_;
  HBRUSH lineBrush_ = nullptr;
  bool lineDotted_ = false;
  COLORREF lineText_ = 0, lineBack_ = 0;
  HBRUSH pendingBrush_ = nullptr;
  // Grid lines collected by Segment as pairs of points, with a matching 2 in counts_ for each
  // pair. PaintRows sends both to PolyPolyline, so they have to grow together.
  std::vector<POINT> points_;
  std::vector<DWORD> counts_;
  bool focused_ = false;
  bool dragOver_ = false;
  bool standard_ = true;
  bool bothGrids_ = false;
  int drh_ = 0;  // DefaultRowHeight
  // Tells whether what this paint relies on still exists. TreeGone reads it in two steps: false as
  // a whole means that something was freed, and TreeAlive then says whether the control itself is
  // still there.
  const TktTreeListBracket alive_;
  std::vector<TLiveToken> rowAlive_;  // one per row entry
  // Once set, it stays set for this paint: TreeGone and RowGone answer true from then on, so each
  // caller up the chain returns without drawing more.
  bool stopped_ = false;
};

// --- brushes and colours ----------------------------------------------------------------------

TBrush* TktTreeListPainter::MakeBrush(TColor Color) {
  TOwnedPtr<TBrush> brush = MakeOwned<TBrush>();
  brush->SetColor(Color);
  brush->Handle();  // made now: one brush per colour and paint
  // The vector holds owning pointers, so the brush objects stay where they are when it grows and
  // the plain pointers handed out earlier remain valid.
  brushes_.push_back(std::move(brush));
  return brushes_.back().get();
}

// Needs d_ to be filled, as the column brushes are made for the columns found in d_.cells. Run
// therefore calls CalcDrawInfo first.
void TktTreeListPainter::MakeBrushes() {
  band_ = MakeBrush(t_->BandColor());
  header_ = MakeBrush(t_->HeaderColor());
  group_ = MakeBrush(t_->GroupNodeColor());
  color_ = MakeBrush(t_->Color());
  shadow_ =
      MakeBrush(t_->LookAndFeel() == lfUltraFlat ? static_cast<TColor>(0xA0A0A0) : clBtnShadow);
  highlight_ = MakeBrush(t_->HighlightColor());
  treeLine_ = MakeBrush(t_->TreeLineColor());
  hideSelection_ = MakeBrush(t_->HideSelectionColor());
  footerLight_ = MakeBrush(cl3DLight);
  fixedLine_ = MakeBrush(t_->FixedBandLineColor());
  // Columns in the control's colour share its brush.
  const TColor control = ColorToRGB(t_->Color());
  for (const Cell& c : d_.cells) {
    // Several cells may stand for one column; the first one settles the brush. Colours are
    // compared as RGB values, so a system colour and a plain colour that look the same share
    // color_.
    if (columnBrushes_.count(c.column)) continue;
    const TColor colour = t_->GetColumnColor(c.column);
    columnBrushes_[c.column] = ColorToRGB(colour) == control ? color_ : MakeBrush(colour);
  }
}

TBrush* TktTreeListPainter::ColumnBrush(int Column) {
  auto found = columnBrushes_.find(Column);
  return found == columnBrushes_.end() ? color_ : found->second;
}

TColor TktTreeListPainter::LevelColor(int Level) {
  TColor colour = t_->GroupNodeColor();
  if (t_->HasGetLevelColor()) t_->DoGetLevelColor(Level, colour);
  // Asked for deep inside the drawing of a row: a freed control ends the
  // whole paint from here.
  if (TreeGone()) throw EktTreeListGone();
  return colour;
}

// Levels in the group colour share group_; others use the single levelBrush_ slot. If levels 0 and
// 1 have two different colours, asking for 0, 1 and 0 again makes three brushes, each replacing
// the one before. A pointer or handle from an earlier call must not be used after a call for
// another colour.
TBrush* TktTreeListPainter::LevelBrush(int Level) {
  const TColor colour = LevelColor(Level);
  if (colour == t_->GroupNodeColor()) return group_;
  if (levelBrush_ && levelBrush_->Color() == colour) return levelBrush_.get();
  // A waiting fill may hold the brush freed here.
  if (levelBrush_) {
    FlushFill();
    FlushPageFill();
  }
  levelBrush_.reset();  // freed when the next one is made
  levelBrush_ = MakeOwned<TBrush>();
  levelBrush_->SetColor(colour);
  return levelBrush_.get();
}

bool TktTreeListPainter::GroupLook(const Row& R) const {
  return !standard_ && (R.node->HasChildren() || R.singleText);
}

// Gathers the facts for ktPartColors and then maps the source it reports to a brush made for this
// paint. Column is -1 for parts outside a column, which take the control's font colour and colour;
// a null Node stands for the new-item row and can't be the focused node. With a node the level
// colour is asked for even when the part ends up with another source, so this can call a handler
// and throw.
TktTreeListPainter::Part TktTreeListPainter::Colours(TktTreeListNode* Node, int Column,
                                                     bool Selected, bool GroupLook) {
  TktPartColorFacts f;
  f.selected = Selected;
  f.controlFocused = focused_;
  f.hideSelection = t_->HideSelection();
  f.dragOver = dragOver_;
  f.nodeFocused = Node && Node == t_->FocusedNode();
  f.groupLook = GroupLook;
  const bool columnFont = Column >= 0 && t_->HasColumnFont(Column);
  f.fontColor = columnFont ? t_->GetColumnFont(Column)->Color() : t_->Font()->Color();
  f.backColor = Column >= 0 ? t_->GetColumnColor(Column) : t_->Color();
  f.groupColor = Node ? LevelColor(Node->Level()) : t_->GroupNodeColor();
  f.groupTextColor = t_->GroupNodeTextColor();
  f.highlightColor = t_->HighlightColor();
  f.highlightTextColor = t_->HighlightTextColor();
  f.hideSelectionColor = t_->HideSelectionColor();
  f.hideSelectionTextColor = t_->HideSelectionTextColor();
  const TktPartColors c = ktPartColors(f);
  TBrush* brush = color_;
  switch (c.source) {
    case pcsNormal:
      brush = Column >= 0 ? ColumnBrush(Column) : color_;
      break;
    case pcsGroup:
      brush = Node ? LevelBrush(Node->Level()) : group_;
      break;
    case pcsHighlight:
      brush = highlight_;
      break;
    case pcsHideSelection:
      brush = hideSelection_;
      break;
  }
  return {c.text, c.back, brush};
}

// --- helpers ----------------------------------------------------------------------------------

void TktTreeListPainter::Fill(const TRect& Rect, HBRUSH Brush) {
  if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  TRect& p = pendingFill_;
  // Two cases need no new rectangle: Rect lies inside the waiting one, or it has the same rows and
  // touches or overlaps it sideways. With 0 to 20 waiting, a fill from 20 to 40 in the same rows
  // gives 0 to 40. With 0 to 19 waiting, one from 20 to 39 starts anew and column 19 stays
  // unpainted for its grid line.
  if (pendingBrush_ == Brush) {
    if (Rect.Left >= p.Left && Rect.Right <= p.Right && Rect.Top >= p.Top &&
        Rect.Bottom <= p.Bottom)
      return;
    if (Rect.Top == p.Top && Rect.Bottom == p.Bottom && Rect.Left <= p.Right &&
        Rect.Right >= p.Left) {
      p.Left = std::min<int>(p.Left, Rect.Left);
      p.Right = std::max<int>(p.Right, Rect.Right);
      return;
    }
  }
  FlushFill();
  p = Rect;
  pendingBrush_ = Brush;
}

void TktTreeListPainter::FlushFill() {
  if (!pendingBrush_) return;
  const TRect& r = pendingFill_;
  TRect& p = pageFill_;
  HBRUSH brush = pendingBrush_;
  pendingBrush_ = nullptr;
  // The row's rectangle lengthens the page's when brush, left and right agree and the rows meet:
  // 100 to 120 followed by 120 to 140 becomes 100 to 140. Anything else first draws the page's
  // rectangle, so fills reach the device in the order they were made.
  if (pageBrush_ == brush && r.Left == p.Left && r.Right == p.Right && r.Top <= p.Bottom &&
      r.Bottom >= p.Top) {
    p.Top = std::min<int>(p.Top, r.Top);
    p.Bottom = std::max<int>(p.Bottom, r.Bottom);
    return;
  }
  FlushPageFill();
  p = r;
  pageBrush_ = brush;
}

// Looks at the page's rectangle and not at a row's fill that still waits in pendingFill_. A caller
// must have called FlushFill for the row before, as PaintIndent does after its level cells.
void TktTreeListPainter::FlushPageFillIn(const TRect& Rect) {
  const TRect& p = pageFill_;
  if (pageBrush_ && p.Left < Rect.Right && Rect.Left < p.Right && p.Top < Rect.Bottom &&
      Rect.Top < p.Bottom)
    FlushPageFill();
}

void TktTreeListPainter::FlushPageFill() {
  if (!pageBrush_) return;
  ktFillRect(DC(), pageFill_, pageBrush_);
  pageBrush_ = nullptr;
}

void TktTreeListPainter::AddLines(const std::vector<TRect>& Lines, HBRUSH Brush, bool Dotted,
                                  COLORREF Text, COLORREF Back) {
  // The waiting lines share one brush and one pair of colours, so a change of any of these draws
  // them first. The colours count for dotted lines alone, as FlushLines sets them just for those.
  if (!lines_.empty() && (Brush != lineBrush_ || Dotted != lineDotted_ ||
                          (Dotted && (Text != lineText_ || Back != lineBack_))))
    FlushLines();
  lineBrush_ = Brush;
  lineDotted_ = Dotted;
  lineText_ = Text;
  lineBack_ = Back;
  for (const TRect& line : Lines) {
    if (line.Right <= line.Left || line.Bottom <= line.Top) continue;
    bool joined = false;
    // Only lines one pixel wide are lengthened, and only downwards, which suits rows coming from
    // top to bottom. A line at x 27 from 100 to 120 and one from 120 to 140 become 100 to 140. A
    // line that begins above a waiting one is added as its own rectangle; the overlap does no
    // harm, since FillRects fills the union.
    if (line.Right - line.Left == 1)
      for (TRect& l : lines_)
        if (l.Left == line.Left && l.Right == line.Right && line.Top >= l.Top &&
            line.Top <= l.Bottom) {
          l.Bottom = std::max<int>(l.Bottom, line.Bottom);
          joined = true;
          break;
        }
    if (!joined) lines_.push_back(line);
  }
}

void TktTreeListPainter::FlushLinesIn(const TRect& Rect) {
  for (const TRect& l : lines_)
    if (l.Left < Rect.Right && Rect.Left < l.Right && l.Top < Rect.Bottom && Rect.Top < l.Bottom) {
      // One overlap is enough to draw all waiting lines. The return must follow at once, because
      // FlushLines empties the vector this loop runs over.
      FlushLines();
      return;
    }
}

void TktTreeListPainter::FlushLines() {
  if (lines_.empty()) return;
  // The lines go over the indents' fills.
  FlushFill();
  FlushPageFill();
  HDC dc = DC();
  COLORREF oldText = 0, oldBack = 0;
  // The dotted brush is drawn in the text and background colours of the device context. They are
  // set just around the fill and put back, as the text drawn later uses the same context.
  if (lineDotted_) {
    oldText = SetTextColor(dc, lineText_);
    oldBack = SetBkColor(dc, lineBack_);
  }
  FillRects(dc, lines_, lineBrush_);
  if (lineDotted_) {
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
  }
  lines_.clear();
}

void TktTreeListPainter::Segment(int X1, int Y1, int X2, int Y2) {
  points_.push_back(POINT{X1, Y1});
  points_.push_back(POINT{X2, Y2});
  counts_.push_back(2);
}

// A horizontal line over [X1, X2), split around the fixed-band separators
// when Interrupted.
void TktTreeListPainter::HorizontalSegment(int X1, int X2, int Y, bool Interrupted) {
  if (X2 <= X1) return;
  if (Interrupted) {
    const int width = t_->FixedBandLineWidth();
    for (const TRect& area : {d_.fixedLeft, d_.fixedRight}) {
      if (area.IsEmpty()) continue;
      const int gapLeft = &area == &d_.fixedLeft ? area.Right - width : area.Left;
      const int gapRight = gapLeft + width;
      if (gapLeft > X1 && gapLeft < X2) {
        Segment(X1, Y, gapLeft, Y);
        X1 = gapRight;
      }
    }
    if (X2 <= X1) return;
  }
  Segment(X1, Y, X2, Y);
}

// Moves the left and right sides alone. A cell wholly outside its clip comes out with Right below
// Left: 50 to 80 clipped to 100 to 300 gives 100 to 80. Callers must let such a rectangle count as
// empty instead of drawing it directly.
TRect TktTreeListPainter::Clipped(const TRect& Rect, int ClipLeft, int ClipRight) const {
  return TRect(std::max<int>(Rect.Left, ClipLeft), Rect.Top, std::min<int>(Rect.Right, ClipRight),
               Rect.Bottom);
}

void TktTreeListPainter::FocusMark(const TRect& Rect) {
  switch (ktFocusMarkKind(focused_, t_->IsHideFocusRect(), t_->HideFocusRect(), dragOver_)) {
    case fmFocusRect:
      DrawFocusRectangle(DC(), Rect);
      break;
    case fmInvertedFrame:
      DrawInvertedFrame(DC(), Rect);
      break;
    case fmNone:
      break;
  }
}

// --- the paint --------------------------------------------------------------------------------

void TktTreeListPainter::Run() {
  t_->CalcDrawInfo(d_);
  standard_ = t_->PaintStyle() == psStandard;
  bothGrids_ = t_->ShowGrid() && t_->ShowPreviewGrid();
  drh_ = t_->DefaultRowHeight();
  focused_ = t_->IsControlFocused();
  TDragObject* drag = DragObject();
  // True while a drag started by another control has this one as its target; the control's own
  // drag doesn't count. It enters the colours and the focus mark of the rows.
  dragOver_ = drag && DragControl() != t_ && drag->DragTarget() == t_;
  MakeBrushes();
  buffer_ = MakeOwned<TBitmap>();
  if (Affected(d_.topPanel)) t_->DrawTopPanel(canvas_, d_.topPanel);
  try {
    // The order matters. PaintIndicator and PaintBottomPanel take their areas out of the clipping
    // region when done, so the painters after them can't draw there; PaintRows comes last and
    // relies on it. Each painter is preceded by a check, as a handler called by the one before may
    // have freed the control.
    for (void (TktTreeListPainter::*part)() :
         {&TktTreeListPainter::PaintBandPanel, &TktTreeListPainter::PaintFixedBandLines,
          &TktTreeListPainter::PaintHeaderPanel, &TktTreeListPainter::PaintNewItemRow,
          &TktTreeListPainter::PaintIndicator, &TktTreeListPainter::PaintFooter,
          &TktTreeListPainter::PaintBottomPanel, &TktTreeListPainter::PaintRows}) {
      if (TreeGone()) return;
      (this->*part)();
    }
  } catch (const EktTreeListGone&) {
    // A freed control, found in a row or by a row's height: the paint ends.
  }
}

// --- band and header panels -------------------------------------------------------------------

void TktTreeListPainter::PaintBandPanel() {
  if (d_.bandPanel.IsEmpty()) return;
  const TktLookAndFeel look = t_->LookAndFeel();
  if (Affected(d_.bandIndicator)) {
    TRect r = d_.bandIndicator;
    const bool pressed = t_->State() == tsBandIndicatorDown && t_->pressedInside_;
    DrawHeaderEdgeInverted(DC(), r, header_->Handle(), look, 0, pressed);
  }
  // The test reaches to the right edge of the client area rather than to the end of the panel,
  // because the empty space right of the bands is filled here as well.
  if (!Affected(TRect(d_.bandPanel.Left, d_.bandPanel.Top, d_.client.Right, d_.bandPanel.Bottom)))
    return;
  if (!d_.emptyRight.IsEmpty())
    ktFillRect(DC(),
               TRect(d_.emptyRight.Left, d_.bandPanel.Top, d_.client.Right, d_.bandPanel.Bottom),
               color_->Handle());
  const bool multiLine = t_->Metrics().bandRowCount > 1;
  // A custom-draw hook may change the font of its band.
  const bool custom = t_->HasCustomDrawBand();
  canvas_->Font()->Assign(t_->BandFont());
  for (const TktTreeListDrawInfo::Band& b : d_.bands) {
    const TRect clip = Clipped(b.header, b.clipLeft, b.clipRight);
    if (!Affected(clip)) continue;
    if (custom) canvas_->Font()->Assign(t_->BandFont());
    AnsiString text = t_->GetVisibleBandCaption(b.position);
    TAlignment alignment = t_->GetVisibleBandAlignment(b.position);
    TColor colour = t_->BandColor();
    bool done = false;
    if (custom) {
      // The hook receives the whole header rectangle but can draw only in the part its clip leaves
      // visible, so a band that has scrolled partly under a fixed one doesn't spill over it.
      TktClipGuard guard(DC(), clip);
      t_->DoCustomDrawBand(b.position, canvas_, b.header, text, colour, canvas_->Font(), alignment,
                           done);
    }
    if (TreeGone()) return;
    if (done) continue;
    // The hook may have changed the colour. A changed one gets a brush of its own, kept in
    // brushes_ to the end of the paint; the common case reuses band_.
    TBrush* brush = colour == t_->BandColor() ? band_ : MakeBrush(colour);
    const bool pressed =
        t_->State() == tsBandDown && t_->pressedBand_ == b.position && t_->pressedInside_;
    DrawHeaderCell(DC(), b.header, clip, 0, look, 0, nullptr, csNone, alignment, multiLine, pressed,
                   text, buffer_.get(), brush->Handle());
  }
}

void TktTreeListPainter::PaintFixedBandLines() {
  const int width = t_->FixedBandLineWidth();
  if (!d_.fixedLeft.IsEmpty()) {
    // The separator lies inside the fixed area, at its right edge for the left band and at its
    // left edge for the right band. For a left area from 0 to 100 and a width of 2 it covers 98 to
    // 100.
    const TRect r(d_.fixedLeft.Right - width, d_.fixedLeft.Top, d_.fixedLeft.Right,
                  d_.fixedLeft.Bottom);
    if (Affected(r)) ktFillRect(DC(), r, fixedLine_->Handle());
  }
  if (!d_.fixedRight.IsEmpty()) {
    const TRect r(d_.fixedRight.Left, d_.fixedRight.Top, d_.fixedRight.Left + width,
                  d_.fixedRight.Bottom);
    if (Affected(r)) ktFillRect(DC(), r, fixedLine_->Handle());
  }
}

void TktTreeListPainter::PaintHeaderPanel() {
  if (d_.headerPanel.IsEmpty()) return;
  const TktLookAndFeel look = t_->LookAndFeel();
  if (Affected(d_.headerIndicator)) {
    TRect r = d_.headerIndicator;
    const bool pressed = t_->State() == tsHeaderIndicatorDown && t_->pressedInside_;
    DrawHeaderEdgeInverted(DC(), r, header_->Handle(), look, 0, pressed);
  }
  const TRect whole(d_.headerPanel.Left, d_.headerPanel.Top, d_.client.Right,
                    d_.headerPanel.Bottom);
  if (!Affected(whole)) return;
  if (!d_.emptyRight.IsEmpty())
    ktFillRect(
        DC(), TRect(d_.emptyRight.Left, d_.headerPanel.Top, d_.client.Right, d_.headerPanel.Bottom),
        color_->Handle());
  const bool severalLines = t_->GetHeaderMinRowCount() > 1;
  // A custom-draw hook may change the font of its header.
  bool fontChanged = false;
  canvas_->Font()->Assign(t_->HeaderFont());
  for (const Cell& c : d_.cells) {
    const TRect clip = Clipped(c.rect, c.clipLeft, c.clipRight);
    // The gap below a short header is filled before the header's own test, since the update region
    // may meet the gap and miss the header.
    if (!c.emptyBelow.IsEmpty()) {
      const TRect gap = Clipped(c.emptyBelow, c.clipLeft, c.clipRight);
      if (Affected(gap)) ktFillRect(DC(), gap, shadow_->Handle());
    }
    if (!Affected(clip)) continue;
    // The header font is assigned again only after a column whose hook may have changed it. The
    // flag is set before the hook runs, so it also holds when the hook reports the header as done
    // and the loop moves on.
    if (fontChanged) canvas_->Font()->Assign(t_->HeaderFont());
    const bool custom = t_->HasCustomDrawColumnHeader(c.column);
    fontChanged = custom;
    AnsiString text = t_->GetColumnHeaderCaption(c.column);
    TAlignment alignment = t_->GetColumnHeaderAlignment(c.column);
    TktTreeListColumnSort sorted = t_->GetColumnSorted(c.column);
    TColor colour = t_->HeaderColor();
    bool done = false;
    if (custom) {
      TktClipGuard guard(DC(), clip);
      t_->DoCustomDrawColumnHeader(c.column, canvas_, c.rect, text, colour, canvas_->Font(),
                                   alignment, sorted, done);
    }
    if (TreeGone()) return;
    if (done) continue;
    TBrush* brush = colour == t_->HeaderColor() ? header_ : MakeBrush(colour);
    // Translates the cell's place in its row to the edge kinds of DrawHeaderEdge: three cells side
    // by side get 2, 3 and 1, and a cell alone in its row gets 0.
    const int edge = c.firstInRow && c.lastInRow ? 0 : c.firstInRow ? 2 : c.lastInRow ? 1 : 3;
    const bool pressed =
        t_->State() == tsColumnDown && t_->pressedColumn_ == c.column && t_->pressedInside_;
    TBitmap* glyph =
        t_->HasColumnHeaderGlyph(c.column) ? t_->GetColumnHeaderGlyph(c.column) : nullptr;
    DrawHeaderCell(DC(), c.rect, clip, t_->GetColumnHeaderState(c.column), look, edge, glyph,
                   sorted, alignment, c.rowCount > 1 || severalLines, pressed, text, buffer_.get(),
                   brush->Handle());
  }
  for (const TktTreeListDrawInfo::EmptyBand& e : d_.emptyBands) {
    const TRect r = Clipped(e.rect, e.clipLeft, e.clipRight);
    if (Affected(r)) ktFillRect(DC(), r, shadow_->Handle());
  }
}

// --- new-item row, indicator, footer, bottom panel ----------------------------------------------

void TktTreeListPainter::PaintNewItemRow() {
  const TRect& area = d_.newItemRow;
  if (area.IsEmpty() || !Affected(area)) return;
  const TktLookAndFeel look = t_->LookAndFeel();
  const bool active = t_->IsNewItemRowActive();
  const int top = area.Top, bottom = top + drh_;
  const int indicator = t_->Metrics().indicatorWidth;
  if (indicator > 0) {
    const TRect r(area.Left, top, area.Left + indicator, bottom);
    if (Affected(r))
      DrawIndicatorCell(DC(), r, r, look, active ? 3 : 0, t_->IndicatorImages(), buffer_.get(),
                        header_->Handle());
  }
  if (!d_.emptyRight.IsEmpty())
    ktFillRect(DC(), TRect(d_.emptyRight.Left, area.Top, d_.client.Right, area.Bottom),
               color_->Handle());
  canvas_->Font()->Assign(t_->Font());
  const int focusedColumn = t_->GetFocusedColumnPosition();
  for (const Cell& c : d_.cells) {
    TRect r(c.rect.Left, top, c.rect.Right, bottom - (bothGrids_ ? 1 : 0));
    if (bothGrids_ && !c.lastOfLastBand) r.Right -= 1;
    if (t_->ShowGrid() && !t_->ShowPreviewGrid() && c.lastOfLastBand) r.Right -= 1;
    r = Clipped(r, c.clipLeft, c.clipRight);
    if (bothGrids_) Segment(c.rect.Right - 1, top, c.rect.Right - 1, bottom);
    if (!Affected(r)) continue;
    // With RowSelect every cell of the active row counts as focused, otherwise just the one in the
    // focused column. The flag serves as the cell's selection here; the focus passed to DrawCell
    // also needs the control to have the input focus.
    const bool inFocus = active && (t_->IsRowSelect() || c.visibleColumn == focusedColumn);
    const Part p = Colours(nullptr, c.column, inFocus, false);
    t_->DrawCell(canvas_, r, color_, t_->Color(), c.lastOfLastBand, c.firstOfFirstBand, 2, false,
                 p.brush, p.text, p.back, inFocus && focused_, inFocus, c.column, nullptr);
    if (TreeGone()) return;
  }
  if (t_->ShowGrid()) HorizontalSegment(area.Left, area.Right, bottom - 1, false);
  // What the area has below the height of one default row is the separator. With the area from 100
  // to 124 and a row height of 18 it runs from 118 to 124. The ultra-flat look borrows the flat
  // edge for it.
  TRect separator(area.Left, bottom, area.Right, area.Bottom);
  if (Affected(separator))
    DrawHeaderEdge(DC(), separator, header_->Handle(), look == lfUltraFlat ? lfFlat : look, 0,
                   false);
}

void TktTreeListPainter::PaintIndicator() {
  const TRect& column = d_.rowIndicator;
  if (column.IsEmpty()) return;
  if (Affected(column)) {
    const TktLookAndFeel look = t_->LookAndFeel();
    for (const Row& r : d_.rowEntries) {
      const TRect cell(column.Left, r.top, column.Right, r.top + r.height);
      if (Affected(cell))
        DrawIndicatorCell(DC(), cell, cell, look, r.indicatorKind, t_->IndicatorImages(),
                          buffer_.get(), header_->Handle());
    }
    // Below the last row the column is filled in the control's colour, so that no indicator cell
    // of a row that is gone stays visible.
    ktFillRect(DC(), TRect(column.Left, d_.rowsBottom, column.Right, column.Bottom),
               color_->Handle());
  }
  // Done also when the column itself needed no painting: the exclusion protects it from the
  // painters that follow, which may still be affected elsewhere.
  ExcludeClipRect(DC(), column.Left, column.Top, column.Right, column.Bottom);
}

void TktTreeListPainter::PaintFooter() {
  const TRect& area = d_.footer;
  if (area.IsEmpty() || !Affected(area)) return;
  const TktLookAndFeel look = t_->LookAndFeel();
  HDC dc = DC();
  // The edge calls shrink r through BF_ADJUST, so after the switch it holds what lies inside the
  // frame. Both the fill and the placing of the cells start from that inner rectangle.
  RECT r = area;
  switch (look) {
    case lfStandard:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&r, -1, -1);
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      break;
    case lfFlat:
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOP | BF_ADJUST);
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      break;
    case lfUltraFlat:
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOP | BF_ADJUST);
      break;
  }
  FillRect(dc, &r, header_->Handle());
  const TRect inside(r);
  canvas_->Font()->Assign(t_->Font());
  // The frames join the content when the first band has scrolled.
  const bool scrolled = t_->GetFixedLeftBandIndex() != 0 && t_->LeftCoord() > 0;
  // At least 1, so that a text height of zero can't put all footer rows on top of each other with
  // no height.
  const int rowHeight = std::max<int>(t_->Metrics().textLineHeight, 1);
  for (const Cell& c : d_.cells) {
    const bool exists = t_->IsExistFooterCell(c.column);
    if (TreeGone()) return;
    if (!exists) continue;
    // The outermost cells of a row give up one pixel at the panel's sides. The bottom is set in
    // the next step: with a text line height of 16, a cell in row 1 spanning 2 rows lies from 16
    // to 48 below the inner top, cut off at the inner bottom.
    TRect cell(c.rect.Left + (c.firstInRow ? 1 : 0), inside.Top + c.row * rowHeight,
               c.rect.Right - (c.lastInRow ? 1 : 0), 0);
    cell.Bottom = std::min<int>(cell.Top + c.rowCount * rowHeight, inside.Bottom);
    if (scrolled && c.firstOfFirstBand) cell.Left -= look == lfStandard ? 2 : 1;
    const TRect clip = Clipped(cell, std::max<int>(c.clipLeft, inside.Left), c.clipRight);
    if (!Affected(clip)) continue;
    TktClipGuard guard(DC(), clip);
    RECT frame = cell;
    DrawEdge(DC(), &frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    canvas_->Font()->SetColor(t_->Font()->Color());
    t_->DrawFooterCell(canvas_, TRect(frame), c.firstInRow, c.lastInRow, 1, false, header_,
                       t_->HeaderColor(), false, false, 0, c.column, nullptr, buffer_.get());
    if (TreeGone()) return;
  }
}

void TktTreeListPainter::PaintBottomPanel() {
  const TRect& area = d_.bottomPanel;
  if (area.IsEmpty() || !t_->IsBottomPanelVisible()) return;
  if (Affected(area)) {
    ktFillRect(DC(), area, header_->Handle());
    TRect text(area.Left + 2, area.Top + 2, area.Right - 2, area.Bottom - 2);
    if (t_->HasBottomPanelGlyph()) {
      // The button takes the pixels from 3 to 15 right of the panel's edge, so the text starts at
      // 20, which is 2 plus 18. The button is 11 pixels high and centred: a panel 21 high puts it
      // 5 pixels below the top.
      text.Left += 18;
      const int top = area.Top + (area.Height() - 11) / 2;
      const bool pressed = t_->State() == tsBottomButtonDown && t_->pressedInside_;
      DrawBottomButton(DC(), TRect(area.Left + 3, top, area.Left + 15, top + 11), false, pressed);
    }
    canvas_->Font()->Assign(t_->Font());
    HDC dc = DC();
    const AnsiString caption = t_->GetBottomPanelText();
    // Checked before anything is drawn, since fetching the text may run a handler that frees the
    // control, and the device context with it.
    if (TreeGone()) return;
    RECT r = text;
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(dc, mode);
  }
  ExcludeClipRect(DC(), area.Left, area.Top, area.Right, area.Bottom);
}

// --- rows -------------------------------------------------------------------------------------

int TktTreeListPainter::LevelLeft() const {
  // The first band scrolls unless it is the fixed-left one.
  const int shift = t_->GetFixedLeftBandIndex() != 0 ? t_->LeftCoord() : 0;
  // Without ShowRoot the whole tree moves one indent left, so level 1 starts where level 0 would.
  // With rows.Left 12, an indent of 20 and a scroll position of 30, level 0 starts at -18 with the
  // root shown and at -38 without. The result may thus lie left of the rows area.
  return d_.rows.Left - shift - (t_->ShowRoot() ? 0 : t_->Metrics().levelIndent);
}

int TktTreeListPainter::ContentBottom(const Row& R) const {
  // The height of a row includes its separator and its group footers; this is where the part above
  // both ends. A row from 100 to 160 with a separator of 1 and footers of 20 has its content end
  // at 139.
  return R.top + R.height - d_.rowSeparatorWidth - R.footersHeight;
}

// Finds where the separator below a row begins, so that it doesn't cut through the indent of
// levels that go on in the next row. Later tests override earlier ones. With an indent of 20, a
// node at level 2 starts at 40, an expanded parent there at 55, a last leaf at 20; a next row at
// level 0, or none at all, gives 0. The result is then kept between the left edge of the rows and
// the end of the first band.
int TktTreeListPainter::SeparatorStart(const Row& R) const {
  const int step = t_->Metrics().levelIndent;
  const int level = R.node->Level();
  int start = step * level;
  if (R.node->HasChildren() && R.node->Expanded()) start = step * level + 15;
  if (!R.node->HasChildren() && R.node->IsLast()) start = step * (level - 1);
  TktTreeListNode* next = R.node->GetNextVisible();
  if (next && next->Level() < level) start = step * next->Level();
  if (!next) start = 0;
  int x = LevelLeft() + start;
  x = std::min<int>(x, d_.rows.Left + d_.firstBandWidth);
  return std::max<int>(x, d_.rows.Left);
}

void TktTreeListPainter::PaintRows() {
  const TRect& rows = d_.rows;
  if (rows.IsEmpty() || !Affected(rows)) return;
  HDC dc = DC();
  TktClipGuard guard(dc, rows);
  // Dotted lines keep the same dots wherever a row lands: the pattern is
  // laid from the client origin and its colours swap with the parity of the
  // rows area's corner.
  const bool dotted = standard_ && t_->ShowLines() && t_->TreeLineStyle() == tlDot;
  // SetBrushOrgEx works in device coordinates, so the client origin is converted first; otherwise
  // the dots would shift when the canvas draws with a moved origin.
  POINT oldOrigin{0, 0};
  if (dotted) {
    POINT origin{0, 0};
    LPtoDP(dc, &origin, 1);
    SetBrushOrgEx(dc, origin.x, origin.y, &oldOrigin);
  }
  // Restores the brush origin on every way out of the paint, the exception of LevelColor included.
  // It is declared after the clip guard and therefore undone before it.
  struct Origin {
    HDC dc;
    bool set;
    POINT old;
    ~Origin() {
      if (set) SetBrushOrgEx(dc, old.x, old.y, nullptr);
    }
  } origin{dc, dotted, oldOrigin};
  rowAlive_.clear();
  // One token per row, taken before the first handler can run and in the order of rowEntries,
  // because RowGone finds a row's token by its index.
  for (const Row& r : d_.rowEntries) rowAlive_.emplace_back(r.node);
  // Two passes: all indents first, then all contents. That lets the fills and tree lines of
  // neighbouring rows join across the page; drawing a row's content in between would split them
  // up.
  for (const Row& r : d_.rowEntries) {
    if (RowGone(r)) break;
    PaintIndent(r);
  }
  // The rows' lines so far; none for a freed control, whose canvas is gone.
  if (!alive_.TreeAlive()) return;
  FlushLines();
  // FlushLines draws the waiting fills too, but returns early when there are no lines, as in the
  // Outlook style. These two calls cover that case.
  FlushFill();
  FlushPageFill();
  if (stopped_) return;
  canvas_->Font()->Assign(t_->Font());
  for (const Row& r : d_.rowEntries) {
    if (RowGone(r)) return;
    PaintContent(r);
    if (stopped_) return;
  }
  // The parts of bands without columns, filled by PaintContent, may still wait here. They have to
  // be out before the grid lines are drawn over them.
  FlushPageFill();
  if (!d_.emptyBottom.IsEmpty()) ktFillRect(DC(), d_.emptyBottom, color_->Handle());
  if (d_.cellsRight + 1 < rows.Right)
    ktFillRect(DC(), TRect(d_.cellsRight + 1, rows.Top, rows.Right, rows.Bottom), color_->Handle());
  if (t_->ShowGrid() && !d_.rowEntries.empty())
    Segment(d_.cellsRight, rows.Top, d_.cellsRight, d_.rowsBottom);
  // Lines are drawn last so that no cell fill covers them. Without a grid some segments remain,
  // such as the level lines of the Outlook style, and these are drawn in the control's own colour.
  if (counts_.empty()) return;
  dc = DC();
  HPEN pen = CreatePen(
      PS_SOLID, 1,
      static_cast<COLORREF>(ColorToRGB(t_->ShowGrid() ? t_->GetGridLineColor() : t_->Color())));
  HGDIOBJ old = SelectObject(dc, pen);
  PolyPolyline(dc, points_.data(), counts_.data(), static_cast<DWORD>(counts_.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

bool TktTreeListPainter::TreeGone() {
  // Three outcomes: everything alive gives back stopped_; something freed while the control lives
  // asks for a new paint, once, and stops this one; a freed control stops it without touching t_
  // again.
  if (alive_) return stopped_;
  // A column or the data freed under the paint: the rows drawn from here
  // on may stand for what is gone; a paint of its own draws them again.
  if (!stopped_ && alive_.TreeAlive()) t_->Invalidate();
  stopped_ = true;
  return true;
}

bool TktTreeListPainter::RowGone(const Row& R) {
  if (TreeGone()) return true;
  // The index comes from the address of R, so R must be an element of d_.rowEntries itself; a copy
  // would give a meaningless index. The TreeGone call before it is what makes the use of t_ below
  // valid.
  const size_t i = static_cast<size_t>(&R - d_.rowEntries.data());
  if (i < rowAlive_.size() && rowAlive_[i]) return false;
  // The rows drawn from here on would stand for nodes that may be gone.
  stopped_ = true;
  t_->Invalidate();
  return true;
}

namespace {

// Brackets the drawing of one node's parts; closed also when a hook raises.
class TNodeDrawScope {
 public:
  TNodeDrawScope(TCustomktTreeList* ATree, TktTreeListNode* ANode)
      : tree_(ATree), node_(ANode), alive_(ATree) {
    tree_->BeginNodeDraw(node_);
  }
  ~TNodeDrawScope() {
    if (alive_) tree_->EndNodeDraw(node_);
  }
  TNodeDrawScope(const TNodeDrawScope&) = delete;
  TNodeDrawScope& operator=(const TNodeDrawScope&) = delete;

 private:
  TCustomktTreeList* tree_;
  TktTreeListNode* node_;
  const TktTreeListBracket alive_;
};

}  // namespace

void TktTreeListPainter::PaintIndent(const Row& R) {
  TktTreeListNode* node = R.node;
  const TNodeDrawScope scope(t_, node);
  const TktTreeListMetrics& m = t_->Metrics();
  const int step = m.levelIndent;
  const int level = node->Level();
  const bool parent = node->HasChildren();
  const int top = R.top, bottom = R.top + R.height;
  const int x0 = LevelLeft();
  const int separator = d_.rowSeparatorWidth;
  const int cellsBottom = bottom - R.footersHeight;
  TBrush* rowBrush = standard_ ? color_ : group_;

  // Level cells.
  const int count = level + (parent || standard_ ? 1 : 0);
  const int sepStart = SeparatorStart(R);
  for (int i = 0; i < count; ++i) {
    const int left = x0 + step * i;
    TRect cell(left, top, left + step - 1,
               bottom - t_->GetNodeFooterBelowCount(node, i) * m.nodeFooterRowHeight);
    // A cell is one pixel narrower than the indent to leave a column for the vertical grid line.
    // In the standard style without a grid nothing is drawn there, so the cell takes the column in
    // and neighbours join into one fill.
    if (standard_ && !t_->ShowGrid()) {
      cell.Right += 1;
    } else if (cell.Right > sepStart) {
      cell.Bottom = std::min<int>(cell.Bottom, bottom - separator - R.footersHeight);
    }
    // Leaves the top pixel free for the line that PaintContent draws above an Outlook parent, from
    // this level to the right.
    if (!standard_ && parent && !t_->ShowGrid() && i == count - 1) cell.Top += 1;
    // Not asked whether the update region meets it: the fill waits and joins
    // those of the rows below, and the device clips what it finally draws.
    Fill(cell, standard_ ? color_->Handle() : LevelBrush(i)->Handle());
  }
  // The last column of the indent, at the pixel its narrower cell left out. It is filled where no
  // vertical grid line will be drawn for a parent's own level.
  if (parent && (!standard_ || !t_->ShowGrid()))
    Fill(TRect(x0 + step * count - 1, top, x0 + step * count, cellsBottom - separator),
         rowBrush->Handle());
  FlushFill();

  // Tree lines.
  const int X = x0 + step * level;
  const int M = top + R.height / 2;
  const bool button = t_->ShowButtons() && parent;
  if (standard_ && t_->ShowLines()) {
    std::vector<TRect> lines;
    lines.emplace_back(X + (button ? 12 : 7), M, X + 15, M + 1);
    const bool firstRoot = t_->IsFirstNode(node);
    int upper = top;
    // A first child reaches up to its parent's image.
    if (node->Parent() && node->Index() == 0 && t_->Images() && &R != &d_.rowEntries.front())
      upper -= ((&R - 1)->height - m.imageHeight) / 2;
    if (button) {
      // The button is 9 pixels high around M, so the vertical line stops at M - 5 and goes on at M
      // + 5. The upper piece is missing for the very first node and the lower one for a last
      // child.
      if (!firstRoot) lines.emplace_back(X + 7, upper, X + 8, M - 5);
      if (!node->IsLast()) lines.emplace_back(X + 7, M + 5, X + 8, bottom);
    } else {
      lines.emplace_back(X + 7, firstRoot ? M : upper, X + 8, node->IsLast() ? M : bottom);
    }
    // Levels counted down the way up: a deep node's line costs its depth once.
    int aLevel = level - 1;
    // Each ancestor with a later sibling needs its line carried on through this row, in the column
    // of that ancestor's own level.
    for (TktTreeListNode* a = node->Parent(); a; a = a->Parent(), --aLevel)
      if (!a->IsLast()) {
        const int ax = x0 + step * aLevel + 7;
        lines.emplace_back(ax, top, ax + 1, bottom);
      }
    const bool dotted = t_->TreeLineStyle() == tlDot;
    HBRUSH brush = dotted ? HalftoneBrush() : treeLine_->Handle();
    COLORREF line = 0, back = 0;
    if (dotted) {
      line = static_cast<COLORREF>(ColorToRGB(t_->TreeLineColor()));
      back = static_cast<COLORREF>(ColorToRGB(t_->Color()));
      if ((d_.rows.Left + d_.rows.Top) % 2 != 0) std::swap(line, back);
    }
    AddLines(lines, brush, dotted, line, back);
  }

  // The expand button.
  if (button) {
    const TRect cell(X, top, X + step, bottom - (standard_ ? 0 : separator));
    if (Affected(cell)) {
      // The waiting fill and lines lie beneath the button. If they were drawn after it, they would
      // cover it.
      FlushPageFillIn(cell);
      FlushLinesIn(cell);
      if (standard_)
        DrawTreeButton(canvas_, cell, M, !node->Expanded());
      else if (t_->LookAndFeel() == lfUltraFlat)
        DrawFlatTreeButton(DC(), cell, !node->Expanded());
      else
        DrawTreeButtonBitmap(canvas_, cell, !node->Expanded());
    }
  }

  // State image and image.
  int indent = 0, textIndent = 0;
  t_->GetNodeIndent(node, indent, textIndent);
  if (RowGone(R)) return;
  const int shift = t_->GetFixedLeftBandIndex() != 0 ? t_->LeftCoord() : 0;
  int x = d_.rows.Left - shift + indent;
  TBrush* imageBrush = rowBrush;
  // In the Outlook style a plain leaf has its images on the control's colour; parents and
  // single-text rows have them on their level's colour, matching the rest of the row.
  if (!standard_) imageBrush = !parent && !R.singleText ? color_ : LevelBrush(level);
  const int imageBottom = cellsBottom - separator;
  const int stateIndex = t_->GetNodeStateIndex(node);
  if (RowGone(R)) return;
  if (stateIndex != -1 && t_->StateImages()) {
    const TRect cell(x, top, x + m.stateImageWidth, imageBottom);
    if (Affected(cell)) {
      FlushPageFillIn(cell);
      FlushLinesIn(cell);
      ktFillRect(DC(), cell, imageBrush->Handle());
      DrawImageCentred(canvas_, cell, t_->StateImages(), stateIndex);
    }
    // The step is taken even when the cell needs no painting, as the normal image is placed after
    // the state image.
    x += m.stateImageWidth;
  }
  if (t_->Images()) {
    const TRect cell(x, top, x + m.imageWidth, imageBottom);
    if (Affected(cell)) {
      FlushPageFillIn(cell);
      FlushLinesIn(cell);
      ktFillRect(DC(), cell, imageBrush->Handle());
      const int index = R.selected ? t_->GetNodeSelectedIndex(node) : t_->GetNodeImageIndex(node);
      if (RowGone(R)) return;
      // With an image list the cell is filled even for index -1, so that a node without an image
      // still has its background painted.
      if (index != -1) DrawImageCentred(canvas_, cell, t_->Images(), index);
    }
  }
}

void TktTreeListPainter::PaintContent(const Row& R) {
  TktTreeListNode* node = R.node;
  const TNodeDrawScope scope(t_, node);
  const TktTreeListMetrics& m = t_->Metrics();
  const int step = m.levelIndent;
  const int level = node->Level();
  const bool parent = node->HasChildren();
  const int top = R.top, bottom = R.top + R.height;
  const int x0 = LevelLeft();
  const int separator = d_.rowSeparatorWidth;
  const int contentBottom = ContentBottom(R);
  const bool newItemActive = t_->IsNewItemRowActive();
  const bool multi = t_->IsMultiSelect();
  const bool nodeFocused = node == t_->FocusedNode();
  // Used for single-text rows. While the new-item row is active without MultiSelect, the selected
  // look belongs to that row alone, so the node's row gives it up.
  const bool rowSelected = R.selected && !(newItemActive && !multi);
  const bool outlookParentTop = !standard_ && parent && !t_->ShowGrid();
  int indent = 0, textIndent = 0;
  t_->GetNodeIndent(node, indent, textIndent);
  if (RowGone(R)) return;
  const int shift = t_->GetFixedLeftBandIndex() != 0 ? t_->LeftCoord() : 0;
  const int textLeft = d_.rows.Left - shift + textIndent;
  // Two extra pixels go with the preview's text lines: 2 lines of 13 make 28. No preview means no
  // height at all.
  const int previewHeight =
      R.previewLineCount > 0 ? R.previewLineCount * m.previewLineHeight + 2 : 0;

  TktSelectionFacts facts;
  facts.rowSelected = R.selected;
  facts.newItemRowActive = newItemActive;
  facts.multiSelect = multi;
  facts.rowSelect = t_->IsRowSelect();
  facts.invertSelect = t_->IsInvertSelect();
  facts.nodeFocused = nodeFocused;
  facts.controlFocused = focused_;
  facts.hideSelection = t_->HideSelection();
  // Asked before facts.focusedColumn is set; that field is filled in for each cell in the loop
  // below, and the other facts hold for the whole row.
  const bool partSelected = ktIsRowPartSelected(facts);
  const Part row = Colours(node, -1, partSelected, GroupLook(R));
  const int focusedColumn = t_->GetFocusedColumnPosition();
  const bool plainRow = !R.singleText && R.previewLineCount == 0 && R.footerCount == 0;

  if (R.singleText) {
    const TRect cell(textLeft, top, d_.cellsRight + 1, contentBottom);
    const bool selected = rowSelected;
    const Part p = Colours(node, -1, selected, GroupLook(R));
    if (Affected(cell)) {
      canvas_->Font()->SetColor(p.text);
      const int column = d_.cells.empty() ? 0 : d_.cells.front().column;
      t_->DrawFooterCell(canvas_, cell, 1, 1, 3, false, p.brush, p.back, focused_ && nodeFocused,
                         selected, 0, column, node, buffer_.get());
      if (RowGone(R)) return;
      if (nodeFocused && !newItemActive) FocusMark(cell);
    }
  } else {
    const int width = t_->FixedBandLineWidth();
    if (!d_.fixedLeft.IsEmpty())
      ktFillRect(DC(), TRect(d_.fixedLeft.Right - width, top, d_.fixedLeft.Right, contentBottom),
                 fixedLine_->Handle());
    if (!d_.fixedRight.IsEmpty())
      ktFillRect(DC(), TRect(d_.fixedRight.Left, top, d_.fixedRight.Left + width, contentBottom),
                 fixedLine_->Handle());
    const int fixedLeft = t_->GetFixedLeftBandIndex(), fixedRight = t_->GetFixedRightBandIndex();
    const bool singleHeaderRow = m.headerPanelRowCount == 1;
    for (const Cell& c : d_.cells) {
      TRect cell(c.rect.Left, top + c.row * drh_ + (outlookParentTop ? 1 : 0), c.rect.Right, 0);
      // Cells of the first band give way to the indent. With rows.Left at 12, no scrolling and a
      // text indent of 40, a cell starting at 12 is moved to 52, while a second column starting
      // further right stays in place.
      if (c.band == 0 && cell.Left + shift < d_.rows.Left + textIndent) cell.Left = textLeft;
      cell.Bottom = cell.Top + c.rowCount * drh_ - (bothGrids_ ? 1 : 0);
      // With one header row a cell takes the whole content height, not just its default rows. The
      // preview is taken off below it, plus one pixel for the line above the preview when both
      // grids show.
      if (singleHeaderRow) {
        cell.Bottom = contentBottom;
        if (R.previewLineCount > 0) cell.Bottom -= previewHeight + (bothGrids_ ? 1 : 0);
      }
      const bool fixedBand = c.band == fixedLeft || c.band == fixedRight;
      if (bothGrids_) {
        if (!(c.lastInRow && fixedBand)) cell.Right -= 1;
      } else if (t_->ShowGrid() && c.lastOfLastBand) {
        cell.Right -= 1;
      }
      const TRect shown = Clipped(cell, c.clipLeft, c.clipRight);
      // Grid lines of the cell.
      const int cellAreaBottom = contentBottom - previewHeight;
      if (bothGrids_) {
        const int x = cell.Right;
        // The last cell of a row carries its line down to the end of the cell area, past its own
        // bottom, so that a row taller than its cells has no broken edge. Lines are collected
        // before the visibility test below, since another part of them may need painting.
        const int lineBottom =
            c.lastInRow ? std::max<int>(cell.Bottom + 1, cellAreaBottom) : cell.Bottom + 1;
        if (!(c.lastInRow && fixedBand) && x >= c.clipLeft && x < c.clipRight)
          Segment(x, cell.Top, x, lineBottom);
        if (m.headerPanelRowCount > 1)
          HorizontalSegment(shown.Left, shown.Right + 1, cell.Bottom, false);
      }
      if (!c.emptyBelow.IsEmpty()) {
        const TRect gap = Clipped(
            TRect(cell.Left, top + (c.row + c.rowCount) * drh_, c.rect.Right, cellAreaBottom),
            c.clipLeft, c.clipRight);
        // The rest under a cell that has no further cell below it takes the colour of the row, not
        // of the column.
        if (Affected(gap)) ktFillRect(DC(), gap, row.brush->Handle());
      }
      if (!Affected(shown)) continue;
      facts.focusedColumn = c.visibleColumn == focusedColumn;
      const bool selected = ktIsCellSelected(facts);
      const bool cellFocused = focused_ && nodeFocused &&
                               (t_->IsInvertSelect() || t_->IsRowSelect() || facts.focusedColumn);
      const Part p = Colours(node, c.column, selected, GroupLook(R));
      const bool multiLine = R.lineCount > 1 || c.rowCount > 1;
      t_->DrawCell(canvas_, shown, row.brush, row.back, c.lastOfLastBand, c.firstOfFirstBand, 0,
                   multiLine, p.brush, p.text, p.back, cellFocused, selected, c.column, node);
      if (RowGone(R)) return;
      // The mark goes around one cell only when cells are focused singly. With RowSelect or
      // InvertSelect the mark after the loop encloses the whole row, preview included.
      if (!newItemActive && !t_->IsRowSelect() && !t_->IsInvertSelect() && nodeFocused &&
          facts.focusedColumn)
        FocusMark(shown);
    }
    // A band without columns has no cells to paint its part of the row:
    // the row's colour does, so that nothing older shows through there.
    // Nothing else is drawn there: the parts of the rows below join it, and
    // the device clips the joined fill to the update region.
    for (const TktTreeListDrawInfo::EmptyBand& e : d_.emptyBands)
      Fill(Clipped(TRect(e.rect.Left, top, e.rect.Right, contentBottom - previewHeight), e.clipLeft,
                   e.clipRight),
           row.brush->Handle());
    FlushFill();
    if (R.previewLineCount > 0) {
      const TRect preview(textLeft, contentBottom - previewHeight, d_.cellsRight + 1,
                          contentBottom);
      // The line takes the pixel the cells left free. With the content ending at 160 and a preview
      // of 28, the preview starts at 132, the line is at 131 and the cells end just above it.
      if (bothGrids_) HorizontalSegment(textLeft, d_.cellsRight + 1, preview.Top - 1, false);
      if (Affected(preview)) {
        canvas_->Font()->Assign(t_->Font());
        t_->DrawPreview(canvas_, preview, partSelected, row.brush, row.text, row.back, node,
                        buffer_.get());
        if (RowGone(R)) return;
      }
    }
    if ((t_->IsRowSelect() || t_->IsInvertSelect()) && nodeFocused && !newItemActive)
      FocusMark(
          TRect(textLeft, top + (outlookParentTop ? 1 : 0), d_.cellsRight + 1, contentBottom));
  }
  if (R.footerCount > 0) {
    PaintGroupFooters(
        R, TRect(textLeft, contentBottom, d_.cellsRight + 1, contentBottom + R.footersHeight));
    if (stopped_) return;
  }

  // Grid lines of the row.
  const int levelLinesBottom = bottom - R.footersHeight;
  if (t_->ShowGrid()) {
    const int start = SeparatorStart(R);
    const int end = d_.cellsRight + 1;
    for (int k = 0; k < separator; ++k)
      HorizontalSegment(start, end, bottom - separator - R.footersHeight + k, plainRow);
    // These lines stand in the last column of each indent cell, the one PaintIndent left out: with
    // an indent of 20 they are at 19, 39 and so on from the left edge of level 0.
    if (standard_)
      for (int i = 0; i <= level; ++i) {
        const int x = x0 + step * i + step - 1;
        Segment(x, top, x, levelLinesBottom);
      }
  }
  if (!standard_) {
    for (int i = 0; i < level; ++i) {
      const int x = x0 + step * i + step - 1;
      Segment(x, top, x, levelLinesBottom);
    }
    if (!t_->ShowGrid() && parent)
      HorizontalSegment(x0 + step * level, d_.cellsRight + 2, top, false);
  }
}

void TktTreeListPainter::PaintGroupFooters(const Row& R, const TRect& Area) {
  const TktTreeListMetrics& m = t_->Metrics();
  for (int i = 0; i < R.footerCount; ++i) {
    const int level = t_->GetNodeFooterLevel(R.node, i);
    // A footer starts one indent right of its level, but not left of the rows area. With an indent
    // of 20, a footer for level 1 starts 40 right of the edge of level 0.
    const int left = LevelLeft() + (level + 1) * m.levelIndent;
    const TRect footer(std::max<int>(left, d_.rows.Left), Area.Top + i * m.nodeFooterRowHeight,
                       Area.Right, Area.Top + (i + 1) * m.nodeFooterRowHeight);
    if (!Affected(footer)) continue;
    // A level in the plain group colour has its footers in the lighter 3D colour; a level with a
    // colour of its own keeps that colour for them.
    const TColor light = LevelColor(level) == t_->GroupNodeColor() ? cl3DLight : LevelColor(level);
    TBrush* brush = light == cl3DLight ? footerLight_ : LevelBrush(level);
    ktFillRect(DC(), footer, brush->Handle());
    for (const Cell& c : d_.cells) {
      const bool exists = t_->IsExistNodeFooterCell(R.node, c.column, i);
      if (RowGone(R)) return;
      if (!exists) continue;
      // The cells of the first columns may begin left of the footer; they are cut at its edge, and
      // one that ends before it is left out.
      RECT frame{std::max<int>(c.rect.Left, footer.Left), footer.Top, c.rect.Right, footer.Bottom};
      if (frame.right <= frame.left) continue;
      HDC dc = DC();
      if (t_->LookAndFeel() == lfUltraFlat) {
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&frame, -1, -1);
      } else {
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      }
      canvas_->Font()->SetColor(clBtnText);
      t_->DrawFooterCell(canvas_, TRect(frame), c.firstInRow, c.lastInRow, 1, false, brush, light,
                         false, false, i, c.column, R.node, buffer_.get());
      if (RowGone(R)) return;
    }
  }
}

// --- the control's side -------------------------------------------------------------------------

void TCustomktTreeList::Paint() {
  BeginPaintLock();
  // Declared before the painter, so the lock is released after the painter and its brushes are
  // gone, also when the paint throws. The bracket keeps it from touching a control that a handler
  // has freed.
  struct Unlock {
    TCustomktTreeList* t;
    TktTreeListBracket alive;
    ~Unlock() {
      if (alive.TreeAlive()) t->EndPaintLock();
    }
  } unlock{this, TktTreeListBracket(this)};
  TktTreeListPainter(this, Canvas()).Run();
}

void TCustomktTreeList::BeginPaintLock() {
  // Paints may nest: the outermost one hides the drag image and the matching last EndPaintLock
  // shows it again. A drag that started in this control leaves its image alone.
  if (paintLock_++ > 0) return;
  // A drag image of another control would be painted over.
  TDragObject* drag = DragObject();
  if (drag && DragControl() != this) drag->HideDragImage();
}

void TCustomktTreeList::EndPaintLock() {
  // An unmatched call finds the counter at 0 and does nothing, so the count can't drop below zero.
  if (paintLock_ == 0 || --paintLock_ > 0) return;
  TDragObject* drag = DragObject();
  if (drag && DragControl() != this) drag->ShowDragImage();
}

// Gives flags that build on each other: shown with hot tracking, hot when the mouse is over the
// button, pressed when the button went down on this column as well. The position comes from the
// cursor at the time of the call, and the layout is calculated anew, so the result doesn't depend
// on a paint being under way.
int TCustomktTreeList::GetColumnHeaderState(int Column) {
  if (!IsHeaderHotTrack()) return 0;
  int state = ktHeaderButtonShown;
  if (!HandleAllocated()) return state;
  POINT p{};
  GetCursorPos(&p);
  ::ScreenToClient(WindowHandle(), &p);
  TktTreeListDrawInfo d;
  CalcDrawInfo(d);
  for (const TktTreeListDrawInfo::Cell& c : d.cells) {
    // A cell narrower than 16 pixels can't be hot or pressed. For a cell that ends at 200 the
    // button covers 183 to 198.
    if (c.column != Column || c.rect.Width() < 16) continue;
    // The button: the rightmost 15 pixels of the cell shrunk by 2.
    const TRect button(c.rect.Right - 2 - 15, c.rect.Top + 2, c.rect.Right - 2, c.rect.Bottom - 2);
    if (!button.Contains(TPoint(p.x, p.y))) break;
    state |= ktHeaderButtonHot;
    if (state_ == tsHeaderButtonDown && pressedColumn_ == Column) state |= ktHeaderButtonPressed;
  }
  return state;
}

namespace ktinvalidate {

// Area picks the rectangle by pointer to member after CalcAreas has filled d. Without a window, or
// when the area is empty, nothing happens. With Update the window is painted before the call
// returns, so handlers of the paint may run inside it; otherwise the area waits for the next paint
// message.
void InvalidateArea(TCustomktTreeList* Tree, TRect TktTreeListDrawInfo::*Area, bool Update) {
  if (!Tree->HandleAllocated()) return;
  TktTreeListDrawInfo d;
  Tree->CalcAreas(d);
  const TRect r = d.*Area;
  if (r.IsEmpty()) return;
  Tree->InvalidateRectOf(r);
  if (Update) UpdateWindow(Tree->WindowHandle());
}

}  // namespace ktinvalidate

void TCustomktTreeList::InvalidateBandPanel() {
  ktinvalidate::InvalidateArea(this, &TktTreeListDrawInfo::bandPanel, true);
}
void TCustomktTreeList::InvalidateBandIndicator() {
  ktinvalidate::InvalidateArea(this, &TktTreeListDrawInfo::bandIndicator, true);
}
void TCustomktTreeList::InvalidateHeaderPanel() {
  ktinvalidate::InvalidateArea(this, &TktTreeListDrawInfo::headerPanel, true);
}
void TCustomktTreeList::InvalidateHeaderIndicator() {
  ktinvalidate::InvalidateArea(this, &TktTreeListDrawInfo::headerIndicator, true);
}
void TCustomktTreeList::InvalidateNewItemRow() {
  ktinvalidate::InvalidateArea(this, &TktTreeListDrawInfo::newItemRow, false);
}

}  // namespace kt
