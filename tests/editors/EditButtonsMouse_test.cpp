// The editor's button mechanics from the mouse and keys: the pressed, hot and
// normal states, clicks only on release over the pressed button, the captured
// button, double clicks, the click key, and repainting only the button that
// changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditFormFixture.h"
#include "RealMouse.h"
#include "kxEditDrawUtils.h"

namespace {

using namespace edit_form_fixture;
using real_mouse::TRealMouse;

// Keeps one text log of button downs, ups, clicks and double clicks in the order they arrive, so a
// test can compare a whole gesture with an expected sequence. The down and up overrides do not
// call the base; clicks and double clicks arrive through handlers that the fixture's SetUp
// connects.
class TButtonsEdit : public TkxCustomEdit {
  KL_CLASS(TButtonsEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
  void DoButtonDown(int AButtonIndex) override {
    events.push_back("down " + std::to_string(AButtonIndex));
  }
  void DoButtonUp(int AButtonIndex) override {
    events.push_back("up " + std::to_string(AButtonIndex));
  }
  // The base handles the key first. Since Key is a reference, the value stored afterwards is what
  // the editor left of it: 0 if it consumed the key.
  void KeyDown(WORD& Key, TShiftState Shift) override {
    TkxCustomEdit::KeyDown(Key, Shift);
    keysPassedOn.push_back(Key);
  }
  void Clicked(TObject*, int AButtonIndex) {
    events.push_back("click " + std::to_string(AButtonIndex));
  }
  void DoubleClicked(TObject*) { events.push_back("dblclick"); }
  int Count(const std::string& APrefix) const {
    int n = 0;
    // rfind from position 0 can match only at the start of the entry, so "click" does not count
    // "dblclick". A prefix without an index, such as "click", counts the clicks of both buttons
    // together.
    for (const std::string& e : events) n += e.rfind(APrefix, 0) == 0;
    return n;
  }

  std::vector<std::string> events;
  std::vector<WORD> keysPassedOn;
};

class EditButtonsMouseTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    edit = Create<TButtonsEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 150, 24);
    edit->Style()->SetHotTrack(false);
    edit->Style()->SetButtonStyle(bts3D);
    edit->Properties()->OnButtonClick = TkxEditButtonClickEvent(edit, &TButtonsEdit::Clicked);
    edit->OnDblClick = TNotifyEvent(edit, &TButtonsEdit::DoubleClicked);
    for (int i = 0; i < 2; ++i) edit->Properties()->Buttons()->Add()->SetWidth(16);
    edit->HandleNeeded();
    Pump();
    // Drops whatever was logged while the window was created and the queue pumped, so a test
    // starts from an empty log.
    edit->events.clear();
  }
  TkxCustomEditViewInfo* View() const { return edit->EditViewInfo(); }
  // The centre of the button in view info slot k.
  TPoint Centre(int k) const {
    // Read from the view info on every call, so the point follows the current layout after buttons
    // are added or hidden. Slot k must exist.
    const TRect& r = View()->ButtonsInfo[k]->Bounds;
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The real cursor and button (see TRealMouse) at points of the editor.
  void Move(TPoint P) { TRealMouse::MoveTo(edit, P); }
  void Down(TPoint P, bool ASecondClick = false) { mouse.Down(edit, P, ASecondClick); }
  void Up(TPoint P) { mouse.Up(edit, P); }

  TButtonsEdit* edit = nullptr;
  const TPoint off{20, 12};   // the text area
  // In the editor's own coordinates, like off: 190, 90 lies past its 150 x 24 size.
  const TPoint out{190, 90};  // the form beside the editor
  TRealMouse mouse;
};

