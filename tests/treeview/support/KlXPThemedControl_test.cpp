// Binding the visual-styles library through a replaceable loader, and the
// themed control base: its theme handle through window creation,
// re-creation and destruction, the theme-change message, and the themed
// border it paints in the non-client area. The exact calls into the library
// are checked through the recording fake; the real library under Wine only
// by a smoke test. The forms unit is started for the whole program.
#include "KlXPThemedControl.h"

#include <gtest/gtest.h>

#include "FakeThemeLibrary.h"
#include "Forms.h"
#include "StartupTable.h"

// Named: the folder's test sources may be compiled joined.
namespace themed_control_test {

using namespace kl;
using fixtures::FakeThemeLibrary;
using fixtures::RectText;
using Strings = std::vector<std::string>;

// A themed control of the class list "TREEVIEW", with scroll bars on request.
class TThemedProbe : public TKlXPThemedControl {
  KL_CLASS(TThemedProbe, TKlXPThemedControl)
 public:
  using TKlXPThemedControl::TKlXPThemedControl;
  DWORD extraStyle = 0;

 protected:
  WideString GetThemedClassName() override { return L"TREEVIEW"; }
  void CreateParams(TCreateParams& Params) override {
    TKlXPThemedControl::CreateParams(Params);
    Params.Style |= extraStyle;
  }
};

class ThemedControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    control = Create<TThemedProbe>(form);
    control->SetParent(form);
    control->SetBounds(10, 10, 120, 80);
  }
  void TearDown() override {
    if (form) form->Free();
  }
  // Binds the fake and forgets what binding logged.
  void Bind(FakeThemeLibrary& f) {
    f.Bind();
    f.log.clear();
  }

  FakeThemeLibrary fake;
  TForm* form = nullptr;
  TThemedProbe* control = nullptr;
};

// --- binding

TEST(KlUxThemeBinding, LooksUpEveryEntryByNameOnNT51AndLater) {
  struct Row {
    DWORD platform, major, minor;
    FakeThemeLibrary::TKind kind;
    bool loads, available;
  } rows[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, FakeThemeLibrary::fkRecording, true, true},
      {VER_PLATFORM_WIN32_NT, 6, 0, FakeThemeLibrary::fkRecording, true, true},
      {VER_PLATFORM_WIN32_NT, 5, 0, FakeThemeLibrary::fkRecording, false, false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, FakeThemeLibrary::fkRecording, false, false},
      {VER_PLATFORM_WIN32_NT, 10, 0, FakeThemeLibrary::fkNoLibrary, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.platform) + " " + std::to_string(r.major) + "." +
                 std::to_string(r.minor) + " kind " + std::to_string(r.kind));
    FakeThemeLibrary f(r.kind);
    f.platform = r.platform;
    f.major = r.major;
    f.minor = r.minor;
    f.Bind();
    EXPECT_EQ(f.loads, r.loads ? Strings{"uxtheme.dll"} : Strings{});
    EXPECT_EQ(ThemesAvailable(), r.available);
    EXPECT_EQ(ThemeLibrary(), r.available ? FakeThemeLibrary::Module() : nullptr);
    if (r.available) {
      // All 47 names, one by one in their order; the missing ones stay empty.
      ASSERT_EQ(f.lookups.size(), 47u);
      for (int i = 0; i < KlThemeEntryCount; ++i) EXPECT_EQ(f.lookups[i], KlThemeEntryNames[i]);
      EXPECT_STREQ(KlThemeEntryNames[kteGetCurrentThemeName], "GetCurrentThemeName");
      EXPECT_NE(ThemeEntry(kteOpenThemeData), nullptr);
      EXPECT_NE(ThemeEntry(kteDrawThemeEdge), nullptr);
      EXPECT_EQ(ThemeEntry(kteIsThemeActive), nullptr);
      EXPECT_EQ(ThemeEntry(kteSetWindowTheme), nullptr);
      EXPECT_FALSE(IsThemeActive());  // a missing entry answers without a call
    } else {
      EXPECT_TRUE(f.lookups.empty());
      EXPECT_EQ(ThemeEntry(kteOpenThemeData), nullptr);
      EXPECT_EQ(OpenThemeData(nullptr, L"BUTTON"), nullptr);
      EXPECT_EQ(CloseThemeData(nullptr), E_NOTIMPL);
    }
    UnbindThemeLibrary();
    EXPECT_FALSE(ThemesAvailable());
    EXPECT_EQ(ThemeEntry(kteOpenThemeData), nullptr);
  }
}

