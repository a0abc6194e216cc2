// The data navigator: the button set and its rules, the layout of the
// visible buttons, the press and hint timers (their ticks are run by hand),
// and what the buttons paint on a memory bitmap through a painter of fixed
// margins.
#include "kxNavigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "ImgList.h"

namespace navigator_tests {

// Margins left 2, top 3, right 4, bottom 1: a button is 12 + 2 + 4 + 1 = 19
// wide and 3 + 1 + 1 = 5 high. It records the frame it is asked to paint.
class TFixedMarginsPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  // TColor keeps blue in the high byte: 0x00C0E0F0 is blue C0, green E0, red F0, the same colour
  // as RGB(0xF0, 0xE0, 0xC0) in the paint tests.
  static constexpr TColor Face = static_cast<TColor>(0x00C0E0F0);
  TRect GetButtonContentMargins(int, int) const override { return TRect(2, 3, 4, 1); }
  TColor ButtonFaceColor(TkxButtonState) const override { return Face; }
  bool HotTrackEnabled() const override { return true; }
  // Draws nothing: the call is only logged, so the pixels read back come from the button faces and
  // the images.
  void PaintButtonFrame(TkxCanvas*, const TRect&, bool AHighlighted,
                        bool ASelected) const override {
    GridLog().push_back(std::string("frame ") + (AHighlighted ? "highlighted" : "plain") +
                        (ASelected ? " selected" : ""));
  }
};
KX_PAINTER_CLASS(TFixedMarginsPainter, TkxCustomLookAndFeelPainter)

class TTestViewInfo : public TkxNavigatorViewInfo {
  KL_CLASS(TTestViewInfo, TkxNavigatorViewInfo)
 public:
  using TkxNavigatorViewInfo::TkxNavigatorViewInfo;

 protected:
  // Both painters are the fixed one, so sizes and colours do not depend on the look set on the
  // machine.
  TkxCustomLookAndFeelPainterClass GetPainter() override {
    return &TFixedMarginsPainter::StaticClass();
  }
  TkxCustomLookAndFeelPainterClass GetButtonPainter() override { return GetPainter(); }
};

// The data side: its state is set by the test; actions are logged.
class TTestNavigator : public TComponent, public IkxNavigator {
  KL_CLASS(TTestNavigator, TComponent)
  KL_INTERFACES(TComponent, IkxNavigator)
 public:
  explicit TTestNavigator(TComponent* AOwner) : TComponent(AOwner) {}
  bool NavigatorCanDelete() override { return canDelete; }
  bool NavigatorCanEdit() override { return canEdit; }
  bool NavigatorCanInsert() override { return canInsert; }
  bool NavigatorIsBof() override { return bof; }
  bool NavigatorIsBookmarkAvailable() override { return bookmark; }
  bool NavigatorIsEditing() override { return editing; }
  bool NavigatorIsEof() override { return eof; }
  void NavigatorClearBookmark() override { GridLog().push_back("clear bookmark"); }
  void NavigatorDoAction(int AButtonIndex) override {
    GridLog().push_back("action " + std::to_string(AButtonIndex));
  }
  TkxNavigatorControlNotifier* GetNavigatorNotifier() override { return nullptr; }
  bool IsNavigationActive() override { return true; }

  bool canDelete = true, canEdit = true, canInsert = true, bof = false, bookmark = true,
       editing = false, eof = false;
};