// Button 1 is held through each gesture. Moving off it logs "up" at once and moving back logs
// "down" again, so a release away from the button adds nothing more, while a release over it logs
// the click before the up.
TEST_F(EditButtonsMouseTest, PressMoveAndReleaseSequences) {
  struct Case {
    const char* name;
    // d down, m move, u up; where: b the button, t the text area, o out of the editor
    std::vector<std::pair<char, char>> steps;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"press and release over the button",
       {{'d', 'b'}, {'u', 'b'}},
       {"down 1", "click 1", "up 1"}},
      {"press, move off, release: no click",
       {{'d', 'b'}, {'m', 't'}, {'u', 't'}},
       {"down 1", "up 1"}},
      {"press, move off, move back, release: one click",
       {{'d', 'b'}, {'m', 't'}, {'m', 'b'}, {'u', 'b'}},
       {"down 1", "up 1", "down 1", "click 1", "up 1"}},
      // The editor sees the mouse leave while the button is held and captured.
      {"press, leave the editor, come back, release: one click",
       {{'d', 'b'}, {'m', 'o'}, {'m', 'b'}, {'u', 'b'}},
       {"down 1", "up 1", "down 1", "click 1", "up 1"}},
      {"press, leave the editor, release outside: no click",
       {{'d', 'b'}, {'m', 'o'}, {'u', 'o'}},
       {"down 1", "up 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->events.clear();
    for (const auto& [step, where] : c.steps) {
      const bool over = where == 'b';
      const TPoint p = over ? Centre(1) : where == 't' ? off : out;
      if (step == 'd') {
        Down(p);
        EXPECT_EQ(View()->ButtonsInfo[1]->State, ebsPressed);
        EXPECT_EQ(edit->CapturedButtonIndex(), 1);
        EXPECT_TRUE(View()->CapturesMouse);
      } else if (step == 'm') {
        Move(p);
        // While the button is held it switches between pressed and normal; hot appears only after
        // a release over it.
        EXPECT_EQ(View()->ButtonsInfo[1]->State, over ? ebsPressed : ebsNormal);
        // Outside, the editor sees the mouse leave and ends its mouse tracking.
        if (where == 'o') {
          EXPECT_TRUE(PumpUntil([] { return MouseTrackingTimerList().empty(); }, 30000));
        }
        // Checked a second time because messages were pumped in between: handling the mouse leave
        // must not alter the state that the move produced.
        EXPECT_EQ(View()->ButtonsInfo[1]->State, over ? ebsPressed : ebsNormal);
      } else {
        Up(p);
        EXPECT_EQ(View()->ButtonsInfo[1]->State, over ? ebsHot : ebsNormal);
        EXPECT_EQ(View()->PressedButton, -1);
      }
    }
    EXPECT_EQ(edit->events, c.expected);
    // A case may end over the button or outside the editor. Parking the pointer on the text gives
    // the next case the same start.
    Move(off);
  }
}

TEST_F(EditButtonsMouseTest, HotButtonFollowsTheMouseAndResetsWhenItLeaves) {
  Move(Centre(0));
  EXPECT_EQ(View()->ButtonsInfo[0]->State, ebsHot);
  EXPECT_EQ(View()->HotButton, 0);
  EXPECT_TRUE(View()->HasHotButton());
  Move(Centre(1));
  EXPECT_EQ(View()->ButtonsInfo[0]->State, ebsNormal);
  EXPECT_EQ(View()->HotButton, 1);
  Move(out);
  // The leave is noticed while messages are being pumped, not within Move, hence the wait.
  EXPECT_TRUE(PumpUntil([this] { return View()->HotButton == -1; }, 30000));
  EXPECT_EQ(View()->ButtonsInfo[1]->State, ebsNormal);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty log.
  EXPECT_TRUE(edit->events.empty()) << edit->events.front();
}

TEST_F(EditButtonsMouseTest, DoubleClickOnAButtonClicksTwice) {
  const TPoint p = Centre(0);
  Down(p);
  Up(p);
  // The second press is marked as a double click's, yet over a button it must count as a further
  // ordinary press.
  Down(p, true);
  Up(p);
  EXPECT_EQ(edit->Count("click"), 2);
  EXPECT_EQ(edit->Count("dblclick"), 0);
  // Elsewhere a double click is the control's.
  edit->events.clear();
  Down(off);
  Up(off);
  Down(off, true);
  Up(off);
  EXPECT_EQ(edit->events, (std::vector<std::string>{"dblclick"}));
}

TEST_F(EditButtonsMouseTest, ClickKeyClicksTheDefaultButton) {
  Enter(edit);
  edit->events.clear();
  SendKey(edit, VK_RETURN, false, true);
  EXPECT_TRUE(edit->events.empty()) << "no default button";
  ASSERT_FALSE(edit->keysPassedOn.empty());
  EXPECT_EQ(edit->keysPassedOn.back(), 0) << "the key is consumed";
  edit->Properties()->Buttons()->Items(1)->SetDefault(true);
  Pump();
  SendKey(edit, VK_RETURN, false, true);
  // The log was last cleared before the first key press, so this also confirms that the press
  // without a default button added nothing.
  EXPECT_EQ(edit->events, (std::vector<std::string>{"click 1"}));
  EXPECT_EQ(edit->keysPassedOn.back(), 0);
  // Without buttons Ctrl+Enter is an ordinary key.
  edit->Properties()->Buttons()->Clear();
  Pump();
  // Emptied so that the entry read below must come from the next key press and not from an earlier
  // one.
  edit->keysPassedOn.clear();
  SendKey(edit, VK_RETURN, false, true);
  ASSERT_FALSE(edit->keysPassedOn.empty());
  EXPECT_EQ(edit->keysPassedOn.back(), VK_RETURN);
}

TEST_F(EditButtonsMouseTest, HiddenButtonLeavesTheOthersTheirCollectionIndex) {
  edit->Properties()->Buttons()->Add()->SetWidth(16);
  edit->Properties()->Buttons()->Items(1)->SetVisible(false);
  Pump();
  // Buttons 0, 1 and 2 exist and 1 is hidden, so slots 0 and 1 of the view info hold collection
  // indices 0 and 2.
  ASSERT_EQ(View()->ButtonCount(), 2);
  EXPECT_EQ(View()->ButtonsInfo[1]->ButtonIndex, 2);
  Down(Centre(1));
  Up(Centre(1));
  EXPECT_EQ(edit->Count("click"), 1);
  EXPECT_EQ(edit->Count("click 2"), 1) << "the collection index";
}

// A hot-state change of one button invalidates only that button.
TEST_F(EditButtonsMouseTest, RepaintChangesInvalidatesOnlyTheChangedButton) {
  const HWND h = edit->Handle();
  // Compares the window's pending update region with one rectangle. It must be called before a
  // paint is processed, since painting empties that region; an empty rectangle stands for nothing
  // invalidated.
  auto updateRegionIs = [h](const TRect& R) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, update, FALSE);
    HRGN expected = CreateRectRgnIndirect(R.Ptr());
    const bool equal = EqualRgn(update, expected);
    DeleteObject(update);
    DeleteObject(expected);
    return equal;
  };
  TkxCustomEditViewInfo* prev = Create<TkxCustomEditViewInfo>();
  prev->Assign(View());
  // Clears what was already pending, so that the region read next comes from RepaintChanges alone.
  ValidateRect(h, nullptr);
  View()->ButtonsInfo[1]->State = ebsHot;
  EXPECT_TRUE(View()->RepaintChanges(edit, prev, TRect()));
  EXPECT_TRUE(updateRegionIs(View()->ButtonsInfo[1]->Bounds));
  ValidateRect(h, nullptr);
  // With the snapshot brought up to date there is no difference left, so the call must return
  // false and invalidate nothing.
  prev->Assign(View());
  EXPECT_FALSE(View()->RepaintChanges(edit, prev, TRect()));
  EXPECT_TRUE(updateRegionIs(TRect()));
  prev->Free();
  // Set back by hand, or the mouse move below would start with button 1 still hot and its change
  // could join the update region.
  View()->ButtonsInfo[1]->State = ebsNormal;
  // The same from the mouse.
  ValidateRect(h, nullptr);
  // SendMessage returns after the window procedure has run, so the region can be read before any
  // paint message is pumped.
  SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(Centre(0).X, Centre(0).Y));
  EXPECT_TRUE(updateRegionIs(View()->ButtonsInfo[0]->Bounds));
}

