// How the scroll bar draws itself: the owner-draw event's parts and
// arguments, the classic thumb with its grip lines, the disabled bar, the
// pattern bitmap and the track backgrounds (pixels read from a memory
// bitmap the bar paints into), and the theme parts it passes, through the
// recording fake of the theme library.
#include <gtest/gtest.h>

#include "FakeThemeLibrary.h"
#include "Forms.h"
#include "KlImgFrm.h"
#include "KlScrollBar.h"
#include "KlVCLUtils.h"
#include "PixelSurface.h"

namespace scroll_bar_paint_test {

using namespace kl;
using fixtures::FakeThemeLibrary;
using fixtures::PixelSurface;
using Strings = std::vector<std::string>;

struct PartRecorder : TObject {
  Strings log;
  TKlScrollBarPart takeOver = spNone;
  bool takeAny = false;
  void Draw(TObject*, TCanvas* Canvas, const TRect& R, TKlScrollBarPart Part, bool Enabled,
            bool Focused, bool Pressed, bool& DefaultDraw) {
    log.push_back(std::to_string(Part) + " " + (Enabled ? "E" : "-") + (Focused ? "F" : "-") +
                  (Pressed ? "P" : "-"));
    if (takeAny && Part == takeOver) {
      Canvas->Brush()->SetColor(RGB(255, 0, 255));
      Canvas->FillRect(R);
      DefaultDraw = false;
    }
  }
};

// A bar whose system scroll-bar colour may be made the button face's.
class TPaintBar : public TKlScrollBar {
  KL_CLASS(TPaintBar, TKlScrollBar)
 public:
  using TKlScrollBar::TKlScrollBar;
  bool sameSystemColours = false;

 protected:
  COLORREF SysColor(int Index) override {
    if (sameSystemColours && Index == COLOR_SCROLLBAR) Index = COLOR_BTNFACE;
    return TKlScrollBar::SysColor(Index);
  }
};

std::string P(TKlScrollBarPart Part, const char* Args) { return std::to_string(Part) + " " + Args; }

class KlScrollBarPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    bar = Create<TPaintBar>(form);
    bar->SetParent(form);
    bar->SetUseXPThemes(false);
    bar->SetUseSystemMetrics(false);
    bar->SetBounds(0, 0, 200, 17);
    bar->SetButtonSize(17);
    bar->OnDrawPart = TKlScrollDrawPartEvent(&rec, &PartRecorder::Draw);
    bar->HandleNeeded();
  }
  void TearDown() override { form->Free(); }
  void Paint(PixelSurface& s) {
    rec.log.clear();
    bar->PaintTo(s.DC(), 0, 0);
  }
  Strings Record() {
    PixelSurface s(bar->Width(), bar->Height());
    Paint(s);
    return rec.log;
  }
  PartRecorder rec;
  TForm* form = nullptr;
  TPaintBar* bar = nullptr;
};

TEST_F(KlScrollBarPaintTest, OwnerDrawSeesEachPartWithItsArguments) {
  EXPECT_TRUE(Record().empty());  // only with OwnerDraw
  bar->SetOwnerDraw(true);
  EXPECT_EQ(Record(), (Strings{P(spLeftArrow, "---"), P(spRightArrow, "E--"), P(spLeftPage, "E--"),
                               P(spThumb, "E--"), P(spRightPage, "E--")}));
  // The mouse on the usable left arrow.
  bar->SetPosition(50);
  bar->Perform(CM_MOUSEENTER, 0, 0);
  SendMessageW(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 5));
  EXPECT_EQ(Record(), (Strings{P(spLeftArrow, "EF-"), P(spRightArrow, "E--"), P(spLeftPage, "E--"),
                               P(spThumb, "E--"), P(spRightPage, "E--")}));
  // The thumb held.
  const int grab = bar->ThumbPos() + 2;
  SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, 5));
  EXPECT_EQ(Record(), (Strings{P(spLeftArrow, "E--"), P(spRightArrow, "E--"), P(spLeftPage, "E--"),
                               P(spThumb, "EFP"), P(spRightPage, "E--")}));
  SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(grab, 5));
  // Second buttons come after both arrows.
  bar->SetSecondaryButtons(true);
  bar->SetSecondBtnKind(sbkPage);
  bar->SetPosition(0);
  bar->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Record(), (Strings{P(spLeftArrow, "---"), P(spRightArrow, "E--"),
                               P(spLeftSecondary, "---"), P(spRightSecondary, "E--"),
                               P(spLeftPage, "E--"), P(spThumb, "E--"), P(spRightPage, "E--")}));
}

