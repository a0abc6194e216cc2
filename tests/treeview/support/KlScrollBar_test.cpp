// The scroll bar as a window on a hidden form: a new bar, the writers, the
// style object, the mouse (presses, thumb drags, auto-repeat), keys, the
// wheel, the scroll-info messages and the class registration. The keyboard
// repeat setting and the wheel's lines per notch are chosen by the test bar.
#include "KlScrollBar.h"

#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "Forms.h"
#include "KlVCLUtils.h"

namespace scroll_bar_test {

using namespace kl;
using Strings = std::vector<std::string>;

// A bar whose platform settings the test chooses.
class TProbeBar : public TKlScrollBar {
  KL_CLASS(TProbeBar, TKlScrollBar)
 public:
  using TKlScrollBar::TKlScrollBar;
  // With the fixture's defaults the first repeat comes after (1 + 1) * 250 = 500 ms and later ones
  // after 1000 div 32 = 31 ms, whatever the machine's own keyboard settings are.
  int delay = 1, speed = 31;
  UINT lines = 3;
  // Opens the protected key handler to the tests. The key goes by reference, so a test can see it
  // zeroed when the bar has used it and unchanged when it has not.
  void Key(WORD& Key, TShiftState Shift) { KeyDown(Key, Shift); }

 protected:
  // Any action other than the delay query gets the speed, so a third kind of setting would need
  // its own branch here.
  int KeyboardSetting(UINT Action) override {
    return Action == SPI_GETKEYBOARDDELAY ? delay : speed;
  }
  UINT WheelScrollLines() override { return lines; }
};

// Records the scroll messages a bar sends it.
class TRecordingForm : public TForm {
  KL_CLASS(TRecordingForm, TForm)
 public:
  using TForm::TForm;
  // One entry per message: "H" or "V", the scroll code from the low word, then the position from
  // the high word. A vertical code 4 at position 12 reads "V 4 12".
  Strings messages;
  // Records first and then passes the message on, so the form still handles it as usual.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL)
      messages.push_back(std::string(Message.Msg == WM_HSCROLL ? "H " : "V ") +
                         std::to_string(LOWORD(Message.WParam)) + " " +
                         std::to_string(static_cast<short>(HIWORD(Message.WParam))));
    // The high word was read as a signed short above, so a negative position keeps its sign; a
    // position beyond 16 bits would be cut off.
    TForm::WndProc(Message);
  }
};

// Target for the bar's events. Scroll and key events share one log, which lets a test check their
// order as well as their content; OnChange is only counted.
struct Recorder : TObject {
  Strings log;
  bool veto = false;
  int changes = 0;
  // Logs the position as offered, before the veto, so a refused step still leaves an entry. Pos
  // itself is never altered here.
  void Scroll(TObject*, TKlScrollCode Code, int& Pos, bool& DoChange) {
    log.push_back(std::to_string(Code) + " " + std::to_string(Pos));
    if (veto) DoChange = false;
  }
  void Changed(TObject*) { ++changes; }
  void KeyDown(TObject*, WORD& Key, TShiftState) { log.push_back("key " + std::to_string(Key)); }
};

// Builds the same text as Recorder::Scroll, so that expected and logged entries compare as
// strings. The two formats must change together.
std::string Step(TKlScrollCode Code, int Pos) {
  return std::to_string(Code) + " " + std::to_string(Pos);
}

class KlScrollBarTest : public ::testing::Test {
 protected:
  // The form owns the bar and is its parent. The window is created last, so each test starts with
  // a live handle to send messages to and with both events connected.
  void SetUp() override {
    form = Create<TRecordingForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    bar = Create<TProbeBar>(form);
    bar->SetParent(form);
    bar->SetUseXPThemes(false);
    bar->OnScroll = TKlScrollEvent(&rec, &Recorder::Scroll);
    bar->OnChange = TNotifyEvent(&rec, &Recorder::Changed);
    bar->HandleNeeded();
  }
  // Runs before the fixture's members are destroyed, so the recorder is still there for any event
  // raised while the form and its bar go away.
  void TearDown() override {
    if (form) form->Free();
  }
  // Coordinates are relative to the bar's client area. MAKELPARAM keeps 16 bits of each, which is
  // enough for the small negative values of a drag beyond the start. SendMessageW returns only
  // after the bar has handled the message, so results can be checked at once.
  LRESULT Send(UINT Msg, int X, int Y, WPARAM W = 0) {
    return SendMessageW(bar->Handle(), Msg, W, MAKELPARAM(X, Y));
  }
  void Down(int X, int Y) { Send(WM_LBUTTONDOWN, X, Y, MK_LBUTTON); }
  void Move(int X, int Y) { Send(WM_MOUSEMOVE, X, Y, MK_LBUTTON); }
  // The button flag is left out because WM_LBUTTONUP describes the state after the release.
  void Up(int X, int Y) { Send(WM_LBUTTONUP, X, Y); }
  // Calls the timer's handler directly. No time has to pass, and the tick happens whether or not
  // the timer is enabled.
  void Tick() { bar->RepeatTimer()->OnTimer(bar->RepeatTimer()); }
  // Puts the screen pointer on a point of the bar.
  void PointerAt(int X, int Y) {
    // A repeat tick looks at the real screen pointer, not at the last mouse message, so tests that
    // depend on a tick moving the bar have to place the pointer too.
    TPoint p = bar->ClientToScreen(TPoint(X, Y));
    SetCursorPos(p.X, p.Y);
  }
  Recorder rec;
  TRecordingForm* form = nullptr;
  TProbeBar* bar = nullptr;
};