// Ties the parts together: the button set asks it for the navigator through OnGetNavigator, and
// the view info asks it for the rectangle, the set and the canvas. Tests change its fields to
// steer both.
class TTestOwner : public TComponent, public IkxNavigatorOwner {
  KL_CLASS(TTestOwner, TComponent)
  KL_INTERFACES(TComponent, IkxNavigatorOwner)
 public:
  explicit TTestOwner(TComponent* AOwner) : TComponent(AOwner) {}
  void GetNavigatorRect(TRect& R) override { R = rect; }
  TkxCustomNavigatorButtons* GetNavigatorButtonSet() override { return buttons; }
  TCanvas* GetNavigatorPaintCanvas() override { return canvas; }
  TWinControl* GetNavigatorHostControl() override { return host; }
  bool IsNavigatorFocused() override { return false; }
  TkxLookAndFeel* GetNavigatorLookAndFeel() override { return nullptr; }
  TComponent* GetNavigatorOwnerComponent() override { return this; }
  bool ShowsNavigatorHints() override { return hints; }
  bool ShowsNavigatorFocusRect() override { return false; }
  void RefreshNavigatorButtons() override {
    GridLog().push_back("refresh");
    if (viewInfo) viewInfo->RefreshButtonStates();
  }
  void NavigatorButtonsChanged() override { ++changes; }
  void GetNavigator(IkxNavigator*& ANavigator) { ANavigator = navigator; }

  // 300 wide and 18 high, and not at the origin, so a layout that forgot the offset of 10 and 5
  // would fail.
  TRect rect{10, 5, 310, 23};
  TkxNavigatorControlButtons* buttons = nullptr;
  TCanvas* canvas = nullptr;
  TWinControl* host = nullptr;
  TkxNavigatorViewInfo* viewInfo = nullptr;
  IkxNavigator* navigator = nullptr;
  bool hints = true;
  int changes = 0;
};

class TClickRecorder : public TObject {
  KL_CLASS(TClickRecorder, TObject)
 public:
  void ButtonClick(TObject* Sender, int AButtonIndex, bool& ADone) {
    // A wrong sender changes the text, so one comparison of the log checks both the call and who
    // made it. The entry is written before the exception, so a refused click still leaves its
    // trace.
    GridLog().push_back("OnButtonClick " + std::to_string(AButtonIndex) +
                        (Sender == expectedSender ? "" : " (wrong sender)"));
    if (raise) throw Exception("refused");
    ADone = done;
  }
  void Click(TObject* Sender) {
    GridLog().push_back(std::string("OnClick") + (Sender == expectedSender ? "" : " (wrong)"));
  }
  TObject* expectedSender = nullptr;
  bool done = false;
  bool raise = false;
};

class NavigatorTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The unit has to be started before the set and the view info are made, and TearDown finishes
    // it only after both are freed.
    units_.Initialize();
    host = Create<TPanel>(form);
    owner = Create<TTestOwner>(form);
    navigator = Create<TTestNavigator>(form);
    owner->host = host;
    owner->navigator = navigator;
    buttons = static_cast<TkxNavigatorControlButtons*>(
        TkxNavigatorControlButtons::StaticClass().CreateForOwner(owner));
    // The set asks through this event and GetNavigator reads the field on each call, so changing
    // owner->navigator, also to null, is enough to switch the data side.
    buttons->OnGetNavigator = TkxNavigatorGetNavigatorEvent(owner, &TTestOwner::GetNavigator);
    owner->buttons = buttons;
    info = Create<TTestViewInfo>(owner, true);
    owner->viewInfo = info;
    recorder = Create<TClickRecorder>();
  }
  void TearDown() override {
    recorder->Free();
    // The view info goes before the set whose buttons it points to. The host, owner and navigator
    // are left to the form that owns them.
    info->Free();
    buttons->Free();
    units_.Finalize();
    GridTest::TearDown();
  }
  // The centre of the record showing button AIndex.
  TPoint At(int AIndex) {
    TkxNavigatorButtonViewInfo* r = info->FindButtonViewInfo(buttons->Buttons(AIndex));
    // ASSERT cannot be used in a function that returns a value, so a missing record is reported
    // here and the caller gets (-1, -1), a point outside the buttons. The layout must have been
    // calculated first.
    EXPECT_NE(r, nullptr) << AIndex;
    return r ? TPoint((r->Bounds.Left + r->Bounds.Right) / 2,
                      (r->Bounds.Top + r->Bounds.Bottom) / 2)
             : TPoint(-1, -1);
  }
  void Press(int AIndex) {
    TPoint p = At(AIndex);
    info->NavigatorMouseMove(p.X, p.Y);
    info->NavigatorMouseDown(p.X, p.Y);
  }
  // Runs the handler directly, whether or not the timer is enabled. Tests that care about the
  // timer itself therefore check Enabled separately.
  void Tick() { info->PressTimer()->OnTimer(info->PressTimer()); }

  TPanel* host = nullptr;
  TTestOwner* owner = nullptr;
  TTestNavigator* navigator = nullptr;
  TkxNavigatorControlButtons* buttons = nullptr;
  TTestViewInfo* info = nullptr;
  TClickRecorder* recorder = nullptr;

 private:
  TStartupTable units_{{kxNavigatorUnit}};
};

