/*
 * Checks a button drawn on its parent's surface, by sending mouse messages to the parent panel and
 * by reading pixels of the painted panel. The button sits at (10, 10) and is 40 pixels square, so
 * the panel point (20, 20) hits it, (120, 120) misses it, and button pixel (x, y) is found at (10
 * + x, 10 + y) in a snapshot. Events go to a log that tests count by sender name and event. Test
 * glyphs carry one solid block per cell, so a single pixel at a cell's middle tells which image
 * was drawn.
 */
#include "TransparentButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "MouseAwareControls.h"
#include "StdCtrls.h"

namespace transparentbutton_test {

constexpr TColor kBack = 0x00C8A0;   // the glyphs' background (bottom-left pixel)
// Differs from kBack, so a glyph background painted by mistake cannot pass for the parent showing
// through.
constexpr TColor kPanel = 0xE0F0D0;  // the parent's background

// A glyph of one cell per colour side by side (the whole glyph when none),
// each kBack with a block of its colour 2 pixels in from every side.
TBitmap* MakeGlyph(int Width, int Height, const std::vector<TColor>& Colors) {
  // The caller owns the bitmap; the tests wrap it in Owned.
  TBitmap* b = Create<TBitmap>();
  // 24 bits per pixel keep the colours exact, so they can be compared for equality whatever the
  // screen's depth.
  b->SetPixelFormat(pf24bit);
  b->SetSize(Width, Height);
  b->Canvas()->Brush()->SetColor(kBack);
  b->Canvas()->FillRect(TRect(0, 0, Width, Height));
  // The check for an empty list also avoids a division by zero. A width of 64 with four colours
  // gives cells of 16.
  const int cw = Colors.empty() ? Width : Width / static_cast<int>(Colors.size());
  for (size_t i = 0; i < Colors.size(); ++i) {
    b->Canvas()->Brush()->SetColor(Colors[i]);
    const int x = static_cast<int>(i) * cw;
    // FillRect leaves out the right and bottom edges, so a 16 x 16 cell gets a block of 12 x 12
    // pixels. The border left around it keeps the bottom-left pixel kBack.
    b->Canvas()->FillRect(TRect(x + 2, 2, x + cw - 2, Height - 2));
  }
  return b;
}

// System colours such as clBtnShadow are indexes, while a canvas gives back real colour values, so
// expected colours are resolved before comparing.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// Records the events it is given, each as "<sender's name> <event>".
class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  void Click(TObject* Sender) { Add(Sender, "click"); }
  void Enter(TObject* Sender) { Add(Sender, "enter"); }
  void Leave(TObject* Sender) { Add(Sender, "leave"); }
  void Down(TObject* Sender, TMouseButton, TShiftState, int, int) { Add(Sender, "down"); }
  void Up(TObject* Sender, TMouseButton, TShiftState, int, int) { Add(Sender, "up"); }
  int Count(const std::string& Entry) const {
    int n = 0;
    // The comparison adds 1 for each equal entry.
    for (const std::string& e : entries) n += e == Entry;
    return n;
  }
  std::vector<std::string> entries;

 private:
  void Add(TObject* Sender, const char* What) {
    // The cast is unchecked, so the log may be attached only to events whose sender is a
    // component.
    entries.push_back(static_cast<TComponent*>(Sender)->Name() + " " + What);
  }
};

class ButtonTest : public FormControlsTest {
 protected:
  void SetUp() override {
    FormControlsTest::SetUp();
    panel = Make<TPanel>();
    panel->SetBounds(0, 0, 200, 150);
    // Without bevel and caption the panel paints plain kPanel, so every other colour near the
    // button comes from the button.
    panel->SetBevelOuter(bvNone);
    panel->SetColor(kPanel);
    panel->SetCaption("");
    button = Create<TTransparentButton>(form);
    button->SetParent(panel);
    button->SetBounds(10, 10, 40, 40);
    // A fixed font name and height, since the caption tests measure text in this font.
    button->Font()->SetName("Arial");
    button->Font()->SetHeight(-11);
    // The name becomes the first word of the log entries, which is why Clicks looks for "b click".
    button->SetName("b");
    button->OnClick = TNotifyEvent(&events, &TEventLog::Click);
  }
  int Clicks() const { return events.Count("b click"); }

