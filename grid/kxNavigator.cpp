/*
 * Draws a row of navigation buttons inside a host control and turns mouse input on them into
 * actions. A button set holds the buttons by default index and reports changes of look or
 * visibility to its owner. The view info keeps a record of bounds, state and hint for each visible
 * button and points to the hot and the pressed one among these records. Measuring lays the records
 * out and marks them dirty; the next paint then fills in the rest before drawing. A click passes
 * from the button's own handler to the set's handler and then to the set's default action, and
 * handlers may free the objects involved, so code that goes on after a call to one checks a live
 * token first.
 */
#include "kxNavigator.h"

#include <algorithm>

#include "Forms.h"
#include "ResStrings.h"
#include "SysUtils.h"
#include "kxContainer.h"
#include "kxEditDrawUtils.h"
#include "kxGridConsts.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxWinXPPainter.h"

namespace {

// The part id for the theme calls in PaintButton; the transparency test and the drawing must name
// the same part, or the background is prepared for another face than the one drawn.
constexpr int kThemePushButton = 1;

// Returned by reference, so that GetNavigatorDefaultImages can fill the shared pointer and
// FinalizeNavigator can reset it.
TImageList*& DefaultImages() {
  static TImageList* images = nullptr;
  return images;
}

// Indexed by a button's default index, so the order has to follow the published names of
// TkxNavigatorControlButtons: entry 6 is Insert, as Button<6> is.
const TResStringRec* const kDefaultHints[NavigatorButtonCount] = {
    &SkxNavigatorHintFirst,        &SkxNavigatorHintPriorPage,    &SkxNavigatorHintPrior,
    &SkxNavigatorHintNext,         &SkxNavigatorHintNextPage,     &SkxNavigatorHintLast,
    &SkxNavigatorHintInsert,       &SkxNavigatorHintDelete,       &SkxNavigatorHintEdit,
    &SkxNavigatorHintPost,         &SkxNavigatorHintCancel,       &SkxNavigatorHintRefresh,
    &SkxNavigatorHintSaveBookmark, &SkxNavigatorHintGotoBookmark, &SkxNavigatorHintFilter};

// The rows of a monochrome bitmap's top square (or of the square below it)
// scanned from the bottom for the first byte that is not AEmpty; the rows
// from the top to that byte, or -1 when every byte is AEmpty.
int RowsToLastMarkedLine(const std::vector<BYTE>& ABits, int AWidthBytes, int AFirstRow, int ARows,
                         BYTE AEmpty) {
  // ABits must hold at least AFirstRow + ARows rows; nothing here checks it. With 4 bytes a line
  // and 32 rows from row 0, a mark in byte 1 of row 20 leaves 128 - 81 - 1 = 46 bytes after it. 46
  // / 4 gives 11 whole lines below, so the result is 32 - 11 = 21, the rows 0 to 20.
  for (int row = AFirstRow + ARows - 1; row >= AFirstRow; --row)
    for (int i = AWidthBytes - 1; i >= 0; --i)
      if (ABits[static_cast<size_t>(row) * AWidthBytes + i] != AEmpty) {
        // The bytes after the found one, divided by the bytes per line,
        // give the lines below it; the rest are above.
        const size_t after = static_cast<size_t>(AFirstRow + ARows) * AWidthBytes -
                             (static_cast<size_t>(row) * AWidthBytes + i) - 1;
        return ARows - static_cast<int>(after / AWidthBytes);
      }
  return -1;
}

}  // namespace

// The list is made on the first call and shared by all callers, who must not free it. A call after
// FinalizeNavigator would make a new one.
TCustomImageList* GetNavigatorDefaultImages() {
  TImageList*& images = DefaultImages();
  if (!images) {
    // AddMasked cuts the bitmap into pictures of this size, and a button's default index picks its
    // picture. Olive pixels become transparent.
    images = TImageList::CreateSize(12, 11);
    TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
    bitmap->LoadFromResourceName(HInstance(), "KXNAVIGATORBUTTONS");
    images->AddMasked(bitmap.get(), clOlive);
  }
  return images;
}

// Resetting the pointer makes a second call harmless and keeps a later GetNavigatorDefaultImages
// from returning a freed list.
void FinalizeNavigator() {
  TImageList*& images = DefaultImages();
  if (images) images->Free();
  images = nullptr;
}

