// The advanced combo box: the border, frame colour and button choices as
// tables, the frame it paints probed pixel by pixel (classic painting, with
// UseXPThemes off), the themed frame through the recording theme library, and
// the subclassed edit and drop-down list of a real window under Wine with the
// list's horizontal extent following the widest item.
#include "KlACtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeThemeLibrary.h"
#include "Forms.h"
#include "PixelSurface.h"

// Named: the folder's test sources may be compiled joined.
namespace advanced_combo_test {

using namespace kl;
using fixtures::FakeThemeLibrary;
using fixtures::PixelSurface;

// With flat off, the result is fbtSunken whatever the two types say. With flat on, the active flag
// picks activeType or inactiveType. Row 2 of the table (flat, not active, fbtSunken,
// fbtSunkenOuter) therefore gives fbtSunkenOuter, and row 3 with active set gives fbtSunken.
TEST(ComboFrameRules, BorderTypeTable) {
  struct Row {
    bool flat, active;
    TKlFlatBorderType activeType, inactiveType, expected;
  } rows[] = {
      {false, false, fbtRaised, fbtBump, fbtSunken},
      {false, true, fbtRaised, fbtBump, fbtSunken},
      {true, false, fbtSunken, fbtSunkenOuter, fbtSunkenOuter},
      {true, true, fbtSunken, fbtSunkenOuter, fbtSunken},
      {true, true, fbtEtched, fbtNone, fbtEtched},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ComboBorderType(r.flat, r.active, r.activeType, r.inactiveType), r.expected)
        << r.flat << r.active;
}

TEST(ComboFrameRules, FrameColourAndButtonLook) {
  // The window colour is swapped for the button face, while another colour such as clRed passes
  // through unchanged. The look table below relies on the same swap for its fill column.
  EXPECT_EQ(ComboFrameColor(clWindow), clBtnFace);
  EXPECT_EQ(ComboFrameColor(clRed), clRed);
  // Transparent outranks the other flags: the fill stays the box colour without the clBtnFace
  // swap, there is no frame, and Hot stays off even with active and dropped set.
  struct Row {
    TColor box;
    bool transparent, flat, thin, active, dropped;
    TColor fill;
    TKlComboButtonFrame frame;
    bool hot;
  } rows[] = {
      {clWindow, false, false, true, false, false, clBtnFace, cbfButton, false},
      {clWindow, true, false, true, false, false, clWindow, cbfNone, false},
      {clWindow, true, true, true, true, true, clWindow, cbfNone, false},
      {clYellow, false, true, true, false, false, clYellow, cbfSingle, false},
      // A flat button shows its 3D frame while the list is down.
      {clYellow, false, true, true, false, true, clYellow, cbfButton, false},
      // Only a thick frame lights up.
      {clWindow, false, false, false, true, false, clBtnFace, cbfButton, true},
      {clWindow, false, false, true, true, false, clBtnFace, cbfButton, false},
  };
  for (const Row& r : rows) {
    TKlComboButtonLook look =
        ComboButtonLook(r.box, r.transparent, r.flat, r.thin, r.active, r.dropped);
    // The distance from the start of the table is the row index, so a failing expectation names
    // its row.
    SCOPED_TRACE(std::to_string(&r - rows));
    EXPECT_EQ(look.Fill, r.fill);
    EXPECT_EQ(look.Frame, r.frame);
    EXPECT_EQ(look.Hot, r.hot);
    // Down repeats the dropped flag in every row, the transparent one included, which is why the
    // table has no column for it.
    EXPECT_EQ(look.Down, r.dropped);
  }
  // The four calls fix the precedence of the arguments: a false first argument gives 4 even with
  // the others set, then the second gives 3, then the third gives 2, and 1 is what remains.
  EXPECT_EQ(ComboButtonThemeState(false, true, true), 4);
  EXPECT_EQ(ComboButtonThemeState(true, true, true), 3);
  EXPECT_EQ(ComboButtonThemeState(true, false, true), 2);
  EXPECT_EQ(ComboButtonThemeState(true, false, false), 1);
  // Worked through: the right edge is 100 - 2 = 98, the left edge 98 - 17 = 81, and the height
  // runs from 2 to 22 - 2 = 20.
  TRect b = ComboButtonRect(TRect(0, 0, 100, 22), 2, 17);
  EXPECT_EQ(b, TRect(81, 2, 98, 20));
}

// The box with its window's destruction open to the tests.
class TTestComboBox : public TKlAdvancedComboBox {
  KL_CLASS(TTestComboBox, TKlAdvancedComboBox)
 public:
  using TKlAdvancedComboBox::DestroyHandle;
  using TKlAdvancedComboBox::TKlAdvancedComboBox;
};

// Gives each test a box on a form, with the box's window left for the test to create, because some
// properties have to be set before it exists. The form owns the box, so TearDown frees just the
// form; a test that frees the form itself must null the pointer.
class AdvancedComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    box = Create<TTestComboBox>(form);
    // Themes go off before a window can exist, so the pixel tests see the classic painting
    // whatever theme the system runs.
    box->SetUseXPThemes(false);
    box->SetParent(form);
    box->SetBounds(10, 10, 120, 22);
  }
  void TearDown() override {
    if (form) form->Free();
  }
  // In the box's own coordinates, not the form's. With a scroll bar 17 pixels wide, the 120 by 22
  // box has its button at (101, 2, 118, 20).
  TRect Button() const {
    return ComboButtonRect(TRect(0, 0, box->Width(), box->Height()), 2,
                           GetSystemMetrics(SM_CXVSCROLL));
  }
  // The box's frame on a surface of its size.
  std::unique_ptr<PixelSurface> Frame(bool WithButton = true) {
    // Pixels that nothing paints keep the surface's starting colour, RGB(1, 2, 3), which later
    // checks use as proof that an area was left alone.
    auto s = std::make_unique<PixelSurface>(box->Width(), box->Height());
    box->DrawFrameTo(s->DC(), WithButton);
    return s;
  }
  // The two-pixel ring left of the button, as drawn by DrawFlatBorder itself.
  static bool SameBorder(const PixelSurface& a, const PixelSurface& b, int right) {
    // Columns from right onwards are skipped because the button may be painted there. Both
    // surfaces must have the same size, since the bounds come from a alone.
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < right; ++x) {
        bool ring = x < 2 || y < 2 || y >= a.Height() - 2;
        if (ring && a.At(x, y) != b.At(x, y)) return false;
      }
    return true;
  }
  // Takes size and colour from the box as it is now, so it has to be called under the same
  // settings as the frame it is compared with.
  std::unique_ptr<PixelSurface> Reference(TKlFlatBorderType Type) {
    auto s = std::make_unique<PixelSurface>(box->Width(), box->Height());
    DrawFlatBorder(s->DC(), TRect(0, 0, box->Width(), box->Height()), box->Color(), AllBorderSides,
                   Type);
    return s;
  }

  TForm* form = nullptr;
  TTestComboBox* box = nullptr;
};