  // The panel with its children, drawn into a memory bitmap.
  TBitmap* Snapshot() {
    // Painting needs the panel's window, which may not exist yet in a test that has not shown the
    // form.
    panel->HandleNeeded();
    TBitmap* b = Create<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(panel->Width(), panel->Height());
    panel->PaintTo(b->Canvas()->Handle(), 0, 0);
    return b;
  }
  void Mouse(UINT Msg, int X, int Y, WPARAM Keys = 0) {
    // X and Y are in the panel's coordinates, not the button's. SendMessage returns after the
    // message is handled, so state can be checked at once.
    SendMessageA(panel->Handle(), Msg, Keys, MAKELPARAM(X, Y));
  }

  TPanel* panel = nullptr;
  TTransparentButton* button = nullptr;
  TEventLog events;
};

TEST_F(ButtonTest, Defaults) {
  // Made without owner or parent, so it shows the constructor's values untouched by SetUp, and it
  // has to be freed by hand.
  TTransparentButton* b = Create<TTransparentButton>(nullptr);
  EXPECT_EQ(40, b->Width());
  EXPECT_EQ(40, b->Height());
  EXPECT_EQ(fsExplorer, b->FrameStyle());
  EXPECT_EQ(ttaCenter, b->TextAlign());
  EXPECT_EQ(2, b->Spacing());
  EXPECT_EQ(1u, b->BorderWidth());
  EXPECT_TRUE(b->AutoGray());
  EXPECT_TRUE(b->ShowPressed());
  EXPECT_TRUE(b->Transparent());
  // Not opaque, because the parent must be painted beneath it. Without csDoubleClicks the second
  // press of a quick pair counts as an ordinary press.
  EXPECT_FALSE(b->ControlStyle().Contains(csOpaque));
  EXPECT_FALSE(b->ControlStyle().Contains(csDoubleClicks));
  EXPECT_EQ(40, b->GlyphImages()->Width());
  // The caption is the button's own: the name does not become it.
  b->SetName("Named");
  EXPECT_EQ("", b->Caption());
  EXPECT_NE(nullptr, GetPropInfo(b, "OnMouseExit"));
  EXPECT_EQ("fsExplorer", GetEnumProp(b, "FrameStyle"));
  b->Free();
}

TEST_F(ButtonTest, GlyphChangedCutsTheCells) {
  struct Case {
    int width, height, numBefore;
    int numAfter, cellWidth, images;
  };
  // The cell count comes from width divided by height: 64 / 16 gives 4, 80 / 16 gives 5 and falls
  // back to 1, and 50 / 16 is not whole, so the earlier 2 stays with cells 25 wide. The list holds
  // two images more than there are cells.
  const Case cases[] = {
      {64, 16, 1, 4, 16, 6},  // four cells, the grey and the disabled glyph
      {80, 16, 1, 1, 80, 3},  // five squares: more than four cells is one
      {50, 16, 2, 2, 25, 4},  // not a multiple: the count stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Set before the glyph, since assigning the glyph is what works the count out again.
    button->SetNumGlyphs(c.numBefore);
    std::vector<TColor> colors = {clRed, clBlue, clLime, clYellow};
    // Keeps the first numAfter colours, so MakeGlyph draws as many blocks as cells are expected.
    colors.resize(c.numAfter);
    Owned<TBitmap> glyph(MakeGlyph(c.width, c.height, colors));
    button->SetGlyph(glyph.get());
    EXPECT_EQ(c.numAfter, button->NumGlyphs());
    TImageList* list = button->GlyphImages();
    EXPECT_EQ(c.cellWidth, list->Width());
    EXPECT_EQ(c.height, list->Height());
    ASSERT_EQ(c.images, list->Count());
    // Each cell, then the grey glyph of cell 0, then the disabled glyph.
    Owned<TBitmap> image(Create<TBitmap>());
    for (int i = 0; i < c.numAfter; ++i) {
      ASSERT_TRUE(list->GetBitmap(i, image.get()));
      EXPECT_EQ(Rgb(colors[i]), image->Canvas()->Pixels(c.cellWidth / 2, c.height / 2));
    }
    ASSERT_TRUE(list->GetBitmap(c.images - 2, image.get()));
    // Red weighs 11 parts in 100: 2805 / 100 is cut down to 28.
    const int redGrey = 11 * 255 / 100;
    EXPECT_EQ(TColor(RGB(redGrey, redGrey, redGrey)),
              image->Canvas()->Pixels(c.cellWidth / 2, c.height / 2));
    ASSERT_TRUE(list->GetBitmap(c.images - 1, image.get()));
    EXPECT_EQ(Rgb(clBtnShadow), image->Canvas()->Pixels(c.cellWidth / 2, c.height / 2));
  }
}