TEST(KlUxThemeBinding, TheSystemsLibraryOpensAndDrawsARealTheme) {
  // Wine's own theme is active in the test prefix: a smoke test only.
  TStartupTable units({KlUxThemeUnit});
  units.Initialize();
  ASSERT_TRUE(ThemesAvailable());
  EXPECT_NE(ThemeLibrary(), nullptr);
  EXPECT_NE(ThemeEntry(kteIsThemeActive), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP bmp =
      CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int i = 0; i < 40 * 20; ++i) bits[i] = 0x00123456;
  // A push button (theme part 1) in its normal state (1).
  EXPECT_EQ(DrawThemeBackgroundByClass(L"BUTTON", dc, 1, 1, TRect(0, 0, 40, 20), nullptr), S_OK);
  GdiFlush();
  int changed = 0;
  for (int i = 0; i < 40 * 20; ++i) changed += bits[i] != 0x00123456;
  EXPECT_GT(changed, 0);
  EXPECT_EQ(DrawThemeBackgroundByClass(L"NO-SUCH-CLASS", dc, 1, 1, TRect(0, 0, 40, 20), nullptr),
            E_NOTIMPL);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  units.Finalize();
  EXPECT_FALSE(ThemesAvailable());
}

TEST(KlUxThemeBinding, DrawThemeBackgroundByClassClosesTheThemeInEveryCase) {
  FakeThemeLibrary f;
  f.Bind();
  f.log.clear();
  HDC dc = CreateCompatibleDC(nullptr);
  TRect r(1, 2, 30, 40), clip(0, 0, 10, 10);
  EXPECT_EQ(DrawThemeBackgroundByClass(L"COMBOBOX", dc, 3, 4, r, &clip), S_OK);
  EXPECT_EQ(f.log, (Strings{"OpenThemeData COMBOBOX",
                            "DrawThemeBackground COMBOBOX 3 4 (1,2,30,40) (0,0,10,10)",
                            "CloseThemeData COMBOBOX"}));
  EXPECT_EQ(f.windows.begin()->second, nullptr);  // opened without a window

  f.log.clear();
  f.drawingRaises = true;
  EXPECT_THROW(DrawThemeBackgroundByClass(L"BUTTON", dc, 1, 2, r, nullptr), std::runtime_error);
  EXPECT_EQ(f.log,
            (Strings{"OpenThemeData BUTTON", "DrawThemeBackground BUTTON 1 2 (1,2,30,40) nil",
                     "CloseThemeData BUTTON"}));

  f.log.clear();
  f.failing.insert(L"EDIT");
  EXPECT_EQ(DrawThemeBackgroundByClass(L"EDIT", dc, 1, 1, r, nullptr), E_NOTIMPL);
  EXPECT_EQ(f.log, Strings{"OpenThemeData EDIT"});
  DeleteDC(dc);
}

// --- the theme handle