TEST_F(KlScrollBarPaintTest, DisabledBarDrawsTheEmptyTrack) {
  bar->SetOwnerDraw(true);
  bar->SetEnabled(false);
  bar->SetPosition(50);
  EXPECT_EQ(Record(), (Strings{P(spLeftArrow, "E--"), P(spRightArrow, "E--"), P(spNone, "---")}));
  // Classic: a horizontal bar fills its track with its colour, no thumb.
  bar->SetColor(RGB(40, 90, 160));
  PixelSurface s(200, 17);
  Paint(s);
  for (int x = 18; x < 183; x += 5) EXPECT_EQ(s.At(x, 8), RGB(40, 90, 160)) << x;
}

TEST_F(KlScrollBarPaintTest, AHandlerTakesOverItsPart) {
  bar->SetOwnerDraw(true);
  rec.takeAny = true;
  rec.takeOver = spThumb;
  bar->SetThumbMode(etmFixed);
  bar->SetThumbSize(30);
  PixelSurface s(200, 17);
  Paint(s);
  const int mid = bar->ThumbPos() + 15;
  EXPECT_EQ(s.At(mid, 8), RGB(255, 0, 255));
  EXPECT_EQ(s.At(bar->ThumbPos(), 0), RGB(255, 0, 255));  // no frame drawn over it
  EXPECT_NE(s.At(mid + 20, 8), RGB(255, 0, 255));
}

// Columns of the grip lines in a horizontal bar's thumb: the x of every
// column that holds the bar colour in the thumb's middle row.
std::vector<int> GripColumns(PixelSurface& s, int From, int To) {
  std::vector<int> xs;
  for (int x = From; x < To; ++x)
    if (s.At(x, 8) == RGB(255, 0, 0)) xs.push_back(x);
  return xs;
}

TEST_F(KlScrollBarPaintTest, GripLinesOnlyOnThumbsAbove14Pixels) {
  bar->SetBarColor(RGB(255, 0, 0));
  bar->SetThumbMode(etmFixed);
  bar->SetFlat(false);  // raised, so that pressing sinks it
  struct Row {
    int size;
    bool pressed, noSunken;
    int shift;
    bool lines;
  } rows[] = {
      {30, false, false, 0, true}, {30, true, false, 1, true},   {30, true, true, 0, true},
      {15, false, false, 0, true}, {14, false, false, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.size) + (r.pressed ? " pressed" : "") +
                 (r.noSunken ? " not sunken" : ""));
    bar->SetThumbSize(r.size);
    bar->SetNoSunkenThumb(r.noSunken);
    bar->SetPosition(30);
    const int P = bar->ThumbPos();
    if (r.pressed) SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P + 2, 5));
    PixelSurface s(200, 17);
    Paint(s);
    if (r.pressed) SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(P + 2, 5));
    const int M = (P + P + r.size) / 2 + r.shift;
    if (r.lines) {
      EXPECT_EQ(GripColumns(s, P, P + r.size), (std::vector<int>{M - 3, M - 1, M + 1, M + 3}));
      // The lines run from Top + O + S to Bottom + S - O (excluded), O = 3.
      EXPECT_EQ(s.At(M - 1, 3 + r.shift), RGB(255, 0, 0));
      EXPECT_NE(s.At(M - 1, 2 + r.shift), RGB(255, 0, 0));
      EXPECT_EQ(s.At(M - 1, 17 + r.shift - 3 - 1), RGB(255, 0, 0));
      EXPECT_NE(s.At(M - 1, 17 + r.shift - 3), RGB(255, 0, 0));
    } else {
      EXPECT_TRUE(GripColumns(s, 0, 200).empty());
    }
  }
}

