/*
 * Lays out, paints and hit-tests the tabs of a page control, with one button object per showing
 * page and one container class per visual style. Calculate measures the tabs with the canvas font
 * and then arranges them, either into rows or as one scrollable line; Paint, TabAtPos and the
 * scroll button code work from the rectangles this leaves behind. Layout is done in strip
 * coordinates, and StripToClient turns them to the side of the control where the tabs sit. The
 * state shared between these steps is firstVisible_, rowCount_, tabHeight_, scrollButtons_ and
 * scrollStartU_, so a change to the tabs or the font needs a new Calculate before the next paint.
 */
#include "ktPageControlButtons.h"

#include <algorithm>

#include "Forms.h"

namespace {

// Whether the font's handle is rotated.
bool KtFontRotated(TFont* Font) {
  // The handle is asked rather than the TFont, so this reports what GDI will really draw with. An
  // escapement of 0 means horizontal text.
  LOGFONTA lf{};
  GetObjectA(Font->Handle(), sizeof lf, &lf);
  return lf.lfEscapement != 0;
}

// The caption without its accelerator marks ("&&" stays one "&").
AnsiString KtStripAccel(const AnsiString& S) {
  AnsiString out;
  for (size_t i = 0; i < S.size(); ++i) {
    // Skips the mark and copies the character after it, so "&File" gives "File". A single "&" at
    // the very end has nothing to mark and is kept.
    if (S[i] == '&' && i + 1 < S.size()) ++i;
    out += S[i];
  }
  return out;
}

// GDI leaves out the end point of a line, so callers that want the last pixel drawn pass a
// coordinate one beyond it.
void KtLine(TCanvas* C, TColor Color, int X1, int Y1, int X2, int Y2) {
  C->Pen()->SetColor(Color);
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

}  // namespace

// ---------------------------------------------------------------------------
// TktPageControlLightBrush

TktPageControlLightBrush::~TktPageControlLightBrush() {
  if (brush_) DeleteObject(brush_);
}

TColor TktPageControlLightBrush::LightColor() {
  COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  // Each channel goes up by 20 and stops at 255, so 200 becomes 220 and 240 becomes 255. Without
  // the cap, RGB would wrap a large value round to a dark one.
  auto lighter = [](int c) { return std::min(c + 20, 255); };
  return static_cast<TColor>(
      RGB(lighter(GetRValue(face)), lighter(GetGValue(face)), lighter(GetBValue(face))));
}

HBRUSH TktPageControlLightBrush::Handle() {
  // Created at the first call and kept until the destructor, so the colour is the one in force at
  // that moment. The brush stays owned by this object; callers must not delete it.
  if (!brush_) brush_ = CreateSolidBrush(static_cast<COLORREF>(LightColor()));
  return brush_;
}

// ---------------------------------------------------------------------------
// TktPageControlButton

AnsiString TktPageControlButton::Text() const {
  AnsiString caption = sheet_->Caption();
  // An empty caption is replaced by a space, so measuring and drawing always have at least one
  // character to work on.
  return caption.empty() ? AnsiString(" ") : caption;
}

int TktPageControlButton::TabIndex() const { return sheet_->TabIndex(); }

bool TktPageControlButton::IsActive() const { return owner_->Control()->ActivePage() == sheet_; }

// Needs the canvas font to be set already, which Calculate does first. A fixed TabWidth wins but
// never goes below the image slot. Otherwise the width is text plus 10 plus slot: a 40 pixel text
// with a 20 pixel slot gives 70, and as the text is centred, the 10 pixels end up as 5 on either
// side.
void TktPageControlButton::Measure() {
  TktCustomPageControl* control = owner_->Control();
  int slot = owner_->ImageSlot();
  if (control->TabWidth() > 0)
    width_ = std::max(control->TabWidth(), slot);
  else
    width_ = owner_->Canvas()->TextWidth(KtStripAccel(Text())) + 10 + slot;
}

// The outline comes first because it may fill the whole tab, and the focus rectangle last so that
// nothing covers it. That rectangle appears only on the active tab, while the page control itself
// is the form's active control.
void TktPageControlButton::Draw() {
  DrawOutline();
  DrawContents();
  TktCustomPageControl* control = owner_->Control();
  TCustomForm* form = GetParentForm(control);
  if (IsActive() && form && form->ActiveControl() == control) {
    TRect r = OutlineRect();
    // A standard active tab has an outline larger than its rectangle by the margin, so this inset
    // puts the focus rectangle one pixel inside the plain tab rectangle.
    int inset = owner_->GetMargin() + 1;
    InflateRect(r, -inset, -inset);
    // Text drawing or an OnDrawTab handler may have left other colours on the canvas, so font and
    // brush get known values before the focus rectangle is drawn.
    owner_->Canvas()->Brush()->SetStyle(bsSolid);
    owner_->Canvas()->Font()->SetColor(clBtnText);
    owner_->Canvas()->Brush()->SetColor(control->Color());
    owner_->Canvas()->DrawFocusRect(r);
  }
}

void TktPageControlButton::DrawContents() {
  TktCustomPageControl* control = owner_->Control();
  TRect r = ContentRect();
  // An owner-drawn tab replaces both image and text, but the outline is already painted by then.
  // With OwnerDraw set and no handler assigned, the tab is drawn the normal way.
  if (control->OwnerDraw() && control->OnDrawTab) {
    control->OnDrawTab(control, TabIndex(), r, IsActive());
    return;
  }
  DrawImage(r);
  DrawText(r);
}

void TktPageControlButton::DrawImage(const TRect& R) {
  TktCustomPageControl* control = owner_->Control();
  TCustomImageList* images = control->Images();
  if (!images) return;
  int index = sheet_->ImageIndex();
  if (control->OnGetImageIndex) control->OnGetImageIndex(control, sheet_->PageIndex(), index);
  // Checked after OnGetImageIndex has run, so the index it leaves is covered too. Out of range
  // draws no image, yet DrawText still keeps the slot free, so captions stay aligned with those of
  // other tabs.
  if (index < 0 || index >= images->Count()) return;
  int slot = owner_->ImageSlot();
  TRect s = R;
  switch (owner_->TabPosition()) {
    case ktTabLeft:  // the text reads upwards: the image comes first at the bottom
      s.Top = R.Bottom - slot;
      break;
    case ktTabRight:
      s.Bottom = R.Top + slot;
      break;
    default:
      s.Right = R.Left + slot;
  }
  // Centred in the slot in one direction and in the tab's thickness in the other. A disabled sheet
  // passes false as the last argument.
  images->Draw(owner_->Canvas(), s.Left + (s.Width() - images->Width()) / 2,
               s.Top + (s.Height() - images->Height()) / 2, index, sheet_->Enabled());
}

void TktPageControlButton::DrawText(const TRect& R) {
  TCanvas* c = owner_->Canvas();
  int slot = owner_->ImageSlot();
  int position = owner_->TabPosition();
  TRect t = R;
  // Takes the image slot off the end where the text starts, matching the place DrawImage uses: the
  // bottom for upward text, the top for downward text, otherwise the left.
  if (position == ktTabLeft)
    t.Bottom -= slot;
  else if (position == ktTabRight)
    t.Top += slot;
  else
    t.Left += slot;
  // The colours are ranked: highlighted beats hot, and the disabled check below overrides both.
  // The font is not reset here, because DrawTab puts the saved one back afterwards.
  if (owner_->IsHighlighted(this))
    c->Font()->SetColor(clHighlightText);
  else if (owner_->HotTab() >= 0 && owner_->Button(owner_->HotTab()) == this)
    c->Font()->SetColor(ktHotTabTextColor());
  if (!sheet_->Enabled()) c->Font()->SetColor(clGrayText);
  // A clear brush keeps the text from painting a background box over the outline. It is set back
  // to solid at the end for the fills that follow.
  c->Brush()->SetStyle(bsClear);
  HDC dc = c->Handle();
  AnsiString text = Text();
  if (position == ktTabLeft || position == ktTabRight) {
    // Rotated text cannot go through DrawText: it is centred by offset.
    AnsiString plain = KtStripAccel(text);
    // The size is that of the unturned text, so cx is its length, which runs down the tab here,
    // and cy its line height, which runs across.
    TSize size = c->TextExtent(plain);
    int x, y;
    if (position == ktTabLeft) {
      x = t.Left + (t.Width() - size.cy) / 2;
      // Upward text starts near the bottom. With 100 pixels of height and a 60 pixel text it
      // starts 20 above the bottom edge; a text that is too long starts right at the edge and is
      // clipped at its end.
      y = t.Bottom - std::max<int>(0, (t.Height() - size.cx) / 2);
    } else {
      // Downward text has the top of its letters on the right, so the starting point is measured
      // from the right edge.
      x = t.Right - (t.Width() - size.cy) / 2;
      y = t.Top + std::max<int>(0, (t.Height() - size.cx) / 2);
    }
    RECT clip = t;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, plain.data(), static_cast<UINT>(plain.size()),
                nullptr);
  } else {
    RECT r = t;
    ::DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
  }
  c->Brush()->SetStyle(bsSolid);
}