// --- a new bar and the writers

TEST_F(KlScrollBarTest, NewHorizontalBar) {
  EXPECT_EQ(bar->Kind(), sbHorizontal);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->Page(), 14);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(bar->Width(), 121);
  EXPECT_EQ(bar->Height(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(bar->ControlStyle(), TControlStyle{csFramed});
  EXPECT_TRUE(bar->TabStop());
  EXPECT_FALSE(bar->Ctl3D());
  EXPECT_FALSE(bar->ParentColor());
  EXPECT_EQ(bar->Color(), clBtnFace);
  EXPECT_TRUE(bar->UseSystemMetrics());
  EXPECT_EQ(bar->ThumbMode(), etmAuto);
  EXPECT_FALSE(bar->RepeatTimer()->Enabled());
  const int B = GetSystemMetrics(SM_CXHSCROLL);
  EXPECT_EQ(bar->ButtonSize(), B);
  const TKlScrollBarGeometry G = bar->Geometry();
  EXPECT_EQ(G.Track, 121 - 2 * B);
  // The thumb takes the page's share of the 101 positions from 0 to 100, but at least 4 pixels.
  // With 17-pixel buttons the track is 121 - 34 = 87 and the thumb 14 * 87 / 101, rounded to 12.
  EXPECT_EQ(G.Thumb, std::max(4, MulDiv(14, G.Track, 101)));
  EXPECT_EQ(bar->ThumbPos(), B);
}

TEST_F(KlScrollBarTest, RangeWriters) {
  bar->SetMax(40);
  // A minimum above the maximum pulls the maximum up with it. The range 50..50 holds one position,
  // so the page shrinks from 14 to 1 and the position moves from 0 to 50, which is the only
  // report.
  bar->SetMin(50);
  EXPECT_EQ(bar->Max(), 50);
  EXPECT_EQ(bar->Page(), 1);
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(rec.log, Strings{Step(sbcPosition, 50)});
  rec.log.clear();
  // Widening the range leaves the position alone and reports nothing; only the later cut to 30
  // forces a move.
  bar->SetMin(0);
  bar->SetMax(100);
  EXPECT_EQ(bar->Position(), 50);
  bar->SetMax(30);
  EXPECT_EQ(bar->Position(), 30);
  EXPECT_EQ(rec.log, Strings{Step(sbcPosition, 30)});
}

TEST_F(KlScrollBarTest, PositionIsClampedAndAlwaysReported) {
  // The handler sees the requested 500 while the bar stores the clamped 100. The writer raises
  // OnScroll here but not OnChange.
  bar->SetPosition(500);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(rec.log, Strings{Step(sbcPosition, 500)});
  EXPECT_EQ(rec.changes, 0);
  rec.log.clear();
  // Writing the value the bar already has reports nothing.
  bar->SetPosition(100);
  EXPECT_TRUE(rec.log.empty());
  // The handler's veto does not apply to the writer.
  rec.veto = true;
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(rec.log, Strings{Step(sbcPosition, -5)});
}

TEST_F(KlScrollBarTest, PositionRepaintsTheArrowsWhenTheirLookChanges) {
  // Shown, so that invalid areas are kept until painted; a track-only repaint
  // paints at once and leaves nothing invalid.
  form->Show();
  // Paints whatever is pending, so that the next look at the update area shows only what the
  // following call invalidated.
  auto settle = [&] {
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  };
  // GetUpdateRect gives an empty rectangle when nothing is waiting to be painted; FALSE leaves the
  // background unerased.
  auto invalid = [&] {
    RECT r{};
    GetUpdateRect(bar->Handle(), &r, FALSE);
    return TRect(r);
  };
  // An arrow is usable while the position can still move its way, so only moves to or from 0 or
  // 100 change one. The page of 14 plays no part, as AltDisablingArrows is off.
  struct Row {
    int from, to;
    bool whole;
  } rows[] = {
      {10, 20, false},  // both arrows stay usable
      {0, 20, true},    // the left arrow becomes usable
      {20, 100, true},  // the right arrow becomes unusable
      {0, 100, true},   // from one end to the other: both change
      {100, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to));
    bar->SetPosition(r.from);
    settle();
    bar->SetPosition(r.to);
    const TRect R = invalid();
    // A changed arrow invalidates the whole client area. Otherwise the track has been painted
    // already and the update area is empty.
    if (r.whole)
      EXPECT_EQ(R, bar->ClientRect());
    else
      EXPECT_TRUE(R.Width() == 0 || R.Height() == 0);
  }
  form->Hide();
}

