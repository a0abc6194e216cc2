// The tab control: properties, painter choice, activation, mouse, keyboard,
// navigator buttons, hot state and tab notifications.
#include <algorithm>

#include "kxPC.h"
#include "kxPCGoDialog.h"
#include "kxPCPainters.h"

namespace {

// Interval before the first repeated scroll of a held navigator button, in milliseconds.
// RepeatTimerTick then switches to the shorter one below.
constexpr unsigned kFirstRepeatDelay = 300;
constexpr unsigned kNextRepeatDelay = 150;

}  // namespace

// The order matters: the visible tab list is built on tabs_, so tabs_ comes first, and the pointer
// is null while tabs_ is being created. The image list's change event is hooked up last, when a
// layout request already finds both lists in place.
TkxCustomTabControl::TkxCustomTabControl(TComponent* AOwner) : TkxControl(AOwner) {
  TControlStyle cs = ControlStyle();
  cs.Include(csAcceptsControls);
  cs.Include(csClickEvents);
  cs.Include(csOpaque);
  cs.Include(csDoubleClicks);
  SetControlStyle(cs);
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
  visibleTabList_ = nullptr;
  tabs_ = Create<TkxTabs>(this);
  visibleTabList_ = Create<TkxVisibleTabList>(tabs_);
  imageList_ = Create<TkxPCImageList>();
  imageList_->OnChange = TNotifyEvent(this, &TkxCustomTabControl::ImageListChanged);
}

// Without a registered painter factory painter_ stays null. Layout, painting and mouse handling
// all test for that and do nothing.
void TkxCustomTabControl::AfterConstruction() {
  TkxControl::AfterConstruction();
  if (PaintersFactory()) ChoosePainterByLookAndFeel();
}

// A tick calls ScrollStep and with it a full layout, so the timer is stopped before the inherited
// teardown begins.
void TkxCustomTabControl::BeforeDestruction() {
  if (timer_) timer_->SetEnabled(false);
  TkxControl::BeforeDestruction();
}

TkxCustomTabControl::~TkxCustomTabControl() {
  FreeAndNil(timer_);
  if (goDialog_) {
    // Cleared before ClosePopup, so that closing the popup does not run GoDialogClosed, which
    // would change the active tab of a control being destroyed.
    goDialog_->OnAfterClose = TNotifyEvent();
    if (goDialogShowing_) goDialog_->ClosePopup(false);
    FreeAndNil(goDialog_);
  }
  goDialogShowing_ = false;
  // The event is detached first, so that no change raised while the list goes away asks for a
  // layout.
  if (imageList_) imageList_->OnChange = TNotifyEvent();
  FreeAndNil(imageList_);
  FreeAndNil(tabs_);
  FreePainter(painter_);
  painter_ = nullptr;
  FreeAndNil(visibleTabList_);
}

// ---------------------------------------------------------------------------
// Terms

int TkxCustomTabControl::PositionKind(int AVisibleIndex) const {
  const bool horizontal = tabPosition_ == tpTop || tabPosition_ == tpBottom;
  // An index out of range, such as -1, is treated as row 0.
  int row = 0;
  if (AVisibleIndex >= 0 && AVisibleIndex < visibleTabList_->Count())
    row = visibleTabList_->GetTab(AVisibleIndex)->DisplayedRow;
  // Rows below topRowCount_ lie at the top or left, the rest at the bottom or right. The result is
  // 0 top, 1 bottom, 2 left, 3 right: with tpLeft, topRowCount_ 1 and a tab in row 1 it is 3.
  if (row < topRowCount_) return horizontal ? 0 : 2;
  return horizontal ? 1 : 3;
}

// Tabs at the side have vertical text and tabs at the top or bottom horizontal text, and rotation
// swaps the two. So tpLeft gives true, tpLeft with rotate_ false, and tpTop with rotate_ true.
bool TkxCustomTabControl::IsVerticalText() const {
  const bool side = tabPosition_ == tpLeft || tabPosition_ == tpRight;
  return side != rotate_;
}

// 0 is horizontal text, 1 vertical text reading upwards, 2 vertical text reading downwards.
// RequestLayout passes the same value to the image list as its rotation.
int TkxCustomTabControl::TextDirection() const {
  if (!IsVerticalText()) return 0;
  return options_.Contains(pcoTopToBottomText) ? 2 : 1;
}

// True where rising visible indexes run against the direction of the arrow keys and navigator
// buttons. ScrollStep and HandleNavigationKey flip their step by it. For tpLeft without rotation
// or pcoTopToBottomText it is true; for tpTop it takes both rotation and that option.
bool TkxCustomTabControl::IsReverseOrder() const {
  const bool side = tabPosition_ == tpLeft || tabPosition_ == tpRight;
  const bool ttb = options_.Contains(pcoTopToBottomText);
  if (side) return !rotate_ && !ttb;
  return rotate_ && ttb;
}

// Size of a tab along its row. Rotated tabs all share the common height there, so the index
// matters only without rotation, where each tab has its own width.
int TkxCustomTabControl::TabExtent(int AVisibleIndex) const {
  if (rotate_) return tabs_->TabNormalHeight;
  return visibleTabList_->GetTab(AVisibleIndex)->NormalWidth;
}

// Size of a row across its direction, the counterpart of TabExtent: rotated tabs contribute their
// common width, others their common height.
int TkxCustomTabControl::RowThickness() const {
  return rotate_ ? rotatedTabWidth_ : tabs_->TabNormalHeight;
}

// ---------------------------------------------------------------------------
// Property writers

void TkxCustomTabControl::SetHideTabs(bool Value) {
  if (hideTabs_ == Value) return;
  hideTabs_ = Value;
  Invalidate();
  // The tabs keep their calculated places, so the pages are realigned without a full layout. This
  // comes last because a page's resize handler may free the control.
  RealignPages(false);
}

void TkxCustomTabControl::SetHotTrack(bool Value) {
  if (hotTrack_ == Value) return;
  hotTrack_ = Value;
  // Needed in both directions: switching on picks up the tab already under the cursor, and
  // switching off clears the hot one, unless native painting keeps tracking on.
  UpdateHotTrackState();
}