// Standard tabs: the active one reaches over the margin on every side.
TRect TktPageControlStandardButton::OutlineRect() {
  TRect r = Rect();
  if (!IsActive()) return r;
  int m = Owner()->GetMargin();
  // The rectangle used for layout and hit tests stays as it was; only the painted outline grows.
  // It then overlaps the neighbours, which is why PaintTabs draws the active tab last.
  InflateRect(r, m, m);
  return r;
}

void TktPageControlStandardButton::DrawOutline() {
  TCanvas* c = Owner()->Canvas();
  TRect r = OutlineRect();
  if (IsActive()) {
    // Filled with the control's own colour, so the active tab runs into the page area. An inactive
    // tab that is not highlighted has no fill and shows the strip behind it.
    c->Brush()->SetColor(Owner()->Control()->Color());
    c->FillRect(r);
  } else if (Owner()->IsHighlighted(this)) {
    c->Brush()->SetColor(clHighlight);
    c->FillRect(r);
  }
  UINT sides;
  // The side left out of each set is the one facing the pages, so the tab looks open towards them.
  switch (Owner()->TabPosition()) {
    case ktTabBottom:
      sides = BF_LEFT | BF_BOTTOM | BF_RIGHT;
      break;
    case ktTabLeft:
      sides = BF_LEFT | BF_TOP | BF_BOTTOM;
      break;
    case ktTabRight:
      sides = BF_TOP | BF_RIGHT | BF_BOTTOM;
      break;
    default:
      sides = BF_LEFT | BF_TOP | BF_RIGHT;
  }
  RECT edge = r;
  DrawEdge(c->Handle(), &edge, EDGE_RAISED, sides);
}

void TktPageControlBtnButton::DrawOutline() {
  TCanvas* c = Owner()->Canvas();
  RECT r = Rect();
  if (IsActive()) {
    DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT);
    TRect inside = Rect();
    // EDGE_SUNKEN is two pixels thick, so the light fill starts two pixels in and leaves the edge
    // visible.
    InflateRect(inside, -2, -2);
    RECT fill = inside;
    ::FillRect(c->Handle(), &fill, Owner()->LightBrush()->Handle());
  } else {
    DrawEdge(c->Handle(), &r, EDGE_RAISED, BF_RECT);
  }
}

// Adds room for the separator and flat look, but only when widths are automatic: with a margin of
// 3 the tab grows by 12. A fixed TabWidth is kept exactly.
void TktPageControlFlatBtnButton::Measure() {
  TktPageControlButton::Measure();
  if (Owner()->Control()->TabWidth() == 0) SetWidth(Width() + 4 * Owner()->GetMargin());
}

