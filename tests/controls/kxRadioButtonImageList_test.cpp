// The radio button images: measured from the platform's radio button as it
// draws here, so every pixel is checked through the code map the list
// builds; their colours per painter kind, state and highlight, masked and
// opaque drawing, and renewal after a system colour change.
#include "kxRadioButtonImageList.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PainterFixture.h"

namespace {

// Each use defines a metaclass named by pasting Meta onto Name, then hands Name and the standard
// painter to KX_PAINTER_CLASS. Only PainterKind is overridden, so any difference in the drawn
// colours comes from the kind alone. The metaclass must come first and keep this name pattern.
#define KIND_PAINTER(Name, Kind)                                            \
  class Name##Meta : public TkxCustomLookAndFeelPainterMeta {               \
   public:                                                                  \
    using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta; \
    TkxPainterKind PainterKind() const override { return Kind; }            \
  };                                                                        \
  KX_PAINTER_CLASS(Name, TkxCustomLookAndFeelPainter)

KIND_PAINTER(TFlatKindPainter, pkFlat)
KIND_PAINTER(TUltraFlatKindPainter, pkUltraFlat)
KIND_PAINTER(TNativeKindPainter, pkNative)

TkxCustomLookAndFeelPainterClass Standard() { return &TkxCustomLookAndFeelPainter::StaticClass(); }
// Returns a pointer to the static class object, so a table row can hold the painter as plain data
// and the loop can call it through the arrow.
TkxCustomLookAndFeelPainterClass Flat() { return &TFlatKindPainter::StaticClass(); }
TkxCustomLookAndFeelPainterClass UltraFlat() { return &TUltraFlatKindPainter::StaticClass(); }

// None of the expected colour tables names this colour, so a pixel that still shows it was left
// untouched by the drawing.
constexpr TColor kBackground = clFuchsia;

class kxRadioButtonsTest : public ::testing::Test {
 protected:
  // The canvas draws into the surface's own canvas, so At sees whatever a painter drew.
  void SetUp() override { canvas = Create<TkxCanvas>(&surface.canvas); }
  void TearDown() override { canvas->Free(); }

  // Every pixel of the image drawn at (3, 4): code 0 shows Outside, code c
  // the colour Colors[c].
  void ExpectImage(const std::array<TColor, 7>& Colors, TColor Outside, const std::string& What) {
    // The painter must already have drawn at (3, 4). On the 24 by 24 surface, a box of up to 21 by
    // 20 pixels fits from there.
    TkxRadioButtonImageList* list = RadioButtonImageList();
    const TRect box = list->CircleBox();
    int wrong = 0;
    for (int y = 0; y < box.Height(); ++y)
      for (int x = 0; x < box.Width(); ++x) {
        int code = list->PixelCode(x, y);
        // Code 0 takes Outside and never reads Colors[0], which is why every table starts with a
        // placeholder 0.
        COLORREF expected = RGBOf(code == rbpNone ? Outside : Colors[code]);
        // The count rises only for a mismatch, because && skips the increment when the colours
        // agree. With ten wrong pixels the first three are described, and the check after the loop
        // still reports ten.
        if (surface.At(3 + x, 4 + y) != expected && wrong++ < 3)
          ADD_FAILURE() << What << ": pixel " << x << "," << y << " of code " << code << " is "
                        << std::hex << surface.At(3 + x, 4 + y) << ", not " << expected;
      }
    EXPECT_EQ(wrong, 0) << What;
  }

  // Declared before the surface, so it is constructed first and destroyed last.
  PainterUnits units;
  DibSurface surface{24, 24};
  // Owned by the fixture. TearDown frees it while the surface it draws on is still alive, since
  // members are destroyed only afterwards.
  TkxCanvas* canvas = nullptr;
};