void TkxCustomTabControl::SetImageBorder(int Value) {
  // A negative border is ignored and the old one stays, unlike SetMaxRotatedTabWidth, which turns
  // a negative value into 0.
  if (Value < 0 || imageBorder_ == Value) return;
  imageBorder_ = Value;
  if (visibleTabList_->Count() > 0) RequestLayout();
}

void TkxCustomTabControl::SetMaxRotatedTabWidth(int Value) {
  if (Value < 0) Value = 0;
  // Zero is kept as it is, while a positive value is raised to the painter's minimum before the
  // comparison. With a minimum of 30, setting 10 stores 30, and setting 10 again changes nothing.
  if (Value > 0 && painter_) Value = std::max(Value, painter_->GetMinTabNormalWidth());
  if (maxRotatedTabWidth_ == Value) return;
  maxRotatedTabWidth_ = Value;
  if (rotate_ && visibleTabList_->Count() > 0) RequestLayout();
}

void TkxCustomTabControl::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  multiLine_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetNavigatorPosition(TkxPCNavigatorPosition Value) {
  if (navigatorPosition_ == Value) return;
  navigatorPosition_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetOptions(TkxPCOptions Value) {
  if (options_ == Value) return;
  // The old set is kept because only the options that differ decide what follows: sorting concerns
  // the go dialog alone, and three others need a layout. A change in any other option is just
  // stored.
  const TkxPCOptions old = options_;
  options_ = Value;
  auto changed = [&](TkxPCOption O) { return old.Contains(O) != Value.Contains(O); };
  if (changed(pcoSort) && goDialog_) goDialog_->SetSorted(Value.Contains(pcoSort));
  if (changed(pcoGoDialog) || changed(pcoNoArrows) || changed(pcoTopToBottomText)) RequestLayout();
}

void TkxCustomTabControl::SetOwnerDraw(bool Value) {
  if (ownerDraw_ == Value) return;
  ownerDraw_ = Value;
  Invalidate();
}

void TkxCustomTabControl::SetRaggedRight(bool Value) {
  if (raggedRight_ == Value) return;
  raggedRight_ = Value;
  if (multiLine_) RequestLayout();
}

void TkxCustomTabControl::SetRotate(bool Value) {
  if (rotate_ == Value) return;
  rotate_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetScrollOpposite(bool Value) {
  if (scrollOpposite_ == Value) return;
  scrollOpposite_ = Value;
  if (!multiLine_) return;
  // The rows are calculated anew only if there is a main tab and the painter keeps its row next to
  // the page. Otherwise the pages are just realigned.
  RealignPages(mainTabVisibleIndex_ != -1 && painter_ &&
               painter_->PainterClass()->IsActiveRowAdjacentToPage());
}

void TkxCustomTabControl::SetShowFrame(bool Value) {
  if (showFrame_ == Value) return;
  showFrame_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetTabHeight(int Value) {
  if (tabHeight_ == Value) return;
  tabHeight_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetTabPosition(TkxTabPosition Value) {
  if (tabPosition_ == Value) return;
  tabPosition_ = Value;
  RequestLayout();
}

void TkxCustomTabControl::SetTabWidth(int Value) {
  if (tabWidth_ == Value) return;
  tabWidth_ = Value;
  RequestLayout();
}

// ---------------------------------------------------------------------------
// Painter choice

void TkxCustomTabControl::SetStyle(TkxPCStyleID Value) {
  // Zero means that the look and feel picks the painter. Any other value is looked up before it is
  // stored, so an unknown style leaves both style_ and the painter unchanged.
  if (Value != 0) {
    if (Value == style_) return;
    TkxPCPainterClass cls = GetPainterClassByStyleID(Value);
    if (!cls) return;
    style_ = Value;
    SetPainterClass(cls);
  } else {
    style_ = 0;
    ChoosePainterByLookAndFeel();
  }
}

void TkxCustomTabControl::ChoosePainterByLookAndFeel() {
  TkxPCStyleID id = GetStyleIDByLookAndFeel(LookAndFeel());
  // -1 says that no style matches the look and feel, and the default style takes its place.
  if (id == -1) id = GetDefaultStyleID(LookAndFeel());
  SetPainterClass(GetPainterClassByStyleID(id));
}

void TkxCustomTabControl::SetPainterClass(TkxPCPainterClass AClass) {
  if (!AClass) return;
  // A painter of the same class is kept, and then no layout is requested either. A caller that
  // needs one must ask for it itself, as LookAndFeelValuesChanged does.
  if (painter_ && painter_->ClassType() == AClass) return;
  TkxPCCustomPainter* old = painter_;
  // The member is cleared before the old painter is released, so code reached from the release
  // finds no painter instead of a dying one.
  painter_ = nullptr;
  FreePainter(old);
  painter_ = GetPainterInstance(AClass, this);
  // RequestLayout frees the captions too, but it returns early while loading, and captions made
  // for the old painter must not outlive it.
  FreeRotatedCaptions();
  RequestLayout();
}

void TkxCustomTabControl::FreeRotatedCaptions() {
  for (int i = 0; i < tabs_->Count(); ++i) tabs_->Tabs(i)->FreeRotatedCaption();
}

void TkxCustomTabControl::LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                                   TkxLookAndFeelValues AChangedValues) {
  TkxControl::LookAndFeelValuesChanged(Sender, AChangedValues);
  // The painter chosen anew lays the control out already, which may free it.
  const TLiveToken alive(this);
  if (style_ == 0 && PaintersFactory()) ChoosePainterByLookAndFeel();
  // Still needed after the choice above, since SetPainterClass returns without a layout when the
  // painter class stays the same.
  if (alive) RequestLayout();
}

// ---------------------------------------------------------------------------
// Layout requests

// Every layout property, a tab's change, the images and the look and feel
// come here, mostly from code outside the control, and a page's resize
// handler reached by the realignment may free the control (or its form): the
// layout runs as a step of it, so that code goes on. Within a message of the
// control the message ends there instead.
bool TkxCustomTabControl::RequestLayout() {
  // The result tells whether the control is alive, not whether a layout took place, so a skipped
  // request returns true. The layoutRunning_ flag turns requests raised by the layout itself into
  // no-ops.
  if (IsLoading() || IsDestroying() || layoutRunning_ || !painter_) return true;
  const TLiveToken alive(this);
  RunStep(this, [&] {
    layoutRunning_ = true;
    try {
      ++layoutCount_;
      // Repeated here because the painter, and with it the minimum, may have changed since the
      // property was set. Zero stays zero.
      if (maxRotatedTabWidth_ > 0)
        maxRotatedTabWidth_ = std::max(maxRotatedTabWidth_, painter_->GetMinTabNormalWidth());
      // Cached captions belong to the previous layout and go before the new sizes are calculated.
      FreeRotatedCaptions();
      CalculateLayout();
      for (int i = 0; i < visibleTabList_->Count(); ++i)
        if (visibleTabList_->GetTab(i)->ImageIndex() != -1 && IsTabOnScreen(i))
          RepaintTab(i, tpcContent);
      TCustomImageList* images = Images();
      if (images && images->Count() > 0) {
        int rotation = 0;
        // A native painter gets unrotated images, whatever the text direction is.
        if (!painter_->IsNativePainting()) rotation = TextDirection();
        // The event is off during the rotation, so that a change made by the layout itself does
        // not come back as a request from ImageListChanged.
        imageList_->OnChange = TNotifyEvent();
        imageList_->SetRotation(rotation);
        imageList_->OnChange = TNotifyEvent(this, &TkxCustomTabControl::ImageListChanged);
      }
      // Within this step the realignment ends it when the control went.
      RealignPages(false);
      // This follows the calculation because the visible index of the active tab may have moved.
      // The hot state comes last, as other tabs may now lie under the cursor.
      UpdateMainTabVisibleIndex();
      UpdateHotTrackState();
    } catch (...) {
      // The exception may arrive after the control has gone, so the flag is reset only if the
      // control is still there. Left set, it would block every later layout.
      if (alive) layoutRunning_ = false;
      throw;
    }
    layoutRunning_ = false;
  });
  return alive.Alive();
}

// The pages' part of the layout, alone where the tabs stay where they are.
bool TkxCustomTabControl::RealignPages(bool ARows) {
  const TLiveToken alive(this);
  RunStep(this, [&] {
    // With ARows the rows are assigned and placed first, so that the pages are aligned to the new
    // rows and not to the old ones.
    if (ARows) {
      CalculateDisplayedRows();
      CalculateRowPositions();
    }
    MoveOwn(this, [&] { Realign(); });
    Invalidate();
  });
  return alive.Alive();
}

void TkxCustomTabControl::Resize() {
  TkxControl::Resize();
  // RequestLayout also returns true when it skipped its work, so the pages follow the new size
  // even while no painter exists. Only a freed control stops here.
  if (RequestLayout()) RealignPages(false);
}

void TkxCustomTabControl::CreateHandle() {
  TkxControl::CreateHandle();
  // The dialog is made with the first window handle and kept when the handle is created again. At
  // design time there is none, so users of goDialog_ must test it.
  if (!goDialog_ && !IsDesigning()) {
    goDialog_ = Create<TkxPCGoDialog>(this);
    goDialog_->SetSorted(options_.Contains(pcoSort));
  }
  if (RequestLayout()) RealignPages(false);
}

void TkxCustomTabControl::CreateParams(TCreateParams& Params) {
  TkxControl::CreateParams(Params);
  // With these class styles Windows would invalidate the whole client area on every change of
  // size. Resize already decides what is repainted.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TkxCustomTabControl::Paint() {
  if (!painter_) return;
  // Painting into a foreign device context must leave its clip region as it was, so the region is
  // saved before the painter runs and restored after it.
  const bool copy = ControlState().Contains(csPaintCopy);
  HDC dc = Canvas()->Handle();
  HRGN saved = nullptr;
  if (copy) {
    saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only if the context has a clip region. Otherwise saved becomes null,
    // and SelectClipRgn with null later removes any clipping the painter has set.
    if (GetClipRgn(dc, saved) != 1) {
      DeleteObject(saved);
      saved = nullptr;
    }
  }
  painter_->Paint();
  if (copy) {
    SelectClipRgn(dc, saved);
    if (saved) DeleteObject(saved);
  }
}

void TkxCustomTabControl::FocusChanged() {
  TLiveToken alive(this);
  TkxControl::FocusChanged();
  if (!alive) return;
  if (mainTabVisibleIndex_ != -1 && IsTabOnScreen(mainTabVisibleIndex_))
    RepaintTab(mainTabVisibleIndex_, tpcFocusRect);
}

void TkxCustomTabControl::FontChanged() {
  TkxControl::FontChanged();
  // The canvas gets the new font before the layout is requested, so that text measured on it has
  // the right size.
  Canvas()->SetFont(Font());
  Canvas()->Font()->SetColor(Font()->Color());
  RequestLayout();
}

// ---------------------------------------------------------------------------
// Activation

void TkxCustomTabControl::UpdateMainTabVisibleIndex() {
  const int n = FindMainTabVisibleIndex();
  if (n == mainTabVisibleIndex_) return;
  const int old = mainTabVisibleIndex_;
  // The new index is stored before repainting, so the painter draws both tabs in their new state.
  // RepaintTab ignores -1 and an old index that is now past the end.
  mainTabVisibleIndex_ = n;
  RepaintTab(old, tpcIsMainTab);
  RepaintTab(n, tpcIsMainTab);
}

int TkxCustomTabControl::FindMainTabVisibleIndex() const {
  if (tabIndex_ == -1) return -1;
  int p;
  // Only the position p is used, not whether the tab was found, so a hidden active tab still gets
  // a position. It is limited to the last visible tab: with three visible tabs 3 becomes 2, and
  // with none 0 becomes -1.
  visibleTabList_->Find(tabIndex_, p);
  if (p >= visibleTabList_->Count()) p = visibleTabList_->Count() - 1;
  return p;
}

// Asks OnChanging for permission. While changes are locked, during loading and at design time the
// handler is not called and the change is allowed. The parameter is unnamed because the handler is
// not told the new index.
bool TkxCustomTabControl::CanChange(int) {
  bool allow = true;
  if (changeLockCount_ == 0 && !IsLoading() && !IsDesigning() && OnChanging)
    OnChanging(this, allow);
  return allow;
}

void TkxCustomTabControl::Change() {
  if (changeLockCount_ == 0 && !IsLoading() && !IsDesigning() && OnChange) OnChange(this);
}

// Changes the active tab in a fixed order: ask, deactivate the old tab, clear selection and focus,
// store the new index, notify, then bring the tab into view. OnChange therefore already sees the
// new index, but runs before the layout for it.
void TkxCustomTabControl::SetTabIndex(int Value) {
  if (IsLoading()) {
    // The tabs may not have been read yet, so the value is stored unchecked. Loaded sends it
    // through the full path later.
    tabIndex_ = Value;
    return;
  }
  if (Value < -1 || Value >= tabs_->Count()) return;
  // Where the active tab must be visible, asking for a hidden one leaves no tab active.
  if (Value != -1 && ActiveTabMustBeVisible() && !tabs_->Tabs(Value)->Visible()) Value = -1;
  if (Value == tabIndex_) return;
  // OnChanging and OnChange may free the control (a page change that
  // closes its dialog): nothing of it is touched after that.
  TLiveToken alive(this);
  // The order of the tests matters: CanChange runs the handler, and only then does the token tell
  // whether the control survived it.
  if (!CanChange(Value) || !alive) return;
  // The index is -1 during the change, so the old tab is repainted as inactive before the new one
  // becomes the main tab.
  tabIndex_ = -1;
  UpdateMainTabVisibleIndex();
  for (int i = 0; i < tabs_->Count(); ++i) {
    TkxTab* t = tabs_->Tabs(i);
    if (t->selected_) {
      t->selected_ = false;
      const int vi = t->VisibleIndex();
      if (vi >= 0 && IsTabOnScreen(vi)) RepaintTab(vi, tpcSelected);
    }
  }
  // Without a focused tab the arrow keys start from the new main tab.
  SetFocusedTab(-1);
  tabIndex_ = Value;
  UpdateMainTabVisibleIndex();
  Change();
  if (!alive) return;
  if (!multiLine_) {
    // The member is read again here instead of being derived from Value, since the OnChange
    // handler may have moved the active tab meanwhile.
    if (mainTabVisibleIndex_ != -1) MakeTabVisible(mainTabVisibleIndex_);
    if (Value != -1 && !RequestLayout()) return;
  } else if (painter_ && painter_->PainterClass()->IsActiveRowAdjacentToPage()) {
    // The row of the active tab has to move next to the page, so the rows are calculated anew,
    // without a full layout.
    if (!RealignPages(true)) return;
  }
  UpdateHotTrackState();
}

void TkxCustomTabControl::Loaded() {
  TkxControl::Loaded();
  if (!RequestLayout()) return;
  if (tabIndex_ != -1) {
    const int stored = tabIndex_;
    // Reset to -1 so that SetTabIndex sees a change and does not return at once. It also checks
    // the stored value now: one out of range leaves no active tab.
    tabIndex_ = -1;
    // The lock keeps OnChanging and OnChange silent for the restored index. It is released on the
    // exception path as well, because a lock left behind would silence them for good.
    LockChange();
    try {
      SetTabIndex(stored);
    } catch (...) {
      UnlockChange();
      throw;
    }
    UnlockChange();
  }
}

// ---------------------------------------------------------------------------
// Tab state

void TkxCustomTabControl::RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) {
  // Callers pass -1 for no tab and indexes from before a layout, so the range is checked here once
  // for all of them.
  if (!painter_ || AVisibleIndex < 0 || AVisibleIndex >= visibleTabList_->Count()) return;
  painter_->RepaintTab(AVisibleIndex, AKind);
}

// Takes a visible index, or -1 for none, like the hot and the pressed tab below. The value is
// stored before both tabs are repainted, so each is drawn in its new state.
void TkxCustomTabControl::SetFocusedTab(int Value) {
  if (focusedTab_ == Value) return;
  const int old = focusedTab_;
  focusedTab_ = Value;
  RepaintTab(old, tpcFocused);
  RepaintTab(Value, tpcFocused);
}

void TkxCustomTabControl::SetHotTab(int Value) {
  if (hotTab_ == Value) return;
  const int old = hotTab_;
  hotTab_ = Value;
  RepaintTab(old, tpcHot);
  RepaintTab(Value, tpcHot);
}

void TkxCustomTabControl::SetPressedTab(int Value) {
  if (pressedTab_ == Value) return;
  const int old = pressedTab_;
  pressedTab_ = Value;
  RepaintTab(old, tpcPressed);
  RepaintTab(Value, tpcPressed);
}

void TkxCustomTabControl::TabChanged(int AVisibleIndex, TkxPCTabPropertyChanged AKind) {
  if (IsLoading() || IsDestroying()) return;
  // Only a change of one known tab that keeps its size is a mere repaint. Everything else needs a
  // layout, which an open update of the tabs postpones by setting layoutPending_.
  if (AVisibleIndex != -1 && AKind != tpcLayout)
    RepaintTab(AVisibleIndex, AKind);
  else if (tabs_->UpdateCount() > 0)
    tabs_->layoutPending_ = true;
  else
    RequestLayout();
}

void TkxCustomTabControl::TabCaptionChanged(TkxTab* ATab, bool AWasOnScreen) {
  if (!painter_ || IsLoading() || IsDestroying()) {
    // The caption cannot be measured at this point, so the change is passed on as one of layout.
    ATab->Changed(tpcLayout);
    return;
  }
  // What counts is the width the layout uses: the tab's own, or the common one if rotated. If it
  // goes from 80 to 95 a layout is needed; if it stays 80, repainting the tab is enough.
  const int oldWidth = rotate_ ? rotatedTabWidth_ : ATab->NormalWidth;
  ATab->NormalWidth = painter_->CalculateTabNormalWidth(ATab);
  if (rotate_) CalculateRotatedTabWidth();
  const int newWidth = rotate_ ? rotatedTabWidth_ : ATab->NormalWidth;
  if (newWidth != oldWidth)
    ATab->Changed(tpcLayout);
  else if (AWasOnScreen || ATab->OnScreen())
    ATab->Changed(tpcContent);
}

void TkxCustomTabControl::TabSelecting(TkxTab* ATab, bool Value) {
  if (IsLoading()) {
    ATab->selected_ = Value;
    return;
  }
  if (ATab->selected_ == Value) return;
  const bool was = ATab->OnScreen();
  // Only setting the flag is restricted. With a painter that allows several selected tabs any tab
  // may be selected, and multiSelect_ is set once another one is selected too. Otherwise only the
  // active tab may be.
  if (Value) {
    if (painter_ && painter_->PainterClass()->AllowMultiSelection()) {
      for (int i = 0; i < tabs_->Count(); ++i)
        if (tabs_->Tabs(i) != ATab && tabs_->Tabs(i)->Selected()) multiSelect_ = true;
    } else if (ATab->Index() != tabIndex_) {
      return;
    }
  }
  ATab->selected_ = Value;
  // Tested before and after the change, so a tab is repainted if it was on screen at either
  // moment.
  if (was || ATab->OnScreen()) RepaintTab(ATab->VisibleIndex(), tpcSelected);
}

void TkxCustomTabControl::TabVisibilityChanged(TkxTab* ATab, bool AValue) {
  if (IsLoading() || IsDestroying()) {
    ATab->visible_ = AValue;
    // Tab notifications are not acted on in this state, so the list is rebuilt as a whole.
    visibleTabList_->Rebuild();
    return;
  }
  if (AValue) {
    ATab->visible_ = true;
    visibleTabList_->Insert(ATab->Index());
    // Goes through TabChanged instead of RequestLayout, so that an open update of the tabs can
    // postpone the layout.
    TabChanged(-1, tpcLayout);
    return;
  }
  // Position, screen state and activity are taken before the tab leaves the list, since they
  // cannot be determined afterwards.
  const int vi = ATab->VisibleIndex();
  const bool wasOnScreen = vi >= 0 && IsTabOnScreen(vi);
  const bool wasActive = ATab->Index() == tabIndex_;
  ATab->visible_ = false;
  visibleTabList_->Remove(ATab->Index());
  if (wasOnScreen || multiLine_) {
    if (!RequestLayout()) return;
  } else if (painter_ && !layoutRunning_) {
    // A hidden tab that was scrolled out of view moves no page, so only the tab layout is
    // calculated, without realigning. The flag blocks nested requests as in RequestLayout.
    layoutRunning_ = true;
    try {
      CalculateLayout();
    } catch (...) {
      layoutRunning_ = false;
      throw;
    }
    layoutRunning_ = false;
    UpdateMainTabVisibleIndex();
  }
  if (ActiveTabMustBeVisible() && wasActive) {
    const int count = visibleTabList_->Count();
    if (count == 0) return;
    // After the removal, position vi holds the tab that followed the hidden one, and that becomes
    // active. If the last was hidden, its predecessor does: of four tabs, hiding position 3 leaves
    // three, and min(3, 2) picks 2.
    SetTabIndex(visibleTabList_->GetTab(std::min(vi, count - 1))->Index());
  }
}

// ---------------------------------------------------------------------------
// Images

int TkxCustomTabControl::GetTabImageIndex(int Index) {
  // Index counts all tabs, not just the visible ones. The handler may replace the tab's own image
  // index, and whatever it returns is checked against the image list below, so painters get a
  // usable index or -1.
  int result = tabs_->Tabs(Index)->ImageIndex();
  if (OnGetImageIndex) {
    TLiveToken alive(this);
    OnGetImageIndex(this, Index, result);
    if (!alive) return -1;
  }
  if (result < 0) result = -1;
  TCustomImageList* images = Images();
  if (!images || images->Width() <= 0 || images->Height() <= 0 || result >= images->Count())
    return -1;
  return result;
}

void TkxCustomTabControl::ImageListChanged(TObject*) { RequestLayout(); }

void TkxCustomTabControl::OpenGoDialog() {
  if (!goDialog_) return;
  // Set before the dialog appears, because mouse moves, releases and hot tracking are ignored
  // while it is set.
  goDialogShowing_ = true;
  goDialog_->SetChosenTab(tabIndex_);
  goDialog_->FillList();
  goDialog_->OnAfterClose = TNotifyEvent(this, &TkxCustomTabControl::GoDialogAfterClose);
  goDialog_->ShowDialog();
}

void TkxCustomTabControl::GoDialogAfterClose(TObject*) { GoDialogClosed(); }

// Ends the dialog's turn. The choice is read before the popup closes, and the event is cleared
// first so that ClosePopup does not lead back here. All button state is reset before SetTabIndex,
// which may free the control.
void TkxCustomTabControl::GoDialogClosed() {
  goDialogShowing_ = false;
  int chosen = -1;
  if (goDialog_) {
    chosen = goDialog_->ChosenTab();
    goDialog_->OnAfterClose = TNotifyEvent();
    goDialog_->ClosePopup(false);
  }
  pressedButtons_ = TkxPCNavigatorButtons();
  SetButtonState(nbGoDialog, nbsNormal);
  if (chosen >= 0 && chosen < tabs_->Count() && tabs_->Tabs(chosen)->Enabled()) {
    TLiveToken alive(this);
    SetTabIndex(chosen);
    if (!alive) return;
  }
  UpdateHotTrackState();
}

// ---------------------------------------------------------------------------
// Hot state

bool TkxCustomTabControl::IsHotTrackOn() const {
  // A native painter always tracks the mouse, whatever the HotTrack property says.
  return hotTrack_ || (painter_ && painter_->IsNativePainting());
}

void TkxCustomTabControl::UpdateHotTrackState(TShiftState Shift) {
  if (!HandleAllocated()) return;
  POINT p;
  GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  UpdateHotTrackState(Shift, TPoint(p.x, p.y));
}

void TkxCustomTabControl::UpdateHotTrackState(TShiftState Shift, const TPoint& P) {
  if (IsLoading() || IsDestroying() || IsDesigning() || !HandleAllocated() || goDialogShowing_ ||
      !painter_)
    return;
  int button = -1, tab = -1;
  // At most one thing becomes hot, a button before a tab. With the left button held or the control
  // disabled both stay -1, which clears any earlier hot state.
  if (IsHotTrackOn() && Enabled() && !Shift.Contains(ssLeft)) {
    TkxPCNavigatorButton b;
    // Pressed and disabled buttons are left out, because SetHotButton would overwrite their state
    // with nbsHotTrack.
    if (NavigatorButtonAt(P.X, P.Y, b) && buttonStates_[b] != nbsPressed &&
        buttonStates_[b] != nbsDisabled) {
      button = b;
    } else {
      const int t = IndexOfTabAt(P.X, P.Y);
      if (t != -1 && visibleTabList_->GetTab(t)->Enabled()) tab = t;
    }
  }
  SetHotButton(button);
  SetHotTab(tab);
}

void TkxCustomTabControl::SetHotButton(int AButton) {
  int old = -1;
  for (int b = 0; b < 3; ++b)
    if (hotButtons_.Contains(static_cast<TkxPCNavigatorButton>(b))) old = b;
  if (old == AButton) return;
  if (old != -1) {
    const auto ob = static_cast<TkxPCNavigatorButton>(old);
    hotButtons_.Exclude(ob);
    // Only a hot button falls back to normal. One that was pressed or disabled in the meantime
    // keeps that state.
    if (buttonStates_[ob] == nbsHotTrack) SetButtonState(ob, nbsNormal);
  }
  if (AButton != -1) {
    const auto nb = static_cast<TkxPCNavigatorButton>(AButton);
    hotButtons_ = TkxPCNavigatorButtons();
    hotButtons_.Include(nb);
    SetButtonState(nb, nbsHotTrack);
  }
}

void TkxCustomTabControl::SetButtonState(TkxPCNavigatorButton AButton,
                                         TkxPCNavigatorButtonState AState) {
  const TkxPCNavigatorButtonState old = buttonStates_[AButton];
  if (old == AState) return;
  buttonStates_[AButton] = AState;
  // The state is stored even for a button not shown at present, but only a shown one is repainted.
  // The painter gets the old state along with the button.
  if (painter_ && navigatorButtons_.Contains(AButton)) painter_->RepaintButton(AButton, old);
}

void TkxCustomTabControl::MouseLeave(TControl* AControl) {
  TLiveToken alive(this);
  TkxControl::MouseLeave(AControl);
  if (alive) UpdateHotTrackState();
}

// ---------------------------------------------------------------------------
// Mouse

bool TkxCustomTabControl::NavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& AButton) const {
  if (!painter_ || navigatorButtons_.Empty()) return false;
  // AButton is meaningful only when the result is true, as the painter may report a button that is
  // not among those shown.
  return painter_->GetNavigatorButtonAt(X, Y, AButton) && navigatorButtons_.Contains(AButton);
}

void TkxCustomTabControl::ChooseTab(int AVisibleIndex, TShiftState Shift) {
  TkxTab* tab = visibleTabList_->GetTab(AVisibleIndex);
  // Ctrl switches the selection of a single tab once several are selected, and on the main tab it
  // leaves no tab active. Any other click activates the tab and clears all other selections.
  if (multiSelect_ && painter_->PainterClass()->AllowMultiSelection() && Shift.Contains(ssCtrl)) {
    if (AVisibleIndex == mainTabVisibleIndex_)
      SetTabIndex(-1);
    else
      tab->SetSelected(!tab->Selected());
  } else {
    SetTabIndex(tab->Index());
  }
}

// The inherited handlers fire OnMouseDown, OnMouseMove and OnMouseUp, and a
// chosen tab fires OnChanging and OnChange: each may free the control.
void TkxCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (!alive || !painter_) return;
  // The click that closed the go dialog does not open it again.
  const bool closedByClick = goDialog_ && goDialog_->OwnerClicked();
  // Cleared on every mouse press, ahead of the early returns, so the mark affects just the click
  // that closed the dialog.
  if (goDialog_) goDialog_->SetOwnerClicked(false);
  if (hideTabs_ || Button != mbLeft) return;
  UpdateHotTrackState(Shift, TPoint(X, Y));
  TkxPCNavigatorButton b;
  if (NavigatorButtonAt(X, Y, b)) {
    if (!(closedByClick && b == nbGoDialog)) PressNavigatorButton(b);
    return;
  }
  const int t = IndexOfTabAt(X, Y);
  if (t == -1) return;
  if (!visibleTabList_->GetTab(t)->Enabled() && !IsDesigning()) return;
  // With pressable tabs the press only marks the tab and MouseUp chooses it. With other painters,
  // and at design time, the tab is chosen at once.
  if (painter_->PainterClass()->IsTabPressable() && !IsDesigning()) {
    SetPressedTab(t);
    return;
  }
  ChooseTab(t, Shift);
}