// Each row names the border expected and another that must not match. Without the second check, a
// comparison that cannot tell the two borders apart would pass as well.
TEST_F(AdvancedComboTest, TheBorderFollowsFlatFocusAndMouse) {
  box->HandleNeeded();
  struct Row {
    bool flat, mouse, focus;
    TKlFlatBorderType expected, other;
  } rows[] = {
      {false, false, false, fbtSunken, fbtRaisedOuter},
      {false, true, false, fbtSunken, fbtRaisedOuter},
      {true, false, false, fbtRaisedOuter, fbtSunken},
      {true, true, false, fbtSunken, fbtRaisedOuter},
      {true, false, true, fbtSunken, fbtRaisedOuter},
  };
  box->SetActiveBorderType(fbtSunken);
  box->SetInactiveBorderType(fbtRaisedOuter);
  int right = Button().Left;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(&r - rows));
    box->SetFlat(r.flat);
    // The mouse messages are sent straight to the control, so the result does not depend on where
    // the real cursor is.
    box->Perform(r.mouse ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(box->MouseOver(), r.mouse);
    // Focus needs a visible window, so the form is shown just for this row. The row stands last
    // because nothing takes the focus away again.
    if (r.focus) {
      form->Show();
      box->SetFocus();
      ASSERT_TRUE(box->HasFocus());
    }
    auto drawn = Frame();
    EXPECT_TRUE(SameBorder(*drawn, *Reference(r.expected), right));
    EXPECT_FALSE(SameBorder(*drawn, *Reference(r.other), right));
  }
}