TEST_F(kxRadioButtonsTest, ImagesAndTheirCodeMap) {
  TkxRadioButtonImageList* list = RadioButtonImageList();
  // Must be asked before BuildImages and before any painting. Fetching the list must not build it
  // either, as the recorder further down depends on that.
  EXPECT_EQ(list->Count(), 0) << "built on first use only";
  list->BuildImages();
  EXPECT_EQ(list->Count(), TkxRadioButtonImageList::kImageCount);
  // Two values for each flag, three kinds, two checked values and four state groups: 2 * 2 * 3 * 2
  // * 4 = 96. The literal also catches a change to kImageCount itself.
  EXPECT_EQ(list->Count(), 96);
  const TRect box = list->CircleBox();
  EXPECT_GE(box.Width(), 8);
  EXPECT_GE(box.Height(), 8);
  EXPECT_EQ(list->Width(), box.Width());
  EXPECT_EQ(list->Height(), box.Height());
  // One counter per code, from rbpNone to rbpDot, indexed directly by the code.
  int counts[7] = {};
  for (int y = 0; y < box.Height(); ++y)
    for (int x = 0; x < box.Width(); ++x) ++counts[list->PixelCode(x, y)];
  // Every part is there: corners outside, both halves of both rings, fill and dot.
  for (int code = rbpNone; code <= rbpDot; ++code) EXPECT_GT(counts[code], 0) << code;
  EXPECT_EQ(list->PixelCode(0, 0), rbpNone);
  // The system colour test below also relies on the centre being the dot when it samples a single
  // pixel.
  EXPECT_EQ(list->PixelCode(box.Width() / 2, box.Height() / 2), rbpDot);
  // Coordinates outside the box give rbpNone. The two cases are one column before the first and
  // one row after the last.
  EXPECT_EQ(list->PixelCode(-1, 0), rbpNone);
  EXPECT_EQ(list->PixelCode(0, box.Height()), rbpNone);
  // The rings keep their halves: the upper left above the rising diagonal.
  EXPECT_EQ(list->PixelCode(box.Width() / 2, 0), rbpOuterUpperLeft);
  // For a 12 by 12 box the four edge points are (6, 0), (6, 11), (0, 6) and (11, 6): top and left
  // belong to the upper left half, bottom and right to the lower right.
  EXPECT_EQ(list->PixelCode(box.Width() / 2, box.Height() - 1), rbpOuterLowerRight);
  EXPECT_EQ(list->PixelCode(0, box.Height() / 2), rbpOuterUpperLeft);
  EXPECT_EQ(list->PixelCode(box.Width() - 1, box.Height() / 2), rbpOuterLowerRight);
  // A second build gives the same list.
  list->BuildImages();
  // Appending instead of reusing or replacing would give 192 here.
  EXPECT_EQ(list->Count(), 96);
}

// The index is flag1 * 48 + flag2 * 24 + kind * 8 + checked * 4 + state, where normal and default
// share 0, hot is 1, pressed 2 and disabled 3. For example, flag1, kind 1, checked and default
// give 48 + 8 + 4 = 60.
TEST(kxRadioButtonImages, IndexFormula) {
  struct Row {
    bool flag1, flag2;
    int kind;
    bool checked;
    TkxButtonState state;
    int index;
  } rows[] = {
      {false, false, 0, false, kxbsNormal, 0},   {false, false, 0, false, kxbsDefault, 0},
      {false, false, 0, false, kxbsHot, 1},      {false, false, 0, false, kxbsPressed, 2},
      {false, false, 0, false, kxbsDisabled, 3}, {false, false, 0, true, kxbsNormal, 4},
      {false, false, 1, false, kxbsNormal, 8},   {false, false, 2, true, kxbsDisabled, 23},
      {false, true, 0, false, kxbsNormal, 24},   {true, false, 0, false, kxbsNormal, 48},
      {true, true, 2, true, kxbsDisabled, 95},   {true, false, 1, true, kxbsDefault, 60},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TkxRadioButtonImageList::ImageIndex(r.flag1, r.flag2, r.kind, r.checked, r.state),
              r.index)
        << r.flag1 << r.flag2 << r.kind << r.checked << r.state;
}

