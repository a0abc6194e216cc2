#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>

#include "Forms.h"
#include "StdCtrls.h"

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csReplicatable, csDoubleClicks});
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (layout_ == Value) return;
  layout_ = Value;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (Transparent() == Value) return;
  TControlStyle style = ControlStyle();
  if (Value)
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  wordWrap_ = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  if (showAccelChar_ == Value) return;
  showAccelChar_ = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  AnsiString text = Caption();
  // An empty line still measures one line high.
  if ((Flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += " ";
  if (!showAccelChar_) Flags |= DT_NOPREFIX;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  HDC dc = c->Handle();
  RECT r = Rect;
  SetBkMode(dc, TRANSPARENT);
  if (!Enabled() && !(Flags & DT_CALCRECT)) {
    // The disabled look: the text once in the highlight colour, offset, then grayed.
    OffsetRect(&r, 1, 1);
    ::SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, Flags);
    OffsetRect(&r, -1, -1);
    ::SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  }
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, Flags);
  Rect = TRect(r.left, r.top, r.right, r.bottom);
}

void TCustomLabel::Paint() {
  static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  TCanvas* c = Canvas();
  if (!Transparent()) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(ClientRect());
  }
  c->Brush()->SetStyle(bsClear);
  TRect rect = ClientRect();
  UINT flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | alignments[alignment_];
  if (layout_ != tlTop) {
    // Measure, then move the text down to the middle or the bottom.
    TRect calc = rect;
    DoDrawText(calc, flags | DT_CALCRECT);
    int offset = rect.Height() - calc.Height();
    if (layout_ == tlCenter) offset /= 2;
    rect.Top += offset;
  }
  DoDrawText(rect, flags);
}

namespace {

// How far to the right the caption's drawing reaches. The glyphs of a font
// the system substitutes are placed a little wider than the advance it
// measures (a few pixels over a line), so a label cut at the measured width
// lost its last letter. Draw draws the caption, unclipped, into a context
// whose bitmap is Width x Height and was filled with Paper.
int DrawnRight(HDC DC, int Width, int Height, COLORREF Paper, const std::function<void()>& Draw) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = Width;
  bi.bmiHeader.biHeight = -Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  uint32_t* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(DC, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  if (!bitmap) return 0;
  HGDIOBJ old = SelectObject(DC, bitmap);
  const uint32_t paper = (GetRValue(Paper) << 16) | (GetGValue(Paper) << 8) | GetBValue(Paper);
  std::fill(bits, bits + Width * Height, paper);
  Draw();
  GdiFlush();
  int right = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = Width - 1; x >= right; --x)
      if ((bits[y * Width + x] & 0xFFFFFF) != paper) {
        right = x + 1;
        break;
      }
  SelectObject(DC, old);
  DeleteObject(bitmap);
  return right;
}

}  // namespace

// The label takes the size of its caption (wrapped at its present width) as
// it is drawn; a right-aligned one keeps its right edge.
void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(csLoading)) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  TRect rect = ClientRect();
  TCanvas* c = Canvas();
  c->SetHandle(dc);
  const UINT flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0);
  DoDrawText(rect, flags | DT_CALCRECT);
  // A paper colour that none of the caption's colours (the font's, or the
  // disabled look's two) can be mistaken for.
  const COLORREF inks[] = {static_cast<COLORREF>(ColorToRGB(Font()->Color())),
                           GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
  COLORREF paper = RGB(0x12, 0x9A, 0x5C);
  while (std::find(std::begin(inks), std::end(inks), paper) != std::end(inks)) paper += 0x010203;
  // Room for the glyphs beyond the measure.
  const int slack = int(rect.Right / 16 + rect.Bottom) + 4;
  const int drawn = DrawnRight(dc, int(rect.Right) + slack, int(rect.Bottom) + 2, paper, [&] {
    TRect at(0, 0, rect.Right, rect.Bottom);
    DoDrawText(at, flags | DT_NOCLIP);
  });
  c->SetHandle(nullptr);
  DeleteDC(dc);
  const int width = std::max(int(rect.Right), drawn);
  int x = Left();
  if (alignment_ == taRightJustify) x += Width() - width;
  SetBounds(x, Top(), width, rect.Bottom);
}

void TCustomLabel::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) return CMDialogChar(Message.As<TCMDialogChar>());
  TGraphicControl::Dispatch(Message);
}

void TCustomLabel::CMTextChanged(TMessage& Message) {
  TGraphicControl::CMTextChanged(Message);
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
  TGraphicControl::CMFontChanged(Message);
  AdjustBounds();
}

void TCustomLabel::CMDialogChar(TCMDialogChar& Message) {
  if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(Message.CharCode(), Caption()) &&
      focusControl_->CanFocus()) {
    focusControl_->SetFocus();
    Message.Result = 1;
  }
}
