// The group box and the button group: columns, the cell layout, buttons kept
// in step with the items, arrow keys, the rotated caption font and the frame.
#include <gtest/gtest.h>

#include <map>

#include "../common/DibSurface.h"
#include "RadioGroupFixture.h"
#include "StdCtrls.h"
#include "kxEditDrawUtils.h"

using namespace radio_group_fixture;

namespace {

using GroupBoxTest = RadioGroupTest;

TEST_F(GroupBoxTest, ColumnsBelowOneStoreOne) {
  auto* g = NewGroup({"A", "B"});
  // Each value is set from 3, so ending at 1 shows that the value was replaced. A setter that
  // merely ignored 0 or -3 would leave 3 and fail.
  for (int v : {0, -3}) {
    g->Properties()->SetColumns(3);
    g->Properties()->SetColumns(v);
    EXPECT_EQ(1, g->Properties()->Columns()) << v;
  }
}

// (items, Columns) -> columns, and the number of items in each column.
struct LayoutCase {
  int items;
  int columns;
  // Has one entry for each column that holds items, so its length can be below the requested
  // columns. Four items in three columns need two rows, and two rows are filled by two columns:
  // {2, 2}.
  std::vector<int> perColumn;
};

// Items run down a column before the next one starts, and the rows are items divided by columns,
// rounded up. Seven items in 3 columns give 3 rows and 3, 3, 1; six in 4 give 2 rows and just
// three columns, 2, 2, 2.
TEST_F(GroupBoxTest, ItemsFillColumnsOfEqualRowsAndTheCellsTileTheClientArea) {
  const LayoutCase cases[] = {
      {5, 3, {2, 2, 1}}, {4, 3, {2, 2}},    {1, 3, {1}}, {0, 3, {}},
      {6, 4, {2, 2, 2}}, {7, 3, {3, 3, 1}}, {3, 1, {3}}, {2, 5, {1, 1}},
  };
  for (const LayoutCase& c : cases) {
    auto* g = NewGroup<TBalancedGroup>({}, c.columns);
    // The caption is part of the case: the first row's expected top below includes the raise of 2
    // that goes with it.
    g->SetCaption("Caption");
    for (int i = 0; i < c.items; ++i) g->Properties()->Items()->Add()->SetCaption("Item");
    const int nc = g->Properties()->GetColumnCount();
    // An empty group has no entry in perColumn but still reports one column, hence the lower limit
    // of 1.
    EXPECT_EQ(std::max<int>(1, static_cast<int>(c.perColumn.size())), nc)
        << c.items << " in " << c.columns;
    EXPECT_EQ(c.items, g->ButtonCount());
    auto* vi = static_cast<TkxGroupBoxViewInfo*>(g->EditViewInfo());
    ASSERT_EQ(c.items, vi->ButtonCount());
    // The map is ordered by column, so the counts come out from left to right, and a column
    // without a button leaves no entry. That matches how perColumn is written.
    std::map<int, int> counts;
    for (int i = 0; i < vi->ButtonCount(); ++i) ++counts[vi->Button(i)->Column];
    std::vector<int> per;
    for (auto& [col, n] : counts) per.push_back(n);
    EXPECT_EQ(c.perColumn, per) << c.items << " in " << c.columns;
    // Without items the row count below would be (0 + 1 - 1) / 1 = 0, and the row height would be
    // a division by zero.
    if (c.items == 0) {
      g->Free();
      continue;
    }
    // The cells: standalone indent 6 and width correction -6, no spacing;
    // rows share the height, the first row raised by two under a caption.
    const TRect b(0, 0, g->Width(), g->Height());
    const TRect& cr = vi->ClientRect;
    // Division rounded up: 5 items in 3 columns make (5 + 2) / 3 = 2 rows.
    const int nr = (c.items + nc - 1) / nc;
    // Whole pixels only: what the division leaves over stays unused at the right, less than one
    // pixel per column.
    const int cw = (cr.Width() - 6) / nc;
    const int rh = cr.Height() / nr;
    // Half of the height that the rows can't share goes above the first one. A height of 103 with
    // 4 rows gives rows of 25 and a rest of 3, so the rows start 1 pixel lower.
    const int y0 = cr.Top - 2 + (cr.Height() % nr) / 2;
    // i / nr is the column and i % nr the row. With 2 rows, item 3 lies in column 1, row 1.
    for (int i = 0; i < c.items; ++i) {
      const TRect expected(cr.Left + 6 + (i / nr) * cw, y0 + (i % nr) * rh,
                           cr.Left + 6 + (i / nr) * cw + cw, y0 + (i % nr) * rh + rh);
      EXPECT_EQ(expected, vi->Button(i)->Bounds) << c.items << " in " << c.columns << ", " << i;
      // The child button sits on its cell.
      EXPECT_EQ(expected, g->Buttons(i)->BoundsRect()) << i;
    }
    (void)b;
    g->Free();
  }
}

TEST_F(GroupBoxTest, CellsForAGivenSize) {
  auto* g = NewGroup<TBalancedGroup>({"a", "b", "c", "d", "e"}, 3);
  g->Style()->SetBorderStyle(ebsNone);
  // Without a caption the first row is not raised, so the cells are expected to start at the
  // client top itself. With two rows the height left over is at most 1, and half of that is 0, so
  // no shift is added either.
  g->SetCaption("");
  g->SetBounds(0, 0, 306, 100);
  auto* vi = static_cast<TkxGroupBoxViewInfo*>(g->EditViewInfo());
  const TRect& cr = vi->ClientRect;
  // Three columns of (client width - 6) div 3, two rows of half the height.
  const int cw = (cr.Width() - 6) / 3;
  EXPECT_EQ(TRect(cr.Left + 6, cr.Top, cr.Left + 6 + cw, cr.Top + cr.Height() / 2),
            vi->Button(0)->Bounds);
  // Item 4 of five in two rows: column 4 / 2 = 2, row 4 % 2 = 0, so it is at the top of the last
  // column.
  EXPECT_EQ(TRect(cr.Left + 6 + 2 * cw, cr.Top, cr.Left + 6 + 3 * cw, cr.Top + cr.Height() / 2),
            vi->Button(4)->Bounds);
  EXPECT_EQ(vi->Button(0)->Bounds.Bottom, vi->Button(1)->Bounds.Top);
}

TEST_F(GroupBoxTest, RemovingAnItemFreesExactlyItsButton) {
  auto* g = NewGroup({"a", "b", "c", "d"});
  // The checked item and the disabled one both come after the one to be deleted. Their states must
  // move down with them: the check from index 2 to 1, the disabling from 3 to 2.
  g->SetItemIndex(2);
  g->Properties()->Items()->Items(3)->SetEnabled(false);
  std::vector<TWinControl*> before;
  for (int i = 0; i < g->ButtonCount(); ++i) before.push_back(g->ButtonControls(i));
  // Reads false once the control is gone, which the raw pointer kept in the vector cannot tell.
  TControlRef<TWinControl> removed(before[1]);

  g->Properties()->Items()->Delete(1);

  EXPECT_FALSE(removed);
  ASSERT_EQ(3, g->ButtonCount());
  // The same pointers at their new places show that the remaining buttons were kept and not built
  // again.
  EXPECT_EQ(before[0], g->ButtonControls(0));
  EXPECT_EQ(before[2], g->ButtonControls(1));
  EXPECT_EQ(before[3], g->ButtonControls(2));
  EXPECT_FALSE(g->Buttons(0)->Checked());
  EXPECT_TRUE(g->Buttons(1)->Checked());
  EXPECT_EQ("c", g->Buttons(1)->Caption());
  EXPECT_FALSE(g->Buttons(2)->Enabled());
  EXPECT_TRUE(g->Buttons(0)->Enabled());
}

TEST_F(GroupBoxTest, AddingAnItemAddsOneButton) {
  auto* g = NewGroup({"a", "b"});
  // Taken before the item is added, to show that the existing buttons are still the same controls
  // afterwards. The new item gets its caption only after Add, so its button has to follow a later
  // change of the item.
  TWinControl* first = g->ButtonControls(0);
  TWinControl* second = g->ButtonControls(1);
  g->Properties()->Items()->Add()->SetCaption("c");
  ASSERT_EQ(3, g->ButtonCount());
  EXPECT_EQ(first, g->ButtonControls(0));
  EXPECT_EQ(second, g->ButtonControls(1));
  EXPECT_EQ("c", g->Buttons(2)->Caption());
}

// Five buttons in three columns of two rows: 0 2 4 / 1 3.
TEST_F(GroupBoxTest, ArrowKeysMoveAcrossColumnsAndRowsButNotOffTheGrid) {
  struct KeyCase {
    int from;
    WORD key;
    int to;
  };
  // The last column is short, which gives the less obvious rows. From 3, the lower button of the
  // middle column, right finds no button beside it and stays; from 4, down stays too. From 1, down
  // does not go on to the top of the next column.
  const KeyCase cases[] = {
      {0, VK_RIGHT, 2}, {2, VK_RIGHT, 4}, {4, VK_RIGHT, 4}, {3, VK_RIGHT, 3},
      {2, VK_LEFT, 0},  {0, VK_LEFT, 0},  {0, VK_DOWN, 1},  {1, VK_DOWN, 1},
      {4, VK_DOWN, 4},  {1, VK_UP, 0},    {0, VK_UP, 0},    {3, VK_UP, 2},
  };
  auto* g = NewGroup<TBalancedGroup>({"a", "b", "c", "d", "e"}, 3);
  for (const KeyCase& c : cases) {
    // The focus is set anew for each row, so no case depends on where the one before it ended.
    g->Buttons(c.from)->SetFocus();
    ASSERT_EQ(c.from, FocusedIndex(g));
    SendMessageA(g->Buttons(c.from)->Handle(), WM_KEYDOWN, c.key, 0);
    SendMessageA(g->Buttons(c.from)->Handle(), WM_KEYUP, c.key, 0);
    EXPECT_EQ(c.to, FocusedIndex(g)) << c.from << " key " << c.key;
  }
}

TEST_F(GroupBoxTest, VerticalCaptionsTurnTheFontAndTakeArialForANonTrueTypeFont) {
  // Asks about the font that GDI really selects for the handle, which need not be the face that
  // was named. The old font is put back before the device context is released.
  auto isTrueType = [](HFONT f) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
  };
  // A raster font of the system (the first that is not TrueType).
  std::vector<std::string> rasterFaces;
  {
    HDC dc = GetDC(nullptr);
    LOGFONTA want{};
    want.lfCharSet = DEFAULT_CHARSET;
    // An empty face name with DEFAULT_CHARSET lists the fonts of every face and character set, and
    // returning 1 keeps the listing going. A lambda used as a Windows callback can't capture, so
    // the vector travels through the LPARAM. Faces beginning with @ are the variants for vertical
    // writing and are passed over.
    EnumFontFamiliesExA(
        dc, &want,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM out) -> int {
          if (!(type & TRUETYPE_FONTTYPE) && lf->lfFaceName[0] != '@')
            reinterpret_cast<std::vector<std::string>*>(out)->push_back(lf->lfFaceName);
          return 1;
        },
        reinterpret_cast<LPARAM>(&rasterFaces), 0);
    ReleaseDC(nullptr, dc);
  }
  std::string raster;
  // The listing alone doesn't settle it: asked for a face by name, the font mapper may supply a
  // TrueType font instead. So each candidate is created as the group would name it, and the first
  // that is still not TrueType is taken.
  for (const std::string& face : rasterFaces) {
    TFont f;
    f.SetName(face);
    if (!isTrueType(f.Handle())) {
      raster = face;
      break;
    }
  }
  ASSERT_FALSE(raster.empty()) << "no raster font here";
  struct FontCase {
    const char* face;
    TkxCaptionAlignment alignment;
    const char* expectedFace;
    int escapement;
  };
  // A null face stands for the raster font found above, in both face columns. Angles are in tenths
  // of a degree counter-clockwise: 900 makes the text read upwards, 2700 downwards. Only a turned
  // caption replaces the raster face by Arial; Tahoma is kept, and so is the raster face for the
  // unturned top caption.
  const FontCase cases[] = {
      {nullptr, alLeftCenter, "Arial", 900},
      {nullptr, alRightTop, "Arial", 2700},
      {"Tahoma", alLeftBottom, "Tahoma", 900},
      {nullptr, alTopLeft, nullptr, 0},
  };
  auto* g = NewGroup({"a"});
  g->SetCaption("Vertical");
  for (const FontCase& c : cases) {
    const std::string face = c.face ? c.face : raster;
    g->Style()->Font()->SetName(face);
    // Each vertical alignment is set from an unturned caption, so it is a real change. In the last
    // row the second call repeats the value already there, and the caption font is prepared by a
    // direct call instead.
    g->SetAlignment(alTopLeft);
    g->SetAlignment(c.alignment);
    if (c.alignment == alTopLeft) g->PrepareCaptionFont();
    // Reads the description back from the created font handle. Escapement and orientation are both
    // compared because Windows expects them to be equal in its compatible graphics mode.
    LOGFONTA lf{};
    ASSERT_NE(0, GetObjectA(g->CaptionFont()->Handle(), sizeof lf, &lf));
    const std::string expectedFace = c.expectedFace ? c.expectedFace : raster;
    EXPECT_EQ(expectedFace, lf.lfFaceName) << face << " " << c.alignment;
    EXPECT_EQ(c.escapement, lf.lfEscapement) << face << " " << c.alignment;
    EXPECT_EQ(c.escapement, lf.lfOrientation) << face << " " << c.alignment;
  }
}