TEST_F(KlScrollBarTest, InvalidSizesAreIgnored) {
  bar->SetThumbSize(20);
  // Zero and negative sizes are dropped and the last valid value stays; they are not raised to the
  // nearest valid one. For the page the limit differs: 0 is accepted and only negative values are
  // refused.
  bar->SetThumbSize(0);
  bar->SetThumbSize(-3);
  EXPECT_EQ(bar->ThumbSize(), 20);
  bar->SetPage(-1);
  EXPECT_EQ(bar->Page(), 14);
  bar->SetPage(0);
  EXPECT_EQ(bar->Page(), 0);
  bar->SetMinThumbSize(0);
  EXPECT_EQ(bar->MinThumbSize(), 4);
  // With system metrics on, the button size would come from the system and hide what the writer
  // stored.
  bar->SetUseSystemMetrics(false);
  const int stored = bar->ButtonSize();
  bar->SetButtonSize(0);
  bar->SetButtonSize(61);  // two of them do not fit along 121 pixels
  EXPECT_EQ(bar->ButtonSize(), stored);
  // Two buttons of 60 take 120 of the 121 pixels. The one pixel of track left cannot hold a thumb,
  // so the thumb's length becomes 0.
  bar->SetButtonSize(60);
  EXPECT_EQ(bar->ButtonSize(), 60);
  EXPECT_EQ(bar->Geometry().Thumb, 0);
}

TEST_F(KlScrollBarTest, FixedThumbWithSystemSizes) {
  bar->SetThumbMode(etmFixed);
  EXPECT_EQ(bar->ThumbSize(), GetSystemMetrics(SM_CXHTHUMB));
  bar->SetUseSystemMetrics(false);
  EXPECT_EQ(bar->ThumbSize(), GetSystemMetrics(SM_CXHTHUMB));  // stored by the mode's writer
  // In fixed mode the stored size is used as it is, without scaling by page or range.
  bar->SetThumbSize(40);
  EXPECT_EQ(bar->Geometry().Thumb, 40);
}

TEST_F(KlScrollBarTest, KindSwapsTheSides) {
  bar->SetBounds(0, 0, 150, 17);
  // The length of 150 moves from the width to the height, while the new width is the system's
  // thickness for the new kind and not the old 17.
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->Height(), 150);
  EXPECT_EQ(bar->Width(), GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(bar->ButtonSize(), GetSystemMetrics(SM_CYVSCROLL));
  EXPECT_EQ(bar->Geometry().Track, 150 - 2 * GetSystemMetrics(SM_CYVSCROLL));
}

TEST_F(KlScrollBarTest, DrawFramesOffClearsArrowFrames) {
  bar->SetDrawFrames(false);
  EXPECT_FALSE(bar->DrawArrowFrames());
  // Switching the frames back on does not bring the arrow frames back; they have to be set again
  // on their own.
  bar->SetDrawFrames(true);
  EXPECT_FALSE(bar->DrawArrowFrames());
}

TEST_F(KlScrollBarTest, LoadedNormalisesTheModel) {
  auto* loaded = Create<TKlScrollBar>(form);
  loaded->SetParent(form);
  // The state is set by hand to imitate reading a form from a stream, where properties arrive in
  // any order and checks between them would reject values too early.
  loaded->IncludeState(csLoading);
  loaded->SetMin(10);
  loaded->SetMax(5);
  loaded->SetPage(50);
  loaded->SetPosition(300);
  EXPECT_EQ(loaded->Position(), 300);  // stored unchecked while loading
  loaded->ExcludeState(csLoading);
  // Loaded settles the contradictions from the minimum upwards: Min 10 wins over Max 5, so Max
  // becomes 10, the page of 50 shrinks to the one position left and the position 300 is clamped to
  // 10.
  loaded->Loaded();
  EXPECT_EQ(loaded->Min(), 10);
  EXPECT_EQ(loaded->Max(), 10);
  EXPECT_EQ(loaded->Page(), 1);
  EXPECT_EQ(loaded->Position(), 10);
}

// --- styles

TEST_F(KlScrollBarTest, StylesNeedABar) {
  // Caught by hand instead of with EXPECT_THROW because the text of the message is checked too.
  try {
    Create<TKlScrollBarStyles>(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "No scrollbar specified when attempting to create TKlScrollBarStyles instance");
  }
}

