// The editor's view data without an editor, as a host calculates it: the
// button collection, the button layout from both sides, the border table and
// the derived button style, border geometry, button widths and text sizes.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Bitmaps.h"
#include "EditTestEnvironment.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxEditDrawUtils.h"
#include "kxEditProperties.h"
#include "kxEditViewInfo.h"
#include "kxTextLayout.h"

namespace {

// Calculates an editor's view data straight from properties and a style, with no editor control,
// and compares the results with tables of pixel values. In the first fixture a test changes the
// style and the buttons, ViewData makes a calculator from them, and Calculate writes the outcome
// into the shared view info, which Layout turns into short strings. Some tests skip that path and
// call the border, button width or text size functions directly. A second fixture counts change
// notifications to check the button collection, and the last test compares two button view infos
// for repainting.
class EditViewDataTest : public ::testing::Test {
 protected:
  // The drawing unit is initialised before any object is created and finalised after the last one
  // is freed, so TearDown has to mirror this order.
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    props = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
    style = Create<TkxEditStyle>(nullptr, false);
    // An explicit button style keeps the widths independent of the border; with btsDefault it
    // would be derived from the border style.
    style->SetButtonStyle(bts3D);
    vi = Create<TkxCustomEditViewInfo>();
  }
  void TearDown() override {
    FreeAndNil(vi);
    FreeAndNil(style);
    FreeAndNil(props);
    units_->Finalize();
  }

  // The button belongs to the collection of props, so callers use the pointer but do not free it.
  // A width of 0 or less declares no width and leaves it to the glyph or a system metric.
  TkxEditButton* AddButton(int AWidth, bool ALeft, TkxEditButtonKind AKind = bkDown) {
    TkxEditButton* b = props->Buttons()->Add();
    b->SetWidth(AWidth);
    b->SetLeftAlignment(ALeft);
    b->SetKind(AKind);
    return b;
  }
  // Each call gives a new object that frees itself, so Focused, Enabled or PaintOptions set on one
  // never reach the next. Only the style and the properties carry over.
  TOwnedPtr<TkxCustomEditViewData> ViewData(bool AInplace = false) {
    return TOwnedPtr<TkxCustomEditViewData>(props->CreateViewData(style, AInplace));
  }
  // The default point (-1, -1) lies outside every rectangle used here and stands for a mouse that
  // is elsewhere. The result overwrites the one view info, so a test must read it before
  // calculating again.
  void Calculate(const TRect& ABounds, bool AFocused = false, TPoint P = TPoint(-1, -1)) {
    auto data = ViewData();
    data->Focused = AFocused;
    data->Calculate(GetScreenCanvas(), ABounds, P, 0, TShiftState(), vi, false);
  }
  // "index:left-right/visibleLeft-visibleRight flags" of every slot.
  std::vector<std::string> Layout() const {
    std::vector<std::string> result;
    for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) {
      // A negative left edge keeps its sign next to the separator: "-22-28" means from -22 to 28.
      std::string s = std::to_string(b->ButtonIndex) + ":" + std::to_string(b->Bounds.Left) + "-" +
                      std::to_string(b->Bounds.Right) + "/" +
                      std::to_string(b->VisibleBounds.Left) + "-" +
                      std::to_string(b->VisibleBounds.Right);
      if (b->LeftEnd) s += " L";
      if (b->RightEnd) s += " R";
      result.push_back(s);
    }
    return result;
  }

  TkxCustomEditProperties* props = nullptr;
  TkxEditStyle* style = nullptr;
  TkxCustomEditViewInfo* vi = nullptr;
  std::unique_ptr<TStartupTable> units_;
};