TEST(TransparentButtonGlyphs, GrayGlyphTable) {
  struct Case {
    int r, g, b, grey;
  };
  // Grey is 11 parts red, 59 green and 30 blue in 100, rounded down. For (10, 20, 30) that is 110
  // + 1180 + 900 = 2190, so 21.
  const Case cases[] = {{255, 0, 0, 28}, {0, 255, 0, 150}, {0, 0, 255, 76}, {10, 20, 30, 21}};
  for (const Case& c : cases) {
    Owned<TBitmap> bmp(Create<TBitmap>());
    bmp->SetSize(2, 2);
    bmp->Canvas()->Brush()->SetColor(TColor(RGB(c.r, c.g, c.b)));
    bmp->Canvas()->FillRect(TRect(0, 0, 2, 2));
    TTransparentButton::GrayGlyph(bmp.get());
    EXPECT_EQ(TColor(RGB(c.grey, c.grey, c.grey)), bmp->Canvas()->Pixels(1, 1))
        << c.r << "," << c.g << "," << c.b;
  }
}

TEST_F(ButtonTest, DisabledGlyphIsEmbossed) {
  // With no colours the glyph is all background, so the one dark pixel set next is the whole
  // drawing.
  Owned<TBitmap> glyph(MakeGlyph(8, 8, {}));
  glyph->Canvas()->SetPixels(1, 1, TColor(RGB(20, 20, 20)));
  button->SetGlyph(glyph.get());
  TBitmap* d = button->DisabledGlyphImage();
  ASSERT_EQ(8, d->Width());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The dark pixel turns to shadow where it stands and casts a highlight one pixel right and
      // down; everything else becomes button face.
      TColor want = Rgb(clBtnFace);
      if (x == 1 && y == 1) want = Rgb(clBtnShadow);
      if (x == 2 && y == 2) want = Rgb(clBtnHighlight);
      EXPECT_EQ(want, d->Canvas()->Pixels(x, y)) << x << "," << y;
    }
  // White counts as background too.
  Owned<TBitmap> white(MakeGlyph(8, 8, {}));
  white->Canvas()->SetPixels(3, 3, clWhite);
  TTransparentButton::MaskGlyph(white.get());
  EXPECT_EQ(Rgb(clBtnFace), white->Canvas()->Pixels(3, 3));
}

