/*
 * Tests of the hint window against real window handles: how it measures plain and HTML text, where
 * it places itself, and what a mouse press does. Each test gets a new hint with a fixed font from
 * the fixture. Measuring comes first, since the rectangle from CalcHintRectW sizes the window and
 * fills the HTML data that later checks read.
 */
#include "KlHintWnd.h"

#include <gtest/gtest.h>

#include "Forms.h"
#include "KlVCLUtils.h"

using namespace kl;

namespace kl_hint_wnd_test {

// Both counters run on across presses, so a test compares running totals; link holds the HRef of
// the latest link event.
struct Clicks : TObject {
  WideString link;
  int links = 0;
  int mouseDowns = 0;
  void Link(TObject*, const TKlFString& HRef) {
    ++links;
    link = HRef;
  }
  void Down(TObject*, TMouseButton, TShiftState, int, int) { ++mouseDowns; }
};

class KlHintWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created without an owner, so TearDown has to free it.
    hint = Create<TKlHintWindow>(nullptr);
    hint->Font()->SetName("Arial");
    hint->Font()->SetSize(10);
  }
  void TearDown() override { hint->Free(); }
  TKlHintWindow* hint = nullptr;
};

TEST_F(KlHintWndTest, PlainHintWrapsWithinTheWidthAndAddsItsMargins) {
  const WideString text = L"several short words that cannot fit on one line of a hint";
  TRect R = hint->CalcHintRectW(100, text);
  // The same measure on a plain context with the same font.
  TCanvas* c = hint->Canvas();
  c->SetFont(hint->Font());
  // Right goes in as the wrapping limit and comes back as the width really used, which is why it
  // can end up below 100.
  TRect T{0, 0, 100, 0};
  DrawTextWide(c->Handle(), text.c_str(), -1, T, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(R.Left, 0);
  EXPECT_EQ(R.Top, 0);
  EXPECT_EQ(R.Right, T.Right + 6);
  EXPECT_EQ(R.Bottom, T.Bottom + 2);
  EXPECT_LE(T.Right, 100);
  TRect one{0, 0, 10000, 0};
  DrawTextWide(c->Handle(), L"x", -1, one, DT_CALCRECT | DT_NOPREFIX);
  // Guards against a vacuous pass: the text must really have wrapped, onto at least three lines.
  EXPECT_GE(T.Bottom, 3 * one.Bottom);
}

TEST_F(KlHintWndTest, HTMLHintNeverWraps) {
  hint->SetIsHTML(true);
  for (int maxWidth : {1, 100, 10000}) {
    TRect R = hint->CalcHintRectW(maxWidth, L"<html><b>x</b> and more words after it");
    // Read after the call above, because measuring is what fills TextSize. HTML adds 4 to the
    // height where plain text adds 2.
    TSize S = hint->HTMLRender()->Data()->TextSize;
    EXPECT_EQ(R.Right, S.cx + 6) << maxWidth;
    EXPECT_EQ(R.Bottom, S.cy + 4) << maxWidth;
    EXPECT_GT(S.cx, 40);
  }
  // The data took the window's font before measuring.
  TKlHTMLData* D = hint->HTMLRender()->Data();
  EXPECT_EQ(D->DefaultFont, "Arial");
  EXPECT_EQ(D->DefaultSize, 10);
  EXPECT_EQ(D->DefaultBgColor, hint->Color());
  // The framework's 8-bit measuring takes the same road.
  TRect A = hint->CalcHintRect(1, "<html><b>x</b>", nullptr);
  EXPECT_EQ(A.Right, hint->HTMLRender()->Data()->TextSize.cx + 6);
}

TEST_F(KlHintWndTest, ActivationKeepsTheWindowOnTheDesktop) {
  const int deskH = Screen->DesktopHeight(), deskL = Screen->DesktopLeft();
  hint->ActivateHintW(TRect{50, deskH - 10, 150, deskH + 10}, L"low");
  RECT w;
  GetWindowRect(hint->Handle(), &w);
  EXPECT_EQ(w.bottom, deskH);
  // The given rectangle is 20 high and activation adds 4. Keeping the bottom at deskH therefore
  // puts the top at deskH - 24.
  EXPECT_EQ(w.bottom - w.top, 24);
  EXPECT_EQ(w.left, 50);
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_NE(GetWindowLongW(hint->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  hint->ActivateHintW(TRect{deskL - 40, 30, deskL + 20, 50}, L"left");
  GetWindowRect(hint->Handle(), &w);
  EXPECT_EQ(w.left, deskL);
  EXPECT_EQ(w.top, 30);
  // The window is shifted, not clipped: from deskL - 40 to deskL, still 60 wide.
  EXPECT_EQ(w.right - w.left, 60);
  EXPECT_EQ(hint->WideCaption(), L"left");
}

TEST_F(KlHintWndTest, CaptionChangeResizesExceptWhileActivating) {
  hint->ActivateHintW(TRect{10, 10, 300, 200}, L"a rather longer wide caption");
  EXPECT_EQ(hint->Width(), 290);
  // 200 - 10 + 4 = 194: the passed rectangle decides the size, not the caption set during
  // activation.
  EXPECT_EQ(hint->Height(), 194);
  hint->SetCaption("x");
  TRect R = hint->CalcHintRectW(10000, hint->WideCaption());
  EXPECT_EQ(hint->Width(), R.Right);
  EXPECT_EQ(hint->Height(), R.Bottom);
}

TEST_F(KlHintWndTest, ClickOnALinkFiresOnLinkClickOnly) {
  // The events point at this local, which is gone before TearDown frees the hint, so every message
  // must be sent within the test body.
  Clicks clicks;
  hint->OnLinkClick = TKlHTMLLinkClickEvent(&clicks, &Clicks::Link);
  hint->OnMouseDown = TMouseEvent(&clicks, &Clicks::Down);
  hint->SetIsHTML(true);
  const WideString text = L"<html><a href=go>xxxx</a>    plain text";
  TRect R = hint->CalcHintRectW(10000, text);
  hint->ActivateHintW(TRect{20, 20, 20 + R.Right, 20 + R.Bottom}, text);
  TKlHTMLItem* link = hint->HTMLRender()->Data()->Item(1);
  ASSERT_TRUE(link->IsLink());
  const int y = 2 + link->Height / 2;
  SendMessageW(hint->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 + link->Width / 2, y));
  EXPECT_EQ(clicks.links, 1);
  EXPECT_EQ(clicks.link, L"go");
  EXPECT_EQ(clicks.mouseDowns, 0);
  SendMessageW(hint->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2 + link->Width / 2, y));
  // Text is 6 narrower than R and starts 2 in, so it ends at R.Right - 4; this press lands 4
  // pixels inside the plain words.
  SendMessageW(hint->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R.Right - 8, y));
  EXPECT_EQ(clicks.links, 1);
  EXPECT_EQ(clicks.mouseDowns, 1);
  SendMessageW(hint->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(R.Right - 8, y));
}

}  // namespace kl_hint_wnd_test