// The caption is set once and only the alignment changes, so the displayed text has to follow the
// alignment. The marker is there before the change and gone after it.
TEST_F(GroupBoxTest, VerticalCaptionDropsAcceleratorMarkers) {
  auto* g = NewGroup({"a"});
  g->SetCaption("&Options");
  EXPECT_EQ("&Options", g->CaptionText());
  g->SetAlignment(alLeftTop);
  EXPECT_EQ("Options", g->CaptionText());
}

TEST_F(GroupBoxTest, BorderStyleFollowsTheHotState) {
  // Rows: hot tracking off, not hot, hot.
  const TkxEditBorderStyle expected[3][6] = {
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsFlat, ebsThick, ebsThick, ebsFlat, ebs3D, ebsSingle}};
  // The column is the numeric value of the style. Only the hot row differs, and only in its first
  // two columns: no border becomes flat, and a single one becomes thick. The sixth style gives a
  // single border in all three rows.
  for (int hot = 0; hot < 3; ++hot)
    for (int s = 0; s < 6; ++s)
      EXPECT_EQ(expected[hot][s], GroupBoxBorderStyle(hot, static_cast<TkxEditBorderStyle>(s)))
          << hot << " " << s;
}

TEST_F(GroupBoxTest, FrameWithATopLeftCaptionIsBrokenByTheCaption) {
  auto* g = NewGroup({});
  // With the native style off, the border and background colours set below decide the pixels, so
  // they can be compared exactly.
  g->Style()->LookAndFeel()->SetNativeStyle(false);
  g->Style()->SetBorderStyle(ebsSingle);
  g->Style()->SetBorderColor(clRed);
  g->Style()->SetColor(clWhite);
  g->SetCaption("Caption");
  g->SetBounds(0, 0, 120, 60);
  g->ShortRefreshContainer(false);
  // The surface starts green, a colour the group isn't given, so a spot left unpainted can't pass
  // for the white background or the red border.
  DibSurface s(120, 60, RGB(0, 255, 0));
  TkxCanvas canvas(&s.canvas);
  g->EditViewInfo()->Paint(&canvas);

  // The expected places are measured with the caption's own font on the same surface, so the
  // checks follow the font size found on the machine.
  s.canvas.SetFont(g->CaptionFont());
  const int h = s.canvas.TextHeight("Qq");
  const int w = s.canvas.TextWidth("Caption");
  // A one-pixel border: the line half the caption height down.
  const int lineY = h / 2;
  // The top line left of the caption and right of it; none under the caption.
  EXPECT_EQ(RGB(255, 0, 0), s.At(3, lineY));
  // The caption starts at x 8 and is w wide. The line is looked for 5 pixels past its end, while
  // the loop stops short of both ends of the text, so the exact edge of the gap is left open.
  EXPECT_EQ(RGB(255, 0, 0), s.At(8 + w + 5, lineY));
  for (int x = 9; x < 8 + w - 1; ++x) EXPECT_NE(RGB(255, 0, 0), s.At(x, lineY)) << x;
  // Left, right and bottom lines; nothing drawn above the frame but background.
  EXPECT_EQ(RGB(255, 0, 0), s.At(0, 40));
  EXPECT_EQ(RGB(255, 0, 0), s.At(119, 40));
  EXPECT_EQ(RGB(255, 0, 0), s.At(60, 59));
  EXPECT_EQ(RGB(255, 255, 255), s.At(2, lineY - 2));
  EXPECT_EQ(RGB(255, 255, 255), s.At(60, 40));
  // The caption's text is there, in the text colour.
  int dark = 0;
  for (int x = 8; x < 8 + w; ++x)
    for (int y = 0; y < h; ++y)
      if (s.At(x, y) == RGB(0, 0, 0)) ++dark;
  // Only pure black counts, and smoothed glyph edges have other colours, so the test asks for a
  // modest number of pixels and not for an exact shape.
  EXPECT_GT(dark, 10);
}

}  // namespace