// ---------------------------------------------------------------------------
// The button set

TEST_F(NavigatorTest, TheSetHasFifteenNumberedButtonsWithTheirDefaultHints) {
  const char* hints[] = {"First record",  "Prior page",    "Prior record",  "Next record",
                         "Next page",     "Last record",   "Insert record", "Delete record",
                         "Edit record",   "Post edit",     "Cancel edit",   "Refresh data",
                         "Save Bookmark", "Goto Bookmark", "Filter data"};
  const char* names[] = {"First",  "PriorPage", "Prior",        "Next",         "NextPage",
                         "Last",   "Insert",    "Delete",       "Edit",         "Post",
                         "Cancel", "Refresh",   "SaveBookmark", "GotoBookmark", "Filter"};
  ASSERT_EQ(buttons->ButtonCount(), 15);
  for (int i = 0; i < 15; ++i) {
    TkxNavigatorButton* b = buttons->Buttons(i);
    EXPECT_EQ(b->DefaultIndex(), i);
    EXPECT_EQ(b->GetHint(), hints[i]) << i;
    EXPECT_EQ(GetObjectProp(buttons, names[i]), b) << names[i];
    EXPECT_TRUE(b->Enabled());
    EXPECT_TRUE(b->Visible());
    EXPECT_EQ(b->ImageIndex(), -1);
  }
  AnsiString hint = "x";
  // 15 is one past the last button. The variable starts as x so that the empty result shows it was
  // really overwritten.
  buttons->GetDefaultButtonHint(15, hint);
  EXPECT_EQ(hint, "");
  buttons->Buttons(3)->SetHint("Forward");
  EXPECT_EQ(buttons->Buttons(3)->GetHint(), "Forward");
  EXPECT_TRUE(buttons->ConfirmDelete());
}

TEST_F(NavigatorTest, TheEnabledMatrix) {
  // The buttons enabled, from First (leftmost character) to Filter.
  struct Case {
    bool bof, eof, editing, canInsert, canDelete, canEdit, bookmark;
    const char* enabled;
  };
  // Read by position: at the start of the data the first three characters are 0, at the end the
  // next three. Editing turns off Edit at position 8 and turns on Post and Cancel at 9 and 10, but
  // in the fifth row, with inserting and editing both refused, those two stay off. Without a
  // bookmark position 13 is off.
  for (const Case& c : {
           Case{false, false, false, true, true, true, true, "111111111001111"},
           Case{true, false, false, true, true, true, true, "000111111001111"},
           Case{false, true, false, true, true, true, true, "111000111001111"},
           Case{false, false, true, true, true, true, true, "111111110111111"},
           Case{false, false, true, false, false, false, false, "111111000001101"},
           Case{true, true, false, false, false, true, false, "000000001001101"},
       }) {
    navigator->bof = c.bof;
    navigator->eof = c.eof;
    navigator->editing = c.editing;
    navigator->canInsert = c.canInsert;
    navigator->canDelete = c.canDelete;
    navigator->canEdit = c.canEdit;
    navigator->bookmark = c.bookmark;
    std::string enabled;
    for (int i = 0; i < 15; ++i) enabled += buttons->Buttons(i)->IsEnabled() ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled) << c.enabled;
  }
  // The user's switch, a disabled host and a missing navigator disable.
  buttons->Buttons(11)->SetEnabled(false);
  EXPECT_FALSE(buttons->Buttons(11)->IsEnabled());
  host->SetEnabled(false);
  // Button 12 is looked at here because button 11 is already off by its own switch and would prove
  // nothing.
  EXPECT_FALSE(buttons->Buttons(12)->IsEnabled());
  host->SetEnabled(true);
  owner->navigator = nullptr;
  for (int i = 0; i < 15; ++i) EXPECT_FALSE(buttons->Buttons(i)->IsEnabled()) << i;
}