void TktPageControlFlatBtnButton::DrawOutline() {
  TCanvas* c = Owner()->Canvas();
  HDC dc = c->Handle();
  RECT r = Rect();
  bool hot = Owner()->HotTab() >= 0 && Owner()->Button(Owner()->HotTab()) == this;
  if (IsActive()) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    RECT inside = r;
    // This border is a single pixel, so the fill is inset by one. DrawEdge leaves r as it is
    // without BF_ADJUST, so the separator below still gets the full rectangle.
    InflateRect(&inside, -1, -1);
    ::FillRect(dc, &inside, Owner()->LightBrush()->Handle());
  } else if (hot) {
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  }
  // The separator goes on the side where the caption ends: the right for horizontal text, the top
  // for upward and the bottom for downward text. It is drawn for every state of the tab.
  UINT side;
  switch (Owner()->TabPosition()) {
    case ktTabLeft:
      side = BF_TOP;
      break;
    case ktTabRight:
      side = BF_BOTTOM;
      break;
    default:
      side = BF_RIGHT;
  }
  RECT separator = r;
  DrawEdge(dc, &separator, EDGE_ETCHED, side);
}

void TktPageControlNetFlatButton::DrawOutline() {
  TCanvas* c = Owner()->Canvas();
  TRect r = Rect();
  // rr and b are the last pixels inside the tab, as Right and Bottom lie one beyond it. A tab from
  // 10 to 60 has rr = 59, and the "+ 1" in the lines below makes up for the end point that LineTo
  // omits.
  int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
  int position = Owner()->TabPosition();
  if (IsActive()) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    // White on the left and top, dark on the right and bottom, with no line on the side that faces
    // the pages.
    switch (position) {
      case ktTabBottom:
        KtLine(c, clWhite, l, t, l, b);
        KtLine(c, clBtnText, l, b, rr, b);
        KtLine(c, clBtnText, rr, t, rr, b + 1);
        break;
      case ktTabLeft:
        KtLine(c, clWhite, l, t, rr + 1, t);
        KtLine(c, clWhite, l, t, l, b);
        KtLine(c, clBtnText, l, b, rr + 1, b);
        break;
      case ktTabRight:
        KtLine(c, clWhite, l, t, rr, t);
        KtLine(c, clBtnText, rr, t, rr, b);
        KtLine(c, clBtnText, l, b, rr + 1, b);
        break;
      default:
        KtLine(c, clWhite, l, b + 1, l, t);
        KtLine(c, clWhite, l, t, rr, t);
        KtLine(c, clBtnText, rr, t, rr, b + 1);
    }
  } else {
    // An inactive tab gets just a thin separator at its far end, shortened by the margin at both
    // ends.
    int m = Owner()->GetMargin();
    if (position == ktTabLeft || position == ktTabRight)
      KtLine(c, clBtnFace, l + m, b, rr - m + 1, b);
    else
      KtLine(c, clBtnFace, rr, t + m, rr, b - m + 1);
  }
}

// ---------------------------------------------------------------------------
// TktPageControlButtons

TktPageControlButtons::~TktPageControlButtons() {
  // The timer belongs to the control's window, so the control must still exist here if a scroll
  // button is being held.
  StopTimer();
  for (TktPageControlButton* b : buttons_) b->Free();
}

TCanvas* TktPageControlButtons::Canvas() const { return control_->Canvas(); }

int TktPageControlButtons::TabPosition() const { return control_->TabPosition(); }

int TktPageControlButtons::IndexOfSheet(TktTabSheet* Sheet) const {
  for (int i = 0; i < Count(); ++i)
    if (buttons_[i]->Sheet() == Sheet) return i;
  return -1;
}

// A sheet that already has a button is ignored, and an index out of range is moved to the nearest
// end. The new button has no place in the strip until the next Calculate.
void TktPageControlButtons::InsertTab(int Index, TktTabSheet* Sheet) {
  if (IndexOfSheet(Sheet) >= 0) return;
  Index = std::clamp(Index, 0, Count());
  buttons_.insert(buttons_.begin() + Index, NewButton(Sheet));
  // The hot tab is kept as an index, which may now mean another button, so it is dropped.
  hotTab_ = -1;
}

void TktPageControlButtons::RemoveTab(TktTabSheet* Sheet) {
  int index = IndexOfSheet(Sheet);
  if (index < 0) return;
  buttons_[index]->Free();
  buttons_.erase(buttons_.begin() + index);
  hotTab_ = -1;
  // Keeps the index valid when tabs at the end disappear: first tab 4 of five becomes 3 once four
  // are left. The inner max keeps the upper bound at 0 for an empty strip, since std::clamp needs
  // a low bound no greater than the high one.
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, Count() - 1));
}

void TktPageControlButtons::RebuildTabs() {
  for (TktPageControlButton* b : buttons_) b->Free();
  buttons_.clear();
  hotTab_ = -1;
  for (int i = 0; i < control_->PageCount(); ++i) {
    TktTabSheet* page = control_->Pages(i);
    // Pages whose tab is not showing get no button, so a position in buttons_ need not equal the
    // page index.
    if (page->TabShowing()) buttons_.push_back(NewButton(page));
  }
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, Count() - 1));
}

// Gives -1 when the active page has no button; callers must test for that before indexing.
int TktPageControlButtons::ActiveTab() const { return IndexOfSheet(control_->ActivePage()); }

// --- sizes

int TktPageControlButtons::GetTabHeight() {
  // A fixed height wins over everything. Otherwise the larger of text plus three margins and image
  // plus two counts: with a margin of 3, a 13 pixel text needs 22 and a 24 pixel image needs 30.
  if (control_->TabHeight() > 0) return control_->TabHeight();
  int m = GetMargin();
  int height = Canvas()->TextHeight("Wt") + 3 * m;
  if (TCustomImageList* images = control_->Images())
    height = std::max(height, images->Height() + 2 * m);
  return height;
}

int TktPageControlButtons::GetRowCount() { return control_->MultiLine() ? rowCount_ : 1; }

int TktPageControlButtons::GetTabAreaSize() {
  // Hidden or missing tabs take no room at all, so the pages get the whole client area. Otherwise
  // it relies on the tabHeight_ stored by Calculate: height 20, margin 3 and two rows give 46.
  if (Count() == 0 || control_->HideTabs()) return 0;
  return (tabHeight_ + GetMargin()) * GetRowCount();
}

// The length left for tabs after an indent at both ends. A very small control can make it
// negative, which BuildRows allows for.
int TktPageControlButtons::GetStripLength() {
  int length = Vertical() ? control_->ClientHeight() : control_->ClientWidth();
  return length - 2 * GetIndent();
}