namespace {

using GroupBoxMoreTest = RadioGroupTest;

TEST_F(GroupBoxMoreTest, CaptionAcceleratorFocusesTheFirstChild) {
  auto* box = Make<TkxCustomGroupBox>();
  box->SetBounds(10, 10, 200, 100);
  box->SetCaption("&Options");
  auto* first = Make<TEdit>(box);
  first->SetBounds(20, 30, 60, 20);
  auto* second = Make<TEdit>(box);
  second->SetBounds(20, 60, 60, 20);
  auto* outside = Make<TEdit>();
  outside->SetBounds(250, 10, 60, 20);
  ShowOnTop(form);
  outside->SetFocus();
  // A letter that isn't the accelerator is answered with 0 and leaves the focus alone. The
  // lower-case 'o' must match the capital in "&Options", answer 1, and choose the first of the two
  // children.
  EXPECT_EQ(0, SendMessageA(box->Handle(), CM_DIALOGCHAR, 'x', 0));
  EXPECT_TRUE(outside->Focused());
  EXPECT_EQ(1, SendMessageA(box->Handle(), CM_DIALOGCHAR, 'o', 0));
  EXPECT_TRUE(first->Focused());
}

// The size of a group without a given width: the widest caption with the
// glyph and its gap per column, and rows of the larger of glyph and text.
TEST_F(GroupBoxMoreTest, SizeFollowsTheWidestCaptionAndTheRows) {
  struct SizeCase {
    std::vector<const char*> captions;
    int columns;
    int rows;
  };
  // The third number is the expected row count: three captions in 2 columns take 2 rows, and four
  // in 4 columns take 1.
  const SizeCase cases[] = {{{"a", "wide caption", "b"}, 1, 3},
                            {{"a", "wide caption", "b"}, 2, 2},
                            {{"a", "b", "c", "d"}, 4, 1}};
  for (const SizeCase& c : cases) {
    auto* g = NewGroup({}, c.columns);
    for (const char* caption : c.captions) g->Properties()->Items()->Add()->SetCaption(caption);
    g->Style()->LookAndFeel()->SetNativeStyle(false);
    TOwnedPtr<TkxCustomEditViewData> data(g->Properties()->CreateViewData(g->Style(), false));
    TkxCanvas* canvas = GetScreenCanvas();
    canvas->SetFont(g->Style()->Font());
    int widest = 0;
    for (const char* caption : c.captions) widest = std::max(widest, canvas->TextWidth(caption));
    // The height of a text line includes the top offset that the editors give their text. The
    // taller of this and the glyph becomes the row height.
    const int line = canvas->TextHeight("Zg") + GetEditTextOffsets(taLeftJustify, false).Top;
    const TSize glyph = RadioButtonGlyphSize();
    TSize size(0, 0), correction(0, 0);
    // Default size properties mean that no width is asked for, so the width comes from the
    // captions. The results come back through size and correction.
    data->CalculateEditSize(canvas, Variant(), TkxEditSizeProperties(), nullptr, size, correction);
    const int nc = std::min<int>(c.columns, static_cast<int>(c.captions.size()));
    // With a widest caption of 60, a glyph 13 wide and 2 columns this is (60 + 7 + 13) * 2 + 6 =
    // 166. The columns are equally wide, so the widest caption counts once for each of them.
    EXPECT_EQ((widest + 7 + glyph.cx) * nc + 6, size.cx) << c.columns;
    EXPECT_EQ(c.rows * std::max<int>(glyph.cy, line), size.cy) << c.columns;
    g->Free();
  }
}

TEST_F(GroupBoxMoreTest, InPlaceViewInfoDrawsTheButtonsWithTheCheckedOne) {
  auto* g = Create<TkxRadioGroup>(form, true);
  g->Properties()->SetColumns(2);
  g->Properties()->Items()->Add()->SetCaption("A");
  g->Properties()->Items()->Add()->SetCaption("B");
  g->Style()->LookAndFeel()->SetNativeStyle(false);
  g->Style()->LookAndFeel()->SetKind(lfStandard);
  TOwnedPtr<TkxCustomEditViewData> data(g->Properties()->CreateViewData(g->Style(), true));
  // The properties name the class of the view info, and the cast relies on it being a radio
  // group's. The view data then fills this object and Paint draws from it; the group control
  // itself is not painted.
  TOwnedPtr<TkxCustomRadioGroupViewInfo> vi(
      static_cast<TkxCustomRadioGroupViewInfo*>(g->Properties()->GetViewInfoClass()->Create()));
  DibSurface s(200, 30, RGB(0, 255, 0));
  TkxCanvas canvas(&s.canvas);
  // The value is turned into an item index first: "B" is the caption of item 1. The pointer
  // position -1,-1 in the next call lies outside the bounds, so neither button becomes hot and
  // both glyphs are drawn in the normal state.
  data->EditValueToDrawValue(&canvas, Variant("B"), vi.get());
  data->Calculate(&canvas, TRect(0, 0, 200, 30), TPoint(-1, -1), 0, TShiftState(), vi.get(), false);
  ASSERT_EQ(2, vi->ButtonCount());
  EXPECT_EQ(1, vi->ItemIndex);
  vi->Paint(&canvas);
  // Two cells side by side; each glyph at its cell's left, the second checked.
  EXPECT_EQ(0, vi->Button(0)->Row);
  EXPECT_EQ(1, vi->Button(1)->Column);
  const TSize glyph = RadioButtonGlyphSize();
  for (int i = 0; i < 2; ++i) {
    const TRect& cell = vi->Button(i)->Bounds;
    const int top = cell.Top + (cell.Height() - glyph.cy) / 2;
    // The painter draws the same glyph alone, at the same place and on the same background colour,
    // and the glyph's box is compared pixel by pixel. Only i == 1 is drawn checked, so a check
    // mark on the wrong button fails here.
    DibSurface ref(200, 30);
    TkxCanvas refCanvas(&ref.canvas);
    GetEditPainterClass(lfStandard)
        ->PaintRadioButton(&refCanvas, cell.Left, top, vi->BackgroundColor, i == 1, kxbsNormal);
    for (int y = top; y < top + glyph.cy; ++y)
      for (int x = cell.Left; x < cell.Left + glyph.cx; ++x)
        ASSERT_EQ(ref.At(x, y), s.At(x, y)) << i << " at " << x << "," << y;
  }
  // Nothing of the surface shows through.
  EXPECT_NE(RGB(0, 255, 0), s.At(199, 29));
  EXPECT_NE(RGB(0, 255, 0), s.At(vi->Button(1)->Bounds.Right - 2, 2));
}

}  // namespace