// A standalone style with hot tracking has a border extent of 2 on every
// side, so the buttons lie between x = 2 and 198 of a 200-pixel editor.
TEST_F(EditViewDataTest, ButtonLayoutTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> buttons;  // width, left-aligned
    int width;
    // One string per button in collection order, which need not be the order on screen.
    std::vector<std::string> expected;
    TRect client;
  };
  // On both sides the button added last lies outermost. On the right, widths 10, 11 and 12 are
  // taken from 198 backwards: 198 - 12 = 186, 186 - 11 = 175, 175 - 10 = 165, where the client
  // area ends. On the left they are added from 2: 14, 25, 35. L and R mark the ends of each side's
  // group, so a lone button has both. In the narrow editor 28 - 50 = -22, the visible part stops
  // at the border at 2, and the client area is left with no width.
  const Case cases[] = {
      {"three right: A, B, C left to right at the right edge",
       {{10, false}, {11, false}, {12, false}},
       200,
       {"0:165-175/165-175 L", "1:175-186/175-186", "2:186-198/186-198 R"},
       TRect(2, 2, 165, 19)},
      {"three left: C, B, A left to right",
       {{10, true}, {11, true}, {12, true}},
       200,
       {"0:25-35/25-35 R", "1:14-25/14-25", "2:2-14/2-14 L"},
       TRect(35, 2, 198, 19)},
      {"mixed sides and their edge flags",
       {{10, true}, {11, false}, {12, true}, {13, false}},
       200,
       {"0:14-24/14-24 R", "1:174-185/174-185 L", "2:2-14/2-14 L", "3:185-198/185-198 R"},
       TRect(24, 2, 174, 19)},
      {"30 wide with a 50-pixel button: Bounds 50 wide, the visible part clipped",
       {{50, false}},
       30,
       {"0:-22-28/2-28 L R"},
       TRect(2, 2, 2, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The properties serve all rows, so the buttons of the previous row have to go first.
    props->Buttons()->Clear();
    for (const auto& [width, left] : c.buttons) AddButton(width, left);
    Calculate(TRect(0, 0, c.width, 21));
    EXPECT_EQ(Layout(), c.expected);
    EXPECT_EQ(vi->ClientRect, c.client);
  }
}

TEST_F(EditViewDataTest, HiddenButtonsByTransparencyAndFocus) {
  AddButton(10, false);
  AddButton(10, true);
  struct Case {
    TkxEditButtonTransparency transparency;
    bool focused;
    bool hot;
    int buttons;
  };
  // ebtHideInactive shows buttons for the focus alone, and the mouse does not help;
  // ebtHideUnselected accepts either. Hiding is all or nothing: the count is 0 or 2.
  const Case cases[] = {
      {ebtHideInactive, false, false, 0},  {ebtHideInactive, false, true, 0},
      {ebtHideInactive, true, false, 2},   {ebtHideUnselected, false, false, 0},
      {ebtHideUnselected, false, true, 2}, {ebtHideUnselected, true, false, 2},
      {ebtNone, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.transparency << " focused " << c.focused << " hot " << c.hot);
    style->SetButtonTransparency(c.transparency);
    // The point (50, 10) is inside the editor but on neither button, which lie at 2-12 and
    // 188-198, so hovering anywhere over the editor is what counts.
    Calculate(TRect(0, 0, 200, 21), c.focused, c.hot ? TPoint(50, 10) : TPoint(-1, -1));
    EXPECT_EQ(vi->ButtonCount(), c.buttons);
    // Without buttons the client rectangle takes the full width.
    if (c.buttons == 0) {
      EXPECT_EQ(vi->ClientRect, TRect(2, 2, 198, 19));
    }
  }
}

TEST_F(EditViewDataTest, InvisibleButtonsKeepTheCollectionIndex) {
  AddButton(10, false);
  AddButton(10, false)->SetVisible(false);
  AddButton(10, false);
  Calculate(TRect(0, 0, 200, 21));
  // The hidden button takes no slot and no space, so the second slot has ButtonIndex 2. Code going
  // from a slot back to the collection must use ButtonIndex, not the slot's position.
  EXPECT_EQ(Layout(), (std::vector<std::string>{"0:178-188/178-188 L", "2:188-198/188-198 R"}));
}

// Hot-flat neighbours share a line: the innermost buttons reach one pixel
// into the client area.
TEST_F(EditViewDataTest, HotFlatInnermostButtonsGrowOnePixel) {
  style->SetButtonStyle(btsHotFlat);
  AddButton(10, true);
  AddButton(10, false);
  AddButton(10, false);
  Calculate(TRect(0, 0, 200, 21));
  // The left button's 2-12 grows to 13 and the inner right one's 178 moves to 177, but only in
  // Bounds; the visible parts stay 10 wide. The outer right button has a neighbour instead of the
  // client area beside it and keeps 188-198.
  EXPECT_EQ(Layout(), (std::vector<std::string>{"0:2-13/2-12 L R", "1:177-188/178-188 L",
                                                "2:188-198/188-198 R"}));
  props->Buttons()->Items(0)->SetVisible(false);
  Calculate(TRect(0, 0, 200, 21));
  // Nothing on the other side: the visible part grows too.
  EXPECT_EQ(Layout(), (std::vector<std::string>{"1:177-188/177-188 L", "2:188-198/188-198 R"}));
}

// Painted border style by BorderStyle and border hot state, and the button
// style btsDefault derives from it.
TEST_F(EditViewDataTest, BorderTableAndDerivedButtonStyle) {
  style->SetButtonStyle(btsDefault);
  const TkxEditBorderStyle borders[] = {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat};
  // Rows are the hot state 0 to 2, columns follow the borders array. States 0 and 1 paint alike;
  // in state 2 ebsSingle, for example, becomes ebsThick.
  const TkxEditBorderStyle painted[3][6] = {
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsFlat, ebsThick, ebsThick, ebs3D, ebs3D, ebsSingle}};
  // The painted style alone does not decide the button style: ebsSingle and ebsUltraFlat are both
  // painted as ebsSingle in state 0, yet give btsHotFlat and btsUltraFlat.
  const TkxEditButtonStyle buttons[3][6] = {
      {btsSimple, btsHotFlat, bts3D, btsFlat, bts3D, btsUltraFlat},
      {btsSimple, btsHotFlat, bts3D, btsFlat, bts3D, btsUltraFlat},
      {btsFlat, bts3D, bts3D, bts3D, bts3D, btsUltraFlat}};
  for (int b = 0; b < 6; ++b) {
    style->SetBorderStyle(borders[b]);
    auto data = ViewData();
    for (int hot = 0; hot < 3; ++hot) {
      SCOPED_TRACE(testing::Message() << "border " << b << " hot " << hot);
      // GetBorderWidth returns a border style, not a width, and takes the hot state as an
      // argument.
      EXPECT_EQ(data->GetBorderWidth(hot), painted[hot][b]);
      // GetButtonStyle reads the hot state from the view info instead, so it has to be stored
      // there before the call.
      vi->HotState = hot;
      EXPECT_EQ(data->GetButtonStyle(vi), buttons[hot][b]);
    }
    // In place no border is painted, whatever the style says and even in the hottest state.
    EXPECT_EQ(ViewData(true)->GetBorderWidth(2), ebsNone) << "in place";
  }
}

