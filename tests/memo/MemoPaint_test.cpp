// Painting the memo into a memory device context and reading the pixels back:
// the selection, the end-of-paragraph box, justification, tab stops, the
// tiled background, the end-of-text mark and the right margin line, the
// non-printing marks, the colours of runs, the update lock and formatting on
// demand.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Bitmaps.h"
#include "Forms.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "Pictures.h"
#include "StdCtrls.h"

namespace {

// A 32-bit picture of the memo's client area.
class TShot {
 public:
  // Creates a bitmap whose pixels can be read through bits_ without a GDI call. That memory
  // belongs to the bitmap and goes with it.
  TShot(int W, int H) : w_(W), h_(H) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    // A negative height stores the rows from the top down, so row Y starts at Y * w_. With 32 bits
    // a pixel the rows need no padding.
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
  }
  ~TShot() {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  // A copy would hold the same handles and delete them a second time.
  TShot(const TShot&) = delete;
  TShot& operator=(const TShot&) = delete;
  HDC DC() const { return dc_; }
  void Fill(COLORREF C) {
    // GDI may hold drawing calls back in a batch. They must be finished before the bits are
    // touched directly, or a late call could draw over the fill.
    GdiFlush();
    // The bitmap keeps blue in the low byte, a COLORREF keeps red there, so the two are swapped.
    // Pure red, 0x0000FF as a COLORREF, is stored as 0xFF0000.
    for (int i = 0; i < w_ * h_; ++i) bits_[i] = RGB(GetBValue(C), GetGValue(C), GetRValue(C));
  }
  // The coordinates are not checked and must lie inside the picture. The shifts undo the swap made
  // in Fill.
  COLORREF At(int X, int Y) const {
    GdiFlush();
    const uint32_t v = bits_[Y * w_ + X];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Pixels of the rectangle that differ from Back.
  int Ink(int L, int T, int R, int B, COLORREF Back) const {
    int n = 0;
    // The rectangle is clipped to the picture, so callers may pass bounds beyond it. An empty
    // rectangle gives 0.
    for (int y = std::max(T, 0); y < std::min(B, h_); ++y)
      for (int x = std::max(L, 0); x < std::min(R, w_); ++x) n += At(x, y) != Back;
    return n;
  }
  // Unlike Ink this does not clip: the rectangle must fit both pictures. An empty one counts as
  // the same.
  bool SameAs(const TShot& O, int L, int T, int R, int B) const {
    for (int y = T; y < B; ++y)
      for (int x = L; x < R; ++x)
        if (At(x, y) != O.At(x, y)) return false;
    return true;
  }
  int W() const { return w_; }
  int H() const { return h_; }

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

COLORREF Rgb(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    form->Free();
    // Handles what is still queued after the form has gone, so that it does not run into the next
    // test.
    Application->ProcessMessages();
  }
  // A memo in a fixed-pitch font with 16-pixel lines, black on white.
  TLoomMemo* MakeMemo(const std::string& Text, int Width = 240, int Height = 120,
                      TlmUpdateMode Mode = umImmediate) {
    TLoomMemo* m = Create<TLoomMemo>(form);
    m->SetUpdateMode(Mode);
    m->SetParent(form);
    m->SetBounds(0, 0, Width, Height);
    m->SetColor(clWhite);
    m->Font()->SetName("Courier New");
    m->Font()->SetPitch(fpFixed);
    // A negative height asks for the size of the characters without the internal leading, a
    // positive one for that of the whole cell.
    m->Font()->SetHeight(-13);
    m->Font()->SetColor(clBlack);
    m->HandleNeeded();
    // Fixes the line height whatever the font's own metrics are. The tests count on line k
    // starting at k * 16.
    m->SetLineHeight(16);
    m->SetScrollTime(0);
    // The colour -1 turns the end-of-text line off, so it adds no pixels to the pictures. Tests
    // that want the line set a colour themselves.
    m->EndOfTextMark()->SetColor(static_cast<TColor>(-1));
    TMemoryStream* s = StreamOf(Text);
    m->LoadFromStream(s);
    s->Free();
    return m;
  }
  // The memo's whole client area painted through WM_PAINT with a device context.
  static void PaintInto(TLoomMemo* M, TShot& Shot) {
    // Magenta marks what has not been painted. A pixel the memo leaves out keeps this colour and
    // is counted as ink against white.
    Shot.Fill(RGB(255, 0, 255));
    SendMessageA(M->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(Shot.DC()), 0);
  }
  // The width of one character cell, measured with the memo's font. One letter is enough since the
  // font has a fixed pitch.
  static int Cw(TLoomMemo* M) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, M->Font()->Handle());
    SIZE s{};
    GetTextExtentPoint32A(dc, "W", 1, &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    return s.cx;
  }
  // Borrows the memo's caret to find the pixel x of a position, then puts it back to SelStart,
  // where the selection has its caret.
  static int X(TLoomMemo* M, int Pos) {
    M->Caret()->SetPos(Pos);
    const int x = M->Caret()->PixelX();
    M->Caret()->SetPos(M->SelStart());
    return x;
  }
  TForm* form = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// The selection

TEST_F(PaintTest, AHiddenSelectionShowsOnceTheMemoHasTheFocus) {
  // The selection is painted in two ways: by inverting the pixels, or with colours of its own
  // under lmoWindowsSelColors. Both must stay hidden without the focus.
  for (bool winColors : {false, true}) {
    TLoomMemo* m = MakeMemo("abcdef\r\nghijkl\r\nmnopqr");
    if (winColors) {
      TLoomMemoOptions o = m->Options();
      o.Include(lmoWindowsSelColors);
      m->SetOptions(o);
      m->SetSelBackColor(clNavy);
      m->SetSelTextColor(clYellow);
    }
    // The picture without a selection is the reference for the later ones, both where nothing may
    // change and for the colours that get inverted.
    TShot plain(m->ClientWidth(), m->ClientHeight());
    PaintInto(m, plain);
    m->SetSelStart(m->ParagraphStart(1) + 1);
    m->SetSelLength(3);  // "hij"
    TShot unfocused(m->ClientWidth(), m->ClientHeight());
    PaintInto(m, unfocused);
    EXPECT_TRUE(unfocused.SameAs(plain, 0, 0, plain.W(), plain.H())) << winColors;
    // Taking the focus invalidates the selected lines.
    form->Show();
    TButton* other = Create<TButton>(form);
    other->SetParent(form);
    other->SetBounds(300, 0, 60, 20);
    // Another control takes the focus first, so that focusing the memo below is a real change.
    other->SetFocus();
    Application->ProcessMessages();
    // Empties the memo's update area, so the rectangle read below comes from the change of focus
    // alone.
    ValidateRect(m->Handle(), nullptr);
    m->SetFocus();
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(m->Handle(), &r, FALSE));
    // The selection lies in the second line, 16 to 32, and no other line may be invalidated.
    EXPECT_EQ(16, r.top);
    EXPECT_EQ(32, r.bottom);
    TShot focused(m->ClientWidth(), m->ClientHeight());
    PaintInto(m, focused);
    const int left = X(m, m->ParagraphStart(1) + 1);
    const int right = X(m, m->ParagraphStart(1) + 4);
    const int cw = Cw(m);
    // Four strips surround the selected cells: the lines above, the lines below, and the rest of
    // the line to the left and to the right.
    EXPECT_TRUE(focused.SameAs(plain, 0, 0, plain.W(), 16));
    EXPECT_TRUE(focused.SameAs(plain, 0, 32, plain.W(), plain.H()));
    EXPECT_TRUE(focused.SameAs(plain, 0, 16, left, 32));
    EXPECT_TRUE(focused.SameAs(plain, right, 16, plain.W(), 32));
    int yellow = 0;
    for (int x = left; x < right; ++x)
      for (int y = 16; y < 32; ++y) {
        const COLORREF was = plain.At(x, y);
        const COLORREF now = focused.At(x, y);
        if (!winColors) {
          // Inverting turns each channel v into 255 - v, so white becomes black and black text
          // becomes white.
          ASSERT_EQ(RGB(255 - GetRValue(was), 255 - GetGValue(was), 255 - GetBValue(was)), now)
              << x << "," << y;
        } else {
          // Filled with the selection's background, the text in its colour.
          ASSERT_TRUE(now == Rgb(clNavy) || now == Rgb(clYellow)) << x << "," << y;
          yellow += now == Rgb(clYellow);
        }
      }
    if (winColors) {
      // A block filled with navy alone would pass the check in the loop. Asking for yellow pixels
      // makes sure that the text is drawn too.
      EXPECT_GT(yellow, cw);
    }
    other->SetFocus();
    m->Free();
    other->Free();
  }
}

TEST_F(PaintTest, TheEndOfParagraphBoxShowsOnlyWhenTheBreakIsSelected) {
  TLoomMemo* m = MakeMemo("abc\r\ndef");
  // The memo has no focus in this test, so the selection must be shown without it.
  m->SetHideSelection(false);
  const int end = X(m, 3);
  const int sw = m->Metrics().SpaceWidth;
  // Length 3 stops before the break, 5 takes in its two characters, and 7 goes on into the next
  // line, where the box must still show.
  struct Case {
    int length;  // from 0
    bool box;
  } cases[] = {{3, false}, {5, true}, {7, true}};
  for (const Case& c : cases) {
    for (bool show : {true, false}) {
      m->SetShowEndParSelected(show);
      m->SetSelStart(0);
      m->SetSelLength(c.length);
      TShot shot(m->ClientWidth(), m->ClientHeight());
      PaintInto(m, shot);
      // The box: after the last character, from a third to two thirds of the line.
      const int boxInk = shot.Ink(end, 16 / 3, end + sw / 2 + 1, 2 * 16 / 3, kWhite);
      const bool want = c.box && show;
      // With 16-pixel lines the box runs from row 5 up to row 10, five rows. A space 8 pixels wide
      // would make it 8 / 2 + 1 = 5 pixels across, 25 pixels in all.
      EXPECT_EQ(want ? (sw / 2 + 1) * (2 * 16 / 3 - 16 / 3) : 0, boxInk) << c.length << " " << show;
      // The rows above the box stay white, so the break is not shown as a full-height selected
      // cell.
      EXPECT_EQ(0, shot.Ink(end, 0, end + sw / 2 + 1, 16 / 3, kWhite)) << c.length;
    }
  }
}

// ---------------------------------------------------------------------------
// Layout on the screen

TEST_F(PaintTest, JustifiedLinesReachTheRightMarginAndStandWherePixelXSays) {
  // Words of different lengths in a narrow memo give lines with different amounts of space to
  // spread.
  TLoomMemo* m = MakeMemo("WW W WWW WW W WW WWW W WW W WWW W WW WW W", 170, 120);
  m->SetJustified(true);
  m->SetRightMargin(10);
  TShot shot(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, shot);
  const ParagraphRec* p = m->Paragraphs()->Par(0);
  // The loop and the last check need several lines, and with them p->Extra, which holds those
  // after the first.
  ASSERT_GE(p->LineCountOf(), 3);
  const int cw = Cw(m);
  const std::string text = p->Text;
  for (int k = 0; k < p->LineCountOf(); ++k) {
    const LineRec l = k == 0 ? p->GetLine0() : p->Extra->Lines[static_cast<size_t>(k - 1)];
    // Spaces at the wrap belong to the line but are not part of its visible width, so the line is
    // measured up to its last letter.
    int lastChar = l.Stop - 1;
    while (text[static_cast<size_t>(lastChar)] == ' ') --lastChar;
    const int right = X(m, lastChar + 1);
    // Lines that wrap are stretched to the margin exactly. The last one is not, and must end more
    // than a character short of it.
    if (k < p->LineCountOf() - 1)
      EXPECT_EQ(m->Metrics().TextAreaWidth - m->RightMargin(), right) << k;
    else
      EXPECT_LT(right, m->Metrics().TextAreaWidth - m->RightMargin() - cw) << k;
    // Every word is painted from its pixel x on, with nothing just before it.
    for (int o = l.Start; o <= lastChar; ++o) {
      // Stops at the first letter of a word alone: spaces are passed over, and so are letters that
      // follow another letter.
      if (text[static_cast<size_t>(o)] == ' ' || (o > 0 && text[static_cast<size_t>(o - 1)] != ' '))
        continue;
      const int x = X(m, o);
      const int y = k * 16;
      EXPECT_GT(shot.Ink(x, y, x + cw, y + 16, kWhite), 0) << k << " " << o;
      // Two blank pixels before the word show that it is not drawn further left than PixelX says.
      EXPECT_EQ(0, shot.Ink(x - 2, y, x, y + 16, kWhite)) << k << " " << o;
    }
  }
  // The last line keeps the alignment.
  m->SetAlignment(taRightJustify);
  const LineRec last = p->Extra->Lines.back();
  // Justifying does not stretch the last line, so it follows the alignment and now ends at the
  // margin.
  EXPECT_EQ(m->Metrics().TextAreaWidth - m->RightMargin(), X(m, last.Stop));
}

TEST_F(PaintTest, NegativeTabStopsArePixelsApart) {
  struct Case {
    const char* prefix;
  } cases[] = {{"a"}, {"aaaaa"}, {"aaaaaa"}, {""}};
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo(std::string(c.prefix) + "\tX");
    // A negative value gives the distance between tab stops in pixels.
    m->SetTabStops(-40);
    m->SetWordWrap(false);
    TShot shot(m->ClientWidth(), m->ClientHeight());
    PaintInto(m, shot);
    const int origin = m->LeftMargin();
    const int before = static_cast<int>(std::string(c.prefix).size()) * Cw(m);
    // The tab goes to the first stop beyond the text. With 8-pixel characters one letter gives 8 /
    // 40 + 1 = 1, the stop at 40. Five letters end exactly on 40, and the tab still moves on to
    // 80.
    const int stop = origin + (before / 40 + 1) * 40;
    // The position after the tab, where "X" stands.
    const int xPos = static_cast<int>(std::string(c.prefix).size()) + 1;
    EXPECT_EQ(stop, X(m, xPos)) << c.prefix;
    EXPECT_EQ(0, shot.Ink(origin + before, 0, stop, 16, kWhite)) << c.prefix;
    EXPECT_GT(shot.Ink(stop, 0, stop + Cw(m), 16, kWhite), 0) << c.prefix;
    m->Free();
  }
}