TEST_F(ButtonTest, CaptionOffsetTable) {
  Owned<TBitmap> glyph(MakeGlyph(16, 16, {clRed}));
  button->SetGlyph(glyph.get());
  button->SetCaption("Go");
  // The caption's size in the test font.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
  // The rectangle starts at 0, 0, so after DT_CALCRECT its right and bottom are the caption's
  // width and height. Nothing is drawn by that call.
  RECT m{0, 0, 40, 40};
  DrawTextA(dc, "Go", -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_CENTER | DT_NOCLIP);
  // The old font goes back before the context is deleted, as the button's font must not stay
  // selected in it.
  SelectObject(dc, old);
  DeleteDC(dc);
  const int W = 40, H = 40, S = 2, TW = m.right, TH = m.bottom;
  struct Case {
    TTextAlign align;
    int glyphTop;  // where the glyph goes for the caption's place
    int x, y;
  };
  // With a 16-pixel glyph these are 22, 12 and 2: the glyph moves down for a caption above it, up
  // for one below, and is centred otherwise. For ttaBottom the caption then starts at 2 + 16 + 2 =
  // 20.
  const int top = 40 - 16 - S, mid = (40 - 16) / 2, low = S;
  const Case cases[] = {
      {ttaTopLeft, top, S, top - TH - S},
      {ttaTop, top, W / 2 - TW / 2, top - TH - S},
      {ttaTopRight, top, W - TW - S, top - TH - S},
      {ttaRight, mid, W - TW - S, H / 2 - TH / 2},
      {ttaBottomRight, low, W - TW - S, low + 16 + S},
      {ttaBottom, low, W / 2 - TW / 2, low + 16 + S},
      {ttaBottomLeft, low, S, low + 16 + S},
      {ttaLeft, mid, S, H / 2 - TH / 2},
      {ttaCenter, mid, W / 2 - TW / 2, H / 2 - TH / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    button->SetTextAlign(c.align);
    TPoint glyphAt;
    TRect text;
    button->SetDown(false);
    button->ContentLayout(glyphAt, text);
    EXPECT_EQ(c.glyphTop, glyphAt.Y);
    EXPECT_EQ(TRect(c.x, c.y, c.x + TW, c.y + TH), text);
    // Looking pressed moves the caption one pixel right and down. With ShowPressed off it stays
    // put even though the button is still down.
    button->SetDown(true);  // drawn pressed, ShowPressed on
    button->ContentLayout(glyphAt, text);
    EXPECT_EQ(TRect(c.x + 1, c.y + 1, c.x + 1 + TW, c.y + 1 + TH), text);
    button->SetShowPressed(false);
    button->ContentLayout(glyphAt, text);
    EXPECT_EQ(TRect(c.x, c.y, c.x + TW, c.y + TH), text);
    // Turned on again because the next case expects the shift.
    button->SetShowPressed(true);
  }
  button->SetDown(false);
  // The caption is drawn where the layout says: below the glyph for ttaBottom.
  button->SetTextAlign(ttaBottom);
  // No frame, so the only pixels in the text colour come from the caption.
  button->SetFrameStyle(fsNone);
  TPoint glyphAt;
  TRect text;
  button->ContentLayout(glyphAt, text);
  Owned<TBitmap> shot(Snapshot());
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (shot->Canvas()->Pixels(10 + x, 10 + y) != Rgb(clWindowText)) continue;
      if (text.Contains(TPoint(x, y)))
        ++inside;
      else
        ++outside;
    }
  // A low bound, because the number of pixels in the full text colour depends on how the font is
  // rendered. None may lie outside the layout's rectangle.
  EXPECT_GT(inside, 5);
  EXPECT_EQ(0, outside);
}

TEST_F(ButtonTest, PressLeaveReenterRelease) {
  std::vector<bool> pressedLook;
  form->Show();
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  pressedLook.push_back(button->DrawnPressed());
  // The mouse is captured during a press, so the button still follows moves beyond its edge: it
  // looks released there and pressed again on return.
  Mouse(WM_MOUSEMOVE, 120, 120, MK_LBUTTON);
  pressedLook.push_back(button->DrawnPressed());
  Mouse(WM_MOUSEMOVE, 25, 25, MK_LBUTTON);
  pressedLook.push_back(button->DrawnPressed());
  Mouse(WM_LBUTTONUP, 25, 25);
  pressedLook.push_back(button->DrawnPressed());
  EXPECT_EQ((std::vector<bool>{true, false, true, false}), pressedLook);
  // Leaving and coming back does not cancel the press; the place of the release decides.
  EXPECT_EQ(1, Clicks());

  // Released outside: no click.
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 120, 120, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 120, 120);
  EXPECT_EQ(1, Clicks());
  EXPECT_FALSE(button->DrawnPressed());
  EXPECT_FALSE(button->Captured());
}