// The border hot state follows the mouse and the focus when HotTrack is on.
TEST_F(EditViewDataTest, ContainerStateAndHotState) {
  style->SetBorderStyle(ebsSingle);
  struct Case {
    bool hotTrack, focused, enabled;
    TPoint p;
    int hotState;
    TkxEditBorderStyle painted;
    bool active, hot, disabled;
  };
  // The hot state is 0 with HotTrack off, 1 when tracking finds neither mouse nor focus, and 2
  // when it finds one of them. Disabling wins over both: the last row has focus and mouse, yet
  // stays at 1 with only csDisabled set. The fourth row shows that csActive and csHotTrack are set
  // even with HotTrack off.
  const Case cases[] = {
      {true, false, true, TPoint(-1, -1), 1, ebsSingle, false, false, false},
      {true, false, true, TPoint(10, 10), 2, ebsThick, false, true, false},
      {true, true, true, TPoint(-1, -1), 2, ebsThick, true, false, false},
      {false, true, true, TPoint(10, 10), 0, ebsSingle, true, true, false},
      {true, true, false, TPoint(10, 10), 1, ebsSingle, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hotTrack << c.focused << c.enabled << " " << c.p.X);
    style->SetHotTrack(c.hotTrack);
    auto data = ViewData();
    data->Focused = c.focused;
    data->Enabled = c.enabled;
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 100, 21), c.p, 0, TShiftState(), vi, false);
    EXPECT_EQ(vi->HotState, c.hotState);
    EXPECT_EQ(vi->PaintedBorderStyle, c.painted);
    EXPECT_EQ(vi->ContainerState.Contains(csActive), c.active);
    EXPECT_EQ(vi->ContainerState.Contains(csHotTrack), c.hot);
    EXPECT_EQ(vi->ContainerState.Contains(csDisabled), c.disabled);
    // A disabled editor takes system colours in place of the style's own.
    EXPECT_EQ(vi->BackgroundColor, c.enabled ? style->Color() : clBtnFace);
    EXPECT_EQ(vi->TextColor, c.enabled ? style->Font()->Color() : clBtnShadow);
  }
}