TEST_F(KlScrollBarPaintTest, PatternBitmapAlternatesColourAndLightShade) {
  const TColor base = RGB(100, 60, 30);
  bar->SetColor(base);
  const TColor light = ScrollBarShade(base, true);
  TBitmap* p = bar->PatternBitmap();
  ASSERT_EQ(p->Width(), 8);
  ASSERT_EQ(p->Height(), 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(ColorToRGB(p->Canvas()->Pixels(x, y)), ColorToRGB((x ^ y) & 1 ? base : light))
          << x << "," << y;
}

TEST_F(KlScrollBarPaintTest, TrackBackgrounds) {
  const TColor base = RGB(100, 60, 30);
  bar->SetColor(base);
  const COLORREF light = ColorToRGB(ScrollBarShade(base, true));
  // The test prefix's scroll-bar colour differs from its button face.
  ASSERT_NE(GetSysColor(COLOR_SCROLLBAR), GetSysColor(COLOR_BTNFACE));
  auto checker = [&](PixelSurface& s) {
    const int x = 150, y = 8;  // after the thumb
    const COLORREF a = s.At(x, y), b = s.At(x + 1, y), c = s.At(x, y + 1);
    return ((a == base && b == light) || (a == light && b == base)) && c == b;
  };
  struct Row {
    bool blend, system, same;
    bool checkerboard;
    COLORREF solid;
  } rows[] = {
      {true, false, false, true, 0},
      {false, false, false, false, static_cast<COLORREF>(base)},
      {true, true, false, false, GetSysColor(COLOR_SCROLLBAR)},
      {false, true, false, false, GetSysColor(COLOR_SCROLLBAR)},
      {false, true, true, true, 0},
      {true, true, true, true, 0},
      {false, false, true, false, static_cast<COLORREF>(base)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.blend ? "blend" : "") + (r.system ? " system" : "") +
                 (r.same ? " same colours" : ""));
    bar->SetBlendBackground(r.blend);
    bar->SetSystemBkColor(r.system);
    bar->sameSystemColours = r.same;
    PixelSurface s(200, 17);
    Paint(s);
    EXPECT_EQ(checker(s), r.checkerboard);
    if (!r.checkerboard) {
      EXPECT_EQ(s.At(150, 8), r.solid);
      EXPECT_EQ(s.At(151, 9), r.solid);
    }
  }
  // A pressed page with ChangeColorsOnScroll takes the dark shade.
  bar->SetBlendBackground(false);
  bar->SetSystemBkColor(false);
  bar->SetPosition(0);
  SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
  PixelSurface s(200, 17);
  Paint(s);
  SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
  EXPECT_EQ(s.At(150, 8), static_cast<COLORREF>(ColorToRGB(ScrollBarShade(base, false))));
}