TEST_F(NavigatorTest, AClickRunsTheActionAndRefreshesUnlessAHandlerTookIt) {
  recorder->expectedSender = buttons;
  struct Case {
    bool handler, done, navigator;
    std::vector<std::string> log;
  };
  // With no handler the action and the refresh both run. A handler that leaves ADone false adds
  // its entry in front, and one that sets it true suppresses both. Without a navigator there is no
  // action, yet the refresh still comes.
  for (const Case& c : {
           Case{false, false, true, {"action 4", "refresh"}},
           Case{true, false, true, {"OnButtonClick 4", "action 4", "refresh"}},
           Case{true, true, true, {"OnButtonClick 4"}},
           Case{false, false, false, {"refresh"}},
       }) {
    buttons->OnButtonClick =
        c.handler ? TkxNavigatorButtonClickEvent(recorder, &TClickRecorder::ButtonClick)
                  : TkxNavigatorButtonClickEvent();
    recorder->done = c.done;
    owner->navigator = c.navigator ? navigator : nullptr;
    TakeGridLog();
    buttons->Buttons(4)->Click();
    EXPECT_EQ(TakeGridLog(), c.log) << c.handler << c.done << c.navigator;
  }
  // A button's own OnClick replaces everything else.
  recorder->expectedSender = buttons->Buttons(4);
  // OnClick gets the button as its sender, where OnButtonClick gets the whole set. The last case
  // still logged a refresh, so its absence below shows that OnClick leaves that out as well.
  buttons->Buttons(4)->OnClick = TNotifyEvent(recorder, &TClickRecorder::Click);
  buttons->Buttons(4)->Click();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"OnClick"});
}

TEST_F(NavigatorTest, ClearingTheBookmarkOnlyWhenOneIsAvailable) {
  buttons->ClearBookmark();
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"clear bookmark"});
  // The set asks the data side first; without a bookmark the clear call does not reach it.
  navigator->bookmark = false;
  buttons->ClearBookmark();
  EXPECT_TRUE(TakeGridLog().empty());
}

TEST_F(NavigatorTest, ChangesThatAlterTheLayoutTellTheOwner) {
  TkxNavigatorButton* b = buttons->Buttons(2);
  b->SetEnabled(false);
  b->SetImageIndex(4);
  EXPECT_EQ(owner->changes, 2);
  // A hidden button's switches do not show; hiding it does.
  b->SetVisible(false);
  EXPECT_EQ(owner->changes, 3);
  b->SetEnabled(true);
  b->SetImageIndex(5);
  b->SetHint("Back");
  EXPECT_EQ(owner->changes, 3);
  // Visible is stored once assigned, also when assigned its value.
  EXPECT_FALSE(buttons->Buttons(1)->IsVisibleStored());
  buttons->Buttons(1)->SetVisible(true);
  EXPECT_TRUE(buttons->Buttons(1)->IsVisibleStored());
  EXPECT_EQ(owner->changes, 3);

  // The image list: assigning it and changing its contents.
  TImageList* images = TImageList::CreateSize(12, 11);
  buttons->SetImages(images);
  EXPECT_EQ(owner->changes, 4);
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  bitmap->SetSize(12, 11);
  // The set follows the list's contents and not just the assignment, so adding an image counts as
  // a fifth change.
  images->AddMasked(bitmap.get(), clNone);
  EXPECT_EQ(owner->changes, 5);
  images->Free();
  EXPECT_EQ(buttons->Images(), nullptr);
}