// Measures how far the visible part of the current cursor reaches below its hot spot, so that a
// hint can be put right under it. The system's cursor height is the fallback where the mask tells
// nothing. A cursor whose last marked row is 20 with its hot spot at row 5 gives 21 - 5 = 16.
int GetCursorHeightBelowHotSpot() {
  int height = GetSystemMetrics(SM_CYCURSOR);
  ICONINFO info{};
  // Without icon info there is no hot spot to subtract and there are no bitmaps to delete, so the
  // full height is returned at once.
  if (!GetIconInfo(GetCursor(), &info)) return height;
  BITMAP bm{};
  // The scan compares whole bytes of a mask, which makes sense for one bit per pixel only.
  if (info.hbmMask && GetObjectA(info.hbmMask, sizeof(bm), &bm) && bm.bmBitsPixel == 1 &&
      bm.bmWidth > 0 && bm.bmWidthBytes > 0) {
    std::vector<BYTE> bits(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
    if (GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data())) {
      // A monochrome cursor stacks its AND mask on its XOR mask in one bitmap of double height: 32
      // by 64 gives a square of 32. A colour cursor's 32 by 32 mask gives 32 too.
      const int square = std::min<int>(bm.bmWidth, bm.bmHeight);
      // The AND mask first; when it hides nothing, the XOR mask below it.
      int rows = RowsToLastMarkedLine(bits, bm.bmWidthBytes, 0, square, 0xFF);
      // A set AND bit with a clear XOR bit leaves the screen as it is, so the empty byte is 0xFF
      // above and 0 below. The height test keeps the second scan, rows 32 to 63 in a 32 by 64
      // mask, inside the buffer.
      if (rows < 0 && bm.bmHeight >= 2 * bm.bmWidth)
        rows = RowsToLastMarkedLine(bits, bm.bmWidthBytes, square, square, 0);
      if (rows >= 0) height = rows;
    }
  }
  // The hot spot is unsigned in ICONINFO; the cast keeps the subtraction signed.
  height -= static_cast<int>(info.yHotspot);
  // GetIconInfo hands out copies of the bitmaps that the caller has to delete, or each hint shown
  // would leak GDI objects. A monochrome cursor has no colour bitmap.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return height;
}

// ---------------------------------------------------------------------------
// Button

const TPropTable& TkxNavigatorButton::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxNavigatorButton::Enabled, &TkxNavigatorButton::SetEnabled>("Enabled").Default(
          true),
      Published<&TkxNavigatorButton::Hint, &TkxNavigatorButton::SetHint>("Hint"),
      Published<&TkxNavigatorButton::ImageIndex, &TkxNavigatorButton::SetImageIndex>("ImageIndex")
          .Default(-1),
      Published<&TkxNavigatorButton::Visible, &TkxNavigatorButton::SetVisible>("Visible")
          .StoredIf<&TkxNavigatorButton::IsVisibleStored>(),
  };
  // Static, so the table is built once and the returned reference stays valid.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxNavigatorButton::Assign(TPersistent* Source) {
  // A null source or one of another class fails the cast and is left to TPersistent.
  if (auto* source = dynamic_cast<TkxNavigatorButton*>(Source)) {
    SetEnabled(source->Enabled());
    hint_ = source->hint_;
    SetImageIndex(source->ImageIndex());
    SetVisible(source->Visible());
    // Must come after SetVisible, which marks the visibility as assigned in any case; copying the
    // flag last restores what the source had.
    isVisibleAssigned_ = source->isVisibleAssigned_;
    OnClick = source->OnClick;
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TkxNavigatorButton::GetOwner() { return buttons_; }

// Passes the change up from the button through its set to the navigator's owner; a button without
// a set, or a set without an owner, changes silently.
void TkxNavigatorButton::Changed() {
  if (buttons_ && buttons_->NavigatorOwner()) buttons_->NavigatorOwner()->NavigatorButtonsChanged();
}

void TkxNavigatorButton::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  // A hidden button takes no room and isn't drawn, so its change can wait: SetVisible reports when
  // the button is shown.
  if (visible_) Changed();
}

void TkxNavigatorButton::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (visible_) Changed();
}

void TkxNavigatorButton::SetVisible(bool Value) {
  // Set before the comparison, so that assigning the value the button already has still counts as
  // an explicit choice.
  isVisibleAssigned_ = true;
  if (visible_ == Value) return;
  visible_ = Value;
  Changed();
}

// Runs the first of three stages that takes the click: the button's own OnClick replaces
// everything else, then the set's OnButtonClick may claim it by setting done, and otherwise the
// set's default action runs.
void TkxNavigatorButton::Click() {
  if (OnClick) {
    OnClick(this);
    return;
  }
  // The handler may free the button set with its owner (a grid's view): the
  // default action is then nobody's to run.
  TkxCustomNavigatorButtons* buttons = buttons_;
  // Copied while the button is certain to exist: it is freed with its set, so its fields must not
  // be read after the handler.
  const int index = defaultIndex_;
  TLiveToken alive(buttons);
  bool done = false;
  if (buttons->OnButtonClick) buttons->OnButtonClick(buttons, index, done);
  if (alive && !done) buttons->DoButtonClick(index);
}

// Combines the button's own switch with the set's rule for its index, which can change with the
// host or the current record. The set must exist here, unlike in Changed.
bool TkxNavigatorButton::IsEnabled() {
  return enabled_ && buttons_->IsButtonEnabled(defaultIndex_);
}

// A hint of the button's own wins; an empty one means the standard text for its index.
AnsiString TkxNavigatorButton::GetHint() {
  if (!hint_.empty()) return hint_;
  AnsiString hint;
  buttons_->GetDefaultButtonHint(defaultIndex_, hint);
  return hint;
}