void TkxCustomTabControl::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  if (!alive || hideTabs_ || goDialogShowing_ || !painter_) return;
  for (int i = 0; i < 3; ++i) {
    const auto b = static_cast<TkxPCNavigatorButton>(i);
    if (!pressedButtons_.Contains(b)) continue;
    TkxPCNavigatorButton at;
    // Leaving the pressed button cancels the press and its repeat, and moving back does not resume
    // them.
    if (!NavigatorButtonAt(X, Y, at) || at != b) {
      StopRepeatTimer();
      pressedButtons_ = TkxPCNavigatorButtons();
      SetButtonState(b, nbsNormal);
    }
  }
  if (pressedTab_ != -1 && IndexOfTabAt(X, Y) != pressedTab_) SetPressedTab(-1);
  UpdateHotTrackState(Shift, TPoint(X, Y));
}

void TkxCustomTabControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseUp(Button, Shift, X, Y);
  if (!alive || hideTabs_ || Button != mbLeft || goDialogShowing_ || !painter_) return;
  TkxPCNavigatorButton b;
  if (NavigatorButtonAt(X, Y, b)) {
    ReleaseNavigatorButton(b);
    // Releasing the go button opens the dialog, and other buttons update the hot state, so the
    // control is tested before it is used again.
    if (alive) UpdateHotTrackState(Shift, TPoint(X, Y));
    return;
  }
  // A release away from the buttons ends a running repeat.
  StopRepeatTimer();
  const int t = IndexOfTabAt(X, Y);
  if (t == -1) {
    SetPressedTab(-1);
    return;
  }
  if (!visibleTabList_->GetTab(t)->Enabled() && !IsDesigning()) return;
  // A tab is chosen only if the mouse is released over the tab it was pressed on.
  if (painter_->PainterClass()->IsTabPressable() && t == pressedTab_ && !IsDesigning()) {
    SetPressedTab(-1);
    ChooseTab(t, Shift);
    if (!alive) return;
  }
  UpdateHotTrackState(Shift, TPoint(X, Y));
}