TEST_F(ThemedControlTest, WithoutTheLibraryNoThemeIsApplied) {
  FakeThemeLibrary none(FakeThemeLibrary::fkNoLibrary);
  none.Bind();
  EXPECT_FALSE(ThemesAvailable());
  EXPECT_TRUE(control->UseXPThemes());
  HWND wnd = control->Handle();
  EXPECT_EQ(control->Theme(), nullptr);
  EXPECT_FALSE(control->IsThemeApplied());
  // Without the library the switch only stores the value: no re-creation.
  control->SetUseXPThemes(false);
  EXPECT_FALSE(control->UseXPThemes());
  EXPECT_EQ(control->WindowHandle(), wnd);
  control->SetUseXPThemes(true);
  EXPECT_EQ(control->WindowHandle(), wnd);
  EXPECT_FALSE(control->IsThemeApplied());
}

TEST_F(ThemedControlTest, TheThemeIsOpenedForEachWindowAndClosedWithIt) {
  Bind(fake);
  EXPECT_TRUE(ThemesAvailable());        // only the eight entries the family calls
  EXPECT_EQ(control->Theme(), nullptr);  // no window yet
  HWND wnd = control->Handle();
  EXPECT_EQ(fake.log, Strings{"OpenThemeData TREEVIEW"});
  ASSERT_TRUE(control->IsThemeApplied());
  EXPECT_EQ(fake.windows[control->Theme()], wnd);

  // A re-created window gets a theme of its own.
  fake.log.clear();
  HTHEME first = control->Theme();
  control->RecreateWnd();
  EXPECT_NE(control->WindowHandle(), wnd);
  EXPECT_EQ(fake.log, (Strings{"CloseThemeData TREEVIEW", "OpenThemeData TREEVIEW"}));
  EXPECT_NE(control->Theme(), first);
  EXPECT_EQ(fake.windows[control->Theme()], control->WindowHandle());

  // Freeing the control closes the theme of its window.
  fake.log.clear();
  form->Free();
  form = nullptr;
  EXPECT_EQ(fake.log, Strings{"CloseThemeData TREEVIEW"});
}

TEST_F(ThemedControlTest, TheSwitchReCreatesTheWindowOnlyWhenItChanges) {
  Bind(fake);
  HWND wnd = control->Handle();
  fake.log.clear();

  control->SetUseXPThemes(true);  // unchanged: nothing at all
  EXPECT_EQ(control->WindowHandle(), wnd);
  EXPECT_TRUE(fake.log.empty());

  control->SetUseXPThemes(false);
  EXPECT_EQ(fake.log, Strings{"CloseThemeData TREEVIEW"});
  EXPECT_NE(control->WindowHandle(), wnd);
  EXPECT_EQ(control->Theme(), nullptr);
  EXPECT_FALSE(control->IsThemeApplied());

  fake.log.clear();
  wnd = control->WindowHandle();
  control->SetUseXPThemes(true);
  EXPECT_NE(control->WindowHandle(), wnd);
  EXPECT_TRUE(control->IsThemeApplied());
  EXPECT_EQ(fake.windows[control->Theme()], control->WindowHandle());
  // Opened for the old window, closed with it, opened for the new one.
  EXPECT_EQ(fake.log, (Strings{"OpenThemeData TREEVIEW", "CloseThemeData TREEVIEW",
                               "OpenThemeData TREEVIEW"}));
}

TEST_F(ThemedControlTest, BeforeTheWindowExistsTheSwitchIsOnlyStored) {
  Bind(fake);
  control->SetUseXPThemes(false);
  control->SetUseXPThemes(true);
  control->SetUseXPThemes(false);
  EXPECT_TRUE(fake.log.empty());
  EXPECT_FALSE(control->HandleAllocated());
  control->HandleNeeded();
  EXPECT_TRUE(fake.log.empty());  // switched off: no theme for the new window
  EXPECT_FALSE(control->IsThemeApplied());

  auto* other = Create<TThemedProbe>(form);
  other->SetParent(form);
  other->SetUseXPThemes(false);
  other->SetUseXPThemes(true);
  EXPECT_TRUE(fake.log.empty());
  other->HandleNeeded();
  EXPECT_EQ(fake.log, Strings{"OpenThemeData TREEVIEW"});
  EXPECT_TRUE(other->IsThemeApplied());
}