// An unchecked button has no separate dot, so the table gives codes 5 and 6 the same colour. The
// last rows tell the flags apart: flag1 keeps the highlight frame on a disabled button, flag2 only
// on an enabled one.
TEST_F(kxRadioButtonsTest, ColoursPerKindStateAndHighlight) {
  const TColor hot = GetHotBlendColor(), pressed = GetPressedBlendColor();
  struct Row {
    const char* what;
    TkxCustomLookAndFeelPainterClass painter;
    TkxButtonState state;
    bool checked, flag1, flag2;
    // by code: (none), outer upper left, outer lower right, inner upper
    // left, inner lower right, fill, dot
    std::array<TColor, 7> colors;
  } rows[] = {
      {"flat",
       Flat(),
       kxbsNormal,
       false,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight, clWindow, clWindow}},
      {"flat checked",
       Flat(),
       kxbsNormal,
       true,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight, clWindow, clBtnText}},
      {"flat pressed",
       Flat(),
       kxbsPressed,
       false,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight, clBtnFace, clBtnFace}},
      {"standard checked",
       Standard(),
       kxbsNormal,
       true,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clWindow, clBtnText}},
      {"standard default",
       Standard(),
       kxbsDefault,
       false,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clWindow, clWindow}},
      {"standard checked disabled",
       Standard(),
       kxbsDisabled,
       true,
       false,
       false,
       {0, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnFace, clBtnShadow}},
      {"ultra-flat",
       UltraFlat(),
       kxbsNormal,
       false,
       false,
       false,
       {0, clBtnShadow, clBtnShadow, clWindow, clWindow, clWindow, clWindow}},
      {"ultra-flat checked",
       UltraFlat(),
       kxbsNormal,
       true,
       false,
       false,
       {0, clBtnShadow, clBtnShadow, clWindow, clWindow, clWindow, clBtnText}},
      {"ultra-flat hot",
       UltraFlat(),
       kxbsHot,
       false,
       false,
       false,
       {0, clHighlight, clHighlight, hot, hot, hot, hot}},
      {"ultra-flat pressed checked",
       UltraFlat(),
       kxbsPressed,
       true,
       false,
       false,
       {0, clHighlight, clHighlight, pressed, pressed, pressed, clBtnText}},
      {"ultra-flat highlighted",
       UltraFlat(),
       kxbsNormal,
       false,
       true,
       false,
       {0, clHighlight, clHighlight, clWindow, clWindow, clWindow, clWindow}},
      {"ultra-flat highlighted when enabled",
       UltraFlat(),
       kxbsNormal,
       false,
       false,
       true,
       {0, clHighlight, clHighlight, clWindow, clWindow, clWindow, clWindow}},
      {"ultra-flat highlighted when enabled, disabled",
       UltraFlat(),
       kxbsDisabled,
       true,
       false,
       true,
       {0, clBtnShadow, clBtnShadow, clBtnFace, clBtnFace, clBtnFace, clBtnShadow}},
      {"ultra-flat highlighted, disabled",
       UltraFlat(),
       kxbsDisabled,
       false,
       true,
       false,
       {0, clHighlight, clHighlight, clBtnFace, clBtnFace, clBtnFace, clBtnFace}},
  };
  for (const Row& r : rows) {
    // Masked drawing leaves the outside pixels alone, so without a refill they would keep what an
    // earlier row left there.
    surface.Fill(RGBOf(kBackground));
    r.painter->PaintRadioButton(canvas, 3, 4, clDefault, r.checked, r.state, r.flag1, r.flag2);
    // Masked: the pixels outside the button keep the background.
    ExpectImage(r.colors, kBackground, r.what);
  }
}