bool TkxCustomTabControl::WheelStep(TkxPCNavigatorButton AButton, const TPoint& MousePos) {
  if (multiLine_ || !painter_ || firstVisibleTab_ < 0 ||
      firstVisibleTab_ >= visibleTabList_->Count())
    return false;
  TPoint p = MousePos;
  if (HandleAllocated()) {
    POINT q{MousePos.X, MousePos.Y};
    ::ScreenToClient(Handle(), &q);
    p = TPoint(q.x, q.y);
  }
  // Only the coordinate across the row is tested, so the empty space beside the tabs counts as
  // well. For horizontal tabs with Top 2 and Bottom 24, Y from 2 to 23 is inside.
  const TRect r = GetTabFullRect(firstVisibleTab_);
  const bool horizontal = tabPosition_ == tpTop || tabPosition_ == tpBottom;
  const bool inBand =
      horizontal ? (p.Y >= r.Top && p.Y < r.Bottom) : (p.X >= r.Left && p.X < r.Right);
  if (!inBand) return false;
  // Over the tab row the wheel counts as handled even if nothing can scroll, so it is not passed
  // on.
  if (navigatorButtons_.Contains(AButton)) ScrollStep(AButton);
  return true;
}

// OnMouseWheelDown and OnMouseWheelUp may free the control.
bool TkxCustomTabControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TLiveToken alive(this);
  // The inherited method fires the event first, and a handler that takes the wheel prevents
  // scrolling.
  if (TkxControl::DoMouseWheelDown(Shift, MousePos)) return true;
  return alive && WheelStep(nbBottomRight, MousePos);
}