TEST_F(KlScrollBarTest, StylesWidthAndSystemMetrics) {
  bar->SetUseSystemMetrics(false);
  // Creating the style object turns the bar's system metrics back on, which is why they were
  // switched off just before.
  auto* styles = Create<TKlScrollBarStyles>(bar);
  EXPECT_TRUE(bar->UseSystemMetrics());
  styles->OnChange = TNotifyEvent(&rec, &Recorder::Changed);
  // While system metrics are on, the width read back is the system's and not 20, yet the change is
  // still announced.
  styles->SetWidth(20);
  EXPECT_EQ(styles->Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(rec.changes, 1);
  // The value is already true, so no change is announced.
  styles->SetUseSystemMetrics(true);
  EXPECT_EQ(rec.changes, 1);
  styles->SetUseSystemMetrics(false);
  EXPECT_EQ(rec.changes, 2);
  // For a horizontal bar the style's width is the bar's thickness, so it ends up in Height.
  styles->SetWidth(20);
  EXPECT_EQ(bar->Height(), 20);
  EXPECT_EQ(rec.changes, 3);
  styles->Free();
}

TEST_F(KlScrollBarTest, StylesAssignCopiesElevenProperties) {
  auto* other = Create<TKlScrollBar>(form);
  auto* from = Create<TKlScrollBarStyles>(other);
  auto* to = Create<TKlScrollBarStyles>(bar);
  from->SetActiveFlat(true);
  from->SetBlendBackground(false);
  from->SetColor(clRed);
  from->SetFlat(false);
  from->SetMinThumbSize(9);
  from->SetOwnerDraw(true);
  from->SetSecondaryButtons(true);
  from->SetSecondBtnKind(sbkCustom);
  from->SetShowTrackHint(true);
  from->SetThumbMode(etmFixed);
  // System sizes go off before the thumb size is written, so that the 33 is not overshadowed by
  // the system's value.
  from->SetUseSystemMetrics(false);
  from->SetThumbSize(33);
  // Not copied:
  from->SetNoDisableButtons(true);
  from->SetArrowColor(clLime);
  from->SetDrawBars(false);
  from->SetShowLeftArrows(false);
  from->SetBarOffset(7);
  to->Assign(from);
  EXPECT_TRUE(bar->ActiveFlat());
  EXPECT_FALSE(bar->BlendBackground());
  EXPECT_EQ(bar->Color(), clRed);
  EXPECT_FALSE(bar->Flat());
  EXPECT_EQ(bar->MinThumbSize(), 9);
  EXPECT_TRUE(bar->OwnerDraw());
  EXPECT_TRUE(bar->SecondaryButtons());
  EXPECT_EQ(bar->SecondBtnKind(), sbkCustom);
  EXPECT_TRUE(bar->ShowTrackHint());
  EXPECT_EQ(bar->ThumbMode(), etmFixed);
  // From here on the target must still show its own values, not those set on the source after the
  // twelve writers above.
  EXPECT_FALSE(bar->NoDisableButtons());
  EXPECT_EQ(bar->ArrowColor(), clBtnText);
  EXPECT_TRUE(bar->DrawBars());
  EXPECT_TRUE(bar->ShowLeftArrows());
  EXPECT_EQ(bar->BarOffset(), 2u);
  // A font is no style object, so Assign refuses it with the framework's conversion error.
  EXPECT_THROW(to->Assign(other->Font()), EConvertError);
  from->Free();
  to->Free();
}

TEST(KlScrollBarUnit, RegistersItsClasses) {
  TStartupTable units{{ClassRegistryUnit, KlScrollBarUnit}};
  units.Initialize();
  // Compared by address: the registry has to return the class's one static object, not merely a
  // class of the same name.
  EXPECT_EQ(GetClass("TKlScrollBarStyles"), &TKlScrollBarStyles::StaticClass());
  EXPECT_EQ(GetClass("TKlScrollBar"), &TKlScrollBar::StaticClass());
  units.Finalize();
}

TEST(KlScrollBarUnit, PublishesItsTable) {
  // Only the presence of each published name is checked; the name is streamed out so that a
  // failure says which one is absent.
  for (const char* name :
       {"Align", "Kind", "Position", "Min", "Max", "Page", "ThumbMode", "ButtonSize",
        "SecondBtnKind", "ImageForm", "OnScroll", "OnDrawPart", "TabStop", "Color"})
    EXPECT_NE(GetPropInfo(&TKlScrollBar::StaticClass(), name), nullptr) << name;
  for (const char* name : {"Width", "ShowTrackHint", "HintColor", "UseSystemMetrics", "ButtonSize"})
    EXPECT_NE(GetPropInfo(&TKlScrollBarStyles::StaticClass(), name), nullptr) << name;
}

// --- mouse

TEST_F(KlScrollBarTest, ThumbDragReportsTrackStepsThenOnePosition) {
  // The kind comes first because changing it swaps the sides and would undo the bounds.
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, 17, 200);
  const TKlScrollBarGeometry G = bar->Geometry();
  // Two pixels inside the thumb. The drag keeps this offset, so moving the pointer by 40 moves the
  // thumb by 40.
  const int grab = G.ThumbPos + 2;
  Down(5, grab);
  EXPECT_EQ(bar->PressedPart(), spThumb);
  EXPECT_TRUE(bar->Scrolling());
  EXPECT_EQ(GetCapture(), bar->Handle());
  Move(5, grab + 40);
  Move(5, grab + 60);
  // The position stays put during the drag; only track steps are reported until the release.
  EXPECT_EQ(bar->Position(), 0);
  TKlScrollBarModel M = bar->Model();
  const int p1 = ScrollBarPositionAt(M, G.ThumbPos + 40),
            p2 = ScrollBarPositionAt(M, G.ThumbPos + 60);
  EXPECT_EQ(rec.log, (Strings{Step(sbcTrack, p1), Step(sbcTrack, p2)}));
  // The parent is told 4, which is SB_THUMBPOSITION, for each track step, although OnScroll gets
  // sbcTrack for the same move.
  EXPECT_EQ(form->messages, (Strings{"V 4 " + std::to_string(p1), "V 4 " + std::to_string(p2)}));
  Up(5, grab + 60);
  EXPECT_EQ(rec.log.back(), Step(sbcPosition, p2));
  EXPECT_EQ(bar->Position(), p2);
  EXPECT_EQ(rec.changes, 1);
  EXPECT_FALSE(bar->Scrolling());
  EXPECT_EQ(bar->PressedPart(), spNone);
  EXPECT_NE(GetCapture(), bar->Handle());
  // The thumb goes to the drag's end to the pixel the model gives.
  EXPECT_EQ(bar->ThumbPos(), ScrollBarGeometry(bar->Model()).ThumbPos);
}

TEST_F(KlScrollBarTest, NoScrollMessagesKeepsTheParentQuiet) {
  bar->SetNoScrollMessages(true);
  const int grab = bar->ThumbPos() + 2;
  Down(grab, 5);
  Move(grab + 30, 5);
  Up(grab + 30, 5);
  EXPECT_TRUE(form->messages.empty());
  // The track step, the release's position and the writer's.
  EXPECT_EQ(rec.log.size(), 3u);
}