TEST_F(ButtonTest, DownStaysPressedAndDisabledIgnoresPresses) {
  form->Show();
  button->OnMouseDown = TMouseEvent(&events, &TEventLog::Down);
  button->OnMouseUp = TMouseEvent(&events, &TEventLog::Up);
  button->SetDown(true);
  EXPECT_TRUE(button->DrawnPressed());
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_TRUE(button->DrawnPressed());
  // A button held down still reports the press itself.
  EXPECT_EQ(1, events.Count("b down"));
  EXPECT_EQ(0, events.Count("b up"));  // held down: the release does nothing more

  button->SetDown(false);
  button->SetEnabled(false);
  // Perform hands the message straight to the button, past the panel's search for the control
  // under the mouse, so the button's own handling of the disabled state is tested.
  button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(button->DrawnPressed());
  // Still the one press from before it was disabled.
  EXPECT_EQ(1, events.Count("b down"));
  button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(0, events.Count("b up"));
}

TEST_F(ButtonTest, EnabledChangeClearsThePress) {
  form->Show();
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  ASSERT_TRUE(button->DrawnPressed());
  // Disabling in mid-press has to drop the pressed look, the capture and the hover together, or
  // the button would come back enabled with a press nobody is making.
  button->SetEnabled(false);
  EXPECT_FALSE(button->DrawnPressed());
  EXPECT_FALSE(button->Captured());
  EXPECT_FALSE(button->Hovering());
  button->SetEnabled(true);
  // The guard was cleared: a new press starts.
  Mouse(WM_LBUTTONUP, 20, 20);
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  EXPECT_TRUE(button->DrawnPressed());
  Mouse(WM_LBUTTONUP, 20, 20);
}

TEST_F(ButtonTest, AcceleratorClicks) {
  button->SetCaption("&Go");
  TEdit* edit = Make<TEdit>();
  edit->SetBounds(10, 200, 80, 20);
  ShowOnTop(form);
  // The focus is on another control, so the key reaches the button as an accelerator and not as
  // its own input.
  edit->SetFocus();
  Pump();
  PostKey('G', true);
  Pump();
  EXPECT_EQ(1, Clicks());
  // Not its accelerator, or disabled: no click.
  EXPECT_EQ(0, form->Perform(CM_DIALOGCHAR, 'X', 0));
  button->SetEnabled(false);
  EXPECT_EQ(0, form->Perform(CM_DIALOGCHAR, 'G', 0));
  EXPECT_EQ(1, Clicks());
}

TEST_F(ButtonTest, HoverFollowsTheMouse) {
  button->OnMouseEnter = TNotifyEvent(&events, &TEventLog::Enter);
  button->OnMouseExit = TNotifyEvent(&events, &TEventLog::Leave);
  form->Show();
  Mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_TRUE(button->Hovering());
  Mouse(WM_MOUSEMOVE, 120, 120);
  EXPECT_FALSE(button->Hovering());
  // Compares the whole list, so a repeated enter or a wrong order would fail too.
  EXPECT_EQ((std::vector<std::string>{"b enter", "b leave"}), events.entries);
  button->SetEnabled(false);
  Mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_FALSE(button->Hovering());
  // The count is still 1 from the first visit: a disabled button reports no enter.
  EXPECT_EQ(1, events.Count("b enter"));
}

// fsNone at run time: nothing but the glyph is drawn, pressed or not.
TEST_F(ButtonTest, NoFrameDrawsOnlyTheGlyph) {
  Owned<TBitmap> glyph(MakeGlyph(16, 16, {clRed}));
  button->SetGlyph(glyph.get());
  button->SetFrameStyle(fsNone);
  form->Show();
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed);
    button->SetDown(pressed);
    Mouse(WM_MOUSEMOVE, 20, 20);  // hovering too
    Owned<TBitmap> shot(Snapshot());
    // The 16-pixel glyph is centred in 40, so it starts at (40 - 16) / 2 = 12, or 13 when pressed.
    const int g = 12 + (pressed ? 1 : 0);  // the glyph's corner in the button
    int red = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor p = shot->Canvas()->Pixels(10 + x, 10 + y);
        // Only the red block counts as the glyph. Its 2-pixel border in kBack must come out as the
        // parent's colour, like the rest of the button.
        const bool inGlyph = x >= g + 2 && x < g + 14 && y >= g + 2 && y < g + 14;
        if (inGlyph) {
          red += p == Rgb(clRed);
        } else {
          EXPECT_EQ(Rgb(kPanel), p) << x << "," << y;
        }
      }
    // 12 x 12 pixels, the full block: a shift or a clipped edge would lower the number.
    EXPECT_EQ(144, red);
  }
}