TEST_F(ThemedControlTest, AClassListThatDoesNotOpenLeavesTheControlClassic) {
  fake.failing.insert(L"TREEVIEW");
  Bind(fake);
  control->HandleNeeded();
  EXPECT_EQ(fake.log, Strings{"OpenThemeData TREEVIEW"});
  EXPECT_FALSE(control->IsThemeApplied());
  fake.log.clear();
  form->Free();
  form = nullptr;
  EXPECT_TRUE(fake.log.empty());  // nothing to close
}

// --- WM_THEMECHANGED

TEST_F(ThemedControlTest, ThemeChangedReopensTheThemeAndAlwaysAnswersOne) {
  Bind(fake);
  HWND wnd = control->Handle();
  ASSERT_FALSE(IsWindowVisible(form->Handle()));

  fake.log.clear();
  EXPECT_EQ(SendMessageA(wnd, WM_THEMECHANGED, 0, 0), 1);
  EXPECT_EQ(fake.log, (Strings{"CloseThemeData TREEVIEW", "OpenThemeData TREEVIEW"}));
  EXPECT_EQ(control->WindowHandle(), wnd);
  EXPECT_TRUE(control->IsThemeApplied());

  control->SetUseXPThemes(false);
  wnd = control->WindowHandle();
  fake.log.clear();
  EXPECT_EQ(SendMessageA(wnd, WM_THEMECHANGED, 0, 0), 1);
  EXPECT_TRUE(fake.log.empty());
  EXPECT_EQ(control->WindowHandle(), wnd);
  EXPECT_EQ(control->Theme(), nullptr);
}

TEST_F(ThemedControlTest, ThemeChangedWithoutTheLibraryAnswersOne) {
  FakeThemeLibrary none(FakeThemeLibrary::fkNoLibrary);
  none.Bind();
  EXPECT_EQ(SendMessageA(control->Handle(), WM_THEMECHANGED, 0, 0), 1);
  EXPECT_FALSE(control->IsThemeApplied());
}

// --- themed non-client painting

TEST(ThemedBevelStyles, EdgesAndFlagsFollowTheBevelProperties) {
  struct Row {
    TBevelCut inner, outer;
    UINT edge;
  } edges[] = {
      {bvNone, bvNone, 0},
      {bvLowered, bvLowered, BDR_SUNKENINNER | BDR_SUNKENOUTER},
      {bvRaised, bvRaised, BDR_RAISEDINNER | BDR_RAISEDOUTER},
      {bvLowered, bvRaised, BDR_SUNKENINNER | BDR_RAISEDOUTER},
      {bvSpace, bvLowered, BDR_SUNKENOUTER},
  };
  for (const Row& r : edges) EXPECT_EQ(ThemedBevelEdge(r.inner, r.outer), r.edge);
  TBevelEdges all{beLeft, beTop, beRight, beBottom};
  EXPECT_EQ(ThemedBevelFlags(bkTile, all, true), UINT(BF_RECT | BF_ADJUST));
  EXPECT_EQ(ThemedBevelFlags(bkSoft, TBevelEdges{beTop}, true), UINT(BF_TOP | BF_SOFT | BF_ADJUST));
  EXPECT_EQ(ThemedBevelFlags(bkFlat, TBevelEdges{beLeft, beBottom}, false),
            UINT(BF_LEFT | BF_BOTTOM | BF_FLAT | BF_MONO | BF_ADJUST));
  EXPECT_EQ(ThemedBevelFlags(bkNone, TBevelEdges{beRight}, true), UINT(BF_RIGHT | BF_ADJUST));
}

// The client rectangle in the coordinates of the whole window.
RECT ClientInWindow(HWND wnd) {
  RECT c, w;
  GetClientRect(wnd, &c);
  GetWindowRect(wnd, &w);
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  OffsetRect(&c, origin.x - w.left, origin.y - w.top);
  return c;
}