// Border extent by painted border style, with HotTrack, shadow and the
// in-place content offsets; the visible bounds keep the border on Edges.
TEST_F(EditViewDataTest, BorderExtentTable) {
  struct Case {
    TkxEditBorderStyle border;
    bool hotTrack, shadow;
    TkxBorders edges;
    // Four border widths, one for each side, and not the corners of a rectangle.
    TRect extent;
    TRect visible;  // of a 100 by 20 editor
  };
  // HotTrack adds one pixel on every side, so ebsSingle goes from 1 to 2 and the visible bounds
  // shrink by that pixel. A shadow adds 3 at the right and bottom only: 1 + 3 = 4, and 100 - 3 =
  // 97. A missing bottom edge still takes its 2 pixels of extent, but the visible bounds end at 20
  // - 2 = 18.
  const Case cases[] = {
      {ebsNone, false, false, kxAllBorders, TRect(0, 0, 0, 0), TRect(0, 0, 100, 20)},
      {ebsSingle, false, false, kxAllBorders, TRect(1, 1, 1, 1), TRect(0, 0, 100, 20)},
      {ebsThick, false, false, kxAllBorders, TRect(2, 2, 2, 2), TRect(0, 0, 100, 20)},
      {ebsFlat, false, false, kxAllBorders, TRect(2, 2, 2, 2), TRect(0, 0, 100, 20)},
      {ebs3D, false, false, kxAllBorders, TRect(2, 2, 2, 2), TRect(0, 0, 100, 20)},
      {ebsUltraFlat, false, false, kxAllBorders, TRect(1, 1, 1, 1), TRect(0, 0, 100, 20)},
      {ebsSingle, true, false, kxAllBorders, TRect(2, 2, 2, 2), TRect(1, 1, 99, 19)},
      {ebsSingle, false, true, kxAllBorders, TRect(1, 1, 4, 4), TRect(0, 0, 97, 17)},
      {ebsFlat, false, false, TkxBorders{bLeft, bTop, bRight}, TRect(2, 2, 2, 2),
       TRect(0, 0, 100, 18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.border << " hot " << c.hotTrack << " shadow " << c.shadow);
    // The style is shared by all rows, so each row writes every setting it depends on.
    style->SetTransparentBorder(false);
    style->SetBorderStyle(c.border);
    style->SetHotTrack(c.hotTrack);
    style->SetShadow(c.shadow);
    style->SetEdges(c.edges);
    auto data = ViewData();
    // The extent is available from the view data before anything is calculated; Calculate must
    // then store the same value in the view info.
    EXPECT_EQ(GetEditBorderExtent(data.get()), c.extent);
    data->Calculate(GetScreenCanvas(), TRect(0, 0, 100, 20), TPoint(-1, -1), 0, TShiftState(), vi,
                    false);
    EXPECT_EQ(vi->BorderExtent, c.extent);
    EXPECT_EQ(vi->BorderRect,
              TRect(c.extent.Left, c.extent.Top, 100 - c.extent.Right, 20 - c.extent.Bottom));
    EXPECT_EQ(GetEditVisibleBounds(vi, vi->Bounds), c.visible);
  }
  // The style still asks for ebsFlat from the last row, but in place the extent is just the
  // content offset.
  auto inplace = ViewData(true);
  inplace->ContentOffset = TRect(1, 2, 3, 4);
  EXPECT_EQ(GetEditBorderExtent(inplace.get()), TRect(1, 2, 3, 4));
}

TEST_F(EditViewDataTest, ButtonWidthTable) {
  TBitmap glyph;
  glyph.SetSize(9, 7);
  // This metric depends on the system's settings, so it is read at run time instead of being
  // written as a number.
  const int arrow = GetSystemMetrics(SM_CYHSCROLL);
  struct Case {
    const char* name;
    TkxEditButtonKind kind;
    int width;
    TkxEditButtonStyle style;
    TBitmap* glyph;
    int expected;
  };
  // A positive width is taken as it is, but not below the reserve of the button style, 4 for
  // bts3D. A glyph adds the reserve to its own width, here 9 + 3 = 12 for btsFlat. Without a
  // declared width or a glyph the system arrow size is used.
  const Case cases[] = {
      {"declared", bkDown, 20, bts3D, nullptr, 20},
      {"declared below the reserve", bkDown, 1, bts3D, nullptr, 4},
      {"glyph plus the reserve", bkGlyph, 0, btsFlat, &glyph, 12},
      {"glyph kind without glyph", bkGlyph, 0, btsFlat, nullptr, arrow},
      {"system arrow height", bkEllipsis, 0, btsHotFlat, nullptr, arrow},
      {"negative width", bkDown, -5, btsSimple, nullptr, arrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxEditButtonViewInfo b;
    b.Kind = c.kind;
    b.Width = c.width;
    b.Style = c.style;
    b.Glyph = c.glyph;
    EXPECT_EQ(GetButtonWidth(GetScreenCanvas(), &b), c.expected);
  }
}

TEST_F(EditViewDataTest, CalculateEditTextSizeTable) {
  TkxCanvas* canvas = GetScreenCanvas();
  // The expected sizes are measured on this canvas, so it needs the style's font before the next
  // lines.
  canvas->SetFont(style->Font());
  const int zg = canvas->TextHeight("Zg");
  const int abc = canvas->TextWidth("abc");
  const int wide = canvas->TextWidth("abcdef abcdef");
  struct Case {
    const char* name;
    AnsiString text;
    int maxLines, width;
    unsigned flags;
    bool margins, zeroHeight, inplace;
    TSize expected;
  };
  // A width of -1 leaves the width free and a line count of 0 sets no limit. With a free width the
  // widest row sets cx, but the height stays one row even for two lines of text. A requested width
  // is returned unchanged and makes the text wrap, even with tlfSingleLine. The frame adds 4 to
  // the height, or 2 in place, and margins add 3 to the width. Empty text keeps the height of one
  // row unless zero height is allowed.
  const Case cases[] = {
      {"single line, free width", "abc", 0, -1, tlfSingleLine, false, false, false,
       TSize(abc, zg + 4)},
      {"single line with margins", "abc", 0, -1, tlfSingleLine, true, false, false,
       TSize(abc + 3, zg + 4)},
      {"empty single line", "", 0, -1, tlfSingleLine, false, false, false, TSize(0, zg + 4)},
      {"free width, widest row", "abc\r\nabcdef abcdef", 0, -1, 0, false, false, false,
       TSize(wide, zg + 4)},
      {"free width cut to one row", "abc\r\nabcdef abcdef", 1, -1, 0, false, false, false,
       TSize(abc, zg + 4)},
      {"requested width wraps", "abcdef abcdef", 0, abc * 3, tlfSingleLine, false, false, false,
       TSize(abc * 3, 2 * zg + 4)},
      {"requested width, in place", "abcdef abcdef", 0, abc * 3, tlfSingleLine, false, false, true,
       TSize(abc * 3, 2 * zg + 2)},
      {"requested width, one line at most", "abcdef abcdef", 1, abc * 3, tlfSingleLine, false,
       false, false, TSize(abc * 3, zg + 4)},
      {"empty text", "", 0, 50, 0, false, false, false, TSize(50, zg + 4)},
      {"empty text, zero height", "", 0, 50, 0, false, true, false, TSize(50, 0)},
      {"no room", "abc", 0, 0, 0, false, false, false, TSize(0, zg + 4)},
      {"no room, empty, zero height", "", 0, 0, 0, false, true, false, TSize(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = ViewData(c.inplace);
    if (c.zeroHeight) data->PaintOptions |= epoAllowZeroHeight;
    // No expected size is negative, so a field the function failed to write would show up as -1.
    TSize size(-1, -1);
    TkxEditSizeProperties request;
    request.MaxLineCount = c.maxLines;
    request.Width = c.width;
    CalculateEditTextSize(canvas, data.get(), c.text, size, c.margins, request, c.flags);
    EXPECT_EQ(size.cx, c.expected.cx);
    EXPECT_EQ(size.cy, c.expected.cy);
  }
}

// The size the base needs is its frame and buttons; a glyph taller than the
// content corrects the height of an editor with an inner control or in place.
TEST_F(EditViewDataTest, EditSizeOfFrameButtonsAndGlyphs) {
  // Without hot tracking ebsSingle is 1 pixel wide on each side, which gives the 1s in the sum
  // below.
  style->SetHotTrack(false);
  style->SetTransparentBorder(false);
  style->SetBorderStyle(ebsSingle);
  AddButton(10, false);
  AddButton(12, true);
  TkxEditSizeProperties request;
  TSize size(-1, -1);
  props->GetEditSize(GetScreenCanvas(), style, false, Variant(), request, size);
  EXPECT_EQ(size.cx, 1 + 12 + 10 + 1);
  // Only the top and bottom border: the buttons add to the width but not to the height.
  EXPECT_EQ(size.cy, 2);
  // Width 0 lets the glyph decide: 8 pixels plus the reserve of 4.
  TkxEditButton* glyphButton = AddButton(0, false, bkGlyph);
  glyphButton->Glyph()->SetSize(8, 15);
  TSize inplace(-1, -1);
  props->GetEditSize(GetScreenCanvas(), style, true, Variant(), request, inplace);
  // In place: no border, the glyph and the 3D button's content reserve.
  EXPECT_EQ(inplace.cy, 15 + 4);
  EXPECT_EQ(inplace.cx, 12 + 10 + 8 + 4);
}

// ---------------------------------------------------------------------------
// The button collection

class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

class EditButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    props = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
    props->OnPropertiesChanged = TNotifyEvent(&counter, &TChangeCounter::Changed);
  }
  // Runs before the fixture's members are destroyed, so the counter still exists if freeing the
  // properties sends a notification.
  void TearDown() override { FreeAndNil(props); }

  TkxCustomEditProperties* props = nullptr;
  TChangeCounter counter;
  // A short name for the counter's field. Members are initialised in declaration order, so it has
  // to stay below counter.
  int& changes = counter.count;
};

TEST_F(EditButtonsTest, DefaultIsExclusiveAndWritesSignalChanges) {
  TkxEditButtons* buttons = props->Buttons();
  for (int i = 0; i < 3; ++i) buttons->Add();
  EXPECT_FALSE(buttons->Items(0)->Default()) << "only at design time";
  EXPECT_EQ(props->GetSupportedOperations(), esoEditingButtons);
  buttons->Items(0)->SetDefault(true);
  // Setting up signals changes too, so the count is reset before the write under test.
  changes = 0;
  buttons->Items(2)->SetDefault(true);
  EXPECT_FALSE(buttons->Items(0)->Default());
  EXPECT_FALSE(buttons->Items(1)->Default());
  EXPECT_TRUE(buttons->Items(2)->Default());
  // The new default also clears the old one, so the test asks only that a signal came, not how
  // many.
  EXPECT_GT(changes, 0);
  changes = 0;
  buttons->Items(2)->SetDefault(true);
  buttons->Items(1)->SetKind(bkDown);
  EXPECT_EQ(changes, 0) << "unchanged values signal nothing";
  buttons->Items(1)->SetVisible(false);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(buttons->VisibleCount(), 2);
}

TEST_F(EditButtonsTest, NegativeWidthRefusesLaterWrites) {
  TkxEditButton* b = props->Buttons()->Add();
  b->SetWidth(12);
  EXPECT_EQ(b->Width(), 12);
  b->SetWidth(-3);
  EXPECT_EQ(b->Width(), -3);
  // Once the width is negative, neither a positive width nor 0 replaces it.
  b->SetWidth(20);
  b->SetWidth(0);
  EXPECT_EQ(b->Width(), -3);
}

TEST_F(EditButtonsTest, AssignCopiesAllValuesInOneChange) {
  TkxEditButton* a = props->Buttons()->Add();
  // Has no change handler, so filling its button leaves the count alone.
  auto* other = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  TkxEditButton* src = other->Buttons()->Add();
  src->SetDefault(true);
  src->SetKind(bkGlyph);
  src->SetLeftAlignment(true);
  src->SetTextColor(clRed);
  src->SetVisible(false);
  src->SetWidth(17);
  src->Glyph()->SetSize(5, 6);
  changes = 0;
  a->Assign(src);
  // Six values and a glyph are copied, but listeners hear of it once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(a->Default());
  EXPECT_EQ(a->Kind(), bkGlyph);
  EXPECT_TRUE(a->LeftAlignment());
  EXPECT_EQ(a->TextColor(), clRed);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->Width(), 17);
  EXPECT_EQ(a->Glyph()->Width(), 5);
  // The properties copy their buttons.
  changes = 0;
  props->Assign(other);
  EXPECT_EQ(changes, 1);
  // The fixture frees only props, so the second set has to be freed here.
  FreeAndNil(other);
}

TEST_F(EditButtonsTest, ViewInfoRepaintsOnlyWhatChanged) {
  TkxEditButtonViewInfo a, b;
  a.Bounds = b.Bounds = TRect(5, 2, 20, 18);
  // Takes over the region and frees it, so each check needs a newly made one. No change is
  // reported as an empty region, not as a null pointer.
  auto empty = [](TkxRegion* r) {
    RECT box;
    const bool result = GetRgnBox(r->Handle(), &box) == NULLREGION;
    r->Free();
    return result;
  };
  EXPECT_TRUE(empty(a.GetUpdateRegion(&b)));
  b.Kind = bkGlyph;  // not among the compared values
  EXPECT_TRUE(empty(a.GetUpdateRegion(&b)));
  b.State = ebsHot;
  TkxRegion* r = a.GetUpdateRegion(&b);
  RECT box;
  // One changed state repaints the whole button, as a single rectangle equal to its bounds.
  EXPECT_EQ(GetRgnBox(r->Handle(), &box), SIMPLEREGION);
  EXPECT_EQ(TRect(box), a.Bounds);
  r->Free();
  // The state is put back so that NativeState is the only compared value that differs.
  b.State = a.State;
  b.NativeState = 3;
  EXPECT_FALSE(empty(a.GetUpdateRegion(&b)));
  // Assign copies NativeState as well; otherwise the button would be repainted on every
  // comparison.
  a.Assign(&b);
  EXPECT_TRUE(empty(a.GetUpdateRegion(&b)));
}

}  // namespace
