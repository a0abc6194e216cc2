// The push button: which painter draws it and when the platform does, the
// glyph and caption layout, the glyph images and their shared lists, the
// state colours, the drop-down cycle, hot tracking and the action's glyph.
#include "kxButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActnList.h"
#include "DibSurface.h"
#include "FakeThemes.h"
#include "ScrollBarFixture.h"
#include "kxStandardPainters.h"
#include "kxWinXPPainter.h"

namespace button_tests {

// Notes where it was shown and returns at once.
class TRecordingPopup : public TPopupMenu {
  KL_CLASS(TRecordingPopup, TPopupMenu)
 public:
  explicit TRecordingPopup(TComponent* AOwner) : TPopupMenu(AOwner) {}
  // A real menu would wait for the user; this one lets a test run through without input. The size
  // of points is the number of times the menu was opened.
  void Popup(int X, int Y) override { points.push_back(TPoint(X, Y)); }
  std::vector<TPoint> points;
};

// A menu of another kind, offering the family's popup-menu interface.
class TOtherPopup : public TComponent, public IkxPopupMenu {
  KL_CLASS(TOtherPopup, TComponent)
  KL_INTERFACES(TComponent, IkxPopupMenu)
 public:
  explicit TOtherPopup(TComponent* AOwner) : TComponent(AOwner) {}
  // This class is no TPopupMenu, so the button can reach Popup only through the interface.
  void Popup(int X, int Y) override { points.push_back(TPoint(X, Y)); }
  std::vector<TPoint> points;
};

// Event handlers that the tests attach to buttons and menu items.
class TEvents : public TObject {
 public:
  void Clicked(TObject*) { ++clicks; }
  // C is left alone in every state but hot, so red in another state would mean that a colour was
  // carried over.
  void RedWhenHot(TkxCustomButton*, TkxButtonState S, TColor& C, TFont*) {
    if (S == kxbsHot) C = clRed;
  }
  // A fixed height lets a test work out the menu's total height beforehand.
  void Measure(TObject*, TCanvas*, int&, int& Height) { Height = 40; }
  int clicks = 0;
};

// A strip of N images of Size x Size, image i filled with Colors[i].
TBitmap* MakeStrip(int Width, int Height, std::vector<TColor> Colors = {}) {
  auto* b = Create<TBitmap>();
  b->SetSize(Width, Height);
  // What Colors does not cover stays white, which is the whole strip when no colours are given.
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect(0, 0, Width, Height));
  for (size_t i = 0; i < Colors.size(); ++i) {
    b->Canvas()->Brush()->SetColor(Colors[i]);
    // Each image is a square as wide as the strip is high: with a strip of 32 x 16, image 0 covers
    // x 0 to 15 and image 1 covers 16 to 31.
    b->Canvas()->FillRect(TRect(int(i) * Height, 0, int(i + 1) * Height, Height));
  }
  // The caller has to free the bitmap. The tests do so as soon as they have handed it over, so
  // whoever takes it must keep a copy.
  return b;
}