// The frames of the styles, at the button's corners and one pixel inside
// them; clNone: the parent shows (nothing drawn), clDefault: not checked.
TEST_F(ButtonTest, FrameTable) {
  const TColor hi = clBtnHighlight, sh = clBtnShadow, dk = cl3DDkShadow, face = clBtnFace;
  const TColor no = clNone, any = clDefault;
  struct Case {
    TFrameStyle style;
    bool pressed;
    TColor topLeft, bottomRight, innerTopLeft, innerBottomRight;
  };
  // The colours are in the order top left, bottom right, then the same corners one pixel inside.
  // fsExplorer shows no frame unpressed because the mouse is not over it, and its inner pixels are
  // left unchecked when pressed.
  const Case cases[] = {
      {fsRegular, false, hi, clBlack, face, sh}, {fsRegular, true, clBlack, hi, sh, face},
      {fsIndent, false, sh, hi, hi, sh},         {fsIndent, true, clBlack, hi, sh, face},
      {fsExplorer, false, no, no, no, no},       {fsExplorer, true, sh, hi, any, any},
      {fsLight, false, hi, sh, no, no},          {fsLight, true, sh, hi, no, no},
      {fsDark, false, face, dk, no, no},         {fsDark, true, dk, face, no, no},
      {fsMono, false, hi, dk, no, no},           {fsMono, true, dk, hi, no, no},
      {fsNone, false, no, no, no, no},           {fsNone, true, no, no, no, no},
  };
  form->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << (c.pressed ? " pressed" : ""));
    button->SetFrameStyle(c.style);
    button->SetDown(c.pressed);
    Owned<TBitmap> shot(Snapshot());
    auto check = [&](TColor want, int x, int y) {
      if (want == any) return;
      // Where no frame is drawn the panel's colour is expected, which also proves that the button
      // paints no background.
      EXPECT_EQ(Rgb(want == no ? kPanel : want), shot->Canvas()->Pixels(10 + x, 10 + y))
          << x << "," << y;
    };
    // The button is 40 pixels wide and high, so 39 is its last row and column and 38 the one
    // inside.
    check(c.topLeft, 0, 0);
    check(c.bottomRight, 39, 39);
    check(c.innerTopLeft, 1, 1);
    check(c.innerBottomRight, 38, 38);
  }
}

TEST_F(ButtonTest, DisabledGlyphChoice) {
  struct Case {
    std::vector<TColor> cells;
    TColor centre;  // at the glyph's middle
  };
  // With a single cell the button makes its own disabled image; with two cells the second one is
  // the disabled image.
  const Case cases[] = {
      {{clRed}, Rgb(clBtnShadow)},     // the embossed glyph
      {{clRed, clBlue}, Rgb(clBlue)},  // the second cell
  };
  button->SetFrameStyle(fsNone);
  button->SetEnabled(false);
  form->Show();
  for (const Case& c : cases) {
    // Square cells of 16, so assigning the glyph sets the number of cells by itself: 32 / 16 gives
    // 2.
    Owned<TBitmap> glyph(MakeGlyph(16 * static_cast<int>(c.cells.size()), 16, c.cells));
    button->SetGlyph(glyph.get());
    Owned<TBitmap> shot(Snapshot());
    // The middle of the button, which is 8 pixels into the centred glyph and so inside its block.
    EXPECT_EQ(c.centre, shot->Canvas()->Pixels(10 + 20, 10 + 20));
  }
}