TEST_F(ThemedControlTest, NonClientPaintingWithoutBevelOrBorderIsTheDefaultOnly) {
  Bind(fake);
  control->extraStyle = WS_VSCROLL;
  HWND wnd = control->Handle();
  fake.log.clear();
  SendMessageA(wnd, WM_NCPAINT, 1, 0);
  EXPECT_TRUE(fake.log.empty());
}

TEST_F(ThemedControlTest, ALoweredBevelIsDrawnAsAThemeEdgeAroundTheScrollBar) {
  Bind(fake);
  control->extraStyle = WS_VSCROLL;
  control->SetBevelKind(bkTile);
  control->SetBevelInner(bvLowered);
  control->SetBevelOuter(bvLowered);
  HWND wnd = control->Handle();
  ASSERT_TRUE(control->IsThemeApplied());
  RECT c = ClientInWindow(wnd);
  fake.log.clear();
  SendMessageA(wnd, WM_NCPAINT, 1, 0);
  // Two bevel pixels on each side, and the scroll bar's width on the right.
  RECT edge{c.left - 2, c.top - 2, c.right + 2 + GetSystemMetrics(SM_CYVSCROLL), c.bottom + 2};
  RECT content = edge;
  InflateRect(&content, -fake.contentInset, -fake.contentInset);
  UINT flags = BF_RECT | BF_ADJUST;
  EXPECT_EQ(fake.log, (Strings{"DrawThemeEdge TREEVIEW 0 0 " + RectText(&edge) + " edge " +
                                   std::to_string(BDR_SUNKENINNER | BDR_SUNKENOUTER) + " flags " +
                                   std::to_string(flags),
                               "DrawThemeBackground TREEVIEW 0 0 " + RectText(&content) + " nil"}));
  // The edge ends at the window's outer edges.
  RECT w;
  GetWindowRect(wnd, &w);
  EXPECT_EQ(edge.left, 0);
  EXPECT_EQ(edge.top, 0);
  EXPECT_EQ(edge.bottom, w.bottom - w.top);
}

TEST_F(ThemedControlTest, ABorderWidthAloneFillsTheBorderWithTheThemeBackground) {
  Bind(fake);
  control->SetBorderWidth(3);
  control->SetBevelKind(bkNone);
  HWND wnd = control->Handle();
  RECT c = ClientInWindow(wnd);
  fake.log.clear();
  SendMessageA(wnd, WM_NCPAINT, 1, 0);
  InflateRect(&c, 3, 3);
  EXPECT_EQ(fake.log, Strings{"DrawThemeBackground TREEVIEW 0 0 " + RectText(&c) + " nil"});
}

TEST_F(ThemedControlTest, WithoutAThemeTheFrameworksBevelIsPainted) {
  // Classic path: themes switched off on the control.
  Bind(fake);
  control->SetUseXPThemes(false);
  control->SetBevelKind(bkTile);
  control->SetBevelOuter(bvRaised);
  control->SetBevelInner(bvNone);
  control->SetBorderWidth(2);
  control->SetColor(clRed);
  HWND wnd = control->Handle();
  form->Show();
  fake.log.clear();
  SendMessageA(wnd, WM_NCPAINT, 1, 0);
  EXPECT_TRUE(fake.log.empty());
  // The framework's bevel, and the border width in the control's colour inside it.
  RECT w;
  GetWindowRect(wnd, &w);
  HDC dc = GetWindowDC(wnd);
  EXPECT_EQ(GetPixel(dc, 1, (w.bottom - w.top) / 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, (w.bottom - w.top) / 2), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(GetPixel(dc, w.right - w.left - 1, (w.bottom - w.top) / 2),
            GetSysColor(COLOR_3DDKSHADOW));
  ReleaseDC(wnd, dc);
}

}  // namespace themed_control_test