// Builds buttons on the shared form and drives them by messages, drawing into memory where pixels
// are checked.
class ButtonTest : public ControlsFormTest {
 protected:
  TkxButton* MakeButton(int Width = 80, int Height = 25, TkxLookAndFeelKind Look = lfStandard) {
    auto* b = Create<TkxButton>(form);
    b->LookAndFeel()->SetKind(Look);
    b->SetParent(form);
    b->SetBounds(20, 20, Width, Height);
    b->SetCaption("Go");
    b->OnClick = TNotifyEvent(&events, &TEvents::Clicked);
    return b;
  }
  static bool OwnerDrawn(TkxButton* B) {
    // Button types are numbers within a masked field and not single flags, so the whole field is
    // compared.
    return (GetWindowLongPtrA(B->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
  }
  // Draws the button as the owner-draw notice would, into Surface.
  static void DrawInto(TkxButton* B, DibSurface& Surface, UINT ItemState = 0) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.hwndItem = B->Handle();
    dis.hDC = Surface.DC();
    // The rectangle starts at 0, 0, so surface coordinates are button coordinates.
    dis.rcItem = RECT{0, 0, B->Width(), B->Height()};
    dis.itemState = ItemState;
    B->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  }
  // Sends the press and the release only. What the button queues in response runs when the test
  // calls Pump.
  static void Click(TkxButton* B, int X, int Y = 10) {
    SendMouse(B, WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
    SendMouse(B, WM_LBUTTONUP, X, Y);
  }
  TRecordingPopup* MakeMenu(int Items = 3) {
    auto* m = Create<TRecordingPopup>(form);
    for (int i = 0; i < Items; ++i) {
      auto* item = Create<TMenuItem>(m);
      item->SetCaption("Item");
      m->Items()->Add(item);
    }
    return m;
  }
  static int BorderWidth() {
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof(m);
    // Falls back to 2 when the system call fails.
    return SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0) ? m.iBorderWidth : 2;
  }

  TEvents events;
};

// ---------------------------------------------------------------------------
// Painter choice and system paint

TEST_F(ButtonTest, PainterAndSystemPaintTable) {
  FakeThemes themes;
  const auto* xp = &TkxWinXPLookAndFeelPainter::StaticClass();
  const auto* standard = &TkxStandardLookAndFeelPainter::StaticClass();
  const auto* flat = &TkxFlatLookAndFeelPainter::StaticClass();
  const auto* ultra = &TkxUltraFlatLookAndFeelPainter::StaticClass();
  // The XP painter needs active themes, together with the native style or with the standard look
  // that wants system paint. System paint holds only for the standard kind without a glyph, and
  // flat looks get it only when the XP painter is chosen.
  struct Case {
    TkxButtonKind kind;
    bool useSystemPaint, glyph;
    TkxLookAndFeelKind look;
    bool native, themesOn;
    TkxCustomLookAndFeelPainterClass painter;
    bool systemPaint;
  };
  const Case cases[] = {
      {kxbkStandard, true, false, lfStandard, false, false, standard, true},
      {kxbkStandard, true, false, lfStandard, false, true, xp, true},
      {kxbkStandard, false, false, lfStandard, false, true, standard, false},
      {kxbkStandard, true, false, lfFlat, false, true, flat, false},
      {kxbkStandard, true, false, lfFlat, true, true, xp, true},
      {kxbkStandard, true, false, lfFlat, true, false, flat, false},
      {kxbkStandard, true, false, lfUltraFlat, false, false, ultra, false},
      {kxbkStandard, true, true, lfStandard, false, false, standard, false},
      {kxbkStandard, true, true, lfUltraFlat, true, true, xp, false},
      {kxbkDropDown, true, false, lfStandard, false, false, standard, false},
      {kxbkDropDownButton, true, false, lfStandard, true, true, xp, false},
      {kxbkDropDownButton, false, false, lfFlat, false, true, flat, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << c.kind << " usp " << c.useSystemPaint << " glyph " << c.glyph
                 << " look " << c.look << " native " << c.native << " themes " << c.themesOn);
    // Set before the button exists, so its window is created under the theme state of the case.
    themes.SetActive(c.themesOn);
    TkxButton* b = MakeButton(80, 25, c.look);
    b->LookAndFeel()->SetNativeStyle(c.native);
    b->SetKind(c.kind);
    if (c.glyph) {
      TBitmap* g = MakeStrip(16, 16);
      b->SetGlyph(g);
      g->Free();
      // A glyph turns the system paint off: put the case's value back.
      b->SetUseSystemPaint(c.useSystemPaint);
    } else {
      b->SetUseSystemPaint(c.useSystemPaint);
    }
    EXPECT_EQ(b->GetPainterClass(), c.painter);
    EXPECT_EQ(b->UsesSystemPaint(), c.systemPaint);
    // The window style has to agree with the decision; otherwise Windows would draw over the
    // painter, or nobody would draw at all.
    EXPECT_EQ(OwnerDrawn(b), !c.systemPaint);
    b->Free();
  }
}

TEST_F(ButtonTest, GlyphMakesThePlatformButtonOwnerDrawn) {
  FakeThemes themes;
  themes.SetActive(false);
  TkxButton* b = MakeButton();
  EXPECT_TRUE(b->UsesSystemPaint());
  // Reading Handle makes sure a window exists before the glyph arrives. A handle kept across
  // SetGlyph is stale afterwards, because the button gets a new window.
  const HWND before = b->Handle();
  EXPECT_FALSE(OwnerDrawn(b));
  TBitmap* g = MakeStrip(16, 16);
  b->SetGlyph(g);
  g->Free();
  EXPECT_FALSE(b->UseSystemPaint());
  EXPECT_NE(b->Handle(), before);  // recreated
  EXPECT_TRUE(OwnerDrawn(b));
  EXPECT_EQ(b->GetPainterClass(), &TkxStandardLookAndFeelPainter::StaticClass());
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(ButtonTest, CalcLayoutTable) {
  TkxButtonGlyph* glyph = Create<TkxButtonGlyph>();
  TBitmap* g = MakeStrip(16, 16);
  glyph->SetGlyph(g);
  g->Free();
  // Only lends a device context for measuring text; nothing is drawn on it.
  DibSurface s(10, 10);
  const HDC dc = s.DC();
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT tr{0, 0, 100, 0};
  // The text is measured with the font selected into the same context that CalcLayout receives, so
  // the expected positions hold for whatever font the machine has.
  DrawTextA(dc, "Text", 4, &tr, DT_CALCRECT);
  const int tw = tr.right, th = tr.bottom;
  const TRect client(0, 0, 100, 60);
  struct Case {
    TButtonLayout layout;
    int margin, spacing;
    const char* caption;
    int rtl;
    TPoint glyph;
    TPoint text;
  };
  // Adding 1 before halving rounds an odd remainder up: a text 13 high in 60 starts at (47 + 1) /
  // 2 = 24, not 23. The 16-pixel glyph gives cy = 22 and gx = 42.
  const int cy = (60 - 16 + 1) / 2, ty = (60 - th + 1) / 2;
  const int gx = (100 - 16 + 1) / 2, tx = (100 - tw + 1) / 2;
  // Worked with a text 21 wide and 13 high: centred, the block is 16 + 4 + 21 = 41 wide, so the
  // glyph is at 30 and the text at 50. With spacing -1 the text is centred in the 79 pixels after
  // the glyph, at 21 + 29 = 50. With both -1 the gap is 31 / 3 = 10, so the glyph is at 10 and the
  // text at 36.
  const Case cases[] = {
      // Margin given, spacing given.
      {blGlyphLeft, 5, 4, "Text", 0, {5, cy}, {5 + 16 + 4, ty}},
      {blGlyphRight, 5, 4, "Text", 0, {100 - 5 - 16, cy}, {100 - 5 - 16 - 4 - tw, ty}},
      {blGlyphTop, 5, 4, "Text", 0, {gx, 5}, {tx, 5 + 16 + 4}},
      {blGlyphBottom, 5, 4, "Text", 0, {gx, 60 - 5 - 16}, {tx, 60 - 5 - 16 - 4 - th}},
      // Margin -1 alone: centred.
      {blGlyphLeft,
       -1,
       4,
       "Text",
       0,
       {(100 - (16 + 4 + tw) + 1) / 2, cy},
       {(100 - (16 + 4 + tw) + 1) / 2 + 20, ty}},
      // Spacing -1 alone.
      {blGlyphLeft, 5, -1, "Text", 0, {5, cy}, {5 + 16 + ((100 - 21) - tw) / 2, ty}},
      // Both -1: equal thirds.
      {blGlyphTop,
       -1,
       -1,
       "Text",
       0,
       {gx, (60 - (16 + th)) / 3},
       {tx, (60 - (16 + th)) / 3 * 2 + 16}},
      // An empty caption: no spacing.
      {blGlyphLeft, -1, 4, "", 0, {(100 - 16 + 1) / 2, cy}, {(100 - 16 + 1) / 2 + 16, 30}},
      // Right-to-left swaps left and right.
      {blGlyphLeft, 5, 4, "Text", DT_RTLREADING, {100 - 5 - 16, cy}, {100 - 5 - 16 - 4 - tw, ty}},
      {blGlyphRight, 5, 4, "Text", DT_RTLREADING, {5, cy}, {5 + 16 + 4, ty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " margin " << c.margin
                                      << " spacing " << c.spacing << " rtl " << c.rtl);
    TPoint gp;
    TRect tb;
    glyph->CalcLayout(dc, client, TPoint(0, 0), c.caption, c.layout, c.margin, c.spacing, gp, tb,
                      c.rtl);
    EXPECT_EQ(gp, c.glyph);
    // Only the text's corner is compared here; its width is checked once, below.
    EXPECT_EQ(tb.TopLeft(), c.text);
  }
  // The offset moves both; the client origin too.
  TPoint gp;
  TRect tb;
  // The client is still 100 x 60, so cy and ty remain valid. Origin and offset add 11 to x and 21
  // to y: the glyph goes from 5 to 16, the text from 25 to 36.
  glyph->CalcLayout(dc, TRect(10, 20, 110, 80), TPoint(1, 1), "Text", blGlyphLeft, 5, 4, gp, tb, 0);
  EXPECT_EQ(gp, TPoint(16, cy + 21));
  EXPECT_EQ(tb.TopLeft(), TPoint(36, ty + 21));
  EXPECT_EQ(tb.Width(), tw);
  // No glyph: spacing 0 and the text alone centred.
  TkxButtonGlyph* none = Create<TkxButtonGlyph>();
  // The spacing of 4 passed in has to be ignored; if it counted, the text would sit 2 pixels too
  // far right.
  none->CalcLayout(dc, client, TPoint(0, 0), "Text", blGlyphLeft, -1, 4, gp, tb, 0);
  EXPECT_EQ(tb.Left, (100 - tw + 1) / 2);
  none->Free();
  glyph->Free();
}

// ---------------------------------------------------------------------------
// Glyph

TEST_F(ButtonTest, NumGlyphsFromTheStripAndItsWriter) {
  TkxButton* b = MakeButton();
  // The count is width divided by height when that comes out even and is at most 4: 48 / 16 = 3. A
  // width of 80 would give 5 and 30 does not divide, so both end at 1.
  const struct { int width, expected; } cases[] = {{32, 2}, {64, 4}, {80, 1}, {30, 1}, {48, 3}};
  for (const auto& c : cases) {
    // Puts the count back, since otherwise the result of the previous strip could show through.
    b->SetNumGlyphs(1);
    TBitmap* g = MakeStrip(c.width, 16);
    b->SetGlyph(g);
    g->Free();
    EXPECT_EQ(b->NumGlyphs(), c.expected) << c.width;
  }
  // A strip that is no multiple of its height keeps what was set.
  b->SetNumGlyphs(3);
  TBitmap* odd = MakeStrip(30, 16);
  b->SetGlyph(odd);
  odd->Free();
  EXPECT_EQ(b->NumGlyphs(), 3);
  // Values outside 1 to 4 are pulled to the nearest limit instead of being refused.
  b->SetNumGlyphs(7);
  EXPECT_EQ(b->NumGlyphs(), 4);
  b->SetNumGlyphs(0);
  EXPECT_EQ(b->NumGlyphs(), 1);
  // Assigning nothing empties the glyph and must not divide by zero.
  b->SetNumGlyphs(2);
  b->SetGlyph(nullptr);
  EXPECT_TRUE(b->Glyph()->Empty());
  EXPECT_EQ(b->NumGlyphs(), 2);
  // An index of -1 means there is no image to draw.
  EXPECT_EQ(b->ButtonGlyph()->GetImageIndex(kxbsNormal), -1);
}

TEST_F(ButtonTest, DisabledImageSuppliedIsRecoloured) {
  TkxButtonGlyph* glyph = Create<TkxButtonGlyph>();
  // Image 1 (disabled): white, gray and olive bands on fuchsia.
  TBitmap* g = MakeStrip(32, 16, {clRed, clFuchsia});
  // Paints three bands, each 4 pixels high, into the second image and leaves the bottom 4 rows
  // fuchsia.
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(16, 0, 32, 4));
  c->Brush()->SetColor(clGray);
  c->FillRect(TRect(16, 4, 32, 8));
  c->Brush()->SetColor(clOlive);
  c->FillRect(TRect(16, 8, 32, 12));
  glyph->SetGlyph(g);
  g->Free();
  ASSERT_EQ(glyph->NumGlyphs(), 2);
  DibSurface s(16, 16, RGB(1, 2, 3));
  // Client area and image are both 16 x 16 and the margin is 0, so a surface pixel is the image
  // pixel with the same coordinates.
  TRect r = glyph->Draw(&s.canvas, TRect(0, 0, 16, 16), TPoint(0, 0), "", blGlyphLeft, 0, 0,
                        kxbsDisabled, 0);
  (void)r;
  // The three samples lie one in each band: white turns into highlight, gray into shadow and olive
  // into face.
  EXPECT_EQ(s.At(5, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(s.At(5, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(s.At(5, 9), ColorToRGB(clBtnFace));
  // Fuchsia in the bottom-left corner is the mask colour: the surface shows.
  EXPECT_EQ(s.At(5, 14), RGB(1, 2, 3));
  glyph->Free();
}

TEST_F(ButtonTest, DisabledImageOfOneGlyphIsEmbossed) {
  TkxButtonGlyph* glyph = Create<TkxButtonGlyph>();
  // A black 6 x 6 square on fuchsia (the bottom-left pixel: transparent).
  TBitmap* g = MakeStrip(16, 16, {clFuchsia});
  g->Canvas()->Brush()->SetColor(clBlack);
  g->Canvas()->FillRect(TRect(4, 4, 10, 10));
  glyph->SetGlyph(g);
  g->Free();
  DibSurface s(16, 16, RGB(1, 2, 3));
  // There is no second image in the strip, so the disabled look has to be derived from the normal
  // one.
  glyph->Draw(&s.canvas, TRect(0, 0, 16, 16), TPoint(0, 0), "", blGlyphLeft, 0, 0, kxbsDisabled, 0);
  const COLORREF shadow = ColorToRGB(clBtnShadow), highlight = ColorToRGB(clBtnHighlight);
  // The square covers 4 to 9 in both directions and is drawn in shadow. Its highlight copy lies
  // one pixel lower and to the right, at 5 to 10, so it shows only in row and column 10.
  EXPECT_EQ(s.At(4, 4), shadow);
  EXPECT_EQ(s.At(9, 9), shadow);
  EXPECT_EQ(s.At(10, 10), highlight);  // the highlight peeks out at (1, 1)
  EXPECT_EQ(s.At(10, 5), highlight);
  // The rest is button face, drawn opaque (the mask colour is the face's own).
  EXPECT_EQ(s.At(1, 1), RGB(1, 2, 3));
  // Normal images keep the glyph's pixels.
  DibSurface n(16, 16, RGB(1, 2, 3));
  glyph->Draw(&n.canvas, TRect(0, 0, 16, 16), TPoint(0, 0), "", blGlyphLeft, 0, 0, kxbsNormal, 0);
  EXPECT_EQ(n.At(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(n.At(1, 1), RGB(1, 2, 3));
  glyph->Free();
}

TEST_F(ButtonTest, GlyphListsAreSharedReusedAndFreed) {
  // The cache is shared by all glyphs, so one left over from elsewhere would falsify the counts
  // below.
  ASSERT_EQ(GlyphCache(), nullptr);
  TkxButton* a = MakeButton();
  TkxButton* b = MakeButton();
  // The cache comes with the first button, before any bitmap is assigned.
  ASSERT_NE(GlyphCache(), nullptr);
  TBitmap* g = MakeStrip(16, 16, {clRed});
  a->SetGlyph(g);
  b->SetGlyph(g);
  g->Free();
  const int ia = a->ButtonGlyph()->GetImageIndex(kxbsNormal);
  const int ib = b->ButtonGlyph()->GetImageIndex(kxbsNormal);
  TkxGlyphList* list = a->ButtonGlyph()->GlyphList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(b->ButtonGlyph()->GlyphList(), list);
  EXPECT_EQ(GlyphCache()->ListCount(), 1);
  // The same bitmap still takes a slot for each button. Only the list is shared, so one button can
  // release its image without touching the other's.
  EXPECT_NE(ia, ib);
  // A released slot is taken by the next image.
  const int images = list->Count();
  a->SetNumGlyphs(2);  // forgets a's images
  // Changing the number of glyphs makes the images outdated, so their slot is given back at once.
  EXPECT_FALSE(list->IsSlotUsed(ia));
  a->SetNumGlyphs(1);
  EXPECT_EQ(a->ButtonGlyph()->GetImageIndex(kxbsNormal), ia);
  // The freed slot was filled again instead of the list growing.
  EXPECT_EQ(list->Count(), images);
  // Another size: another list.
  TBitmap* big = MakeStrip(24, 24, {clBlue});
  b->SetGlyph(big);
  big->Free();
  // Called for its effect: the images are made on request, and this request creates the list for
  // 24 x 24.
  b->ButtonGlyph()->GetImageIndex(kxbsNormal);
  EXPECT_EQ(GlyphCache()->ListCount(), 2);
  // The list goes with its last image, the cache with the last glyph.
  a->Free();
  // Button b had already moved to the larger size, so a held the last image of the 16 x 16 list.
  EXPECT_EQ(GlyphCache()->ListCount(), 1);
  b->Free();
  EXPECT_EQ(GlyphCache(), nullptr);
}

TEST_F(ButtonTest, ActionImageBecomesTheGlyph) {
  auto* images = Create<TImageList>(form);
  // Width and height differ so that a mix-up of the two would show.
  images->SetSize(20, 18);
  TBitmap* img = MakeStrip(20, 18, {clBlack});
  img->Canvas()->Brush()->SetColor(clLime);
  img->Canvas()->FillRect(TRect(5, 5, 10, 10));
  images->Add(img, nullptr);
  img->Free();
  auto* list = Create<TActionList>(form);
  list->SetImages(images);
  auto* action = Create<TAction>(form);
  action->SetActionList(list);
  action->SetImageIndex(0);
  TkxButton* b = MakeButton();
  b->SetAction(action);
  ASSERT_FALSE(b->Glyph()->Empty());
  EXPECT_EQ(b->Glyph()->Width(), 20);
  EXPECT_EQ(b->Glyph()->Height(), 18);
  // The point lies inside the lime square, which covers 5 to 9, so the picture was copied and not
  // just its size.
  EXPECT_EQ(ColorToRGB(b->Glyph()->Canvas()->Pixels(6, 6)), RGB(0, 255, 0));
  // A glyph that comes from an action turns system paint off just as one set directly does.
  EXPECT_FALSE(b->UseSystemPaint());
  // An index the list does not hold gives none.
  TkxButton* c = MakeButton();
  // The list holds a single image, so 5 is past its end.
  action->SetImageIndex(5);
  c->SetAction(action);
  EXPECT_TRUE(c->Glyph()->Empty());
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(ButtonTest, ColorsFollowTheirAssignedStates) {
  TkxButton* b = MakeButton();
  TkxButtonColors* c = b->Colors();
  EXPECT_FALSE(b->IsColorsStored());
  c->SetHot(clRed);
  EXPECT_EQ(c->Hot(), clRed);
  // Besides the colour itself, the object keeps the set of states that were given one. That set
  // decides what is stored.
  EXPECT_TRUE(c->AssignedColors().Contains(kxbsHot));
  EXPECT_TRUE(b->IsColorsStored());
  EXPECT_TRUE(c->IsHotStored());
  EXPECT_FALSE(c->IsNormalStored());
  c->SetHot(clRed);  // equal: nothing changes
  EXPECT_TRUE(c->AssignedColors().Contains(kxbsHot));
  // clNone clears the state as clDefault does: the colour reads back as clDefault and the state
  // leaves the set.
  c->SetHot(clNone);
  EXPECT_EQ(c->Hot(), clDefault);
  EXPECT_FALSE(c->AssignedColors().Contains(kxbsHot));
  c->SetPressed(clBlue);
  c->SetPressed(clDefault);
  EXPECT_TRUE(c->AssignedColors().Empty());
  EXPECT_FALSE(b->IsColorsStored());
  // Outside the designer the set is not written directly.
  c->SetAssignedColors(TkxButtonAssignedColors{kxbsNormal});
  // The set keeps following from the colours; had the write gone through, it would name a state
  // that has no colour.
  EXPECT_TRUE(c->AssignedColors().Empty());
  // Assign copies colours and set.
  c->SetDisabled(clGreen);
  TkxButton* other = MakeButton();
  other->SetColors(c);
  EXPECT_EQ(other->Colors()->Disabled(), clGreen);
  EXPECT_TRUE(other->Colors()->AssignedColors().Contains(kxbsDisabled));
}

TEST_F(ButtonTest, DrawParamsColourPaintsOnlyItsState) {
  TkxButton* b = MakeButton(80, 25, lfUltraFlat);
  b->OnGetDrawParams = TkxButtonGetDrawParamsEvent(&events, &TEvents::RedWhenHot);
  // The message is sent directly, so the hot state does not depend on where the cursor is.
  b->Perform(CM_MOUSEENTER, 0, 0);
  ASSERT_TRUE(b->IsHot());
  DibSurface hot(80, 25);
  DrawInto(b, hot);
  // The pixel is near the top edge, inside the border and above the centred caption, so it shows
  // the plain face.
  EXPECT_EQ(hot.At(40, 3), RGB(255, 0, 0));
  b->Perform(CM_MOUSELEAVE, 0, 0);
  DibSurface normal(80, 25);
  DrawInto(b, normal);
  EXPECT_NE(normal.At(40, 3), RGB(255, 0, 0));
  // A state colour of its own paints the face too.
  b->Colors()->SetNormal(clBlue);
  DrawInto(b, normal);
  // The handler leaves the normal state alone, so the button's own colour for that state comes
  // through.
  EXPECT_EQ(normal.At(40, 3), RGB(0, 0, 255));
}

// ---------------------------------------------------------------------------
// Drop-down

TEST_F(ButtonTest, DropDownButtonArrowOpensTheMenuAndTheRestClicks) {
  TkxButton* b = MakeButton(80, 25);
  b->SetKind(kxbkDropDownButton);
  TRecordingPopup* menu = MakeMenu();
  b->SetDropDownMenu(menu);
  // The button is 80 wide, so x = 70 falls on the arrow part at the right and x = 20 on the push
  // part.
  Click(b, 70);
  // The checks have to wait for the queued messages, among them the one that tells the button its
  // menu has closed.
  Pump();
  EXPECT_EQ(menu->points.size(), 1u);
  EXPECT_EQ(events.clicks, 0);
  EXPECT_FALSE(b->IsMenuDropped());  // the closed message came
  EXPECT_FALSE(b->IsArrowPressed());
  Click(b, 20);
  Pump();
  EXPECT_EQ(menu->points.size(), 1u);
  EXPECT_EQ(events.clicks, 1);
  // The menu point: the bottom-left corner on the screen.
  EXPECT_EQ(menu->points[0], b->ClientToScreen(TPoint(0, 25)));
}

TEST_F(ButtonTest, DropDownKindOpensInsteadOfClicking) {
  TkxButton* b = MakeButton();
  b->SetKind(kxbkDropDown);
  TRecordingPopup* menu = MakeMenu();
  b->SetDropDownMenu(menu);
  Click(b, 20);
  Pump();
  EXPECT_EQ(menu->points.size(), 1u);  // the press and the click ask once
  // In this kind the whole face opens the menu, so even a click away from the arrow must not reach
  // OnClick.
  EXPECT_EQ(events.clicks, 0);
  // Without a menu nothing opens and nothing clicks.
  b->SetDropDownMenu(nullptr);
  Click(b, 20);
  Pump();
  EXPECT_EQ(events.clicks, 0);
}

TEST_F(ButtonTest, PressWhileDroppedClosesAndSwallowsTheClick) {
  TkxButton* b = MakeButton();
  b->SetKind(kxbkDropDownButton);
  TRecordingPopup* menu = MakeMenu();
  b->SetDropDownMenu(menu);
  // Popup returns at once, but the closed message is handled only when messages are pumped.
  // Without a Pump here the button still counts as dropped.
  b->Perform(KXM_DROPDOWNPOPUPMENU, 0, 0);
  ASSERT_TRUE(b->IsMenuDropped());
  SendMouse(b, WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  EXPECT_FALSE(b->IsMenuDropped());
  // The press only closes the menu. The mark makes the release that follows discard its click, and
  // is then cleared so that later clicks count again.
  EXPECT_TRUE(b->IsClickSwallowed());
  SendMouse(b, WM_LBUTTONUP, 20, 10);
  EXPECT_FALSE(b->IsClickSwallowed());
  EXPECT_EQ(events.clicks, 0);
  Pump();
  // The pump would deliver a late request to open the menu, so the count staying at 1 shows that
  // the press made none.
  EXPECT_EQ(menu->points.size(), 1u);
  // The next click is an ordinary one.
  Click(b, 20);
  EXPECT_EQ(events.clicks, 1);
}

TEST_F(ButtonTest, KeyboardOpensTheDropDownButton) {
  TkxButton* b = MakeButton();
  b->SetKind(kxbkDropDownButton);
  TRecordingPopup* menu = MakeMenu();
  b->SetDropDownMenu(menu);
  // Alt with Down.
  SendMessageA(b->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
  Pump();
  EXPECT_EQ(menu->points.size(), 1u);
  // Shift with Up.
  SetKeyDown(VK_SHIFT, true);
  // The key message does not say whether Shift is held, so the key state is set around it.
  SendMessageA(b->Handle(), WM_KEYDOWN, VK_UP, 1);
  SetKeyDown(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(menu->points.size(), 2u);
  // Down alone does not; nor does the plain kind.
  SendMessageA(b->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  // The same Alt with Down that opened the other kind is ignored by this one.
  b->SetKind(kxbkDropDown);
  SendMessageA(b->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
  Pump();
  EXPECT_EQ(menu->points.size(), 2u);
}

TEST_F(ButtonTest, MenuOpensAboveWhenItWouldPassTheScreenBottom) {
  TkxButton* b = MakeButton(80, 25);
  b->SetKind(kxbkDropDown);
  // An owner-drawn menu: visible items measure 40, the hidden one the system height.
  TRecordingPopup* menu = MakeMenu(0);
  menu->SetOwnerDraw(true);
  // Enough items to be taller than any screen: at a height of 1080 this gives 28, and 28 x 40 =
  // 1120.
  const int visible = GetSystemMetrics(SM_CYSCREEN) / 40 + 1;
  // Runs one step further than the visible count; that last item is the hidden one.
  for (int i = 0; i <= visible; ++i) {
    auto* item = Create<TMenuItem>(menu);
    item->SetCaption("Item");
    item->OnMeasureItem = TMenuMeasureItemEvent(&events, &TEvents::Measure);
    if (i == visible) item->SetVisible(false);
    menu->Items()->Add(item);
  }
  b->SetDropDownMenu(menu);
  b->Perform(KXM_DROPDOWNPOPUPMENU, 0, 0);
  ASSERT_EQ(menu->points.size(), 1u);
  const TPoint corner = b->ClientToScreen(TPoint(0, 25));
  // The hidden item is counted too, with the system menu height instead of the measured 40.
  const int height = 2 * BorderWidth() + visible * 40 + GetSystemMetrics(SM_CYMENU);
  // Measured from the button's bottom edge: 25 pixels reach its top, 2 more leave a gap, and the
  // menu's height goes above that.
  EXPECT_EQ(menu->points[0], TPoint(corner.X, corner.Y - (height + 25 + 2)));
  // The closed message clears the dropped, hot and arrow marks.
  EXPECT_TRUE(b->IsMenuDropped());
  b->Perform(KXM_CLOSEUPPOPUPMENU, 0, 0);
  EXPECT_FALSE(b->IsMenuDropped());
  EXPECT_FALSE(b->IsArrowPressed());
  EXPECT_FALSE(b->IsHot());
}

TEST_F(ButtonTest, DropDownMenuIsClearedWhenFreed) {
  TkxButton* b = MakeButton();
  b->SetKind(kxbkDropDown);
  TRecordingPopup* menu = MakeMenu();
  b->SetDropDownMenu(menu);
  menu->Free();
  // The button does not own the menu, so it must forget the pointer when the menu is freed.
  EXPECT_EQ(b->DropDownMenu(), nullptr);
  Click(b, 20);
  Pump();
  EXPECT_FALSE(b->IsMenuDropped());
  // A keyboard request that opens nothing leaves the button clickable.
  b->SetKind(kxbkDropDownButton);
  SendMessageA(b->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
  Pump();
  // If the arrow mark stayed set after a request with nothing to open, the next click could be
  // taken for the arrow's.
  EXPECT_FALSE(b->IsArrowPressed());
  Click(b, 20);
  EXPECT_EQ(events.clicks, 1);
}

// ---------------------------------------------------------------------------
// Other properties, hot tracking and the context popup

TEST_F(ButtonTest, MarginAndPopupMenuWriters) {
  TkxButton* b = MakeButton();
  b->SetMargin(3);
  // Values below -1 are ignored and the margin of 3 stays; -1 itself is allowed and asks for
  // centring.
  b->SetMargin(-2);
  EXPECT_EQ(b->Margin(), 3);
  b->SetMargin(-1);
  EXPECT_EQ(b->Margin(), -1);
  auto* popup = Create<TPopupMenu>(form);
  b->SetPopupMenu(popup);
  EXPECT_EQ(b->PopupMenu(), popup);
  auto* other = Create<TOtherPopup>(form);
  b->SetPopupMenu(other);
  EXPECT_EQ(b->PopupMenu(), other);
  // A component that is no popup menu and does not offer the interface sets the property to null
  // instead of leaving the earlier menu in place.
  b->SetPopupMenu(Create<TComponent>(form));
  EXPECT_EQ(b->PopupMenu(), nullptr);
  // The other kind shows at the mouse point, or at the top-left from the keyboard.
  b->SetPopupMenu(other);
  const TPoint inside = b->ClientToScreen(TPoint(10, 10));
  b->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b->Handle()), MAKELPARAM(inside.X, inside.Y));
  // Windows sends -1, -1 as the position when the context menu is asked for from the keyboard.
  b->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b->Handle()), MAKELPARAM(-1, -1));
  ASSERT_EQ(other->points.size(), 2u);
  EXPECT_EQ(other->points[0], inside);
  EXPECT_EQ(other->points[1], b->ClientToScreen(TPoint(0, 0)));
  // A point outside the button shows nothing.
  const TPoint outside = b->ClientToScreen(TPoint(200, 200));
  b->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b->Handle()),
             MAKELPARAM(outside.X, outside.Y));
  EXPECT_EQ(other->points.size(), 2u);
  other->Free();
  // Freeing a menu of the other kind has to clear the reference as well.
  EXPECT_EQ(b->PopupMenu(), nullptr);
}

TEST_F(ButtonTest, DialogClosedWithEnterOverAHotButtonLeavesNoTimer) {
  // Trackers that run already are no concern of this test, so it compares with the count at the
  // start.
  const size_t timers = MouseTrackingTimerList().size();
  auto* dialog = Create<TForm>(nullptr);
  dialog->SetBounds(100, 100, 200, 120);
  ShowOnTop(dialog);
  auto* b = Create<TkxButton>(dialog);
  b->LookAndFeel()->SetKind(lfUltraFlat);
  b->SetParent(dialog);
  b->SetBounds(10, 10, 80, 25);
  b->SetDefault(true);
  b->SetModalResult(mrOk);
  CursorAt(b, 10, 10);
  SendMouse(b, WM_MOUSEMOVE, 10, 10);
  ASSERT_TRUE(b->IsHot());
  // Enter closes the dialog while the cursor is still over the button, so the tracking never sees
  // it leave and has to be ended by the button's destruction.
  EXPECT_EQ(b->Perform(CM_DIALOGKEY, VK_RETURN, 0), 1);
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  dialog->Free();
  EXPECT_EQ(MouseTrackingTimerList().size(), timers);
  // Gives a forgotten timer time to tick, which would then reach a freed button.
  Pump(30);
}

TEST_F(ButtonTest, HotTrackingStartsAndEnds) {
  TkxButton* b = MakeButton(80, 25, lfUltraFlat);
  ASSERT_TRUE(b->CanHotTrack());
  const size_t timers = MouseTrackingTimerList().size();
  CursorAt(b, 10, 10);
  SendMouse(b, WM_MOUSEMOVE, 10, 10);
  EXPECT_TRUE(b->IsHot());
  EXPECT_EQ(MouseTrackingTimerList().size(), timers + 1);
  // Leaving: the tracking ends and the hot mark goes.
  CursorAt(b, 200, 200);
  // No leave message is sent here. The tracking timer has to notice that the cursor has gone, so
  // the test waits for it.
  ASSERT_TRUE(PumpUntil([&] { return !b->IsHot(); }));
  EXPECT_EQ(MouseTrackingTimerList().size(), timers);
  // Disabling clears hot.
  CursorAt(b, 10, 10);
  SendMouse(b, WM_MOUSEMOVE, 10, 10);
  ASSERT_TRUE(b->IsHot());
  b->SetEnabled(false);
  // Checked without pumping: disabling ends the tracking at once and does not wait for a tick.
  EXPECT_FALSE(b->IsHot());
  EXPECT_EQ(MouseTrackingTimerList().size(), timers);
  EXPECT_FALSE(b->CanHotTrack());
  // A system-painted button does not track, nor a painter that does not.
  TkxButton* plain = MakeButton(80, 25, lfStandard);
  EXPECT_FALSE(plain->CanHotTrack());
  TkxButton* flat = MakeButton(80, 25, lfFlat);
  EXPECT_FALSE(flat->CanHotTrack());
}

TEST_F(ButtonTest, ButtonFreedWhileHotLeavesNoTimer) {
  const size_t timers = MouseTrackingTimerList().size();
  TkxButton* b = MakeButton(80, 25, lfUltraFlat);
  b->SetDefault(true);
  b->SetModalResult(mrOk);
  CursorAt(b, 10, 10);
  SendMouse(b, WM_MOUSEMOVE, 10, 10);
  ASSERT_TRUE(b->IsHot());
  // Makes sure there is a running timer to lose; without it the comparison after Free would prove
  // nothing.
  ASSERT_EQ(MouseTrackingTimerList().size(), timers + 1);
  b->Free();
  EXPECT_EQ(MouseTrackingTimerList().size(), timers);
  Pump(30);  // no tick reaches the freed button
}

TEST_F(ButtonTest, ActiveDefaultLookFollowsTheFocus) {
  TkxButton* a = MakeButton(80, 25, lfFlat);
  a->SetDefault(true);
  TkxButton* b = MakeButton(80, 25, lfFlat);
  b->SetLeft(120);
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  edit->SetTop(100);
  // While a control that is no button has the focus, the form's default button carries the default
  // look.
  form->SetActiveControl(edit);
  EXPECT_TRUE(a->IsActiveDefault());
  EXPECT_FALSE(b->IsActiveDefault());
  // A focused button takes the default look over from the form's default button, so only one shows
  // it at a time.
  form->SetActiveControl(b);
  EXPECT_FALSE(a->IsActiveDefault());
  EXPECT_TRUE(b->IsActiveDefault());
  // The owner-draw style survives.
  EXPECT_TRUE(OwnerDrawn(a));
  EXPECT_TRUE(OwnerDrawn(b));
  // The platform's style message on an owner-drawn button only changes the look.
  SendMessageA(a->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  // The message carries a button type that would replace the owner-draw type in the window style.
  // The button takes only the default look from it, although b has the focus.
  EXPECT_TRUE(a->IsActiveDefault());
  EXPECT_TRUE(OwnerDrawn(a));
}

TEST_F(ButtonTest, MeasureItemAnswersTheButtonSize) {
  TkxButton* b = MakeButton(70, 30);
  MEASUREITEMSTRUCT mis{};
  b->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  // The structure starts zeroed, so both sizes must have been written by the button.
  EXPECT_EQ(mis.itemWidth, 70u);
  EXPECT_EQ(mis.itemHeight, 30u);
}

}  // namespace button_tests