// The set's list counts only together with an index of the button's own. GetImageIndexToDraw tests
// the same condition, and the two must stay in step: with a list assigned but ImageIndex -1,
// button 7 draws picture 7 of the default list, not of the assigned one.
TCustomImageList* TkxNavigatorButton::GetImages() {
  TCustomImageList* images = buttons_->Images();
  return images && imageIndex_ >= 0 ? images : GetNavigatorDefaultImages();
}

int TkxNavigatorButton::GetImageIndexToDraw() {
  return buttons_->Images() && imageIndex_ >= 0 ? imageIndex_ : defaultIndex_;
}

// Taken from the list the button really draws from, so buttons of one navigator can differ in
// image size.
TSize TkxNavigatorButton::GetImageSize() {
  TCustomImageList* images = GetImages();
  return TSize(images->Width(), images->Height());
}

// ---------------------------------------------------------------------------
// Button sets

TkxCustomNavigatorButtons* TkxNavigatorButtonsMetaBase::CreateForOwner(
    IkxNavigatorOwner* AOwner) const {
  (void)AOwner;
  // There is no value to return after this call, so it has to raise; a class of button sets that
  // can be created must override the method.
  AbstractError(ClassName().c_str());
}

const TPropTable& TkxCustomNavigatorButtons::PublishedProperties() {
  // Adds no properties of its own and only links to the inherited table.
  static const TPropTable table{PropTableOf(&inherited::StaticClass()), nullptr, 0};
  return table;
}

TkxCustomNavigatorButtons::TkxCustomNavigatorButtons(IkxNavigatorOwner* AOwner)
    : owner_(AOwner), imageChangeLink_(MakeOwned<TChangeLink>()) {
  // A change inside the assigned image list reaches the owner through this link, just as assigning
  // another list does.
  imageChangeLink_->OnChange = TNotifyEvent(this, &TkxCustomNavigatorButtons::ImageListChange);
}

void TkxCustomNavigatorButtons::AfterConstruction() {
  TPersistent::AfterConstruction();
  CreateButtons();
}

// The link goes first, which takes it off the image list, so a change of the list can't call back
// into a set that is losing its buttons. Images returns null from then on.
void TkxCustomNavigatorButtons::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  imageChangeLink_.reset();
  DestroyButtons();
}

void TkxCustomNavigatorButtons::CreateButtons() {
  for (int i = 0; i < NavigatorButtonCount; ++i) {
    TkxNavigatorButton* button = Create<TkxNavigatorButton>(this);
    // Position and default index are the same number, which the published Button<N> properties and
    // the tables indexed by it rely on.
    button->SetDefaultIndex(i);
    buttons_.push_back(button);
  }
}

void TkxCustomNavigatorButtons::DestroyButtons() {
  for (TkxNavigatorButton* b : buttons_) b->Free();
  buttons_.clear();
}

// The rule common to all buttons, whatever the index: there must be a host control and it must be
// enabled. Descendants add the rules for single buttons.
bool TkxCustomNavigatorButtons::IsButtonEnabled(int AButtonIndex) {
  (void)AButtonIndex;
  TWinControl* host = owner_ ? owner_->GetNavigatorHostControl() : nullptr;
  return host && host->Enabled();
}

void TkxCustomNavigatorButtons::GetDefaultButtonHint(int AButtonIndex, AnsiString& AHint) {
  // An index outside the table yields an empty hint instead of a read past its end.
  AHint = AButtonIndex >= 0 && AButtonIndex < NavigatorButtonCount
              ? LoadResString(kDefaultHints[AButtonIndex])
              : AnsiString();
}