bool TkxCustomTabControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TLiveToken alive(this);
  if (TkxControl::DoMouseWheelUp(Shift, MousePos)) return true;
  return alive && WheelStep(nbTopLeft, MousePos);
}

// True lets the designer pass the mouse to the control, so tabs can be scrolled and switched in
// the form designer. The go button is left out, since no dialog exists then, and so is the main
// tab, where a click has nothing to switch.
bool TkxCustomTabControl::GetDesignHitTest(int X, int Y, TShiftState Shift) {
  TkxPCNavigatorButton b;
  if (NavigatorButtonAt(X, Y, b) && b != nbGoDialog) return true;
  const int t = IndexOfTabAt(X, Y);
  if (t != -1 && t != mainTabVisibleIndex_) return true;
  return TkxControl::GetDesignHitTest(X, Y, Shift);
}

// ---------------------------------------------------------------------------
// Navigator buttons

void TkxCustomTabControl::StopRepeatTimer() {
  if (timer_) timer_->SetEnabled(false);
}

// Moves the first visible tab by one and returns false only if the layout freed the control. In
// reverse order the bottom or right button steps back: true != true gives false, hence -1. There
// is no range check here; a disabled button is what stops the scrolling.
bool TkxCustomTabControl::ScrollStep(TkxPCNavigatorButton AButton) {
  if (buttonStates_[AButton] == nbsDisabled) return true;
  const bool forward = (AButton == nbBottomRight) != IsReverseOrder();
  firstVisibleTab_ += forward ? 1 : -1;
  return RequestLayout();
}