// The three looks are set on one box and build on each other: the flat setting is still on when
// the button becomes transparent, so the last part also shows that transparent wins over flat.
TEST_F(AdvancedComboTest, ButtonFillsAndFrames) {
  box->HandleNeeded();
  TRect b = Button();
  COLORREF face = ColorToRGB(clBtnFace);
  // In the window colour: the button face, with a shaded 3D frame.
  auto plain = Frame();
  EXPECT_EQ(plain->At(b.Left + 2, b.Top + 2), face);
  // A reference button drawn by the shared routine. Two opposite corners are compared, one from
  // the lit and one from the shaded side, and the check against the face colour proves there is an
  // edge to see.
  PixelSurface threeD(box->Width(), box->Height());
  DrawButtonFrameEx(threeD.DC(), b, false, false, clBtnFace, true);
  EXPECT_EQ(plain->At(b.Left, b.Top), threeD.At(b.Left, b.Top));
  EXPECT_EQ(plain->At(b.Right - 1, b.Bottom - 1), threeD.At(b.Right - 1, b.Bottom - 1));
  EXPECT_NE(plain->At(b.Left, b.Top), face);

  // Flat, list closed: a one-pixel frame in the frame colour.
  box->SetBtnFlat(true);
  auto flat = Frame();
  // The top and bottom edges are checked along their full width, the two sides at one pixel each.
  for (int x = b.Left; x < b.Right; ++x) {
    EXPECT_EQ(flat->At(x, b.Top), face) << x;
    EXPECT_EQ(flat->At(x, b.Bottom - 1), face) << x;
  }
  EXPECT_EQ(flat->At(b.Left, b.Top + 3), face);
  EXPECT_EQ(flat->At(b.Right - 1, b.Top + 3), face);

  // Transparent: the box colour throughout, only the arrow drawn.
  COLORREF boxColor = RGB(200, 220, 240);
  box->SetColor(static_cast<TColor>(boxColor));
  box->Font()->SetColor(static_cast<TColor>(RGB(90, 0, 0)));
  box->SetBtnTransparent(true);
  auto clear = Frame();
  TPoint origin;
  ASSERT_TRUE(ArrowBoxOrigin(adDown, b, true, origin));
  std::vector<TRect> lines = ArrowLines(adDown, origin);
  // Each arrow line is a rectangle whose right and bottom edges lie outside it, hence the strict
  // comparisons.
  auto onArrow = [&](int x, int y) {
    for (const TRect& l : lines)
      if (x >= l.Left && x < l.Right && y >= l.Top && y < l.Bottom) return true;
    return false;
  };
  // Guards the loop below: if no line fell inside the button, the arrow checks would never run and
  // the test would pass without an arrow.
  int arrowPixels = 0;
  for (int y = b.Top; y < b.Bottom; ++y)
    for (int x = b.Left; x < b.Right; ++x) {
      if (onArrow(x, y)) {
        EXPECT_EQ(clear->At(x, y), RGB(90, 0, 0)) << x << "," << y;
        ++arrowPixels;
      } else {
        EXPECT_EQ(clear->At(x, y), boxColor) << x << "," << y;
      }
    }
  EXPECT_GT(arrowPixels, 0);

  // Without the button only the border is painted.
  auto bare = Frame(false);
  EXPECT_EQ(bare->At(b.Left + 2, b.Top + 2), RGB(1, 2, 3));
}