void TkxCustomNavigatorButtons::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TkxCustomNavigatorButtons*>(Source)) {
    // Copies button by button up to the shorter set; further buttons of this set keep their
    // settings. The image list itself is shared with the source, not copied.
    const int count = std::min(ButtonCount(), source->ButtonCount());
    for (int i = 0; i < count; ++i) Buttons(i)->Assign(source->Buttons(i));
    SetConfirmDelete(source->ConfirmDelete());
    SetImages(source->Images());
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TkxCustomNavigatorButtons::GetOwner() {
  return owner_ ? owner_->GetNavigatorOwnerComponent() : nullptr;
}

// The link's Sender is the only record of the assigned list; registering the link sets it and
// unregistering clears it. The link is null while the set is being destroyed.
TCustomImageList* TkxCustomNavigatorButtons::Images() const {
  return imageChangeLink_ ? imageChangeLink_->Sender() : nullptr;
}

void TkxCustomNavigatorButtons::SetImages(TCustomImageList* Value) {
  TCustomImageList* old = Images();
  if (old == Value) return;
  // The old list has to let go of the link before the new one takes it, since one link can name
  // one sender only.
  if (old) old->UnRegisterChanges(imageChangeLink_.get());
  if (Value) {
    Value->RegisterChanges(imageChangeLink_.get());
    // Asks the list to tell the owner component when it is freed, so that the owner can drop the
    // reference.
    if (TComponent* owner = owner_ ? owner_->GetNavigatorOwnerComponent() : nullptr)
      Value->FreeNotification(owner);
  }
  if (owner_) owner_->NavigatorButtonsChanged();
}

void TkxCustomNavigatorButtons::ImageListChange(TObject* Sender) {
  (void)Sender;
  if (owner_) owner_->NavigatorButtonsChanged();
}

const TPropTable& TkxNavigatorControlButtons::PublishedProperties() {
  using C = TkxNavigatorControlButtons;
  // The template argument is the button's position and thereby its default index. A name bound to
  // another number would show the wrong hint and run the wrong action.
  static constexpr TPropInfo props[] = {
      Published<&C::Button<0>, &C::SetButton<0>>("First"),
      Published<&C::Button<1>, &C::SetButton<1>>("PriorPage"),
      Published<&C::Button<2>, &C::SetButton<2>>("Prior"),
      Published<&C::Button<3>, &C::SetButton<3>>("Next"),
      Published<&C::Button<4>, &C::SetButton<4>>("NextPage"),
      Published<&C::Button<5>, &C::SetButton<5>>("Last"),
      Published<&C::Button<6>, &C::SetButton<6>>("Insert"),
      Published<&C::Button<7>, &C::SetButton<7>>("Delete"),
      Published<&C::Button<8>, &C::SetButton<8>>("Edit"),
      Published<&C::Button<9>, &C::SetButton<9>>("Post"),
      Published<&C::Button<10>, &C::SetButton<10>>("Cancel"),
      Published<&C::Button<11>, &C::SetButton<11>>("Refresh"),
      Published<&C::Button<12>, &C::SetButton<12>>("SaveBookmark"),
      Published<&C::Button<13>, &C::SetButton<13>>("GotoBookmark"),
      Published<&C::Button<14>, &C::SetButton<14>>("Filter"),
      Published<&C::ConfirmDelete, &C::SetConfirmDelete>("ConfirmDelete").Default(true),
      Published<&C::Images, &C::SetImages>("Images"),
      Published<&C::OnButtonClick, &C::OnButtonClick>("OnButtonClick"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Asked anew through the event on each call and not kept, so the answer follows the current
// navigator. Null when there is no handler or the handler sets nothing; callers must test for it.
IkxNavigator* TkxNavigatorControlButtons::GetNavigator() {
  IkxNavigator* navigator = nullptr;
  if (OnGetNavigator) OnGetNavigator(navigator);
  return navigator;
}

void TkxNavigatorControlButtons::DoButtonClick(int AButtonIndex) {
  // The action runs the view's handlers, which may free it with this set.
  TLiveToken alive(this);
  if (IkxNavigator* navigator = GetNavigator()) navigator->NavigatorDoAction(AButtonIndex);
  // The action may have changed what is possible, as a move to the first record disables the
  // buttons that go back, so the states are asked for again if the set still lives.
  if (alive && NavigatorOwner()) NavigatorOwner()->RefreshNavigatorButtons();
}

bool TkxNavigatorControlButtons::IsButtonEnabled(int AButtonIndex) {
  IkxNavigator* n = GetNavigator();
  // The common host rule applies first; without a navigator no button is enabled.
  if (!n || !TkxCustomNavigatorButtons::IsButtonEnabled(AButtonIndex)) return false;
  switch (AButtonIndex) {
    case NBDI_FIRST:
    case NBDI_PRIORPAGE:
    case NBDI_PRIOR:
      return !n->NavigatorIsBof();
    case NBDI_NEXT:
    case NBDI_NEXTPAGE:
    case NBDI_LAST:
      return !n->NavigatorIsEof();
    case NBDI_INSERT:
      return n->NavigatorCanInsert();
    case NBDI_DELETE:
      return n->NavigatorCanDelete();
    // Edit and the pair Post and Cancel exclude each other: in an editable view Edit is enabled
    // until editing starts, then the other two take over.
    case NBDI_EDIT:
      return n->NavigatorCanEdit() && !n->NavigatorIsEditing();
    case NBDI_POST:
    case NBDI_CANCEL:
      return n->NavigatorCanEdit() && n->NavigatorIsEditing();
    case NBDI_GOTOBOOKMARK:
      return n->NavigatorIsBookmarkAvailable();
    default:  // refresh, save bookmark and filter
      return true;
  }
}

void TkxNavigatorControlButtons::ClearBookmark() {
  IkxNavigator* navigator = GetNavigator();
  if (navigator && navigator->NavigatorIsBookmarkAvailable()) navigator->NavigatorClearBookmark();
}

// ---------------------------------------------------------------------------
// View info

TkxNavigatorViewInfo::TkxNavigatorViewInfo(IkxNavigatorOwner* AOwner, bool AInplace)
    : owner_(AOwner), inplace_(AInplace) {}

// The timers are made when first needed: a view info is made anew with each
// layout of its view, mostly never touched by the mouse, and each timer costs
// a window of its own.
TTimer* TkxNavigatorViewInfo::PressTimer() {
  if (!pressTimer_) {
    pressTimer_.reset(Create<TTimer>(nullptr));
    // A VCL timer starts out enabled, so it is stopped until RestartTimer. Its interval is left
    // open here, as it changes between the press delay and the repeat interval.
    pressTimer_->SetEnabled(false);
    pressTimer_->OnTimer = TNotifyEvent(this, &TkxNavigatorViewInfo::PressTimerHandler);
  }
  return pressTimer_.get();
}

TTimer* TkxNavigatorViewInfo::HintTimer() {
  if (!hintTimer_) {
    // Created without an owner component; the view info's own pointer frees it.
    hintTimer_.reset(Create<TTimer>(nullptr));
    hintTimer_->SetEnabled(false);
    hintTimer_->SetInterval(NavigatorHintDelay);
    hintTimer_->OnTimer = TNotifyEvent(this, &TkxNavigatorViewInfo::HintTimerHandler);
  }
  return hintTimer_.get();
}

// The hint window and the timers go first, so no tick arrives while the records disappear. The hot
// and pressed pointers point into the records and are cleared before them.
void TkxNavigatorViewInfo::BeforeDestruction() {
  TObject::BeforeDestruction();
  hintWindow_.reset();
  pressTimer_.reset();
  hintTimer_.reset();
  hot_ = pressed_ = nullptr;
  buttonViewInfos_.clear();
}

TkxCustomLookAndFeelPainterClass TkxNavigatorViewInfo::GetPainter() {
  TkxLookAndFeel* lf = owner_->GetNavigatorLookAndFeel();
  return lf ? lf->GetPainterClass() : &TkxCustomLookAndFeelPainter::StaticClass();
}

// Asks for the painter by the button theme class, which may differ from the one GetPainter returns
// for measuring and hot tracking.
TkxCustomLookAndFeelPainterClass TkxNavigatorViewInfo::GetButtonPainter() {
  TkxLookAndFeel* lf = owner_->GetNavigatorLookAndFeel();
  return lf ? lf->GetPainterClassFor(ThemeClassBit(totButton))
            : &TkxCustomLookAndFeelPainter::StaticClass();
}

int TkxNavigatorViewInfo::VisibleButtonCount() {
  TkxCustomNavigatorButtons* buttons = owner_->GetNavigatorButtonSet();
  if (!buttons) return 0;
  int count = 0;
  for (int i = 0; i < buttons->ButtonCount(); ++i)
    if (buttons->Buttons(i)->Visible()) ++count;
  return count;
}

TSize TkxNavigatorViewInfo::GetNavigatorButtonSize(int APosition, int ACount,
                                                   TkxNavigatorButton* AButton) {
  const TRect margins = GetPainter()->GetButtonContentMargins(ACount, APosition);
  return TSize(AButton->GetImageSize().cx + margins.Left + margins.Right + 1,
               margins.Top + margins.Bottom + 1);
}

// Both measures and lays out: the width and height come in as the room offered and go out as the
// size taken, while the records get their buttons and bounds.
void TkxNavigatorViewInfo::GetNavigatorSize(int& AWidth, int& AHeight) {
  TRect R;
  owner_->GetNavigatorRect(R);
  // Enabled and Hint aren't filled in here, so the next paint has to run CalculateNavigator.
  dirty_ = true;
  // Records may be freed or given another button below, so pointers to them can't be kept. This
  // also ends a press that is still being held.
  hot_ = pressed_ = nullptr;
  const int count = VisibleButtonCount();
  if (static_cast<int>(buttonViewInfos_.size()) > count) buttonViewInfos_.resize(count);
  while (static_cast<int>(buttonViewInfos_.size()) < count)
    buttonViewInfos_.push_back(std::make_unique<TkxNavigatorButtonViewInfo>());

  TkxCustomNavigatorButtons* buttons = owner_->GetNavigatorButtonSet();
  std::vector<int> widths(count);
  int sum = 0, height = 0, position = 0;
  // The position counts visible buttons only, so the records have no gaps and their order is the
  // order on screen.
  for (int i = 0; buttons && i < buttons->ButtonCount() && position < count; ++i) {
    TkxNavigatorButton* button = buttons->Buttons(i);
    if (!button->Visible()) continue;
    buttonViewInfos_[position]->Button = button;
    const TSize size = GetNavigatorButtonSize(position, count, button);
    widths[position] = size.cx;
    sum += size.cx;
    height = std::max<int>(height, size.cy);
    ++position;
  }
  AHeight = std::max(AHeight, height);
  int extra = 0;
  // Too little room is widened to the sum of the buttons. Spare room is shared out evenly: three
  // buttons of 17 in a width of 62 get 11 / 3 = 3 pixels more each, the width becomes 60, and the
  // buttons start at 0, 20 and 40 from the left edge.
  if (AWidth < sum) {
    AWidth = sum;
  } else if (count > 0) {
    // What the division leaves over stays unused at the right end.
    extra = (AWidth - sum) / count;
    AWidth = count * extra + sum;
  }
  int x = R.Left;
  for (int i = 0; i < count; ++i) {
    const int width = widths[i] + extra;
    buttonViewInfos_[i]->Bounds = TRect(x, R.Top, x + width, R.Top + AHeight);
    x += width;
  }
}

void TkxNavigatorViewInfo::CalculateNavigator() {
  TRect R;
  owner_->GetNavigatorRect(R);
  int width = R.Width(), height = R.Height();
  // The resulting size is dropped here; only the records matter. In a rectangle that is too narrow
  // the buttons run past its right edge.
  GetNavigatorSize(width, height);
  for (auto& info : buttonViewInfos_) {
    info->Enabled = info->Button->IsEnabled();
    info->Hint = info->Button->GetHint();
  }
  // Has to come last, because GetNavigatorSize sets the flag again.
  dirty_ = false;
}

TkxNavigatorButtonViewInfo* TkxNavigatorViewInfo::GetButtonViewInfoAt(const TPoint& P) {
  for (auto& info : buttonViewInfos_)
    if (info->Bounds.Contains(P)) return info.get();
  return nullptr;
}

TkxNavigatorButtonViewInfo* TkxNavigatorViewInfo::FindButtonViewInfo(TkxNavigatorButton* AButton) {
  for (auto& info : buttonViewInfos_)
    if (info->Button == AButton) return info.get();
  return nullptr;
}

// Disabled wins over all else. A pressed button looks pressed only while the mouse is over it;
// dragged off, it looks normal, and it looks pressed again when the mouse returns.
TkxButtonState TkxNavigatorViewInfo::GetNavigatorButtonState(
    TkxNavigatorButtonViewInfo* AButtonViewInfo) {
  if (!AButtonViewInfo->Enabled) return kxbsDisabled;
  if (AButtonViewInfo == hot_) return AButtonViewInfo == pressed_ ? kxbsPressed : kxbsHot;
  return kxbsNormal;
}

// Falls back to the first visible button while the chosen one is hidden or none is chosen. The
// choice itself is kept, so the button has the focus again once it is shown. Null when no button
// is visible.
TkxNavigatorButton* TkxNavigatorViewInfo::FocusedButton() {
  if (focusedButton_ && focusedButton_->Visible()) return focusedButton_;
  TkxCustomNavigatorButtons* buttons = owner_->GetNavigatorButtonSet();
  for (int i = 0; buttons && i < buttons->ButtonCount(); ++i)
    if (buttons->Buttons(i)->Visible()) return buttons->Buttons(i);
  return nullptr;
}

void TkxNavigatorViewInfo::SetFocusedButton(TkxNavigatorButton* Value) {
  // Read before the field changes, since the fallback may differ from the stored button. If the
  // fallback already was Value, nothing looks different and no redraw is needed.
  TkxNavigatorButton* old = FocusedButton();
  focusedButton_ = Value;
  if (old == Value) return;
  InvalidateButton(FindButtonViewInfo(old));
  InvalidateButton(FindButtonViewInfo(Value));
}

void TkxNavigatorViewInfo::InvalidateButton(TkxNavigatorButtonViewInfo* AButtonViewInfo) {
  if (!AButtonViewInfo) return;
  TWinControl* host = owner_->GetNavigatorHostControl();
  // Asking a VCL control for its handle would create the window, so a host without one is left
  // alone.
  if (!host || !host->HandleAllocated()) return;
  const RECT r = AButtonViewInfo->Bounds;
  ::InvalidateRect(host->Handle(), &r, FALSE);
}

// Compares each record with the button's live state and redraws just those that differ; bounds and
// hints stay as they were laid out.
void TkxNavigatorViewInfo::RefreshButtonStates() {
  for (auto& info : buttonViewInfos_) {
    const bool enabled = info->Button->IsEnabled();
    if (info->Enabled == enabled) continue;
    info->Enabled = enabled;
    InvalidateButton(info.get());
  }
}

void TkxNavigatorViewInfo::UpdateSelected() {
  // Without hot tracking the frame has a single look and needs no redraw.
  if (!GetPainter()->HotTrackEnabled()) return;
  const bool selected = hot_ || pressed_ || owner_->IsNavigatorFocused();
  if (selected_ == selected) return;
  selected_ = selected;
  // Only the frame around the buttons shows the change.
  TWinControl* host = owner_->GetNavigatorHostControl();
  if (!host || !host->HandleAllocated()) return;
  TRect R;
  owner_->GetNavigatorRect(R);
  TRect inner = R;
  InflateRect(inner, -1, -1);
  InvalidateRectOutside(host->Handle(), R, inner, false);
}

void TkxNavigatorViewInfo::RestartTimer(TTimer* ATimer) {
  // Setting Enabled to true on a running timer does nothing; switching it off first makes the
  // interval start over.
  ATimer->SetEnabled(false);
  ATimer->SetEnabled(true);
}

void TkxNavigatorViewInfo::NavigatorMouseDown(int X, int Y) {
  UpdateNavigatorHint(false);
  TkxNavigatorButtonViewInfo* info = GetButtonViewInfoAt(TPoint(X, Y));
  if (info && GetNavigatorButtonState(info) != kxbsDisabled) {
    // The first tick comes after the press delay; PressTimerHandler then changes to the shorter or
    // longer repeat interval, so it has to be set back with each press.
    PressTimer()->SetInterval(NavigatorPressDelay);
    RestartTimer(PressTimer());
    pressed_ = info;
    SetFocusedButton(info->Button);
    InvalidateButton(info);
  }
  UpdateSelected();
}

void TkxNavigatorViewInfo::NavigatorMouseMove(int X, int Y) {
  TkxNavigatorButtonViewInfo* info = GetButtonViewInfoAt(TPoint(X, Y));
  if (info != hot_) {
    // A disabled button looks the same with or without the mouse, so only enabled ones are
    // redrawn. It still becomes hot, which lets its hint appear.
    if (hot_ && hot_->Enabled) InvalidateButton(hot_);
    if (info && info->Enabled) InvalidateButton(info);
    hot_ = info;
    // Leaving the buttons hides the hint. Going from one button to the next swaps a hint that is
    // showing at once; if none is, the delay starts over.
    if (!hot_)
      UpdateNavigatorHint(false);
    else if (hintShowing_)
      UpdateNavigatorHint(true);
    else
      RestartTimer(HintTimer());
  }
  UpdateSelected();
}

void TkxNavigatorViewInfo::NavigatorMouseUp() {
  if (pressTimer_) pressTimer_->SetEnabled(false);
  TkxNavigatorButtonViewInfo* info = pressed_;
  // Cleared before the click, so the button is redrawn as released and no repeat can follow while
  // the handler runs.
  pressed_ = nullptr;
  InvalidateButton(info);
  RestartTimer(HintTimer());
  UpdateSelected();
  // The click may lay the navigator out anew: the record goes, the button stays.
  if (info) info->Button->Click();
}

// Repeats the click while a button is held down. After the first tick the repeat interval applies.
void TkxNavigatorViewInfo::PressTimerHandler(TObject* Sender) {
  (void)Sender;
  PressTimer()->SetInterval(NavigatorRepeatInterval);
  TkxNavigatorButtonViewInfo* info = pressed_;
  // With the mouse off the button the tick does nothing but the timer runs on, so the repetition
  // resumes when the mouse returns. The live state is asked for, so Next stops clicking at the
  // last record.
  if (!info || info != hot_ || !info->Button->IsEnabled()) return;
  const int index = info->Button->DefaultIndex();
  // Only moves by one record repeat; holding Delete, for example, must not delete again and again.
  if (index != NBDI_PRIOR && index != NBDI_NEXT) return;
  // The click may free the navigator (its view laid out anew).
  TLiveToken alive(this);
  try {
    info->Button->Click();
  } catch (...) {
    // A handler that raises would raise again with each tick, so the repetition ends before the
    // exception goes on. The timer may be touched only if the view info still exists.
    if (alive && pressTimer_) pressTimer_->SetEnabled(false);
    throw;
  }
}

void TkxNavigatorViewInfo::HintTimerHandler(TObject* Sender) {
  (void)Sender;
  UpdateNavigatorHint(true);
}

void TkxNavigatorViewInfo::UpdateNavigatorHint(bool AShow) {
  // Starts from a clean state whether a hint is to be shown or hidden: the old window goes and a
  // pending delay is cancelled.
  hintWindow_.reset();
  hintShowing_ = false;
  if (hintTimer_) hintTimer_->SetEnabled(false);
  // GetShortHint takes the part before a vertical bar: "Next|Goes on" shows "Next".
  const AnsiString text = hot_ ? GetShortHint(hot_->Hint) : AnsiString();
  if (!AShow || !owner_->ShowsNavigatorHints() || text.empty()) return;
  TWinControl* host = owner_->GetNavigatorHostControl();
  // An inactive form shows no hint, so a window in the background doesn't pop one up over the
  // active one.
  if (TCustomForm* form = host ? GetParentForm(host) : nullptr)
    if (form->HandleAllocated() && !form->Active()) return;

  THintWindowClass cls = Application ? Application->HintWindowClass() : nullptr;
  if (!cls) cls = &THintWindow::StaticClass();
  hintWindow_.reset(static_cast<THintWindow*>(cls->Create(nullptr)));
  if (Application) hintWindow_->SetColor(Application->HintColor());
  POINT cursor{};
  GetCursorPos(&cursor);
  TPoint p(cursor.x, cursor.y);
  p.Y += GetCursorHeightBelowHotSpot();
  // CalcHintRect gives a rectangle at the origin, wrapped to the screen's width at most; it is
  // then moved below the cursor.
  TRect R = hintWindow_->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), text, nullptr);
  OffsetRect(R, p.X, p.Y);
  hintWindow_->ActivateHint(R, text);
  hintShowing_ = true;
}

// ---------------------------------------------------------------------------
// Painting

TRect TkxNavigatorViewInfo::GetImageRect(TkxCustomLookAndFeelPainterClass APainter, const TRect& R,
                                         int APosition, int ACount, TkxNavigatorButton* AButton,
                                         TkxButtonState AState) {
  // The extra pixel taken off the right side matches the one GetNavigatorButtonSize adds to the
  // width.
  const TRect margins = APainter->GetButtonContentMargins(ACount, APosition);
  TRect inner(R.Left + margins.Left, R.Top + margins.Top, R.Right - margins.Right - 1,
              R.Bottom - margins.Bottom - 1);
  const TSize size = AButton->GetImageSize();
  TRect image;
  // An image that doesn't fit gets the room there is; otherwise it is centred, so 12 pixels in a
  // room of 20 start 4 from the left.
  if (inner.Width() < size.cx || inner.Height() < size.cy) {
    image = inner;
  } else {
    const int left = inner.Left + (inner.Width() - size.cx) / 2;
    const int top = inner.Top + (inner.Height() - size.cy) / 2;
    image = TRect(left, top, left + size.cx, top + size.cy);
  }
  // The shift by one pixel makes the button look pushed in.
  if (AState == kxbsPressed) OffsetRect(image, 1, 1);
  return image;
}

// Draws from the inside out: the image first, then the face around it with the image clipped away,
// so the image isn't painted over and doesn't flicker.
void TkxNavigatorViewInfo::PaintButton(int APosition) {
  TkxNavigatorButtonViewInfo* info = buttonViewInfos_[APosition].get();
  if (!canvas_->RectVisible(info->Bounds)) return;
  TkxCustomLookAndFeelPainterClass painter = GetButtonPainter();
  const TkxButtonState state = GetNavigatorButtonState(info);
  const int count = ButtonViewInfoCount();
  TRect R = info->Bounds;
  const bool native = painter->InheritsFrom(&TkxWinXPLookAndFeelPainter::StaticClass());
  HTHEME theme = native ? GetThemeHandle(totButton) : nullptr;
  const int themeState = ButtonStateToThemeState(state);
  const bool transparent =
      theme && IsThemeBackgroundPartiallyTransparent(theme, kThemePushButton, themeState);
  if (transparent) InflateRect(R, 1, 1);

  const TRect image = GetImageRect(painter, R, APosition, count, info->Button, state);
  TCustomImageList* images = info->Button->GetImages();
  const int index = info->Button->GetImageIndexToDraw();
  const bool enabled = state != kxbsDisabled;
  if (theme) {
    // The theme leaves parts of such a face undrawn, so what lies behind must be painted first:
    // the window colour in place or without a host window, else the parent's background.
    if (transparent) {
      TWinControl* host = owner_->GetNavigatorHostControl();
      if (inplace_ || !host || !host->HandleAllocated()) {
        canvas_->SetBrushColor(clWindow);
        canvas_->FillRect(R);
      } else {
        const RECT r = R;
        DrawThemeParentBackground(host->Handle(), canvas_->Handle(), &r);
      }
    }
    // The image over the part of the themed face that lies under it.
    TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
    bitmap->SetSize(image.Width(), image.Height());
    // Moves the face so that the part under the image lands at the bitmap's origin: a button at 10
    // with its image at 14 gives a face starting at -4.
    RECT face = R;
    OffsetRect(&face, -image.Left, -image.Top);
    DrawThemeBackground(theme, bitmap->Canvas()->Handle(), kThemePushButton, themeState, &face,
                        nullptr);
    images->Draw(bitmap->Canvas(), 0, 0, index, enabled);
    canvas_->Draw(image.Left, image.Top, bitmap.get());
  } else {
    DrawEditGlyph(canvas_.get(), images, index, image.Left, image.Top,
                  painter->ButtonFaceColor(state), nullptr, enabled);
  }
  if (owner_->ShowsNavigatorFocusRect() && owner_->IsNavigatorFocused() &&
      info->Button == FocusedButton()) {
    TRect focus = image;
    InflateRect(focus, 1, 1);
    canvas_->DrawFocusRect(focus);
  }
  // From here on nothing painted reaches the image.
  canvas_->ExcludeClipRect(image);
  painter->PaintEmptyButton(canvas_.get(), R, clWindow, APosition, count, state);
  // A transparent face is drawn one pixel beyond its bounds. Excluding the finished button keeps
  // the next one and the frame from painting over it.
  if (native) canvas_->ExcludeClipRect(info->Bounds);
}

void TkxNavigatorViewInfo::PaintNavigator() {
  TCanvas* canvas = owner_->GetNavigatorPaintCanvas();
  if (!canvas) return;
  // The wrapper is kept while the owner paints on the same canvas and replaced when the owner
  // hands out another.
  if (!canvas_ || canvas_->Canvas() != canvas) canvas_ = MakeOwned<TkxCanvas>(canvas);
  if (dirty_) CalculateNavigator();
  for (int i = 0; i < ButtonViewInfoCount(); ++i) PaintButton(i);
  TRect R;
  owner_->GetNavigatorRect(R);
  TWinControl* host = owner_->GetNavigatorHostControl();
  // Comes after the buttons, whose excluded areas it then can't cover.
  GetButtonPainter()->PaintButtonFrame(canvas_.get(), R, inplace_ && host && host->Enabled(),
                                       selected_);
  // In place, the host goes on painting around the navigator; the exclusion keeps it from covering
  // the buttons.
  if (inplace_) canvas_->ExcludeClipRect(R);
}

KL_CLASS_IMPL(TkxNavigatorButton)
KL_CLASS_IMPL(TkxCustomNavigatorButtons)
KL_CLASS_IMPL(TkxNavigatorControlButtons)
KL_CLASS_IMPL(TkxNavigatorViewInfo)