void TktPageControlButtons::GetFrameInsets(int& Left, int& Top, int& Right, int& Bottom) {
  Left = Top = Right = Bottom = 0;
}

int TktPageControlButtons::ImageSlot() const {
  TCustomImageList* images = control_->Images();
  // The image width counts on vertical strips too, where the slot is taken along the height. It is
  // 0 without an image list.
  return images ? images->Width() + 2 * const_cast<TktPageControlButtons*>(this)->GetMargin() : 0;
}

bool TktPageControlButtons::IsHighlighted(TktPageControlButton* Tab) {
  (void)Tab;
  return false;
}

// U runs along the strip and V away from the control's outer edge, towards the pages. For bottom
// and right tabs V is mirrored, which swaps V1 and V2 so the rectangle stays the right way round:
// with height 200, V from 0 to 20 becomes 180 to 200.
TRect TktPageControlButtons::StripToClient(int U1, int V1, int U2, int V2) const {
  int w = control_->ClientWidth();
  int h = control_->ClientHeight();
  switch (TabPosition()) {
    case ktTabBottom:
      return TRect(U1, h - V2, U2, h - V1);
    case ktTabLeft:
      return TRect(V1, U1, V2, U2);
    case ktTabRight:
      return TRect(w - V2, U1, w - V1, U2);
    default:
      return TRect(U1, V1, U2, V2);
  }
}

TRect TktPageControlButtons::TabAreaRect() {
  int length = Vertical() ? control_->ClientHeight() : control_->ClientWidth();
  return StripToClient(0, 0, length, GetTabAreaSize());
}

// The area beside the tabs without the frame insets; DrawFrame needs this one, while
// AdjustClientRect also takes the frame off.
TRect TktPageControlButtons::PageAreaRect() {
  TRect r(0, 0, control_->ClientWidth(), control_->ClientHeight());
  int area = GetTabAreaSize();
  switch (TabPosition()) {
    case ktTabBottom:
      r.Bottom -= area;
      break;
    case ktTabLeft:
      r.Left += area;
      break;
    case ktTabRight:
      r.Right -= area;
      break;
    default:
      r.Top += area;
  }
  return r;
}

void TktPageControlButtons::AdjustClientRect(TRect& Rect) {
  int l, t, r, b;
  GetFrameInsets(l, t, r, b);
  Rect.Left += l;
  Rect.Top += t;
  Rect.Right -= r;
  Rect.Bottom -= b;
  int area = GetTabAreaSize();
  switch (TabPosition()) {
    case ktTabBottom:
      Rect.Bottom -= area;
      break;
    case ktTabLeft:
      Rect.Left += area;
      break;
    case ktTabRight:
      Rect.Right -= area;
      break;
    default:
      Rect.Top += area;
  }
  // On a control smaller than its tabs and frame the rectangle collapses to empty instead of
  // turning inside out.
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
}

TPoint TktPageControlButtons::ClientToTabArea(const TPoint& ScreenPoint) {
  return control_->ScreenToClient(ScreenPoint);
}

// --- fonts

void TktPageControlButtons::RotateFont(TFont* Font) const {
  int escapement = 0;
  // Escapement is in tenths of a degree, counter-clockwise: 900 makes the text read upwards, -900
  // downwards.
  if (TabPosition() == ktTabLeft) escapement = 900;
  if (TabPosition() == ktTabRight) escapement = -900;
  LOGFONTA lf = Font->LogFont();
  lf.lfEscapement = lf.lfOrientation = escapement;
  // Bitmap fonts cannot be turned freely, so rotated text asks the font mapper for TrueType fonts
  // only.
  if (escapement) lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  Font->SetHandle(CreateFontIndirectA(&lf));
}

void TktPageControlButtons::PrepareCanvasFont() {
  TFont* font = Canvas()->Font();
  // Starts from the control's font each time, so colours or styles left from earlier drawing do
  // not carry over.
  font->Assign(control_->Font());
  RotateFont(font);
}

// --- layout

void TktPageControlButtons::Calculate() {
  // Measuring needs the canvas of an existing window. The order below matters: height and widths
  // are read with the prepared font, and arranging uses both.
  if (!control_->HandleAllocated()) return;
  PrepareCanvasFont();
  tabHeight_ = GetTabHeight();
  MeasureTabs();
  ArrangeTabs();
}

void TktPageControlButtons::MeasureTabs() {
  for (TktPageControlButton* b : buttons_) {
    // An empty rectangle marks a tab as not placed; painting and hit tests then pass over it.
    b->SetRect(TRect());
    b->SetRow(1);
    b->Measure();
  }
}

int TktPageControlButtons::WidthFrom(int First) const {
  int sum = 0;
  for (int i = std::max(First, 0); i < Count(); ++i) sum += buttons_[i]->Width();
  return sum;
}

// The length left for tabs beside the scroll buttons. It depends on scrollButtons_, so
// PlaceScrollButtons has to run before it.
int TktPageControlButtons::Room() {
  return GetStripLength() - (scrollButtons_ ? 2 * GetTabAreaSize() : 0);
}

void TktPageControlButtons::ArrangeTabs() {
  if (control_->MultiLine()) {
    firstVisible_ = 0;
    rowCount_ = BuildRows();
    scrollButtons_ = false;
    leftRect_ = rightRect_ = TRect();
    scrollStartU_ = GetIndent() + GetStripLength();
    PlaceTabs();
    return;
  }
  rowCount_ = 1;
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, Count() - 1));
  // Called twice: this first time so that Room() knows whether scroll buttons are there, and again
  // after the loop because a changed first tab may make them unnecessary.
  PlaceScrollButtons();
  // Scrolled too far: the first tab moves back while the tabs from it leave room.
  while (firstVisible_ > 0 && WidthFrom(firstVisible_ - 1) <= Room()) --firstVisible_;
  PlaceScrollButtons();
  PlaceTabs();
}