TEST_F(KlScrollBarTest, DraggingFarOffSnapsBackAndResumes) {
  // At position 0 the thumb starts at grab - 2, the place it must snap back to below.
  const int grab = bar->ThumbPos() + 2;
  Down(grab, 5);
  Move(grab + 20, 5);
  const int dragged = bar->ThumbPos();
  ASSERT_GT(dragged, grab - 2);
  rec.log.clear();
  form->messages.clear();
  Move(grab + 20, 5 + 17 + 200);  // across the bar does not matter...
  EXPECT_EQ(bar->ThumbPos(), dragged);
  Move(121 + 61, 5);  // ...more than half the length beyond the end does
  EXPECT_EQ(bar->ThumbPos(), grab - 2);
  Move(-61, 5);
  EXPECT_EQ(bar->ThumbPos(), grab - 2);
  ASSERT_EQ(rec.log.size(), 1u);  // the move across, nothing for the snaps
  rec.log.clear();
  // The drag is still active after the snap and takes up the old grab offset again: the pointer at
  // grab + 10 puts the thumb at grab + 8.
  Move(grab + 10, 5);
  EXPECT_EQ(bar->ThumbPos(), grab + 8);
  EXPECT_EQ(rec.log, Strings{Step(sbcTrack, ScrollBarPositionAt(bar->Model(), grab + 8))});
  Up(grab + 10, 5);
}