namespace {

using ButtonStatesTest = RadioGroupTest;

// A press on a cell stays while the left button is held, a bare pointer
// makes the cell hot, and a disabled group disables every button.
TEST_F(ButtonStatesTest, PressIsRememberedWhileTheButtonIsHeld) {
  auto* g = Create<TkxRadioGroup>(form, true);
  g->Properties()->Items()->Add()->SetCaption("A");
  g->Properties()->Items()->Add()->SetCaption("B");
  g->Style()->LookAndFeel()->SetNativeStyle(false);
  TOwnedPtr<TkxCustomEditViewData> data(g->Properties()->CreateViewData(g->Style(), true));
  TOwnedPtr<TkxCustomRadioGroupViewInfo> vi(
      static_cast<TkxCustomRadioGroupViewInfo*>(g->Properties()->GetViewInfoClass()->Create()));
  TkxCanvas* canvas = GetScreenCanvas();
  const TRect bounds(0, 0, 100, 40);
  // Each call goes to the same view info, which is what lets a press in one call be remembered in
  // the next. Button 1 with ssLeft stands for the press, 0 with ssLeft for a move with the button
  // held, and 0 without it for a bare move.
  auto calc = [&](const TPoint& P, int Button, TShiftState Shift) {
    data->Calculate(canvas, bounds, P, Button, Shift, vi.get(), true);
  };
  // A first pass with the pointer outside is needed, because the cells must have bounds before a
  // point inside one can be chosen.
  calc(TPoint(-1, -1), 0, TShiftState());
  ASSERT_EQ(2, vi->ButtonCount());
  const TRect second = vi->Button(1)->Bounds;
  const TPoint inside(second.Left + 3, (second.Top + second.Bottom) / 2);

  calc(inside, 1, TShiftState{ssLeft});
  EXPECT_EQ(ebsPressed, vi->Button(1)->State);
  EXPECT_EQ(1, vi->PressedButton);
  // This call reports no press of its own, so the pressed state has to come from the PressedButton
  // kept by the call before.
  calc(TPoint(inside.X + 1, inside.Y), 0, TShiftState{ssLeft});
  EXPECT_EQ(ebsPressed, vi->Button(1)->State);
  calc(inside, 0, TShiftState());
  EXPECT_EQ(ebsHot, vi->Button(1)->State);
  EXPECT_EQ(1, vi->HotButton);
  EXPECT_EQ(ebsNormal, vi->Button(0)->State);
  // Held over a cell that was not pressed: normal.
  calc(TPoint(vi->Button(0)->Bounds.Left + 3, vi->Button(0)->Bounds.Top + 3), 0,
       TShiftState{ssLeft});
  EXPECT_EQ(ebsNormal, vi->Button(0)->State);

  // The pointer is again inside the second cell, which was hot a moment ago. Being disabled takes
  // precedence over it.
  data->Enabled = false;
  calc(inside, 0, TShiftState());
  EXPECT_EQ(ebsDisabled, vi->Button(0)->State);
  EXPECT_EQ(ebsDisabled, vi->Button(1)->State);
}

}  // namespace