// The window region is the visible part (the border kept on the edges of
// Edges) with the shadow's copy; none with the native theme.
TEST_F(EditButtonsMouseTest, WindowRegionFollowsBorderEdgesAndShadow) {
  struct Case {
    bool hotTrack, shadow;
    TkxBorders edges;
    std::vector<TRect> expected;
  };
  // For the 150 x 24 editor, hot tracking trims one pixel all round. With only the left and top
  // edges, right and bottom lose one more: 148 and 22. The shadow takes 3 pixels, leaving 147 x 21
  // plus the same rectangle moved by 3, 3.
  const Case cases[] = {
      {false, false, kxAllBorders, {TRect(0, 0, 150, 24)}},
      {true, false, kxAllBorders, {TRect(1, 1, 149, 23)}},
      {true, false, TkxBorders{bLeft, bTop}, {TRect(1, 1, 148, 22)}},
      {false, true, kxAllBorders, {TRect(0, 0, 147, 21), TRect(3, 3, 150, 24)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hotTrack << c.shadow);
    edit->Style()->SetBorderStyle(ebsSingle);
    edit->Style()->SetTransparentBorder(false);
    edit->Style()->SetHotTrack(c.hotTrack);
    edit->Style()->SetShadow(c.shadow);
    edit->Style()->SetEdges(c.edges);
    Pump();
    edit->ShortRefreshContainer(false);
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn fills a region that must already exist, and returns ERROR when the window has
    // none.
    ASSERT_NE(GetWindowRgn(edit->Handle(), actual), ERROR);
    // Starts empty and gathers the expected rectangles by union, so overlapping ones, as in the
    // shadow case, form a single shape.
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& r : c.expected) {
      HRGN part = CreateRectRgnIndirect(r.Ptr());
      CombineRgn(expected, expected, part, RGN_OR);
      DeleteObject(part);
    }
    EXPECT_TRUE(EqualRgn(actual, expected));
    DeleteObject(actual);
    DeleteObject(expected);
  }
}

}  // namespace