TEST_F(KlScrollBarTest, NoDragWhenThePageCoversTheRange) {
  // Positions 0 to 10 are 11 in number, so a page of 11 shows them all and the thumb has nowhere
  // to go. It is still found by the hit test, but a press on it starts nothing.
  bar->SetMax(10);
  bar->SetPage(11);
  const int grab = bar->ThumbPos() + 2;
  EXPECT_EQ(bar->HitTest(grab, 5), spThumb);
  Down(grab, 5);
  EXPECT_FALSE(bar->Scrolling());
  EXPECT_EQ(bar->PressedPart(), spNone);
  Up(grab, 5);
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(KlScrollBarTest, PagePressRepeatsWhileThePointerStaysOnIt) {
  // Three pixels before the right arrow, well past the thumb: with 17-pixel buttons x is 101.
  const int x = 121 - bar->ButtonSize() - 3, y = 5;
  ASSERT_EQ(bar->HitTest(x, y), spRightPage);
  PointerAt(x, y);
  Down(x, y);
  // The step, then the writer's own report.
  EXPECT_EQ(rec.log, (Strings{Step(sbcPageDown, 14), Step(sbcPosition, 14)}));
  EXPECT_EQ(bar->Position(), 14);
  EXPECT_EQ(rec.changes, 1);
  EXPECT_TRUE(bar->RepeatTimer()->Enabled());
  EXPECT_EQ(bar->RepeatTimer()->Interval(), 500u);  // (1 + 1) * 250
  Tick();
  EXPECT_EQ(bar->RepeatTimer()->Interval(), 31u);  // 1000 div (31 + 1)
  EXPECT_EQ(bar->Position(), 28);
  // The pointer on the left arrow: the tick reports the page code, unmoved.
  PointerAt(2, y);
  Tick();
  EXPECT_EQ(rec.log.back(), Step(sbcPageDown, 28));
  EXPECT_EQ(bar->Position(), 28);
  // Moving off the part stops the timer, coming back starts it.
  Move(2, y);
  EXPECT_FALSE(bar->RepeatTimer()->Enabled());
  Move(x, y);
  EXPECT_TRUE(bar->RepeatTimer()->Enabled());
  Up(x, y);
  EXPECT_EQ(rec.log.back(), Step(sbcEndScroll, 28));
  EXPECT_FALSE(bar->RepeatTimer()->Enabled());
  // The press and the first tick each count one change. The tick with the pointer elsewhere and
  // the release add none.
  EXPECT_EQ(rec.changes, 2);
}

TEST_F(KlScrollBarTest, TimerIntervalsFollowTheKeyboardSettings) {
  struct Row {
    int delay, speed;
    unsigned first, next;
  } rows[] = {{0, 0, 250, 1000}, {3, 31, 1000, 31}, {2, 9, 750, 100}};
  // Away from 0, so that the left arrow is usable. Each press moves the bar, hence the reset at
  // the end of every round.
  bar->SetPosition(50);
  for (const Row& r : rows) {
    bar->delay = r.delay;
    bar->speed = r.speed;
    Down(2, 5);
    EXPECT_EQ(bar->RepeatTimer()->Interval(), r.first);
    // The first tick switches from the delay to the repeat interval, wherever the screen pointer
    // happens to be.
    Tick();
    EXPECT_EQ(bar->RepeatTimer()->Interval(), r.next);
    Up(2, 5);
    bar->SetPosition(50);
  }
}

TEST_F(KlScrollBarTest, PageZeroMovesNothingAtOnceThenOnePerTick) {
  bar->SetPage(0);
  // A page of 0 gives no proportion to draw, so the thumb takes the system's size.
  EXPECT_EQ(bar->Geometry().Thumb, GetSystemMetrics(SM_CXHTHUMB));
  const int x = 121 - bar->ButtonSize() - 3;
  PointerAt(x, 5);
  Down(x, 5);
  EXPECT_EQ(bar->Position(), 0);
  Tick();
  EXPECT_EQ(bar->Position(), 1);
  Up(x, 5);
}

TEST_F(KlScrollBarTest, UnusableArrowsStartNothingUnlessNeverDisabled) {
  Down(2, 5);  // the left arrow at position 0
  EXPECT_FALSE(bar->Scrolling());
  EXPECT_EQ(bar->PressedPart(), spNone);
  Up(2, 5);
  EXPECT_TRUE(rec.log.empty());
  bar->SetNoDisableButtons(true);
  rec.log.clear();
  Down(2, 5);
  EXPECT_TRUE(bar->Scrolling());
  // The step is clamped to 0, and as the position does not change, the writer adds no report of
  // its own.
  EXPECT_EQ(rec.log, Strings{Step(sbcLineUp, 0)});
  Up(2, 5);
  // With AltDisablingArrows the right arrow stops on the last page.
  bar->SetNoDisableButtons(false);
  bar->SetAltDisablingArrows(true);
  // The page of 14 from 87 reaches 100, the maximum, so this is the last page although the
  // position itself is below the maximum.
  bar->SetPosition(87);
  rec.log.clear();
  Down(119, 5);
  EXPECT_FALSE(bar->Scrolling());
  Up(119, 5);
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(KlScrollBarTest, CustomSecondButtonsReportWithoutMoving) {
  bar->SetUseSystemMetrics(false);
  bar->SetBounds(0, 0, 200, 17);
  bar->SetButtonSize(17);
  bar->SetSecondaryButtons(true);
  bar->SetSecondBtnKind(sbkCustom);
  bar->SetPosition(30);
  rec.log.clear();
  // The left arrow covers 0 to 16 and the secondary button the next 17 pixels, so 25 lies inside
  // it.
  ASSERT_EQ(bar->HitTest(25, 5), spLeftSecondary);
  PointerAt(25, 5);
  Down(25, 5);
  Tick();
  Up(25, 5);
  EXPECT_EQ(rec.log, (Strings{Step(sbcSecondaryLeft, 30), Step(sbcSecondaryLeft, 30),
                              Step(sbcEndScroll, 30)}));
  EXPECT_EQ(bar->Position(), 30);
}

TEST_F(KlScrollBarTest, VetoKeepsThePosition) {
  rec.veto = true;
  const int x = 121 - bar->ButtonSize() - 3;
  PointerAt(x, 5);
  Down(x, 5);
  Tick();
  Up(x, 5);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(rec.changes, 0);
  WORD key = VK_NEXT;
  bar->Key(key, TShiftState());
  // The key counts as used even though the handler refused the step.
  EXPECT_EQ(key, 0);
  SendMessageW(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(bar->Position(), 0);
  // Both page steps offer 14 because the bar never left 0. The wheel stops after its first refused
  // line instead of offering all three.
  EXPECT_EQ(rec.log, (Strings{Step(sbcPageDown, 14), Step(sbcPageDown, 14), Step(sbcEndScroll, 0),
                              Step(sbcPageDown, 14), Step(sbcLineDown, 1), Step(sbcEndScroll, 0)}));
  // The thumb's release is vetoed too.
  rec.log.clear();
  const int grab = bar->ThumbPos() + 2;
  Down(grab, 5);
  Move(grab + 30, 5);
  Up(grab + 30, 5);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(bar->ThumbPos(), bar->ButtonSize());
}

TEST_F(KlScrollBarTest, CaptureGoesBackToItsOwner) {
  HWND other = form->Handle();
  // Another window holds the capture before the press and must have it back after the release.
  SetCapture(other);
  Down(119, 5);
  EXPECT_EQ(GetCapture(), bar->Handle());
  Up(119, 5);
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
  // EndScroll ends an operation as the release would.
  Down(119, 5);
  bar->EndScroll();
  EXPECT_FALSE(bar->Scrolling());
  EXPECT_EQ(GetCapture(), nullptr);
  // Two presses on the right arrow, one position each, have brought the bar to 2.
  EXPECT_EQ(rec.log.back(), Step(sbcEndScroll, 2));
}

TEST_F(KlScrollBarTest, HotPartFollowsTheMouse) {
  Send(WM_MOUSEMOVE, 2, 5);
  EXPECT_EQ(bar->HotPart(), spLeftArrow);
  Send(WM_MOUSEMOVE, 60, 5);
  EXPECT_EQ(bar->HotPart(), spRightPage);
  // Sent by hand, as the moves above are only messages and the real pointer never enters or leaves
  // the bar.
  bar->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(bar->HotPart(), spNone);
  EXPECT_FALSE(bar->MouseInside());
}

struct HitOverride : TObject {
  // Clearing DefaultTest makes Part the final answer. Up to X = 50 both stay untouched and the
  // bar's own test decides.
  void Test(TObject*, int X, int, TKlScrollBarPart& Part, bool& DefaultTest) {
    if (X > 50) {
      Part = spLeftArrow;
      DefaultTest = false;
    }
  }
};

TEST_F(KlScrollBarTest, OnHitTestCanAnswer) {
  HitOverride h;
  bar->OnHitTest = TKlScrollHitTestEvent(&h, &HitOverride::Test);
  EXPECT_EQ(bar->HitTest(60, 5), spLeftArrow);
  EXPECT_EQ(bar->HitTest(30, 5), spRightPage);
}

struct HintText : TObject {
  std::vector<int> asked;
  void Need(TObject*, int Pos, TKlFString& Hint) {
    asked.push_back(Pos);
    Hint = L"pos " + std::to_wstring(Pos);
  }
};

TEST_F(KlScrollBarTest, TrackHintFollowsTheThumb) {
  HintText h;
  bar->OnScrollHintNeeded = TKlScrollHintNeededEvent(&h, &HintText::Need);
  bar->SetKind(sbVertical);
  bar->SetBounds(200, 20, 17, 200);
  bar->SetShowTrackHint(true);
  bar->SetPosition(20);
  const int grab = bar->ThumbPos() + 2;
  Down(5, grab);
  ASSERT_NE(bar->TrackHintWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(bar->TrackHintWindow()->Handle()));
  Move(5, grab + 30);
  // The text is asked for once at the press, with the current position 20, and once at the move,
  // with the position the thumb has been dragged to.
  ASSERT_EQ(h.asked.size(), 2u);
  EXPECT_EQ(h.asked[0], 20);
  EXPECT_EQ(h.asked[1], ScrollBarPositionAt(bar->Model(), bar->ThumbPos()));
  EXPECT_EQ(bar->TrackHintWindow()->WideCaption(), L"pos " + std::to_wstring(h.asked[1]));
  // Left of the bar, its bottom just above the thumb's top.
  RECT w;
  GetWindowRect(bar->TrackHintWindow()->Handle(), &w);
  const TPoint anchor = bar->ClientToScreen(TPoint(-2, bar->ThumbPos() - 2));
  EXPECT_EQ(w.right, anchor.X - 1);
  EXPECT_EQ(w.bottom, anchor.Y - 1 + 4);  // the hint window adds four rows below
  Up(5, grab + 30);
  // The release destroys the hint's window handle, but the hint object itself remains and can be
  // queried.
  EXPECT_FALSE(bar->TrackHintWindow()->HandleAllocated());
}

// --- keys and wheel

TEST_F(KlScrollBarTest, KeyTable) {
  // With the page at 14, steps are cut off at the ends: 5 - 14 gives 0 and 95 + 14 gives 100.
  struct Row {
    WORD key;
    int from;
    TKlScrollCode code;
    int to;
  } rows[] = {
      {VK_PRIOR, 50, sbcPageUp, 36},   {VK_PRIOR, 5, sbcPageUp, 0},
      {VK_NEXT, 50, sbcPageDown, 64},  {VK_NEXT, 95, sbcPageDown, 100},
      {VK_END, 50, sbcBottom, 100},    {VK_HOME, 50, sbcTop, 0},
      {VK_LEFT, 50, sbcLineUp, 49},    {VK_UP, 0, sbcLineUp, 0},
      {VK_RIGHT, 50, sbcLineDown, 51}, {VK_DOWN, 100, sbcLineDown, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    bar->SetPosition(r.from);
    rec.log.clear();
    rec.changes = 0;
    WORD key = r.key;
    bar->Key(key, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_EQ(bar->Position(), r.to);
    // Stops the test here when nothing was logged, since the next check reads the first entry.
    ASSERT_FALSE(rec.log.empty());
    // Unlike a direct SetPosition, a key offers the handler the position after clamping.
    EXPECT_EQ(rec.log[0], Step(r.code, r.to));
    // OnChange comes once per key even when the bar is at its end and does not move, as with VK_UP
    // at 0.
    EXPECT_EQ(rec.changes, 1);
  }
  // With Shift the framework handles the key: OnKeyDown, no scrolling.
  bar->OnKeyDown = TKeyEvent(&rec, &Recorder::KeyDown);
  bar->SetPosition(50);
  rec.log.clear();
  WORD key = VK_NEXT;
  bar->Key(key, TShiftState{ssShift});
  EXPECT_EQ(key, VK_NEXT);
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(rec.log, Strings{"key " + std::to_string(VK_NEXT)});
  // Other keys do not scroll.
  rec.log.clear();
  key = 'A';
  bar->Key(key, TShiftState());
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(rec.log, Strings{"key 65"});
  // Without this answer a dialog would take the arrow keys to move the focus.
  EXPECT_EQ(SendMessageW(bar->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(KlScrollBarTest, WheelSteps) {
  auto wheel = [&](int delta) {
    SendMessageW(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
  };
  bar->SetPosition(50);
  rec.log.clear();
  // One notch makes three separate line steps, each with the writer's report after it, and then a
  // single end of scroll.
  wheel(120);
  EXPECT_EQ(bar->Position(), 47);
  EXPECT_EQ(rec.log, (Strings{Step(sbcLineUp, 49), Step(sbcPosition, 49), Step(sbcLineUp, 48),
                              Step(sbcPosition, 48), Step(sbcLineUp, 47), Step(sbcPosition, 47),
                              Step(sbcEndScroll, 47)}));
  rec.log.clear();
  bar->lines = WHEEL_PAGESCROLL;
  // Page scrolling makes one page step in place of lines: 47 + 14 = 61.
  wheel(-120);
  EXPECT_EQ(bar->Position(), 61);
  EXPECT_EQ(rec.log,
            (Strings{Step(sbcPageDown, 61), Step(sbcPosition, 61), Step(sbcEndScroll, 61)}));
  wheel(120);
  EXPECT_EQ(bar->Position(), 47);
  bar->lines = 200;
  wheel(120);
  EXPECT_EQ(bar->Position(), 0);
  // A setting of 0 lines still moves one line per notch.
  bar->lines = 0;
  wheel(-120);
  EXPECT_EQ(bar->Position(), 1);
  rec.log.clear();
  bar->lines = 3;
  // A quarter of a notch, 30 of 120, produces no step and no event.
  wheel(30);
  EXPECT_TRUE(rec.log.empty());
}

// --- scroll information

TEST_F(KlScrollBarTest, SetScrollInfo) {
  // The message returns the position after the call, so each expectation below also shows whether
  // the request took effect.
  auto set = [&](UINT size, UINT mask, int nMin, int nMax, UINT nPage, int nPos) {
    SCROLLINFO si{};
    si.cbSize = size;
    si.fMask = mask;
    si.nMin = nMin;
    si.nMax = nMax;
    si.nPage = nPage;
    si.nPos = nPos;
    return SendMessageW(bar->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  };
  bar->SetPosition(50);
  rec.log.clear();
  // A wrong structure size makes the bar ignore the request and answer with its current position.
  EXPECT_EQ(set(27, SIF_ALL, 0, 10, 2, 3), 50);
  EXPECT_EQ(bar->Max(), 100);
  // A range on its own is ignored; it takes effect only together with a page or a position.
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_RANGE, 0, 40, 0, 0), 50);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 10, 60, 5, 0), 50);
  EXPECT_EQ(bar->Min(), 10);
  EXPECT_EQ(bar->Max(), 60);
  EXPECT_EQ(bar->Page(), 5);
  // A position sent along with a range is clamped to it, so 45 becomes 30.
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 30, 0, 45), 30);
  EXPECT_EQ(bar->Max(), 30);
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 300, 0, 45), 45);
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 10, 5, 0, 7), 45);    // nMin > nMax
  // Without a range, a position outside 0..300 rejects the whole request, and the page of 500 is
  // not stored either.
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_POS | SIF_PAGE, 0, 0, 500, 400), 45);  // outside
  EXPECT_EQ(bar->Page(), 5);
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_POS | SIF_PAGE, 0, 0, 500, 200), 200);
  EXPECT_EQ(bar->Page(), 500);  // not limited
  EXPECT_EQ(set(sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 20, 0), 200);
  EXPECT_EQ(bar->Page(), 20);
  EXPECT_TRUE(rec.log.empty());  // no events
  EXPECT_EQ(bar->ThumbPos(), ScrollBarGeometry(bar->Model()).ThumbPos);
}