// Works on copies of the measured widths in three steps: fill rows in order, balance and stretch
// them, then turn the rows so the active one is nearest the pages. The widths written back may be
// stretched, so laying out again must start from MeasureTabs, as Calculate does.
int TktPageControlButtons::BuildRows() {
  const int strip = GetStripLength();
  const bool ragged = control_->RaggedRight();
  const int n = Count();
  std::vector<TktMultiLineRecord> recs(n);
  for (int i = 0; i < n; ++i) recs[i].Width = buttons_[i]->Width();

  auto rowWidth = [&](int row) {
    int sum = 0;
    for (const TktMultiLineRecord& r : recs)
      if (r.Row == row) sum += r.Width;
    return sum;
  };
  auto lastOfRow = [&](int row) {
    int last = -1, count = 0;
    for (int i = 0; i < n; ++i)
      if (recs[i].Row == row) {
        last = i;
        ++count;
      }
    return count > 1 ? last : -1;  // a row keeps at least one tab
  };
  // Balances rows First..Last, then stretches each to the strip length.
  auto finishGroup = [&](int first, int last) {
    // With a ragged edge the tabs keep their measured widths and the rows stay as first filled. An
    // empty group also ends here.
    if (ragged || last < first) return;
    bool moved = true;
    while (moved) {
      moved = false;
      for (int row = first; row < last; ++row) {
        for (;;) {
          int tab = lastOfRow(row);
          if (tab < 0) break;
          int w = recs[tab].Width;
          // Down a row while this row stays at least as wide as the next.
          if (rowWidth(row) - w < rowWidth(row + 1) + w) break;
          recs[tab].Row = row + 1;
          // Rows further up may be able to pass a tab down now, so another round follows. Tabs
          // only ever move to later rows, so the loop ends.
          moved = true;
        }
      }
    }
    for (int row = first; row <= last; ++row) {
      std::vector<int> tabs;
      int total = 0;
      for (int i = 0; i < n; ++i)
        if (recs[i].Row == row) {
          tabs.push_back(i);
          total += recs[i].Width;
        }
      // Hands out the missing pixels one at a time in turn, so the first tabs get the remainder:
      // three tabs totalling 90 in a strip of 100 grow by 4, 3 and 3.
      for (size_t k = 0; !tabs.empty() && total < strip; ++k, ++total)
        ++recs[tabs[k % tabs.size()]].Width;
    }
  };

  int row = 1, used = 0, groupStart = 1;
  for (int i = 0; i < n; ++i) {
    int w = recs[i].Width;
    if (w >= strip) {
      // Too wide: cut to the strip, alone in its row.
      if (used > 0) {
        // The rows before the wide tab are finished as a group of their own. Balancing across it
        // would change the order of the tabs.
        finishGroup(groupStart, row);
        ++row;
      } else {
        finishGroup(groupStart, row - 1);
      }
      // A strip length below zero must not become a negative width.
      recs[i].Width = std::max(strip, 0);
      recs[i].Row = row;
      ++row;
      used = 0;
      groupStart = row;
      continue;
    }
    // A tab that exactly fills the rest of the row still fits. The test on used keeps a row from
    // being left empty.
    if (used > 0 && used + w > strip) {
      ++row;
      used = 0;
    }
    recs[i].Row = row;
    used += w;
  }
  // After a wide tab, row already points to the next, still empty row, which must not be counted.
  int rows = used > 0 ? row : row - 1;
  finishGroup(groupStart, rows);
  rows = std::max(rows, 1);

  // The active row goes next to the pages.
  int active = ActiveTab();
  if (active >= 0 && ActiveRowToPage() && recs[active].Row != rows) {
    int activeRow = recs[active].Row;
    // Turns all rows in a circle so the active one becomes the last, keeping their order. With
    // three rows and the active one first, rows 1, 2, 3 become 3, 1, 2. Adding rows - 1 keeps the
    // value before the modulo from going below zero.
    for (TktMultiLineRecord& r : recs) r.Row = (r.Row - activeRow + rows - 1) % rows + 1;
  }
  for (int i = 0; i < n; ++i) {
    buttons_[i]->SetWidth(recs[i].Width);
    buttons_[i]->SetRow(recs[i].Row);
  }
  return rows;
}

void TktPageControlButtons::PlaceTabs() {
  const bool multi = control_->MultiLine();
  const int m = GetMargin();
  const int indent = GetIndent();
  const int stripEnd = indent + GetStripLength();
  // The next free U for each row. Rows count from 1, so entry 0 stays unused.
  std::vector<int> next(static_cast<size_t>(std::max(rowCount_, 1)) + 1, indent);
  bool stopped = false;
  for (int i = 0; i < Count(); ++i) {
    TktPageControlButton* b = buttons_[i];
    // Tabs scrolled off at the start or lying beyond the cut-off one get empty rectangles, so they
    // are neither drawn nor hit.
    if (!multi && (i < firstVisible_ || stopped)) {
      b->SetRect(TRect());
      continue;
    }
    int row = std::clamp(b->Row(), 1, std::max(rowCount_, 1));
    int u = next[row];
    next[row] += b->Width();
    int v = (tabHeight_ + m) * (row - 1);
    b->SetRect(StripToClient(u, v, u + b->Width(), v + tabHeight_));
    // A single line stops at the first tab that runs past the strip.
    if (!multi && u + b->Width() > stripEnd) stopped = true;
  }
}

void TktPageControlButtons::PlaceScrollButtons() {
  const int indent = GetIndent();
  const int strip = GetStripLength();
  const int stripEnd = indent + strip;
  // Also needed when the remaining tabs fit but some are scrolled off the start, or there would be
  // no way back to them.
  scrollButtons_ = Count() > 0 && !control_->HideTabs() && !control_->MultiLine() &&
                   (firstVisible_ > 0 || WidthFrom(firstVisible_) > strip);
  if (!scrollButtons_) {
    leftRect_ = rightRect_ = TRect();
    scrollStartU_ = stripEnd;
    return;
  }
  // Two squares of the strip's thickness at its far end.
  int s = GetTabAreaSize();
  // With the strip ending at 200 and a thickness of 20, the right button takes 180 to 200, the
  // left one 160 to 180, and scrollStartU_ is 160.
  rightRect_ = StripToClient(stripEnd - s, 0, stripEnd, s);
  leftRect_ = StripToClient(stripEnd - 2 * s, 0, stripEnd - s, s);
  scrollStartU_ = stripEnd - 2 * s;
}