void TkxCustomTabControl::ScrollTabs(int Delta) {
  if (multiLine_) return;
  const TkxPCNavigatorButton b = Delta >= 0 ? nbBottomRight : nbTopLeft;
  for (int i = 0; i < std::abs(Delta); ++i) {
    // Tested before every step, because each layout may disable or hide the button. ScrollTabs(-3)
    // thus makes up to three steps with nbTopLeft and stops early at the end.
    if (!navigatorButtons_.Contains(b) || buttonStates_[b] == nbsDisabled) break;
    if (!ScrollStep(b)) return;
  }
}

void TkxCustomTabControl::PressNavigatorButton(TkxPCNavigatorButton AButton) {
  const TkxPCNavigatorButtonState s = buttonStates_[AButton];
  if (s == nbsPressed || s == nbsDisabled) return;
  hotButtons_.Exclude(AButton);
  pressedButtons_ = TkxPCNavigatorButtons();
  pressedButtons_.Include(AButton);
  SetButtonState(AButton, nbsPressed);
  // The go button acts on release, in ReleaseNavigatorButton, and never repeats.
  if (AButton == nbGoDialog) return;
  if (!ScrollStep(AButton)) return;
  // Tested again because code run by the layout may have ended the press, and then no repeat must
  // start.
  if (pressedButtons_.Contains(AButton)) {
    if (!timer_) {
      // Created on first use and without an owner, so the destructor frees it. It starts disabled,
      // so no tick comes before the interval is set.
      timer_ = Create<TTimer>(nullptr);
      timer_->SetEnabled(false);
      timer_->SetOnTimer(TNotifyEvent(this, &TkxCustomTabControl::RepeatTimerTick));
    }
    timer_->SetInterval(kFirstRepeatDelay);
    timer_->SetEnabled(true);
  }
}