TEST_F(NavigatorTest, AssigningASetCopiesItsButtonsAndSettings) {
  TTestOwner* other = Create<TTestOwner>(form);
  auto* copy = static_cast<TkxNavigatorControlButtons*>(
      TkxNavigatorControlButtons::StaticClass().CreateForOwner(other));
  TImageList* images = TImageList::CreateSize(12, 11);
  TkxNavigatorButton* b = buttons->Buttons(6);
  b->SetEnabled(false);
  b->SetHint("New");
  b->SetImageIndex(2);
  b->SetVisible(true);
  b->OnClick = TNotifyEvent(recorder, &TClickRecorder::Click);
  buttons->SetConfirmDelete(false);
  buttons->SetImages(images);

  copy->Assign(buttons);
  TkxNavigatorButton* c = copy->Buttons(6);
  EXPECT_FALSE(c->Enabled());
  EXPECT_EQ(c->Hint(), "New");
  EXPECT_EQ(c->ImageIndex(), 2);
  EXPECT_TRUE(c->IsVisibleStored());
  EXPECT_EQ(c->OnClick, b->OnClick);
  EXPECT_EQ(c->DefaultIndex(), 6);
  EXPECT_FALSE(copy->ConfirmDelete());
  EXPECT_EQ(copy->Images(), images);
  EXPECT_GT(other->changes, 0);
  copy->Free();
  images->Free();
}

TEST_F(NavigatorTest, TheDefaultImagesAreOneListUntilTheUnitShutsDown) {
  TCustomImageList* images = GetNavigatorDefaultImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images, GetNavigatorDefaultImages());
  EXPECT_EQ(images->Width(), 12);
  EXPECT_EQ(images->Height(), 11);
  EXPECT_EQ(images->Count(), 15);
  EXPECT_EQ(buttons->Buttons(7)->GetImages(), images);
  // With no list and no index of its own, button 7 falls back to the shared list and to the image
  // at its own default index.
  EXPECT_EQ(buttons->Buttons(7)->GetImageIndexToDraw(), 7);
  // The shut-down frees the list; the next use makes a new one.
  {
    TLiveToken alive(images);
    FinalizeNavigator();
    EXPECT_FALSE(alive);
  }
  EXPECT_NE(GetNavigatorDefaultImages(), nullptr);
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(NavigatorTest, LayoutOfTheVisibleButtons) {
  struct Case {
    std::vector<int> hidden;
    int width, height;
    int records, outWidth, outHeight;
    int extra;  // added to each button's 19 pixels
  };
  // Width 307 over 15 buttons gives 307 / 15 = 20 whole pixels, so 300 are used and 7 are left.
  // With one hidden it is 307 / 14 = 21, so 294 are used and 13 are left. Width 0 falls back to 15
  // * 19 = 285.
  for (const Case& c : {
           // Nothing visible: no records, the offered size as it is.
           Case{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 100, 18, 0, 100, 18, 0},
           // Too narrow: the buttons' own widths; the height grows to theirs.
           Case{{}, 0, 2, 15, 285, 5, 0},
           // Wider: whole pixels per button; the rest stays unused at the right.
           Case{{}, 307, 18, 15, 300, 18, 1},
           Case{{2}, 307, 18, 14, 294, 18, 2},
       }) {
    for (int i = 0; i < 15; ++i) buttons->Buttons(i)->SetVisible(true);
    for (int i : c.hidden) buttons->Buttons(i)->SetVisible(false);
    int width = c.width, height = c.height;
    // Both arguments go in as the offered size and come back as the size used; the records checked
    // below are built by the same call.
    info->GetNavigatorSize(width, height);
    EXPECT_EQ(info->ButtonViewInfoCount(), c.records) << c.width;
    EXPECT_EQ(width, c.outWidth) << c.width;
    EXPECT_EQ(height, c.outHeight) << c.width;
    int x = owner->rect.Left, position = 0;
    for (int i = 0; i < 15; ++i) {
      if (!buttons->Buttons(i)->Visible()) continue;
      TkxNavigatorButtonViewInfo* r = info->ButtonViewInfos(position++);
      EXPECT_EQ(r->Button, buttons->Buttons(i));
      EXPECT_EQ(r->Bounds, TRect(x, 5, x + 19 + c.extra, 5 + c.outHeight)) << i;
      x += 19 + c.extra;
    }
  }
}