// Only picks the first tab; the caller has to arrange the tabs again for it to show. An active tab
// at or before the first one simply becomes the first.
void TktPageControlButtons::ScrollActiveIntoView() {
  if (control_->MultiLine() || Count() == 0) return;
  int active = ActiveTab();
  if (active < 0) return;
  if (active <= firstVisible_) {
    firstVisible_ = active;
    return;
  }
  // Judged from the full width of all tabs rather than scrollButtons_, which may still describe
  // the previous layout.
  int room = GetStripLength() - (WidthFrom(0) > GetStripLength() ? 2 * GetTabAreaSize() : 0);
  // The earliest first tab from which the tabs up to the active one fit.
  int first = 0;
  auto span = [&](int from) {
    int sum = 0;
    for (int i = from; i <= active; ++i) sum += buttons_[i]->Width();
    return sum;
  };
  while (first < active && span(first) > room) ++first;
  firstVisible_ = first;
}

// --- hit tests and hot states

int TktPageControlButtons::ScrollButtonAtPos(const TPoint& P) const {
  // Returns 1 for left, 2 for right and 0 for neither, the same numbers that ScrollButtonDown
  // takes.
  if (!scrollButtons_) return 0;
  if (leftRect_.Contains(P)) return 1;
  if (rightRect_.Contains(P)) return 2;
  return 0;
}