void TkxCustomTabControl::RepeatTimerTick(TObject*) {
  if (!timer_) return;
  timer_->SetInterval(kNextRepeatDelay);
  // Only the first two button values take part in the repeat. After the step the method returns
  // without touching a member, as the layout may have freed the control.
  for (int i = 0; i < 2; ++i) {
    const auto b = static_cast<TkxPCNavigatorButton>(i);
    if (pressedButtons_.Contains(b)) {
      ScrollStep(b);
      return;
    }
  }
  // No scroll button is pressed any more, so the timer stops itself.
  timer_->SetEnabled(false);
}

void TkxCustomTabControl::ReleaseNavigatorButton(TkxPCNavigatorButton AButton) {
  // The repeat ends before any early return, so a button that scrolling has disabled does not keep
  // the timer running.
  StopRepeatTimer();
  if (buttonStates_[AButton] == nbsDisabled) return;
  if (!pressedButtons_.Contains(AButton)) return;
  if (AButton == nbGoDialog && !IsDesigning() && goDialog_) {
    // The button stays pressed while the dialog is open; GoDialogClosed sets it back to normal.
    OpenGoDialog();
    return;
  }
  pressedButtons_.Exclude(AButton);
  SetButtonState(AButton, nbsNormal);
  UpdateHotTrackState();
}