TEST_F(AdvancedComboTest, ThemedFramesComeFromTheTheme) {
  FakeThemeLibrary fake;
  // Bound before the window is created, because the box opens its theme handle along with the
  // window and that call has to reach the fake.
  fake.Bind();
  box->SetUseXPThemes(true);
  box->HandleNeeded();
  ASSERT_NE(box->Theme(), nullptr);
  EXPECT_EQ(fake.ClassOf(box->Theme()), "EDIT");
  fake.log.clear();
  auto drawn = Frame();
  int w = box->Width(), h = box->Height(), sb = GetSystemMetrics(SM_CXVSCROLL);
  // The edit frame covers the whole box and is drawn first, the button second. The button is inset
  // by one pixel here, not by two as in classic painting: 120 by 22 with a 17 pixel scroll bar
  // gives (102, 1, 119, 21).
  std::vector<std::string> expected = {
      "DrawThemeBackground EDIT 0 0 (0,0," + std::to_string(w) + "," + std::to_string(h) + ") nil",
      "DrawThemeBackground COMBOBOX 1 1 (" + std::to_string(w - 1 - sb) + ",1," +
          std::to_string(w - 1) + "," + std::to_string(h - 1) + ") nil"};
  EXPECT_EQ(fake.Calls("DrawThemeBackground"), expected);
  EXPECT_EQ(drawn->At(0, 0), RGB(1, 2, 3));  // no flat border over the theme
  // Disabled, the button's state is 4.
  box->SetEnabled(false);
  // Emptied so that the count of two below covers the disabled frame alone.
  fake.log.clear();
  Frame();
  ASSERT_EQ(fake.Calls("DrawThemeBackground").size(), 2u);
  // The prefix of 34 characters stops at the opening bracket, leaving out the rectangle that was
  // already compared above.
  EXPECT_EQ(fake.Calls("DrawThemeBackground")[1].substr(0, 34),
            "DrawThemeBackground COMBOBOX 1 4 (");
  // The handle goes with the window.
  fake.log.clear();
  box->DestroyHandle();
  EXPECT_EQ(box->Theme(), nullptr);
  EXPECT_EQ(fake.Calls("CloseThemeData"), std::vector<std::string>{"CloseThemeData EDIT"});
}

// Counts the messages the subclassed children pass on.
class TChildRecorder : public TObject {
  KL_CLASS(TChildRecorder, TObject)
 public:
  void Edit(TMessage& m) { edit.push_back(m.Msg); }
  void List(TMessage& m) { list.push_back(m.Msg); }
  // Adds one for each equal entry; the comparison yields 0 or 1.
  int Count(const std::vector<UINT>& v, UINT msg) const {
    int n = 0;
    for (UINT m : v) n += m == msg;
    return n;
  }
  std::vector<UINT> edit, list;
};

// Follows the edit and the list through two windows of the same box: subclassed on creation, still
// working as before, reporting up to their destruction, then silent once the box is gone.
TEST_F(AdvancedComboTest, TheChildrenAreSubclassedWhileTheyLive) {
  // Created apart from the form because the event handlers point to it; it has to outlive both box
  // and form and is freed last.
  TChildRecorder* rec = Create<TChildRecorder>();
  box->OnEditWindowMessage = TKlWindowMessageEvent(rec, &TChildRecorder::Edit);
  box->OnListWindowMessage = TKlWindowMessageEvent(rec, &TChildRecorder::List);
  box->HandleNeeded();
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the structure's size is filled in first.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box->Handle(), &info));
  EXPECT_EQ(box->EditWindow(), info.hwndItem);
  EXPECT_EQ(box->ListWindow(), info.hwndList);
  // A window starts with the procedure of its class, so a different one on the window shows that
  // it has been subclassed.
  EXPECT_NE(GetWindowLongPtrA(info.hwndList, GWLP_WNDPROC),
            GetClassLongPtrA(info.hwndList, GCLP_WNDPROC));
  EXPECT_NE(GetWindowLongPtrA(info.hwndItem, GWLP_WNDPROC),
            GetClassLongPtrA(info.hwndItem, GCLP_WNDPROC));
  // Both still work as their classes do.
  SetWindowTextA(info.hwndItem, "typed");
  EXPECT_EQ(box->Text(), "typed");
  box->Items()->Add("one");
  EXPECT_EQ(SendMessageA(info.hwndList, LB_GETCOUNT, 0, 0), 1);

  constexpr UINT probe = WM_USER + 77;
  // An exact count of one shows that the handler runs once per message, so a child subclassed
  // twice would be noticed.
  SendMessageA(info.hwndItem, probe, 0, 0);
  EXPECT_EQ(rec->Count(rec->edit, probe), 1);
  SendMessageA(info.hwndList, probe, 0, 0);
  EXPECT_EQ(rec->Count(rec->list, probe), 1);

  box->DestroyHandle();
  EXPECT_EQ(box->EditWindow(), nullptr);
  EXPECT_EQ(box->ListWindow(), nullptr);
  // The children still report WM_DESTROY, so the subclassing must not be taken off before that
  // message arrives.
  EXPECT_EQ(rec->Count(rec->edit, WM_DESTROY), 1);
  EXPECT_EQ(rec->Count(rec->list, WM_DESTROY), 1);
  size_t editSeen = rec->edit.size(), listSeen = rec->list.size();

  // A new window is subclassed again; freeing the box lets go of it and
  // no handler runs afterwards.
  box->HandleNeeded();
  ASSERT_NE(box->EditWindow(), nullptr);
  ASSERT_NE(box->ListWindow(), nullptr);
  // Kept in a local, since the box cannot be asked for it after Free.
  HWND list = box->ListWindow();
  box->Free();
  box = nullptr;
  EXPECT_FALSE(IsWindow(list));
  // Cleared between freeing the box and freeing the form, so an entry found afterwards could only
  // come from a handler that outlived its box.
  rec->edit.clear();
  rec->list.clear();
  form->Free();
  // Tells TearDown that the form is already gone.
  form = nullptr;
  EXPECT_TRUE(rec->edit.empty());
  EXPECT_TRUE(rec->list.empty());
  EXPECT_GT(editSeen, 0u);
  EXPECT_GT(listSeen, 0u);
  rec->Free();
}