TEST_F(ButtonTest, ExplorerGreyUntilHovered) {
  Owned<TBitmap> glyph(MakeGlyph(16, 16, {clRed}));
  button->SetGlyph(glyph.get());
  form->Show();
  // Taken before any mouse move, so the button is not hovered and draws the grey image.
  Owned<TBitmap> away(Snapshot());
  const int grey = 11 * 255 / 100;
  // Panel pixel (30, 30) is the button's middle, well inside the red block.
  EXPECT_EQ(TColor(RGB(grey, grey, grey)), away->Canvas()->Pixels(30, 30));
  Mouse(WM_MOUSEMOVE, 20, 20);
  Owned<TBitmap> over(Snapshot());
  EXPECT_EQ(Rgb(clRed), over->Canvas()->Pixels(30, 30));
  // The hover frame: highlight at the top left, shadow at the bottom right.
  EXPECT_EQ(Rgb(clBtnHighlight), over->Canvas()->Pixels(10, 10));
  // The button's last pixel in panel coordinates, 10 + 39.
  EXPECT_EQ(Rgb(clBtnShadow), over->Canvas()->Pixels(49, 49));
}

// A drop-down menu that records where it was shown and leaves a click behind.
class TRecordingPopup : public TPopupMenu {
  KL_CLASS(TRecordingPopup, TPopupMenu)
 public:
  using TPopupMenu::TPopupMenu;
  // Returns at once where a real menu would wait for a choice, so the test does not block.
  void Popup(int X, int Y) override {
    at = TPoint(X, Y);
    // Posted and not sent, so both messages are still waiting in the queue when Popup returns and
    // the button has to deal with them.
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  }
  TPoint at;
  HWND target = nullptr;
};

TEST_F(ButtonTest, DropDownMenu) {
  form->Show();
  TRecordingPopup* menu = Create<TRecordingPopup>(form);
  // The panel's window receives the button's mouse messages, so the leftover click is aimed there.
  // It is set before the press, which calls Popup.
  menu->target = panel->Handle();
  button->SetPopUpMenu(menu);
  button->OnMouseUp = TMouseEvent(&events, &TEventLog::Up);
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  // The menu opens at the button's bottom-left corner, given in screen coordinates.
  EXPECT_EQ(button->ClientToScreen(TPoint(0, 40)), menu->at);
  // The menu's end released the button, and the mouse messages left behind are gone.
  EXPECT_EQ(1, events.Count("b up"));
  EXPECT_FALSE(button->DrawnPressed());
  MSG msg;
  // PM_NOREMOVE only looks. A click left in the queue would press the button again and reopen the
  // menu.
  EXPECT_FALSE(PeekMessageA(&msg, panel->Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  Mouse(WM_LBUTTONUP, 20, 20);
  menu->Free();
  // Freeing the menu must clear the button's reference to it, or the next press would use a dead
  // object.
  EXPECT_EQ(nullptr, button->PopUpMenu());
}

TEST_F(ButtonTest, MovableFollowsTheDrag) {
  button->SetMovable(true);
  form->Show();
  Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 30, 25, MK_LBUTTON);
  // The mouse went from (20, 20) to (30, 25), so the button moves by 10 and 5 from its place at
  // (10, 10).
  EXPECT_EQ(20, button->Left());
  EXPECT_EQ(15, button->Top());
  Mouse(WM_LBUTTONUP, 30, 25);
}

// ---------------------------------------------------------------------------
// The image and the panel with mouse events

TEST_F(FormControlsTest, ImageAndPanelTellMouseEnterAndLeave) {
  TMyImage* image = Make<TMyImage>();
  image->SetName("image");
  image->SetBounds(0, 0, 50, 50);
  TMyPanel* panel = Make<TMyPanel>();
  panel->SetName("panel");
  panel->SetBounds(100, 0, 50, 50);
  TEventLog log;
  image->OnMouseEnter = TNotifyEvent(&log, &TEventLog::Enter);
  image->OnMouseLeave = TNotifyEvent(&log, &TEventLog::Leave);
  panel->OnMouseEnter = TNotifyEvent(&log, &TEventLog::Enter);
  panel->OnMouseLeave = TNotifyEvent(&log, &TEventLog::Leave);
  form->Show();
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // The panel has a window of its own and gets its messages there, while the image is reached
  // through the form. Entering the panel is what makes the image report its leave.
  SendMessageA(panel->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // A point outside both controls, so only the panel's leave follows.
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
  EXPECT_EQ((std::vector<std::string>{"image enter", "image leave", "panel enter", "panel leave"}),
            log.entries);
}

}  // namespace transparentbutton_test