// ---------------------------------------------------------------------------
// Keyboard

bool TkxCustomTabControl::HandleNavigationKey(WORD& Key, TShiftState Shift) {
  // Returns true when the key is used up, even if no tab changes. The key gives a start position
  // and a direction, and the first enabled tab found from there is focused or activated.
  const int count = visibleTabList_->Count();
  if (count == 0 || !painter_) return false;
  TShiftState alt;
  alt.Include(ssAlt);
  TShiftState shiftAlt = alt;
  shiftAlt.Include(ssShift);
  // Alt alone and Shift+Alt leave every key to others. The sets are compared as a whole, so Alt
  // together with Ctrl still passes.
  if (Shift == alt || Shift == shiftAlt) return false;

  int dir = 0;
  bool wrap = false, ctrlTab = false, homeEnd = false;
  int start = -1;
  switch (Key) {
    case VK_TAB:
      // Without Ctrl the Tab key keeps moving the focus between controls.
      if (!Shift.Contains(ssCtrl)) return false;
      dir = Shift.Contains(ssShift) ? -1 : 1;
      wrap = ctrlTab = true;
      break;
    case VK_LEFT:
    case VK_UP:
      dir = -1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      dir = 1;
      break;
    case VK_HOME:
    case VK_END: {
      // In reverse order Home goes to the highest index: with five tabs it starts at 4 and
      // searches downwards, and End starts at 0.
      const bool toFirst = (Key == VK_HOME) != IsReverseOrder();
      start = toFirst ? 0 : count - 1;
      dir = toFirst ? 1 : -1;
      homeEnd = true;
      break;
    }
    case VK_RETURN:
    case VK_SPACE:
      if (focusedTab_ == -1) return false;
      SetTabIndex(visibleTabList_->GetTab(focusedTab_)->Index());
      return true;
    default:
      return false;
  }
  if (!homeEnd) {
    if (IsReverseOrder()) dir = -dir;
    const int from = focusedTab_ != -1 ? focusedTab_ : mainTabVisibleIndex_;
    // Without a focused or main tab the search starts at the end from which it runs. Otherwise it
    // starts one step on.
    start = from != -1 ? from + dir : (dir > 0 ? 0 : count - 1);
    if (start < 0 || start >= count) {
      // Arrow keys stop at the ends but are still used up, while Ctrl+Tab goes round: with four
      // tabs, from 3 to 4 and so to 0.
      if (!wrap) return true;
      start = start < 0 ? count - 1 : 0;
    }
  }
  int found = -1;
  for (int i = start;;) {
    if (visibleTabList_->GetTab(i)->Enabled()) {
      found = i;
      break;
    }
    i += dir;
    if (i < 0 || i >= count) {
      if (!wrap) break;
      i = i < 0 ? count - 1 : 0;
    }
    // Ends the search after a full round when every tab is disabled.
    if (i == start) break;
  }
  if (found == -1) return true;
  // With pressable tabs the arrows, Home and End only move the focus, and Enter or Space activates
  // the tab. Ctrl+Tab activates at once.
  if (painter_->PainterClass()->IsTabPressable() && !ctrlTab) {
    SetFocusedTab(found);
    // The focused tab is scrolled into view if it lies outside the visible range, or is the last
    // one there and only partly shown.
    if (!multiLine_ && (found < firstVisibleTab_ || found > lastVisibleTab_ ||
                        (found == lastVisibleTab_ && !lastTabWhole_))) {
      MakeTabVisible(found);
      RequestLayout();
    }
    return true;
  }
  if (found != mainTabVisibleIndex_) SetTabIndex(visibleTabList_->GetTab(found)->Index());
  return true;
}

void TkxCustomTabControl::KeyDown(WORD& Key, TShiftState Shift) {
  // OnKeyDown may free the control.
  TLiveToken alive(this);
  TkxControl::KeyDown(Key, Shift);
  // A zero key means that the handler has used it. Key belongs to the caller, so it may be set
  // even if the new active tab led to the control being freed.
  if (alive && Key != 0 && HandleNavigationKey(Key, Shift)) Key = 0;
}

void TkxCustomTabControl::CMDialogKey(TCMDialogKey& Message) {
  HWND focus = GetFocus();
  // The focus may also be in a child window, so Ctrl+Tab switches tabs from within a page.
  if (HandleAllocated() && (focus == Handle() || IsChild(Handle(), focus))) {
    WORD key = Message.CharCode();
    if (HandleNavigationKey(key, KeyDataToShiftState(Message.KeyData()))) {
      Message.Result = 1;
      return;
    }
  }
  TkxControl::CMDialogKey(Message);
}

void TkxCustomTabControl::CMDialogChar(TCMDialogChar& Message) {
  if (CanFocus()) {
    for (int i = 0; i < tabs_->Count(); ++i) {
      TkxTab* t = tabs_->Tabs(i);
      // The first visible, enabled tab with a matching accelerator wins, and later ones with the
      // same letter are not reached.
      if (t->Visible() && t->Enabled() && IsAccel(Message.CharCode(), t->Caption())) {
        TLiveToken alive(this);
        // The message is marked as handled before the change, and the focus is set only if the
        // control survived it.
        Message.Result = 1;
        SetTabIndex(i);
        if (alive) SetFocus();
        return;
      }
    }
  }
  TkxControl::CMDialogChar(Message);
}

void TkxCustomTabControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      TkxControl::Dispatch(Message);
      // Asks the dialog manager to send the arrow keys to the control instead of moving the focus
      // with them.
      Message.Result |= DLGC_WANTARROWS;
      return;
    case CM_ENABLEDCHANGED:
    case CM_PARENTCOLORCHANGED:
      TkxControl::Dispatch(Message);
      // Both messages change how the tabs look but not their size, so a repaint after the
      // inherited handling is enough.
      Invalidate();
      return;
    default:
      break;
  }
  TkxControl::Dispatch(Message);
}