TEST_F(kxRadioButtonsTest, BackgroundColourFillsTheImageRectangle) {
  surface.Fill(RGBOf(kBackground));
  Standard()->PaintRadioButton(canvas, 3, 4, clLime, true, kxbsNormal);
  // Same colours as the masked checked button, but the outside pixels must now be lime, not the
  // background.
  ExpectImage({0, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clWindow, clBtnText},
              clLime, "on lime");
  // Nothing beyond the image rectangle.
  const TRect box = RadioButtonImageList()->CircleBox();
  // One pixel to the left, above, to the right and below the rectangle, each in line with its top
  // left corner.
  EXPECT_EQ(surface.At(2, 4), RGBOf(kBackground));
  EXPECT_EQ(surface.At(3, 3), RGBOf(kBackground));
  EXPECT_EQ(surface.At(3 + box.Width(), 4), RGBOf(kBackground));
  EXPECT_EQ(surface.At(3, 4 + box.Height()), RGBOf(kBackground));
}

// flag2 is set on an enabled button, yet the standard shadow and highlight ring is expected, so
// the flag changes nothing for this kind.
TEST_F(kxRadioButtonsTest, PainterOfAnotherKindDrawsTheStandardImages) {
  surface.Fill(RGBOf(kBackground));
  TNativeKindPainter::StaticClass().PaintRadioButton(canvas, 3, 4, clDefault, true, kxbsNormal,
                                                     false, true);
  ExpectImage({0, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clWindow, clBtnText},
              kBackground, "native kind");
}

// Records how many radio images exist when a normal notifier is told.
class TCountRecorder : public TObject {
 public:
  // One entry per call, so the vector shows both how often the notifier fired and what the list
  // held each time.
  std::vector<int> counts;
  void Changed() { counts.push_back(RadioButtonImageList()->Count()); }
};

TEST(kxRadioButtonImages, SystemColourChangeThrowsTheImagesAwayFirst) {
  // A control's notifier made before the painters' shared one still hears
  // of the change only after the images are gone.
  TCountRecorder* recorder = Create<TCountRecorder>();
  auto* control = Create<TkxSystemPaletteChangedNotifier>(false);
  // The event points at the recorder, so the recorder has to outlive the control.
  control->OnSystemPaletteChanged = TEvent<void()>(recorder, &TCountRecorder::Changed);
  {
    PainterUnits units;
    DibSurface surface(24, 24);
    TkxCanvas* canvas = Create<TkxCanvas>(&surface.canvas);
    Standard()->PaintRadioButton(canvas, 3, 4, clDefault, false, kxbsNormal);
    // The zero counts below prove something only if the images existed before the message.
    ASSERT_EQ(RadioButtonImageList()->Count(), 96);
    ASSERT_NE(SystemPaletteChangedListener(), nullptr);
    // SendMessage returns only after the window has handled the message, so the results can be
    // checked at once without a message loop.
    SendMessageA(SystemPaletteChangedListener()->WindowHandle(), WM_SYSCOLORCHANGE, 0, 0);
    // Exactly one call, made when the list was already empty. Notifying before the images were
    // dropped would record 96.
    EXPECT_EQ(recorder->counts, std::vector<int>{0});
    EXPECT_EQ(RadioButtonImageList()->Count(), 0);
    // The next radio button builds them again, in the colours of now.
    Flat()->PaintRadioButton(canvas, 3, 4, clDefault, true, kxbsNormal);
    EXPECT_EQ(RadioButtonImageList()->Count(), 96);
    // The centre pixel is the dot, and the button is checked, so it must show the text colour.
    EXPECT_EQ(surface.At(3 + RadioButtonImageList()->CircleBox().Width() / 2,
                         4 + RadioButtonImageList()->CircleBox().Height() / 2),
              RGBOf(clBtnText));
    // Freed inside the block, before the surface it draws on goes out of scope.
    canvas->Free();
  }
  // The control goes first, so its event never refers to a freed recorder.
  control->Free();
  recorder->Free();
}

}  // namespace