TEST_F(PaintTest, ATiledBackgroundScrollsWithTheText) {
  TLoomMemo* m = MakeMemo("a\r\nb\r\nc");
  TBitmap* tile = Create<TBitmap>();
  tile->SetWidth(16);
  tile->SetHeight(16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(tile->Canvas()->Handle(), x, y, RGB(y * 15, 100, x * 15));
  m->BackgroundBmp()->SetGraphic(tile);
  tile->Free();
  // Scrolls 5 pixels down and 3 to the right, so the pixel at the origin shows row 5, column 3 of
  // the tile.
  m->ScrollTo(5, 3, 0);
  TShot shot(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, shot);
  struct Case {
    int x, y, row, col;
  } cases[] = {{0, 0, 5, 3}, {1, 1, 6, 4}, {0, 11, 0, 3}, {13, 0, 5, 0}, {2, 40, (40 + 5) % 16, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(RGB(c.row * 15, 100, c.col * 15), shot.At(c.x, c.y)) << c.x << "," << c.y;
  // Below the text too.
  const int below = 3 * 16 - 5 + 7;
  ASSERT_LT(below, shot.H());
  // The three lines end at 48 - 5 = 43 and the point lies 7 pixels lower, at 50. Its row is 55 %
  // 16 = 7, as if the lines went on.
  EXPECT_EQ(RGB(((below + 5) % 16) * 15, 100, 3 * 15), shot.At(0, below));
}

TEST_F(PaintTest, EndOfTextMarkAndRightMarginLine) {
  TLoomMemo* m = MakeMemo("ab\r\ncd");
  const int cw = Cw(m);
  // The mark needs both a colour and a pen that draws, and either one missing hides it.
  struct Mark {
    const char* what;
    TColor color;
    TPenStyle style;
    int width;
    bool visible;
  } marks[] = {
      {"no colour", static_cast<TColor>(-1), psSolid, 1, false},
      {"clear pen", clRed, psClear, 1, false},
      {"thin", clRed, psSolid, 1, true},
      {"thick", clRed, psSolid, 3, true},
  };
  for (const Mark& c : marks) {
    m->EndOfTextMark()->SetColor(c.color);
    m->EndOfTextMark()->SetStyle(c.style);
    m->EndOfTextMark()->SetWidth(c.width);
    for (int offset : {0, 4}) {
      m->ScrollTo(offset, 0, 0);
      TShot shot(m->ClientWidth(), m->ClientHeight());
      PaintInto(m, shot);
      // The mark starts right below the two lines and moves with the scrolling. This is its middle
      // row: with width 3 and offset 4 it is 32 - 4 + 1 = 29.
      const int y = 2 * 16 - offset + c.width / 2;
      int red = 0;
      for (int x = 0; x < shot.W(); ++x) red += shot.At(x, y) == RGB(255, 0, 0);
      EXPECT_EQ(c.visible ? shot.W() : 0, red) << c.what << " " << offset;
      // Starting a whole pen width below the middle row leaves out the thick line's last row.
      EXPECT_EQ(0, shot.Ink(0, y + c.width, shot.W(), shot.H(), kWhite)) << c.what;
    }
  }
  m->EndOfTextMark()->SetColor(static_cast<TColor>(-1));
  m->ScrollTo(0, 0, 0);
  struct Line {
    int pos;
    int x;
  } lines[] = {{10, 10 * m->Metrics().SpaceWidth + m->LeftMargin()}, {-100, m->LeftMargin() + 100}};
  for (const Line& c : lines) {
    m->RightLinePen()->SetColor(clBlue);
    m->RightLinePen()->SetStyle(psSolid);
    m->SetRightLinePos(c.pos);
    TShot shot(m->ClientWidth(), m->ClientHeight());
    PaintInto(m, shot);
    // The line goes down the whole client area, also past the text, which ends at 32.
    for (int y : {0, 20, shot.H() - 1}) EXPECT_EQ(RGB(0, 0, 255), shot.At(c.x, y)) << c.pos;
    // The neighbours are checked in the bottom row, where no text can interfere, to show that the
    // line is one pixel wide.
    EXPECT_NE(RGB(0, 0, 255), shot.At(c.x + 1, shot.H() - 1)) << c.pos;
    EXPECT_NE(RGB(0, 0, 255), shot.At(c.x - 1, shot.H() - 1)) << c.pos;
  }
  (void)cw;
}

namespace {

// Paints a given update area, as BeginPaint would give it.
class TAreaMemo : public TLoomMemo {
 public:
  using TLoomMemo::PaintLines;
  using TLoomMemo::TLoomMemo;
};

}  // namespace

TEST_F(PaintTest, TheEndOfTextMarkSurvivesRepaintingTheAreaBelowTheText) {
  // Set up by hand because MakeMemo creates a plain TLoomMemo, on which PaintLines cannot be
  // called from here.
  TAreaMemo* m = Create<TAreaMemo>(form);
  m->SetParent(form);
  m->SetBounds(0, 0, 240, 120);
  m->SetColor(clWhite);
  m->HandleNeeded();
  m->SetLineHeight(16);
  m->SetText("ab\r\ncd");
  m->EndOfTextMark()->SetColor(clRed);
  TShot shot(m->ClientWidth(), m->ClientHeight());
  // The areas start at the top, in the middle of the second line, and exactly on the row of the
  // mark, where no text line needs painting.
  for (int top : {0, 20, 32}) {
    shot.Fill(RGB(255, 0, 255));
    const RECT area{0, top, shot.W(), shot.H()};
    m->PaintLines(shot.DC(), area);
    int red = 0;
    for (int x = 0; x < shot.W(); ++x) red += shot.At(x, 32) == RGB(255, 0, 0);
    EXPECT_EQ(shot.W(), red) << top;
    EXPECT_EQ(0, shot.Ink(0, 33, shot.W(), shot.H(), kWhite)) << top;
    // Nothing above the first line the area meets is touched.
    EXPECT_EQ(0, shot.Ink(0, 0, shot.W(), top / 16 * 16, RGB(255, 0, 255))) << top;
  }
}

TEST_F(PaintTest, ThePictureBelowTheTextKeepsThePhaseOfTheLines) {
  TAreaMemo* m = Create<TAreaMemo>(form);
  m->SetParent(form);
  m->SetBounds(0, 0, 240, 120);
  m->HandleNeeded();
  m->SetLineHeight(16);
  m->SetText("ab");
  m->SetWordWrap(false);
  TBitmap* tile = Create<TBitmap>();
  tile->SetWidth(16);
  tile->SetHeight(16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(tile->Canvas()->Handle(), x, y, RGB(y * 15, 7, x * 15));
  m->BackgroundBmp()->SetGraphic(tile);
  tile->Free();
  m->ScrollTo(0, 3, 0);
  TShot shot(m->ClientWidth(), m->ClientHeight());
  shot.Fill(RGB(255, 0, 255));
  // The area's corner is not on a tile boundary, and lies below the single line of text. A tile
  // laid from the corner would show its row 0, column 0 there.
  m->PaintLines(shot.DC(), RECT{21, 60, shot.W(), shot.H()});
  // The phase must come from the scrolled text: row 60 % 16 = 12 and column (21 + 3) % 16 = 8.
  EXPECT_EQ(RGB((60 % 16) * 15, 7, ((21 + 3) % 16) * 15), shot.At(21, 60));
  EXPECT_EQ(RGB((61 % 16) * 15, 7, ((22 + 3) % 16) * 15), shot.At(22, 61));
}

TEST_F(PaintTest, AMemoUnderAnUpdateLockPaintsNothing) {
  TLoomMemo* m = MakeMemo("abc");
  TShot shot(m->ClientWidth(), m->ClientHeight());
  m->BeginUpdate();
  PaintInto(m, shot);
  // No pixel differs from the fill, so not even the background was painted.
  EXPECT_EQ(0, shot.Ink(0, 0, shot.W(), shot.H(), RGB(255, 0, 255)));
  m->EndUpdate();
  PaintInto(m, shot);
  // Once the lock is gone, the count equals the area of the picture: no pixel still has the colour
  // of the fill.
  EXPECT_EQ(shot.W() * shot.H(), shot.Ink(0, 0, shot.W(), shot.H(), RGB(255, 0, 255)));
}

// ---------------------------------------------------------------------------
// Marks and colours

TEST_F(PaintTest, NonPrintingMarksAreTheCharactersDrawnDirectly) {
  TLoomMemo* m = MakeMemo("a b\tc\r\nd");
  m->SetShowNonPrintChars(TlmNonPrintChars{lmNPSpace, lmNPTab, lmNPReturn});
  TShot shot(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, shot);
  const int cw = Cw(m);
  struct Case {
    int pos;
    char mark;
  } cases[] = {{1, '\xB7'}, {3, '\xBB'}, {5, '\xB6'}};
  // The mark is drawn straight with GDI into a second picture, with the same font and at the same
  // place, and the two cells are compared pixel by pixel.
  for (const Case& c : cases) {
    const int x = X(m, c.pos);
    TShot ref(m->ClientWidth(), m->ClientHeight());
    ref.Fill(kWhite);
    HGDIOBJ old = SelectObject(ref.DC(), m->Font()->Handle());
    // With this alignment the y given to TextOut is the baseline, so the memo's own baseline can
    // be passed as it is.
    SetTextAlign(ref.DC(), TA_BASELINE);
    SetBkMode(ref.DC(), TRANSPARENT);
    TextOutA(ref.DC(), x, m->Metrics().Baseline, &c.mark, 1);
    SelectObject(ref.DC(), old);
    // Makes sure that the font draws something for this character. Two blank cells would be equal
    // as well and prove nothing.
    EXPECT_GT(ref.Ink(x, 0, x + cw, 16, kWhite), 0) << c.pos;
    EXPECT_TRUE(shot.SameAs(ref, x, 0, x + cw, 16)) << c.pos;
  }
  // Without the marks, the same places stay blank.
  m->SetShowNonPrintChars(TlmNonPrintChars{});
  PaintInto(m, shot);
  for (const Case& c : cases)
    EXPECT_EQ(0, shot.Ink(X(m, c.pos), 0, X(m, c.pos) + cw, 16, kWhite)) << c.pos;
}

TEST_F(PaintTest, RunColours) {
  TLoomMemo* m = MakeMemo("");
  m->SetStaticFormat(true);
  m->Keywords()->AddKeyword("key", 0, clYellow, clRed, 0, 1, 0);
  // Both colours are -1, so this word keeps the normal ones and differs by its underline alone.
  m->Keywords()->AddKeyword("wave", 0, -1, -1, 0, 1, 0x18);
  m->SetHighlightColor(clLime);
  m->SetHighlightBackgnd(clNavy);
  m->SpecUnderline()->SetColor(clFuchsia);
  // The codes take up positions too. The plain W is at 4, the bold one at 7 behind its code at 6,
  // the highlighted pair at 11 to 13 and "wave" at 15 to 19.
  const std::string text = std::string("key W ") + char(kCodeBold) + "W" + char(kCodeBold) + " " +
                           char(kCodeHighlight) + "WW" + char(kCodeHighlight) + " wave\r\nkey";
  TMemoryStream* s = StreamOf(text);
  m->LoadFromStream(s);
  s->Free();
  m->ReApplyKeywords();
  ParagraphRec* second = m->Paragraphs()->Par(1);
  // The paragraph colour is stored in Extra, which a simple paragraph may not have yet, so it is
  // created before it is written to.
  second->MakeExtra();
  second->Extra->ParColor = clGreen;
  m->Invalidate();
  TShot shot(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, shot);
  const int cw = Cw(m);
  auto count = [&](int L, int T, int R, int B, COLORREF C) {
    int n = 0;
    for (int y = T; y < B; ++y)
      for (int x = L; x < R; ++x) n += shot.At(x, y) == C;
    return n;
  };
  // The background of a run fills its text cell.
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(mdc, m->Font()->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(mdc, &tm);
  SelectObject(mdc, oldFont);
  DeleteDC(mdc);
  // A run's background covers the font's ascent and descent around the baseline, which can be less
  // than the 16-pixel line. Testing the full line for white would fail on the rows outside.
  const int top = m->Metrics().Baseline - tm.tmAscent;
  const int bottom = m->Metrics().Baseline + tm.tmDescent;
  // The keyword: red on yellow.
  const int k0 = X(m, 0), k1 = X(m, 3);
  EXPECT_EQ(0, count(k0, top, k1, bottom, kWhite));
  EXPECT_GT(count(k0, 0, k1, 16, RGB(255, 0, 0)), 0);
  // No black is left in the keyword, so its text is drawn in red throughout.
  EXPECT_EQ(0, count(k0, 0, k1, 16, kBlack));
  // Bold: more ink than the plain W before it.
  const int plain = X(m, 4), bold = X(m, 7);
  // Both cells hold the same letter at the same width, so more ink can come only from the weight.
  EXPECT_GT(shot.Ink(bold, 0, bold + cw, 16, kWhite), shot.Ink(plain, 0, plain + cw, 16, kWhite));
  // The highlight: lime on navy.
  const int h0 = X(m, 11), h1 = X(m, 13);
  EXPECT_EQ(0, count(h0, top, h1, bottom, kWhite));
  EXPECT_GT(count(h0, 0, h1, 16, RGB(0, 255, 0)), 0);
  EXPECT_GT(count(h0, 0, h1, 16, RGB(0, 0, 128)), 0);
  // The special underline: a wave under the word.
  const int w0 = X(m, 15), w1 = X(m, 19);
  const int line = m->Metrics().SpecUnderlineLine;
  // The wave must have about one pixel in every column under the word. Two are allowed to be
  // missing at its ends.
  EXPECT_GT(count(w0, line, w1, line + m->Metrics().WaveHeight + 1, RGB(255, 0, 255)), w1 - w0 - 2);
  // Nothing of the underline may show before the word. The fill has the same colour, so this also
  // shows that the stretch was painted.
  EXPECT_EQ(0, count(0, 0, w0, 16, RGB(255, 0, 255)));
  // The paragraph colour wins over the keyword's foreground.
  EXPECT_EQ(0, count(0, 16, cw * 4, 32, RGB(255, 0, 0)));
  EXPECT_GT(count(0, 16, cw * 4 + m->LeftMargin(), 32, RGB(0, 128, 0)), 0);
}

// ---------------------------------------------------------------------------
// Formatting on demand

TEST_F(PaintTest, PaintingTheFirstPageLaysOutOnlyItsParagraphs) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "paragraph " + std::to_string(i) + "\r\n";
  // In this mode loading does not lay the text out, so painting has to do it for what it shows.
  TLoomMemo* m = MakeMemo(text, 240, 120, umOnNeed);
  // Clears the counters after the loading, so that the layouts counted below are those made by the
  // paint.
  m->FormatStats() = TLoomFormatStats{};
  TShot shot(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, shot);
  // The extra one is for a line cut off at the bottom: a client height of 116 would give 7 full
  // lines and part of an eighth.
  const int page = m->ClientHeight() / 16 + 1;
  int formatted = 0;
  for (int i = 0; i < m->ParagraphCount(); ++i)
    if (m->Paragraphs()->Par(i)->Flags & pfFormatted) {
      ++formatted;
      EXPECT_LT(i, page) << i;
    }
  EXPECT_EQ(page, formatted);
  // The paragraphs laid out are a page's worth, so a count no higher than that means that none of
  // them was done twice.
  EXPECT_LE(m->FormatStats().Layouts, page);
  // The painted text is there.
  EXPECT_GT(shot.Ink(0, 0, shot.W(), 16, kWhite), 0);
  // A page further down lays out that page.
  m->ScrollTo(500 * 16, 0, 0);
  PaintInto(m, shot);
  for (int i = 500; i < 500 + page - 1; ++i)
    EXPECT_TRUE(m->Paragraphs()->Par(i)->Flags & pfFormatted) << i;
  // The paragraph right after the page is left unchecked. The one behind it must not have been
  // touched.
  EXPECT_FALSE(m->Paragraphs()->Par(500 + page + 1)->Flags & pfFormatted);
}

TEST_F(PaintTest, AColumnBlockIsPaintedAsARectangle) {
  TLoomMemo* m = MakeMemo("abcdef\r\nx\r\nabcdef\r\nabcdef");
  // Column blocks go with unwrapped text, where a row of the block is one paragraph.
  m->SetWordWrap(false);
  m->SetHideSelection(false);
  TLoomMemoOptions o = m->Options();
  o.Include(lmoWindowsSelColors);
  o.Include(lmoBlockSelection);
  m->SetOptions(o);
  m->SetSelBackColor(clNavy);
  m->SetSelTextColor(clYellow);
  TShot plain(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, plain);
  // Columns 2 to 4 over paragraphs 0 to 2. The second one, "x", has no text in those columns.
  m->SetBlockSelection(2, 0, 2, 4);
  TShot block(m->ClientWidth(), m->ClientHeight());
  PaintInto(m, block);
  const int cw = Cw(m);
  // With a fixed pitch the edges of the block are whole cells from the left margin, also in the
  // row whose text ends before them.
  const int left = m->LeftMargin() + 2 * cw;
  const int right = m->LeftMargin() + 4 * cw;
  // Rows 0 to 2, the short one too, in the selection's colours; nothing else changed.
  for (int y = 0; y < 48; ++y)
    for (int x = left; x < right; ++x) {
      const COLORREF c = block.At(x, y);
      ASSERT_TRUE(c == Rgb(clNavy) || c == Rgb(clYellow)) << x << "," << y;
    }
  EXPECT_TRUE(block.SameAs(plain, 0, 0, left, 48));
  EXPECT_TRUE(block.SameAs(plain, right, 0, plain.W(), 48));
  // The fourth line has the same text as the first and lies outside the block, so it must look as
  // before.
  EXPECT_TRUE(block.SameAs(plain, 0, 48, plain.W(), plain.H()));
}