int TktPageControlButtons::TabAtPos(const TPoint& P) const {
  if (control_->HideTabs() || ScrollButtonAtPos(P)) return -1;
  if (scrollButtons_) {
    // Tabs under the scroll buttons are hidden by them.
    TRect room = const_cast<TktPageControlButtons*>(this)->StripToClient(
        0, 0, scrollStartU_, const_cast<TktPageControlButtons*>(this)->GetTabAreaSize());
    if (!room.Contains(P)) return -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (buttons_[i]->Rect().Contains(P)) return i;
  return -1;
}

void TktPageControlButtons::InvalidateTab(int Index) {
  if (Index < 0 || Index >= Count() || !control_->HandleAllocated()) return;
  TRect r = buttons_[Index]->Rect();
  // Unless the style asks for the whole rectangle, the image slot is left out, because being hot
  // changes the text colour and not the image.
  if (!PlainHotRect()) {
    int slot = ImageSlot();
    switch (TabPosition()) {
      case ktTabLeft:
        r.Bottom -= slot;
        break;
      case ktTabRight:
        r.Top += slot;
        break;
      default:
        r.Left += slot;
    }
  }
  RECT rr = r;
  // FALSE skips erasing the background, which avoids flicker; painting fills the tab area itself.
  InvalidateRect(control_->WindowHandle(), &rr, FALSE);
}

void TktPageControlButtons::SetHotTab(int Value) {
  if (Value == hotTab_) return;
  int old = hotTab_;
  // Stored before the repaint requests. Either index may be -1, which InvalidateTab ignores.
  hotTab_ = Value;
  InvalidateTab(old);
  InvalidateTab(Value);
}

void TktPageControlButtons::InvalidateScrollButtons() {
  if (!control_->HandleAllocated()) return;
  RECT l = leftRect_, r = rightRect_;
  InvalidateRect(control_->WindowHandle(), &l, FALSE);
  InvalidateRect(control_->WindowHandle(), &r, FALSE);
}

void TktPageControlButtons::UpdateHotScrollButton(const TPoint& P) {
  // While a button is held, ScrollButtonMove and ScrollButtonUp decide the state, so hovering must
  // not change it. The range test needs the four pressed states to stay next to each other in the
  // enum.
  if (scrollState_ >= ktsbLeftPressed && scrollState_ <= ktsbRightPressedOutside) return;
  TktScrollButtonState state = ktsbNone;
  if (scrollButtons_ && leftRect_.Contains(P)) state = ktsbLeftHot;
  if (scrollButtons_ && rightRect_.Contains(P)) state = ktsbRightHot;
  if (state == scrollState_) return;
  scrollState_ = state;
  InvalidateScrollButtons();
}

// --- scrolling

void TktPageControlButtons::StartTimer() {
  timerId_ = static_cast<int>(RepeatTimerId);
  timerInterval_ = RepeatInterval;
  control_->SetWndTimer(RepeatTimerId, RepeatInterval);
}

void TktPageControlButtons::StopTimer() {
  // A timerId_ below zero means no timer is running, so stopping twice does nothing.
  if (timerId_ < 0) return;
  control_->KillWndTimer(RepeatTimerId);
  timerId_ = -1;
  timerInterval_ = 0;
}

bool TktPageControlButtons::ScrollBy(bool Forward) {
  if (control_->MultiLine() || Count() == 0) return false;
  if (Forward) {
    if (firstVisible_ >= Count() - 1) return false;
    // Not on when the last tab already ends before the scroll buttons.
    if (GetIndent() + WidthFrom(firstVisible_) <= scrollStartU_) return false;
    ++firstVisible_;
  } else {
    if (firstVisible_ <= 0) return false;
    --firstVisible_;
  }
  ArrangeTabs();
  control_->Invalidate();
  return true;
}

void TktPageControlButtons::ScrollButtonDown(int Which) {
  if (Which != 1 && Which != 2) return;
  scrollState_ = Which == 1 ? ktsbLeftPressed : ktsbRightPressed;
  // The first step happens at once and the timer repeats it. The timer starts even when there was
  // nothing to scroll; its ticks then change nothing.
  ScrollBy(Which == 2);
  StartTimer();
  InvalidateScrollButtons();
}

// Dragging off the pressed button and back only switches between its inside and outside state. The
// timer keeps running, and the other button never takes over.
void TktPageControlButtons::ScrollButtonMove(const TPoint& P) {
  bool left = scrollState_ == ktsbLeftPressed || scrollState_ == ktsbLeftPressedOutside;
  bool right = scrollState_ == ktsbRightPressed || scrollState_ == ktsbRightPressedOutside;
  if (!left && !right) return;
  bool inside = (left ? leftRect_ : rightRect_).Contains(P);
  TktScrollButtonState state = left ? (inside ? ktsbLeftPressed : ktsbLeftPressedOutside)
                                    : (inside ? ktsbRightPressed : ktsbRightPressedOutside);
  if (state == scrollState_) return;
  scrollState_ = state;
  InvalidateScrollButtons();
}

void TktPageControlButtons::ScrollButtonUp() {
  if (scrollState_ < ktsbLeftPressed || scrollState_ > ktsbRightPressedOutside) return;
  // Back to none even if the mouse is over the button; the next UpdateHotScrollButton makes it hot
  // again.
  scrollState_ = ktsbNone;
  StopTimer();
  InvalidateScrollButtons();
}

void TktPageControlButtons::RepeatTimerTick() {
  switch (scrollState_) {
    case ktsbLeftPressed:
      ScrollBy(false);
      break;
    case ktsbRightPressed:
      ScrollBy(true);
      break;
    case ktsbLeftPressedOutside:
    case ktsbRightPressedOutside:
      break;  // held outside the button: waits for the mouse to come back
    default:
      // A tick that arrives when no button is held ends the repetition.
      StopTimer();
  }
}

// --- painting

void TktPageControlButtons::FillStrip(int U1, int V1, int U2, int V2, TColor Color) {
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(Color);
  Canvas()->FillRect(StripToClient(U1, V1, U2, V2));
}

void TktPageControlButtons::FillTabArea() {
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(control_->Color());
  Canvas()->FillRect(TabAreaRect());
}

void TktPageControlButtons::Paint() {
  // Set again for each paint, since the canvas font may have changed since the layout. No layout
  // is done here.
  PrepareCanvasFont();
  if (control_->HideTabs() || Count() == 0) {
    DrawFrame();
    return;
  }
  PaintTabs();
}

void TktPageControlButtons::PaintTabs() {
  TCanvas* c = Canvas();
  // Background first, then the frame, so that tabs drawn later can cover the frame where they meet
  // it.
  FillTabArea();
  DrawFrame();
  if (scrollButtons_) {
    DrawScrollButtons();
    // The tabs do not paint over the scroll buttons.
    HDC dc = c->Handle();
    ExcludeClipRect(dc, leftRect_.Left, leftRect_.Top, leftRect_.Right, leftRect_.Bottom);
    ExcludeClipRect(dc, rightRect_.Left, rightRect_.Top, rightRect_.Right, rightRect_.Bottom);
  }
  TRect area = TabAreaRect();
  int active = ActiveTab();
  auto inView = [&](int i) {
    TRect r;
    // Leaves out tabs without a place and those entirely outside the tab area.
    return !buttons_[i]->Rect().IsEmpty() && IntersectRect(r, buttons_[i]->Rect(), area);
  };
  for (int i = 0; i < Count(); ++i)
    if (i != active && inView(i)) DrawTab(buttons_[i], c->Font());
  // The active tab comes last because its outline can reach over its neighbours and the page
  // frame.
  if (active >= 0 && inView(active)) DrawTab(buttons_[active], c->Font());
}

void TktPageControlButtons::DrawTab(TktPageControlButton* Tab, TFont* Font) {
  TCanvas* c = Canvas();
  // The canvas font is put back after each tab, even when drawing throws, so one tab's colour or
  // handler changes do not reach the next.
  TOwnedPtr<TFont> saved = MakeOwned<TFont>();
  saved->Assign(c->Font());
  TOwnedPtr<TFont> tabFont = MakeOwned<TFont>();
  tabFont->Assign(Font ? Font : c->Font());
  if (control_->OnGetTabFont) {
    // The handler gets a pointer to a private copy of the font, valid only during the call, as the
    // copy is destroyed when DrawTab returns.
    TktDrawTabExRecord rec{Tab->TabIndex(), tabFont.get()};
    control_->OnGetTabFont(control_, rec);
  }
  c->Font()->Assign(tabFont.get());
  // A handler can put in a font that is not turned; on vertical strips it is rotated again before
  // the text is drawn.
  if (Vertical() && !KtFontRotated(c->Font())) RotateFont(c->Font());
  try {
    Tab->Draw();
  } catch (...) {
    c->Font()->Assign(saved.get());
    throw;
  }
  c->Font()->Assign(saved.get());
  if (Vertical() && !KtFontRotated(c->Font())) RotateFont(c->Font());
}

// ---------------------------------------------------------------------------
// The styles

void TktPageControlStandardButtons::GetFrameInsets(int& Left, int& Top, int& Right, int& Bottom) {
  Left = 1;
  Top = 1;
  Right = 2;
  Bottom = 2;
}

void TktPageControlStandardButtons::DrawFrame() {
  RECT r = PageAreaRect();
  DrawEdge(Canvas()->Handle(), &r, EDGE_RAISED, BF_RECT);
}

bool TktPageControlStandardButtons::IsHighlighted(TktPageControlButton* Tab) {
  return Tab && Tab->Sheet()->Highlighted();
}

// The system's scroll arrows, pushed while pressed.
static void KtDrawSystemScrollButtons(TktPageControlButtons* B) {
  HDC dc = B->Canvas()->Handle();
  RECT l = B->LeftScrollRect(), r = B->RightScrollRect();
  TktScrollButtonState s = B->ScrollState();
  // A button held with the mouse outside it is drawn unpushed, because only the inside state
  // counts as pressed.
  DrawFrameControl(dc, &l, DFC_SCROLL, DFCS_SCROLLLEFT | (s == ktsbLeftPressed ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &r, DFC_SCROLL,
                   DFCS_SCROLLRIGHT | (s == ktsbRightPressed ? DFCS_PUSHED : 0));
}

void TktPageControlStandardButtons::DrawScrollButtons() { KtDrawSystemScrollButtons(this); }

TktPageControlBtnButtons::TktPageControlBtnButtons(TktCustomPageControl* AControl)
    : TktPageControlButtonsOf(AControl) {
  // The buttons of this style fill their active tab with this brush without testing for null, so
  // it must exist before the first paint.
  lightBrush_ = MakeOwned<TktPageControlLightBrush>();
}

int TktPageControlBtnButtons::GetTabHeight() {
  int height = TktPageControlButtons::GetTabHeight();
  // The thicker button edges get two more margins, but only with automatic height; a fixed
  // TabHeight is passed on unchanged.
  return Control()->TabHeight() > 0 ? height : height + 2 * GetMargin();
}

void TktPageControlBtnButtons::DrawScrollButtons() { KtDrawSystemScrollButtons(this); }

TktPageControlFlatBtnButtons::TktPageControlFlatBtnButtons(TktCustomPageControl* AControl)
    : TktPageControlButtonsOf(AControl) {
  lightBrush_ = MakeOwned<TktPageControlLightBrush>();
}

int TktPageControlFlatBtnButtons::GetTabHeight() {
  int height = TktPageControlButtons::GetTabHeight();
  return Control()->TabHeight() > 0 ? height : height + 2 * GetMargin();
}

void TktPageControlFlatBtnButtons::DrawScrollButtons() { KtDrawSystemScrollButtons(this); }

TktPageControlNetFlatButtons::TktPageControlNetFlatButtons(TktCustomPageControl* AControl)
    : TktPageControlButtonsOf(AControl) {
  // Used for the whole tab area here, not just for the active tab.
  lightBrush_ = MakeOwned<TktPageControlLightBrush>();
}

int TktPageControlNetFlatButtons::GetTabHeight() {
  int height = TktPageControlButtons::GetTabHeight();
  return Control()->TabHeight() > 0 ? height : height + GetMargin();
}

void TktPageControlNetFlatButtons::FillTabArea() {
  RECT r = TabAreaRect();
  ::FillRect(Canvas()->Handle(), &r, LightBrush()->Handle());
}

// Each row ends in a face-coloured line and a white one (dark on the bottom
// and right sides).
void TktPageControlNetFlatButtons::DrawFrame() {
  if (Count() == 0 || Control()->HideTabs()) return;
  int length = Vertical() ? Control()->ClientHeight() : Control()->ClientWidth();
  int m = GetMargin();
  TColor outer = TabPosition() == ktTabBottom || TabPosition() == ktTabRight ? clBtnText : clWhite;
  for (int row = 1; row <= GetRowCount(); ++row) {
    // The lines lie in the margin just below each row. With height 20 and margin 3, row 2 starts
    // at 23, so its lines are at 43 and 44 within an area of 46.
    int v = (tabHeight_ + m) * (row - 1) + tabHeight_;
    FillStrip(0, v, length, v + 1, clBtnFace);
    FillStrip(0, v + 1, length, v + 2, outer);
  }
}

// Two small buttons 2 x margin in from the strip's end, 2 x margin apart.
void TktPageControlNetFlatButtons::PlaceScrollButtons() {
  // The base decides whether buttons are needed and sets scrollStartU_, which stays as it is; only
  // the two rectangles are replaced.
  TktPageControlButtons::PlaceScrollButtons();
  if (!scrollButtons_) return;
  const int m = GetMargin();
  const int length = 15;
  const int stripEnd = GetIndent() + GetStripLength();
  // With the strip ending at 200 and a margin of 3, the right button spans 179 to 194 and the left
  // one 158 to 173.
  int right = stripEnd - 2 * m;
  int left = right - length - 2 * m;
  rightRect_ = StripToClient(right - length, m, right, tabHeight_ - m);
  leftRect_ = StripToClient(left - length, m, left, tabHeight_ - m);
}

void TktPageControlNetFlatButtons::DrawScrollButtons() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  struct Item {
    TRect r;
    bool left;
  } items[] = {{LeftScrollRect(), true}, {RightScrollRect(), false}};
  for (const Item& item : items) {
    TktScrollButtonState s = ScrollState();
    // There is a single scroll state for both buttons, so at most one of them is hot or pressed at
    // a time.
    bool hot = s == (item.left ? ktsbLeftHot : ktsbRightHot);
    bool pressed = s == (item.left ? ktsbLeftPressed : ktsbRightPressed);
    RECT r = item.r;
    if (hot) DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    if (pressed) DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
    TColor color = pressed ? clHighlightText : clBtnText;
    int cx = item.r.Left + item.r.Width() / 2;
    int cy = item.r.Top + item.r.Height() / 2;
    c->Pen()->SetColor(color);
    c->Brush()->SetColor(color);
    if (item.left)
      c->Polygon({TPoint(cx - 2, cy), TPoint(cx + 1, cy - 3), TPoint(cx + 1, cy + 3)});
    else
      c->Polygon({TPoint(cx + 2, cy), TPoint(cx - 1, cy - 3), TPoint(cx - 1, cy + 3)});
  }
}

// ---------------------------------------------------------------------------

TktPageControlButtons* CreatePageControlButtons(int Style, TktCustomPageControl* Control) {
  using Factory = TktPageControlButtons* (*)(TktCustomPageControl*);
  // The style number is the index into this table, so its order must follow the style constants.
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  static const Factory table[] = {
      [](TktCustomPageControl* C) -> TktPageControlButtons* {
        return Create<TktPageControlStandardButtons>(C);
      },
      [](TktCustomPageControl* C) -> TktPageControlButtons* {
        return Create<TktPageControlBtnButtons>(C);
      },
      [](TktCustomPageControl* C) -> TktPageControlButtons* {
        return Create<TktPageControlFlatBtnButtons>(C);
      },
      [](TktCustomPageControl* C) -> TktPageControlButtons* {
        return Create<TktPageControlNetFlatButtons>(C);
      },
  };
  // A style outside the table falls back to this one instead of reading past the end.
  if (Style < 0 || Style >= static_cast<int>(std::size(table))) Style = ktStyleFlatTabs;
  return table[Style](Control);
}

KL_CLASS_IMPL(TktPageControlLightBrush)
KL_CLASS_IMPL(TktPageControlButton)
KL_CLASS_IMPL(TktPageControlStandardButton)
KL_CLASS_IMPL(TktPageControlBtnButton)
KL_CLASS_IMPL(TktPageControlFlatBtnButton)
KL_CLASS_IMPL(TktPageControlNetFlatButton)
KL_CLASS_IMPL(TktPageControlButtons)
KL_CLASS_IMPL(TktPageControlStandardButtons)
KL_CLASS_IMPL(TktPageControlBtnButtons)
KL_CLASS_IMPL(TktPageControlFlatBtnButtons)
KL_CLASS_IMPL(TktPageControlNetFlatButtons)