TEST_F(KlScrollBarPaintTest, PaintMessageDrawsThroughABuffer) {
  // A WM_PAINT without a device context paints the bar once and keeps the
  // window's own erase out of it.
  bar->SetOwnerDraw(true);
  rec.log.clear();
  SendMessageW(bar->Handle(), WM_PAINT, 0, 0);
  EXPECT_EQ(rec.log.size(), 5u);
  EXPECT_EQ(SendMessageW(bar->Handle(), WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(KlScrollBarPaintTest, HoveredArrowTakesTheHotColours) {
  bar->SetArrowColor(static_cast<TColor>(RGB(255, 0, 0)));
  bar->SetArrowHotTrackColor(static_cast<TColor>(RGB(0, 255, 0)));
  bar->SetPosition(50);
  auto count = [](PixelSurface& s, int From, COLORREF c) {
    int n = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = From; x < From + 17; ++x) n += s.At(x, y) == c;
    return n;
  };
  PixelSurface rest(200, 17), hot(200, 17);
  Paint(rest);
  bar->Perform(CM_MOUSEENTER, 0, 0);
  SendMessageW(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 5));
  Paint(hot);
  EXPECT_GT(count(rest, 0, RGB(255, 0, 0)), 0);
  EXPECT_EQ(count(rest, 0, RGB(0, 255, 0)), 0);
  EXPECT_EQ(count(hot, 0, RGB(255, 0, 0)), 0);
  EXPECT_EQ(count(hot, 0, RGB(0, 255, 0)), count(rest, 0, RGB(255, 0, 0)));
  EXPECT_GT(count(hot, 183, RGB(255, 0, 0)), 0);  // the other arrow stays as it was
  // The hovered button is raised: its frame differs from the resting one.
  bool frameChanged = false;
  for (int x = 0; x < 17; ++x) frameChanged |= rest.At(x, 0) != hot.At(x, 0);
  EXPECT_TRUE(frameChanged);
}

TEST_F(KlScrollBarPaintTest, TrackShowsTheImageFormsBackground) {
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  auto* imageForm = Create<TKlImageForm>(form);
  imageForm->SetGradientStartColor(static_cast<TColor>(RGB(0, 0, 0)));
  imageForm->SetGradientEndColor(static_cast<TColor>(RGB(250, 100, 50)));
  imageForm->SetGradientSteps(40);
  imageForm->SetBackgroundType(bgtHorzGradient);
  bar->SetBounds(100, 50, 200, 17);
  bar->SetImageForm(imageForm);
  PixelSurface host(400, 300), s(200, 17);
  DrawGradient(host.DC(), TRect(0, 0, 400, 300), RGB(0, 0, 0), RGB(250, 100, 50), 40, false);
  Paint(s);
  // The tracks on both sides of the thumb show the host's gradient where the
  // bar lies; nothing of the bar's own colour or pattern.
  bar->SetPosition(50);
  Paint(s);
  const int P = bar->ThumbPos(), T = bar->Geometry().Thumb;
  for (int x : {20, P - 2, P + T + 2, 180})
    for (int y : {1, 8, 15}) EXPECT_EQ(s.At(x, y), host.At(100 + x, 50 + y)) << x << "," << y;
  // A freed image form leaves the bar.
  imageForm->Free();
  EXPECT_EQ(bar->ImageForm(), nullptr);
  Paint(s);
  EXPECT_NE(s.At(180, 8), host.At(280, 58));
}

// --- themed, through the recording fake

TEST(KlScrollBarThemed, PassesThePartsAndStates) {
  FakeThemeLibrary fake;
  fake.Bind();
  auto* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* bar = Create<TKlScrollBar>(form);
  bar->SetParent(form);
  bar->SetUseSystemMetrics(false);
  bar->SetBounds(0, 0, 200, 17);
  bar->SetButtonSize(17);
  bar->HandleNeeded();
  ASSERT_TRUE(bar->IsThemeApplied());
  fake.log.clear();
  PixelSurface s(200, 17);
  bar->PaintTo(s.DC(), 0, 0);
  const Strings draws = fake.Calls("DrawThemeBackground");
  auto has = [&](const std::string& what) {
    for (const std::string& d : draws)
      if (d.compare(0, what.size(), what) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 1 12 (0,0,17,17)"));     // left, disabled at 0
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 1 13 (183,0,200,17)"));  // right, normal
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 5 1"));  // the track before the thumb
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 2 1"));  // the thumb
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 8 1"));  // its gripper
  EXPECT_TRUE(has("DrawThemeBackground SCROLLBAR 4 1"));  // the track after it
  EXPECT_FALSE(fake.Calls("GetThemeBackgroundContentRect SCROLLBAR 2 1").empty());
  // Horizontal second buttons of the opposite kind are the other end's arrows.
  bar->SetSecondaryButtons(true);
  fake.log.clear();
  bar->PaintTo(s.DC(), 0, 0);
  const Strings second = fake.Calls("DrawThemeBackground SCROLLBAR 1");
  EXPECT_EQ(second.size(), 4u);
  EXPECT_TRUE(std::count(second.begin(), second.end(),
                         "DrawThemeBackground SCROLLBAR 1 13 (17,0,34,17) nil") == 1);
  EXPECT_TRUE(std::count(second.begin(), second.end(),
                         "DrawThemeBackground SCROLLBAR 1 12 (166,0,183,17) nil") == 1);
  // A disabled bar: the empty track in the disabled state.
  bar->SetEnabled(false);
  fake.log.clear();
  bar->PaintTo(s.DC(), 0, 0);
  EXPECT_FALSE(fake.Calls("DrawThemeBackground SCROLLBAR 4 4").empty());
  EXPECT_TRUE(fake.Calls("DrawThemeBackground SCROLLBAR 2 ").empty() ||
              fake.Calls("DrawThemeBackground SCROLLBAR 2 0").size() ==
                  fake.Calls("DrawThemeBackground SCROLLBAR 2 ").size());
  form->Free();
}

TEST(KlScrollBarThemed, SystemSizesComeFromTheArrowPart) {
  FakeThemeLibrary fake;
  fake.Bind();
  auto* form = Create<TForm>(nullptr);
  auto* bar = Create<TKlScrollBar>(form);
  bar->SetParent(form);
  bar->HandleNeeded();
  bar->SetUseSystemMetrics(false);
  fake.log.clear();
  bar->SetUseSystemMetrics(true);
  EXPECT_EQ(fake.Calls("GetThemePartSize SCROLLBAR 1 9").size(), 1u);
  EXPECT_EQ(bar->Height(), 17);  // the fake's part is 13 x 17
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->Width(), 13);
  form->Free();
}

}  // namespace scroll_bar_paint_test