TEST_F(KlScrollBarTest, SetScrollInfoRepaintsOnlyWhatChanged) {
  // Shown, so that invalid areas are kept until painted.
  form->Show();
  bar->SetMax(200);
  bar->SetPage(20);
  bar->SetPosition(50);
  auto send = [&](UINT mask, int nMax, UINT nPage, int nPos, BOOL redraw = TRUE) {
    // Clears pending painting first, so that the result depends only on the message sent next.
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = mask;
    si.nMax = nMax;
    si.nPage = nPage;
    si.nPos = nPos;
    SendMessageW(bar->Handle(), SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(&si));
    return GetUpdateRect(bar->Handle(), nullptr, FALSE) != FALSE;
  };
  // The rows run in order on one bar and each starts from the state the previous one left.
  struct Row {
    const char* name;
    UINT mask;
    int nMax;
    UINT nPage;
    int nPos;
    BOOL redraw;
    bool repainted;
  } rows[] = {
      {"the same values", SIF_ALL, 200, 20, 50, TRUE, false},
      {"the same position", SIF_POS, 0, 0, 50, TRUE, false},
      {"a new position", SIF_POS, 0, 0, 60, TRUE, true},
      {"a new range", SIF_RANGE | SIF_PAGE | SIF_POS, 300, 20, 60, TRUE, true},
      {"a new page", SIF_PAGE, 0, 40, 0, TRUE, true},
      {"a new position without redraw", SIF_POS, 0, 0, 70, FALSE, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(send(r.mask, r.nMax, r.nPage, r.nPos, r.redraw), r.repainted);
  }
  EXPECT_EQ(bar->Max(), 300);
  EXPECT_EQ(bar->Page(), 40);
  // The last row asked for no redraw, but its position was stored all the same.
  EXPECT_EQ(bar->Position(), 70);
}

TEST_F(KlScrollBarTest, GetScrollInfo) {
  bar->SetMin(5);
  bar->SetMax(80);
  bar->SetPosition(30);
  SCROLLINFO si{};
  // With a wrong size the call returns 0 and leaves the structure as it was.
  si.cbSize = 27;
  si.fMask = SIF_ALL;
  EXPECT_EQ(SendMessageW(bar->Handle(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)), 0);
  EXPECT_EQ(si.nMax, 0);
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  // Success is -1, any nonzero value being true to the caller. Only the fields named in the mask
  // are filled, so nMax keeps its 0.
  EXPECT_EQ(SendMessageW(bar->Handle(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)), -1);
  EXPECT_EQ(si.nPos, 30);
  EXPECT_EQ(si.nMax, 0);
  si.fMask = SIF_ALL;
  SendMessageW(bar->Handle(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(si.nMin, 5);
  EXPECT_EQ(si.nMax, 80);
  EXPECT_EQ(si.nPage, 14u);
  // Outside a drag the track position equals the position.
  EXPECT_EQ(si.nTrackPos, 30);
}

}  // namespace scroll_bar_test