namespace {

using GroupBoxCaptionTest = RadioGroupTest;

// Left captions are drawn turned, inside the left band and centred along it;
// right ones inside the right band.
TEST_F(GroupBoxCaptionTest, VerticalCaptionIsDrawnAlongItsSide) {
  for (TkxCaptionAlignment a : {alLeftCenter, alRightTop}) {
    auto* g = NewGroup({});
    g->Style()->LookAndFeel()->SetNativeStyle(false);
    g->Style()->SetBorderStyle(ebsSingle);
    g->Style()->SetBorderColor(clRed);
    g->Style()->SetColor(clWhite);
    g->Style()->Font()->SetName("Tahoma");
    g->SetCaption("Generator");
    g->SetAlignment(a);
    g->SetBounds(0, 0, 120, 160);
    g->ShortRefreshContainer(false);
    DibSurface s(120, 160, RGB(0, 255, 0));
    TkxCanvas canvas(&s.canvas);
    g->EditViewInfo()->Paint(&canvas);
    // This is the unturned font, so w is the length the caption should take along the side and h
    // the thickness of its band.
    s.canvas.SetFont(g->Style()->Font());
    const int h = s.canvas.TextHeight("Qq");
    const int w = s.canvas.TextWidth("Generator");
    // The limits start beyond the surface, top at 160 and bottom at -1, so the first text pixel
    // found replaces both.
    int inBand = 0, elsewhere = 0, top = 160, bottom = -1;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 120; ++x)
        if (s.At(x, y) == RGB(0, 0, 0)) {
          // The band is the strip of width h at the caption's side. With h at 13 that is x 0 to 12
          // on the left, or 107 to 119 on the right. The border is red and the background white,
          // so black pixels belong to the text.
          const bool band = a == alLeftCenter ? x < h : x >= 120 - h;
          (band ? inBand : elsewhere)++;
          if (band) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
        }
    EXPECT_GT(inBand, 20) << a;
    EXPECT_EQ(0, elsewhere) << a;
    // The text runs along the side over about its width.
    EXPECT_GE(bottom - top, w - 6) << a;
    EXPECT_LE(bottom - top, w + 2) << a;
    if (a == alLeftCenter) {
      // Centred along the side: a text 60 long on a height of 160 should begin near (160 - 60) / 2
      // = 50. The top-aligned one below begins near 8 whatever its length. The 3 pixels of play
      // cover the blank edge of the first or last letter.
      EXPECT_NEAR((160 - w) / 2, top, 3);
    } else {
      EXPECT_NEAR(8, top, 3);
    }
    g->Free();
  }
}

}  // namespace
