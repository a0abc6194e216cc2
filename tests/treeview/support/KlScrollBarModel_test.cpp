// The scroll bar's arithmetic without a window: geometry and the position of a
// thumb position, the hit test, the step of each part, the usable arrows, the
// wheel's step count and the owner-draw arguments.
#include <gtest/gtest.h>

#include "KlScrollBar.h"
#include "KlVCLUtils.h"

namespace scroll_bar_model_test {

using namespace kl;

// A horizontal bar 121 x 17 with 17-pixel buttons on 0..100, page 14.
TKlScrollBarModel Bar() {
  // Only the pixel sizes are set; range, page and position keep the model's defaults. The track is
  // 121 - 2 * 17 = 87 pixels and the span 100 - 14 + 1 = 87 positions. The two are equal by
  // coincidence, so an 87 in the tables below may mean either.
  TKlScrollBarModel M;
  M.Length = 121;
  M.Thickness = 17;
  M.ButtonSize = 17;
  M.SystemThumbSize = 17;
  return M;
}

// The track is the length less the buttons, and the thumb is MulDiv(Page, Track, Max - Min + 1).
// Span is Max - Min - Page + 1, and the thumb starts at the track's first pixel plus MulDiv(Track
// - Thumb, Position - Min, Span). For position 50 that is 17 + MulDiv(75, 50, 87) = 60. A position
// past the span counts as its end, so 100 gives 17 + 75 = 92.
TEST(KlScrollBarModel, GeometryTable) {
  struct Row {
    const char* name;
    TKlScrollBarModel M;
    // left and right count the buttons at each end, 0 to 2. pos is measured from the start of the
    // bar, not of the track.
    int B, left, right, track, thumb, span, pos;
  };
  // Each row changes its own fresh Bar(), so no setting carries over from one row to the next.
  auto with = [](auto change) {
    TKlScrollBarModel M = Bar();
    change(M);
    return M;
  };
  const Row rows[] = {
      {"new bar", Bar(), 17, 1, 1, 87, MulDiv(14, 87, 101), 87, 17},
      {"middle", with([](auto& M) { M.Position = 50; }), 17, 1, 1, 87, 12, 87,
       17 + MulDiv(75, 50, 87)},
      {"past the span", with([](auto& M) { M.Position = 100; }), 17, 1, 1, 87, 12, 87, 92},
      {"shorter than its buttons", with([](auto& M) { M.Length = 21; }), 10, 1, 1, 1, 0, 87, 10},
      {"page fills the range", with([](auto& M) {
         // A page of 20 covers all ten values 0..9: the thumb fills the track, the span is 0 and
         // the position no longer matters.
         M.Max = 9;
         M.Page = 20;
         M.Position = 5;
       }),
       17, 1, 1, 87, 87, 0, 17},
      {"page 0", with([](auto& M) {
         // The proportion would give a thumb of 0 pixels, so a 17-pixel one is used. The span
         // grows to 101, which is why position 100 stops one pixel short of the track's end: 17 +
         // 69 of 70.
         M.Page = 0;
         M.Position = 100;
       }),
       17, 1, 1, 87, 17, 101, 17 + MulDiv(70, 100, 101)},
      {"minimum above the track", with([](auto& M) { M.MinThumbSize = 88; }), 17, 1, 1, 87, 0, 87,
       17},
      {"minimum raises", with([](auto& M) { M.MinThumbSize = 30; }), 17, 1, 1, 87, 30, 87, 17},
      {"fixed", with([](auto& M) {
         // A fixed thumb ignores the page for its length, but the span still depends on it: 100 is
         // cut to 87, the far end, 87 - 30 = 57 pixels into the track.
         M.ThumbMode = etmFixed;
         M.ThumbSize = 30;
         M.Position = 100;
       }),
       17, 1, 1, 87, 30, 87, 17 + 57},
      {"fixed larger than the track", with([](auto& M) {
         // One pixel longer than the track: the thumb disappears (0) instead of being cut to fit.
         M.ThumbMode = etmFixed;
         M.ThumbSize = 88;
       }),
       17, 1, 1, 87, 0, 87, 17},
      {"second buttons", with([](auto& M) { M.SecondaryButtons = true; }), 17, 2, 2, 53,
       MulDiv(14, 53, 101), 87, 34},
      {"no left arrows", with([](auto& M) {
         // Hiding the left arrows takes the left second button away too, so the track starts at 0
         // and the two right buttons leave 121 - 34 = 87 pixels.
         M.ShowLeftArrows = false;
         M.SecondaryButtons = true;
       }),
       17, 0, 2, 87, 12, 87, 0},
      {"vertical", with([](auto& M) {
         // With a negative Min the offset is what counts: position 0 lies 50 above -50. The track
         // is 200 - 34 = 166 and the thumb 23, which puts it at 17 + 82 = 99.
         M.Vertical = true;
         M.Length = 200;
         M.Min = -50;
         M.Max = 50;
         M.Position = 0;
       }),
       17, 1, 1, 166, MulDiv(14, 166, 101), 87, 17 + MulDiv(166 - 23, 50, 87)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TKlScrollBarGeometry G = ScrollBarGeometry(r.M);
    EXPECT_EQ(G.ButtonSize, r.B);
    EXPECT_EQ(G.LeftCount, r.left);
    EXPECT_EQ(G.RightCount, r.right);
    EXPECT_EQ(G.Track, r.track);
    EXPECT_EQ(G.Thumb, r.thumb);
    EXPECT_EQ(G.Span, r.span);
    EXPECT_EQ(G.ThumbPos, r.pos);
  }
}

TEST(KlScrollBarModel, PositionOfAThumbPosition) {
  TKlScrollBarModel M = Bar();
  // The inverse of the geometry: Min plus MulDiv(pixels into the track, Span, Track - Thumb).
  // Pixel 60 is 43 pixels in and gives 50, the position that the geometry table places at 60.
  EXPECT_EQ(ScrollBarPositionAt(M, 17), 0);
  EXPECT_EQ(ScrollBarPositionAt(M, 17 + 75), 87);
  EXPECT_EQ(ScrollBarPositionAt(M, 60), MulDiv(43, 87, 75));
  // With more pixels than positions, every position reads back as itself.
  M.Max = 50;
  // The round trip below depends on this. Span is 50 - 14 + 1 = 37 and the thumb 24, leaving 63
  // pixels; rounding to a whole pixel then shifts the result by less than half a position.
  // Position 10 goes to pixel 34, and 17 * 37 / 63 rounds back to 10.
  ASSERT_GT(ScrollBarGeometry(M).Track - ScrollBarGeometry(M).Thumb, ScrollBarGeometry(M).Span);
  for (int p = 0; p <= ScrollBarGeometry(M).Span; ++p) {
    M.Position = p;
    EXPECT_EQ(ScrollBarPositionAt(M, ScrollBarGeometry(M).ThumbPos), p) << p;
  }
  // A thumb that cannot move stands for Min, not for Min - 1.
  struct Row {
    const char* name;
    int min, max, page, mode, size;
  } rows[] = {{"page covers the range", 5, 20, 16, etmAuto, 0},
              {"fixed thumb as long as the track", 5, 100, 14, etmFixed, 87}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TKlScrollBarModel F = Bar();
    F.Min = r.min;
    F.Max = r.max;
    F.Page = r.page;
    F.Position = r.min;
    F.ThumbMode = static_cast<TKlScrollThumbMode>(r.mode);
    F.ThumbSize = r.size;
    const TKlScrollBarGeometry G = ScrollBarGeometry(F);
    // MulDiv returns -1 for a zero divisor, so without a case of its own this would turn Min 5
    // into 4.
    EXPECT_EQ(G.Track - G.Thumb, 0);
    EXPECT_EQ(ScrollBarPositionAt(F, G.ThumbPos), r.min);
    EXPECT_EQ(ScrollBarPositionAt(F, G.ThumbPos + 5), r.min);
  }
}

// Coordinates are pixels of the bar, and a vertical bar swaps the roles of x and y. The left
// buttons include their end pixel: 17 is still the arrow although the track starts there. On the
// right, 104 still belongs to the part before the arrow, which begins at 105.
TEST(KlScrollBarModel, HitTestTable) {
  struct Row {
    const char* name;
    bool vertical, second, left, right;
    // The thumb's place is passed in rather than worked out from the model's Position, which stays
    // at its default here; only the thumb's length, 12 pixels, comes from the model. From 17 it
    // therefore ends before 29.
    int thumbPos, x, y;
    TKlScrollBarPart part;
  } rows[] = {
      {"left arrow start", false, false, true, true, 17, 0, 5, spLeftArrow},
      {"left arrow end", false, false, true, true, 17, 17, 5, spLeftArrow},
      {"thumb", false, false, true, true, 17, 18, 5, spThumb},
      {"after the thumb", false, false, true, true, 17, 29, 5, spRightPage},
      {"before the right arrow", false, false, true, true, 17, 104, 5, spRightPage},
      {"right arrow", false, false, true, true, 17, 105, 5, spRightArrow},
      {"before the thumb", false, false, true, true, 60, 40, 5, spLeftPage},
      {"above", false, false, true, true, 17, 50, -1, spNone},
      {"below", false, false, true, true, 17, 50, 18, spNone},
      {"left second", false, true, true, true, 34, 18, 5, spLeftSecondary},
      {"left second end", false, true, true, true, 34, 34, 5, spLeftSecondary},
      {"right second", false, true, true, true, 34, 87, 5, spRightSecondary},
      {"right second end", false, true, true, true, 34, 104, 5, spRightSecondary},
      {"no left arrows", false, true, false, true, 0, 5, 5, spThumb},
      {"no right arrows", false, true, true, false, 34, 118, 5, spRightPage},
      {"vertical arrow", true, false, true, true, 17, 5, 3, spLeftArrow},
      {"vertical page", true, false, true, true, 17, 5, 60, spRightPage},
      {"vertical beside", true, false, true, true, 17, 20, 60, spNone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TKlScrollBarModel M = Bar();
    M.Vertical = r.vertical;
    M.SecondaryButtons = r.second;
    M.ShowLeftArrows = r.left;
    M.ShowRightArrows = r.right;
    EXPECT_EQ(ScrollBarHitTest(M, r.thumbPos, r.x, r.y), r.part);
  }
}

// Steps are cut to Min..Max, not to the span: a page down from 95 gives 100, although the thumb
// stops moving at 87. Second buttons act as the other end's arrow (sbkOpposite) or as their own
// end's page (sbkPage). sbkCustom reports its own code and leaves the position alone.
TEST(KlScrollBarModel, StepTable) {
  struct Row {
    TKlScrollBarPart part;
    TKlSecButtonsKind kind;
    int position;
    bool valid;
    TKlScrollCode code;
    int to;
  } rows[] = {
      {spLeftArrow, sbkOpposite, 50, true, sbcLineUp, 49},
      {spLeftArrow, sbkOpposite, 0, true, sbcLineUp, 0},
      {spRightArrow, sbkOpposite, 50, true, sbcLineDown, 51},
      {spRightArrow, sbkOpposite, 100, true, sbcLineDown, 100},
      {spLeftPage, sbkOpposite, 50, true, sbcPageUp, 36},
      {spLeftPage, sbkOpposite, 5, true, sbcPageUp, 0},
      {spRightPage, sbkOpposite, 50, true, sbcPageDown, 64},
      {spRightPage, sbkOpposite, 95, true, sbcPageDown, 100},
      {spLeftSecondary, sbkOpposite, 50, true, sbcLineDown, 51},
      {spRightSecondary, sbkOpposite, 50, true, sbcLineUp, 49},
      {spLeftSecondary, sbkPage, 50, true, sbcPageUp, 36},
      {spRightSecondary, sbkPage, 50, true, sbcPageDown, 64},
      {spLeftSecondary, sbkCustom, 50, true, sbcSecondaryLeft, 50},
      {spRightSecondary, sbkCustom, 50, true, sbcSecondaryRight, 50},
      {spThumb, sbkOpposite, 50, false, sbcEndScroll, 0},
      {spNone, sbkOpposite, 50, false, sbcEndScroll, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.part) + " kind " + std::to_string(r.kind) + " at " +
                 std::to_string(r.position));
    TKlScrollBarModel M = Bar();
    M.SecondaryButtons = true;
    M.SecondBtnKind = r.kind;
    M.Position = r.position;
    const TKlScrollStep s = ScrollBarStepOf(M, r.part, M.Page);
    EXPECT_EQ(s.Valid, r.valid);
    // For the thumb and for no part there is no step, so the code and position in those rows are
    // mere filler.
    if (!r.valid) continue;
    EXPECT_EQ(s.Code, r.code);
    EXPECT_EQ(s.Position, r.to);
  }
}

// The left arrow needs a position above Min. The right one normally works until Max, so it is
// still usable at 87. A page covering all 101 values disables both, while a page of 100 does not.
TEST(KlScrollBarModel, UsableArrowsAndSteps) {
  struct Row {
    int position, page;
    bool alt;
    bool left, right;
  } rows[] = {
      {0, 14, false, false, true},    {50, 14, false, true, true},  {100, 14, false, true, false},
      {87, 14, false, true, true},    {87, 14, true, true, false},  {86, 14, true, true, true},
      {50, 101, false, false, false}, {50, 100, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("position " + std::to_string(r.position) + " page " + std::to_string(r.page) +
                 (r.alt ? " alt" : ""));
    TKlScrollBarModel M = Bar();
    M.Position = r.position;
    M.Page = r.page;
    // With this set, the right arrow stops at the end of the span instead: usable at 86, unusable
    // at 87.
    M.AltDisablingArrows = r.alt;
    EXPECT_EQ(ScrollBarLeftUsable(M), r.left);
    EXPECT_EQ(ScrollBarRightUsable(M), r.right);
    // Steps towards an end need that end's arrow; custom steps always go.
    for (TKlSecButtonsKind kind : {sbkOpposite, sbkPage, sbkCustom}) {
      M.SecondBtnKind = kind;
      for (TKlScrollBarPart part : {spLeftArrow, spRightArrow, spLeftPage, spRightPage,
                                    spLeftSecondary, spRightSecondary}) {
        const TKlScrollStep s = ScrollBarStepOf(M, part, M.Page);
        // Stays true for the two custom codes, which move nothing by themselves. The check goes by
        // the step's code, not by the part, because an opposite left second button scrolls down
        // and so needs the right arrow.
        bool expected = true;
        if (s.Code == sbcLineUp || s.Code == sbcPageUp) expected = r.left;
        if (s.Code == sbcLineDown || s.Code == sbcPageDown) expected = r.right;
        EXPECT_EQ(ScrollBarStepUsable(M, s), expected) << part << " kind " << kind;
      }
    }
  }
  EXPECT_FALSE(ScrollBarStepUsable(Bar(), ScrollBarStepOf(Bar(), spThumb, 14)));
}

// The count is delta * lines / 120 with the fraction dropped: 60 at 3 lines is 1.5 and gives 1. A
// setting of 0 lines counts as 1, and more than 120 as 120. WHEEL_PAGESCROLL is the largest UINT,
// so it has to be recognised before that cap; its steps are whole pages.
TEST(KlScrollBarModel, WheelSteps) {
  struct Row {
    int delta;
    UINT lines;
    int count;
    bool pages;
  } rows[] = {
      {120, 3, 3, false},
      {-120, 3, -3, false},
      {240, 3, 6, false},
      {60, 3, 1, false},
      {30, 3, 0, false},
      {120, 0, 1, false},
      {120, 1, 1, false},
      {120, 120, 120, false},
      {120, 200, 120, false},
      {-120, 200, -120, false},
      {120, WHEEL_PAGESCROLL, 1, true},
      {-240, WHEEL_PAGESCROLL, -2, true},
      {60, WHEEL_PAGESCROLL, 0, true},
  };
  for (const Row& r : rows) {
    const TKlWheelSteps s = ScrollBarWheelSteps(r.delta, r.lines);
    EXPECT_EQ(s.Count, r.count) << r.delta << " " << r.lines;
    EXPECT_EQ(s.Pages, r.pages) << r.delta << " " << r.lines;
  }
}

TEST(KlScrollBarModel, DrawPartArguments) {
  // Flat, at rest, at position 0 (the left arrow unusable), not focused.
  TKlScrollPaintState rest;
  rest.LeftUsable = false;
  rest.RightUsable = true;
  auto args = [](const TKlScrollPaintState& S, TKlScrollBarPart P) {
    const TKlDrawPartArgs a = ScrollBarDrawPartArgs(S, P);
    // One letter per flag, Enabled, Focused, Pressed, with a dash for false: "E-P" is enabled and
    // pressed but not focused.
    return std::string(a.Enabled ? "E" : "-") + (a.Focused ? "F" : "-") + (a.Pressed ? "P" : "-");
  };
  struct Row {
    const char* name;
    TKlScrollPaintState S;
    TKlScrollBarPart part;
    const char* expected;
  };
  // The states build on one another by copying, so their order matters: hotUnusable inherits the
  // mouse from hotLeft and only loses the usable arrow.
  TKlScrollPaintState hotLeft = rest;
  hotLeft.MouseInside = true;
  hotLeft.HotPart = spLeftArrow;
  hotLeft.LeftUsable = true;
  TKlScrollPaintState hotUnusable = hotLeft;
  hotUnusable.LeftUsable = false;
  TKlScrollPaintState hotNoDisable = hotUnusable;
  // Brings back the focused look alone; Enabled still reports the unusable arrow as false.
  hotNoDisable.NoDisableButtons = true;
  TKlScrollPaintState activeFlat = hotLeft;
  activeFlat.ActiveFlat = true;
  TKlScrollPaintState raised = rest;
  raised.Flat = false;
  TKlScrollPaintState thumbDown = rest;
  thumbDown.MouseInside = true;
  thumbDown.Scrolling = true;
  thumbDown.PressedPart = spThumb;
  thumbDown.HotPart = spThumb;
  TKlScrollPaintState pageDown = rest;
  pageDown.Scrolling = true;
  pageDown.PressedPart = spRightPage;
  pageDown.HotPart = spRightPage;
  TKlScrollPaintState pageLeft = pageDown;
  // The page is still held, but a part shows as pressed only while the pointer is on it.
  pageLeft.HotPart = spNone;
  TKlScrollPaintState focused = rest;
  focused.Focused = true;
  TKlScrollPaintState disabled = rest;
  disabled.ControlEnabled = false;
  TKlScrollPaintState custom = rest;
  custom.SecondBtnKind = sbkCustom;
  TKlScrollPaintState page = rest;
  page.SecondBtnKind = sbkPage;
  // An opposite second button takes its Enabled from the other end, so at position 0 the left one
  // is enabled and the right one is not. A bar that is not flat reports its enabled parts as
  // focused even without the mouse.
  const Row rows[] = {
      {"rest left arrow", rest, spLeftArrow, "---"},
      {"rest right arrow", rest, spRightArrow, "E--"},
      {"rest left second (opposite)", rest, spLeftSecondary, "E--"},
      {"rest right second (opposite)", rest, spRightSecondary, "---"},
      {"rest left second (page)", page, spLeftSecondary, "---"},
      {"rest left second (custom)", custom, spLeftSecondary, "E--"},
      {"rest pages", rest, spLeftPage, "E--"},
      {"rest thumb", rest, spThumb, "E--"},
      {"rest empty track", rest, spNone, "E--"},
      {"hot left arrow", hotLeft, spLeftArrow, "EF-"},
      {"hot right arrow", hotLeft, spRightArrow, "E--"},
      {"hot unusable arrow", hotUnusable, spLeftArrow, "---"},
      {"hot unusable arrow, no disabling", hotNoDisable, spLeftArrow, "-F-"},
      {"hot arrow, active flat", activeFlat, spLeftArrow, "E--"},
      {"not flat", raised, spRightArrow, "EF-"},
      {"not flat thumb", raised, spThumb, "EF-"},
      {"thumb pressed", thumbDown, spThumb, "EFP"},
      {"page pressed", pageDown, spRightPage, "E-P"},
      {"page pressed, pointer elsewhere", pageLeft, spRightPage, "E--"},
      {"focused thumb", focused, spThumb, "EF-"},
      {"focused page", focused, spLeftPage, "EF-"},
      {"disabled page", disabled, spLeftPage, "---"},
      {"disabled empty track", disabled, spNone, "---"},
  };
  for (const Row& r : rows) EXPECT_EQ(args(r.S, r.part), r.expected) << r.name;
  // The thumb takes the hot raised look only when it can move.
  TKlScrollPaintState hotThumb = rest;
  hotThumb.MouseInside = true;
  hotThumb.HotPart = spThumb;
  EXPECT_TRUE(ScrollThumbRaised(hotThumb));
  hotThumb.Page = 100;
  EXPECT_FALSE(ScrollThumbRaised(hotThumb));
}

// The button face maps to the system's own highlight and shadow colours. Another colour keeps its
// hue and saturation, and its lightness moves up or down by a quarter.
TEST(KlScrollBarModel, Shades) {
  EXPECT_EQ(ScrollBarShade(clBtnFace, true), clBtnHighlight);
  EXPECT_EQ(ScrollBarShade(clBtnFace, false), clBtnShadow);
  const TColor grey = RGB(120, 120, 120);
  const int L = HLSLightness(RGBToHLS(grey));
  EXPECT_EQ(ScrollBarShade(grey, true),
            HLSToRGB(PackHLS(HLSHue(RGBToHLS(grey)), L + L / 4, HLSSaturation(RGBToHLS(grey)))));
  EXPECT_EQ(ScrollBarShade(grey, false),
            HLSToRGB(PackHLS(HLSHue(RGBToHLS(grey)), L - L / 4, HLSSaturation(RGBToHLS(grey)))));
  // The expected values above use the same conversion helpers as a shade would, so this checks the
  // direction independently. One channel is enough for a grey.
  EXPECT_GT(GetRValue(ScrollBarShade(grey, true)), 120);
  EXPECT_LT(GetRValue(ScrollBarShade(grey, false)), 120);
}

}  // namespace scroll_bar_model_test