// This style has no edit child, so a null EditWindow is a normal state that callers must expect,
// while the list is subclassed all the same.
TEST_F(AdvancedComboTest, AFixedListHasNoEditToSubclass) {
  box->SetStyle(csDropDownList);
  box->HandleNeeded();
  EXPECT_EQ(box->EditWindow(), nullptr);
  EXPECT_NE(box->ListWindow(), nullptr);
}

// The width of Text followed by "W" in the box's font.
int TextWidthW(TKlAdvancedComboBox* box, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, box->Font()->Handle());
  std::string s = text + "W";
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
  // The old font goes back first: a DC should not be deleted while the box's font is still
  // selected into it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

TEST_F(AdvancedComboTest, TheListsHorizontalExtentFollowsTheWidestItem) {
  // Set before the window is created, so the list is made with WS_HSCROLL.
  box->SetHorizontalScroll(true);
  box->HandleNeeded();
  HWND list = box->ListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_HSCROLL);
  auto extent = [&] { return static_cast<int>(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0)); };

  box->Items()->Add("short");
  EXPECT_EQ(extent(), TextWidthW(box, "short"));
  box->Items()->Add("a much longer item");
  EXPECT_EQ(extent(), TextWidthW(box, "a much longer item"));
  // The items are now "mid length", "short", "a much longer item". Delete(0) removes a narrower
  // one; after it the widest stands at index 1, and deleting that forces a new measurement of what
  // is left.
  box->Items()->Insert(0, "mid length");
  EXPECT_EQ(extent(), TextWidthW(box, "a much longer item"));
  // Deleting a narrower item keeps it, the widest one recomputes it.
  box->Items()->Delete(0);
  EXPECT_EQ(extent(), TextWidthW(box, "a much longer item"));
  box->Items()->Delete(1);
  EXPECT_EQ(extent(), TextWidthW(box, "short"));
  box->Items()->Clear();
  // With no items the extent has to fall back to 0, or the empty list would keep the width of
  // items that are gone.
  EXPECT_EQ(extent(), 0);
  EXPECT_EQ(box->WidestItem(), 0);
}

// The property is left at its default here; adding a wide item must then neither set an extent nor
// give the list a scroll bar.
TEST_F(AdvancedComboTest, WithoutHorizontalScrollTheExtentIsLeftAlone) {
  box->HandleNeeded();
  box->Items()->Add("a much longer item");
  EXPECT_EQ(SendMessageA(box->ListWindow(), LB_GETHORIZONTALEXTENT, 0, 0), 0);
  EXPECT_FALSE(GetWindowLongPtrA(box->ListWindow(), GWL_STYLE) & WS_HSCROLL);
}

TEST_F(AdvancedComboTest, TheWindowHasNoBorderOfItsOwn) {
  box->HandleNeeded();
  EXPECT_FALSE(GetWindowLongPtrA(box->Handle(), GWL_STYLE) & WS_BORDER);
  EXPECT_FALSE(GetWindowLongPtrA(box->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // A result of 1 tells Windows the background is dealt with, so it does no erasing of its own.
  EXPECT_EQ(box->Perform(WM_ERASEBKGND, 0, 0), 1);
}

}  // namespace advanced_combo_test