TEST_F(NavigatorTest, CalculatingReadsStatesAndHintsAndRefreshFlipsChangedOnes) {
  EXPECT_TRUE(info->IsDirty());
  navigator->bof = true;
  // The text before the bar is the short hint and the text after it the long one. The record keeps
  // both; the hint window shows only the first part.
  buttons->Buttons(3)->SetHint("Forward|Moves to the next record");
  info->CalculateNavigator();
  EXPECT_FALSE(info->IsDirty());
  ASSERT_EQ(info->ButtonViewInfoCount(), 15);
  EXPECT_FALSE(info->ButtonViewInfos(0)->Enabled);
  EXPECT_TRUE(info->ButtonViewInfos(3)->Enabled);
  EXPECT_EQ(info->ButtonViewInfos(3)->Hint, "Forward|Moves to the next record");
  EXPECT_EQ(info->ButtonViewInfos(4)->Hint, "Next page");
  EXPECT_EQ(info->GetNavigatorButtonState(info->ButtonViewInfos(0)), kxbsDisabled);
  EXPECT_EQ(info->GetButtonViewInfoAt(At(5)), info->ButtonViewInfos(5));
  EXPECT_EQ(info->GetButtonViewInfoAt(TPoint(0, 0)), nullptr);

  navigator->bof = false;
  navigator->eof = true;
  // The data side changed after the calculation, and this call brings the records into line. At
  // the end of the data Next and Last go off, while First comes back.
  info->RefreshButtonStates();
  EXPECT_TRUE(info->ButtonViewInfos(0)->Enabled);
  EXPECT_FALSE(info->ButtonViewInfos(3)->Enabled);
  EXPECT_FALSE(info->ButtonViewInfos(5)->Enabled);
}

// ---------------------------------------------------------------------------
// Mouse and timers

TEST_F(NavigatorTest, HoldingNextRepeatsWhileOverTheButtonAndClicksOnRelease) {
  info->CalculateNavigator();
  Press(3);
  ASSERT_TRUE(info->PressTimer()->Enabled());
  EXPECT_EQ(info->PressTimer()->Interval(), 400u);
  EXPECT_EQ(info->GetNavigatorButtonState(info->PressedButtonViewInfo()), kxbsPressed);
  EXPECT_EQ(info->FocusedButton(), buttons->Buttons(3));
  EXPECT_TRUE(TakeGridLog().empty());
  // After 400 ms, then every 100 ms.
  Tick();
  // The first tick already clicks and also shortens the interval from 400 to 100 for those after
  // it.
  EXPECT_EQ(info->PressTimer()->Interval(), 100u);
  Tick();
  EXPECT_EQ(TakeGridLog(),
            (std::vector<std::string>{"action 3", "refresh", "action 3", "refresh"}));
  // Off the button the repetition pauses; the press goes on.
  info->NavigatorMouseMove(-1, -1);
  // The tick finds the mouse outside, so it skips the click but leaves the timer running. Moving
  // back needs no new press.
  Tick();
  EXPECT_TRUE(TakeGridLog().empty());
  EXPECT_TRUE(info->PressTimer()->Enabled());
  TPoint p = At(3);
  info->NavigatorMouseMove(p.X, p.Y);
  Tick();
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"action 3", "refresh"}));
  // Released off the button: one more click.
  info->NavigatorMouseMove(-1, -1);
  info->NavigatorMouseUp();
  EXPECT_FALSE(info->PressTimer()->Enabled());
  EXPECT_EQ(info->PressedButtonViewInfo(), nullptr);
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"action 3", "refresh"}));
}

TEST_F(NavigatorTest, NextPageFiresOnlyOnRelease) {
  info->CalculateNavigator();
  Press(4);
  // The timer handler is run twice by hand and must not click, unlike for Next. The single action
  // comes from NavigatorMouseUp.
  Tick();
  Tick();
  EXPECT_TRUE(TakeGridLog().empty());
  info->NavigatorMouseUp();
  EXPECT_EQ(TakeGridLog(), (std::vector<std::string>{"action 4", "refresh"}));
}

TEST_F(NavigatorTest, PressingADisabledButtonDoesNothing) {
  // At the start of the data Prior, button 2, is disabled, so the press is not taken and the later
  // release has nothing to click.
  navigator->bof = true;
  info->CalculateNavigator();
  Press(2);
  EXPECT_FALSE(info->PressTimer()->Enabled());
  EXPECT_EQ(info->PressedButtonViewInfo(), nullptr);
  info->NavigatorMouseUp();
  EXPECT_TRUE(TakeGridLog().empty());
}

TEST_F(NavigatorTest, AFailingRepeatedClickStopsTheRepetition) {
  info->CalculateNavigator();
  recorder->raise = true;
  buttons->OnButtonClick = TkxNavigatorButtonClickEvent(recorder, &TClickRecorder::ButtonClick);
  Press(2);
  // The exception leaves through the tick. Were the timer still enabled, it would raise the same
  // error again every 100 ms while the button is held.
  EXPECT_THROW(Tick(), Exception);
  EXPECT_FALSE(info->PressTimer()->Enabled());
}

TEST_F(NavigatorTest, TheSelectedFlagFollowsHotAndPressedButtons) {
  info->CalculateNavigator();
  EXPECT_FALSE(info->IsSelected());
  TPoint p = At(0);
  info->NavigatorMouseMove(p.X, p.Y);
  EXPECT_TRUE(info->IsSelected());
  EXPECT_EQ(info->GetNavigatorButtonState(info->HotButtonViewInfo()), kxbsHot);
  info->NavigatorMouseMove(-1, -1);
  EXPECT_FALSE(info->IsSelected());
}

TEST_F(NavigatorTest, HintsShowTheShortTextAfterTheDelayAndFollowTheMouse) {
  buttons->Buttons(3)->SetHint("Forward|Moves to the next record");
  info->CalculateNavigator();
  TPoint p = At(3);
  info->NavigatorMouseMove(p.X, p.Y);
  EXPECT_FALSE(info->IsHintShowing());
  ASSERT_TRUE(info->HintTimer()->Enabled());
  EXPECT_EQ(info->HintTimer()->Interval(), 500u);
  // Runs the tick by hand in place of waiting 500 ms. It shows the hint and switches the timer
  // off, so one hover gives one showing.
  info->HintTimer()->OnTimer(info->HintTimer());
  ASSERT_TRUE(info->IsHintShowing());
  EXPECT_EQ(info->HintWindow()->Caption(), "Forward");
  EXPECT_FALSE(info->HintTimer()->Enabled());
  // A showing hint moves to the next button at once.
  p = At(4);
  // The delay applies only while no hint is up: with a window open the new text replaces the old
  // without another tick.
  info->NavigatorMouseMove(p.X, p.Y);
  ASSERT_TRUE(info->IsHintShowing());
  EXPECT_EQ(info->HintWindow()->Caption(), "Next page");
  // Leaving the buttons hides it; so does a press.
  info->NavigatorMouseMove(-1, -1);
  EXPECT_FALSE(info->IsHintShowing());
  EXPECT_EQ(info->HintWindow(), nullptr);
  info->NavigatorMouseMove(p.X, p.Y);
  info->HintTimer()->OnTimer(info->HintTimer());
  ASSERT_TRUE(info->IsHintShowing());
  info->NavigatorMouseDown(p.X, p.Y);
  EXPECT_FALSE(info->IsHintShowing());
  info->NavigatorMouseUp();
  // Without hints allowed nothing shows.
  owner->hints = false;
  // The mouse is still over button 4 and the handler is run as if the delay had passed, so only
  // the owner's refusal keeps the hint away.
  info->HintTimer()->OnTimer(info->HintTimer());
  EXPECT_FALSE(info->IsHintShowing());
}

// ---------------------------------------------------------------------------
// Painting

class NavigatorPaintTest : public NavigatorTest {
 protected:
  // The navigator painted from (0, 0), 18 pixels high: button I's image is
  // at (19 * I + 2, 4) (inside the margins, centred in the 13 rows left).
  // ADirty lays the navigator out anew first (which forgets hot and pressed
  // buttons); else it paints the layout as it stands.
  std::unique_ptr<DibSurface> Paint(bool ADirty = true) {
    auto surface = std::make_unique<DibSurface>(300, 18, RGB(255, 255, 255));
    owner->rect = TRect(0, 0, 285, 18);
    // The canvas is part of the surface, which is on the heap, so returning it keeps this pointer
    // good. Once the caller drops the surface, nothing may be painted until the next call sets a
    // new canvas.
    owner->canvas = &surface->canvas;
    if (ADirty) info->MakeNavigatorDirty();
    info->PaintNavigator();
    // GDI may hold drawing calls back in a batch; without the flush the pixels read from the
    // bitmap could be older than the painting.
    GdiFlush();
    return surface;
  }
  static constexpr COLORREF Face = RGB(0xF0, 0xE0, 0xC0);
};

TEST_F(NavigatorPaintTest, ButtonsDrawTheirDefaultOrOwnImagesCentred) {
  // First's default image: a black bar in its columns 2 and 3, olive
  // (transparent) in column 0.
  auto s = Paint();
  EXPECT_EQ(s->At(2 + 2, 4 + 5), RGB(0, 0, 0));
  EXPECT_EQ(s->At(2 + 0, 4 + 5), Face);
  EXPECT_EQ(TakeGridLog(), std::vector<std::string>{"frame highlighted"});

  // ImageIndex 3 without an image list: still the default image.
  buttons->Buttons(0)->SetImageIndex(3);
  s = Paint();
  EXPECT_EQ(s->At(2 + 2, 4 + 5), RGB(0, 0, 0));

  // With a list, image 3 of it (solid red); other buttons keep theirs.
  TImageList* images = TImageList::CreateSize(12, 11);
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  // 48 is four images of 12, so index 3 is the last one. With clNone no colour is transparent, so
  // column 0 is red as well.
  bitmap->SetSize(48, 11);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(TRect(0, 0, 48, 11));
  images->AddMasked(bitmap.get(), clNone);
  buttons->SetImages(images);
  s = Paint();
  EXPECT_EQ(s->At(2 + 0, 4 + 5), RGB(255, 0, 0));
  // Button 1 has no image index of its own and keeps its default image, whose column 0 lets the
  // face show through.
  EXPECT_EQ(s->At(19 + 2 + 0, 4 + 5), Face);
  images->Free();
}

TEST_F(NavigatorPaintTest, PressedImagesMoveAndDisabledOnesAreGreyed) {
  owner->rect = TRect(0, 0, 285, 18);
  info->CalculateNavigator();
  // The press must come after a calculation with the same rectangle that Paint sets, as
  // Paint(false) keeps this layout and with it the pressed button.
  Press(0);
  auto s = Paint(false);
  // The image has moved one pixel right and down: its black column 2 is now at 5 and its clear
  // column 0 at 3.
  EXPECT_EQ(s->At(2 + 2 + 1, 4 + 5 + 1), RGB(0, 0, 0));
  EXPECT_EQ(s->At(2 + 1, 4 + 5 + 1), Face);
  info->NavigatorMouseUp();

  // Without a navigator every button is disabled. Only the loss of black is checked, so the exact
  // grey is left open.
  owner->navigator = nullptr;
  s = Paint();
  EXPECT_NE(s->At(2 + 2, 4 + 5), RGB(0, 0, 0));
}

}  // namespace navigator_tests
