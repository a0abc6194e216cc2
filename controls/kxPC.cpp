/*
 * Keeps the ordered list of tabs behind a tab control, the sorted list of those that are visible,
 * and turned copies of their images. A tab's index_ must equal its position in the list, because
 * the visible list stores these numbers and tabs look themselves up by them. Changes to the list
 * therefore renumber where needed, rebuild the visible list and only then ask the control for a
 * layout through TabChanged. Setters on a tab store the value and report it, or leave the change
 * to the control. Either side can start a tab's destruction; deleting_ stops one calling back into
 * the other.
 */
#include "kxPC.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Bitmaps.h"
#include "kxPCPainters.h"

namespace {

// Being noreturn, it lets callers go straight on after a failed check. A message reads like
// "TkxTabs.Get: Tab's index (7) out of bounds".
[[noreturn]] void PCError(const char* AClassOperation, const AnsiString& AText) {
  throw Exception(AnsiString(AClassOperation) + ": " + AText);
}

}  // namespace

// Consuming the character after a mark keeps the second "&" of a pair from starting a new one:
// "a&&b&" gives "a", then "&" for the pair, "b", and "_" for the last mark, so "a&b_".
AnsiString kxPCDisplayCaption(const AnsiString& ACaption) {
  AnsiString result;
  const int n = static_cast<int>(ACaption.size());
  for (int i = 0; i < n; ++i) {
    const char c = ACaption[i];
    if (c != '&') {
      result += c;
    } else if (i == n - 1) {
      // A mark with nothing to mark shows as an underscore and ends the text.
      result += '_';
      break;
    } else {
      // "&&" is one "&"; "&x" is "x".
      ++i;
      result += ACaption[i];
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// TkxTab

TkxTab::TkxTab(TkxTabs* ATabs, int AIndex) : tabs_(ATabs), index_(AIndex), imageIndex_(AIndex) {}

TkxTab::~TkxTab() {
  // Freed from outside: leave the list without being freed again.
  if (tabs_ && !tabs_->deleting_) tabs_->TabDestroying(this);
  FreeAndNil(RotatedCaption);
  FreeAndNil(WorkBitmap);
}

void TkxTab::FreeRotatedCaption() { FreeAndNil(RotatedCaption); }

TkxCustomTabControl* TkxTab::Control() const { return tabs_ ? tabs_->Control() : nullptr; }

// With tabs 0 to 3 and tab 1 hidden, the visible list is {0, 2, 3}, so tab 2 has visible index 1.
// A hidden tab, or one without a control, gives -1.
int TkxTab::VisibleIndex() const {
  if (!visible_ || !Control()) return -1;
  int p;
  return Control()->VisibleTabList()->Find(index_, p) ? p : -1;
}

bool TkxTab::OnScreen() const {
  const int vi = VisibleIndex();
  return vi >= 0 && Control()->IsTabOnScreen(vi);
}

// The active tab is compared by its index among all tabs, while the hot, pressed and focused tabs
// below are compared by visible index. The two differ as soon as an earlier tab is hidden.
bool TkxTab::IsMainTab() const { return Control() && Control()->TabIndex() == index_; }
bool TkxTab::IsHot() const {
  const int vi = VisibleIndex();
  return vi >= 0 && Control()->HotTab() == vi;
}
bool TkxTab::IsPressed() const {
  const int vi = VisibleIndex();
  return vi >= 0 && Control()->PressedTab() == vi;
}
bool TkxTab::IsFocused() const {
  const int vi = VisibleIndex();
  return vi >= 0 && Control()->FocusedTab() == vi;
}

void TkxTab::Changed(TkxPCTabPropertyChanged AKind) {
  if (TkxCustomTabControl* c = Control()) c->TabChanged(VisibleIndex(), AKind);
}

// Writes the fields directly, so the control hears of one layout change instead of one per
// property. The tab keeps its own list and index. A source that is not a TkxTab goes to the base
// class.
void TkxTab::Assign(TPersistent* Source) {
  if (TkxTab* t = dynamic_cast<TkxTab*>(Source)) {
    caption_ = t->caption_;
    displayCaption_ = t->displayCaption_;
    enabled_ = t->enabled_;
    highlighted_ = t->highlighted_;
    imageIndex_ = t->imageIndex_;
    data_ = t->data_;
    visible_ = t->visible_;
    selected_ = t->selected_;
    Changed(tpcLayout);
    return;
  }
  TPersistent::Assign(Source);
}

void TkxTab::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  // Read before the caption changes, so the control is told the state from before. A hidden tab
  // stores both texts and reports nothing.
  const bool wasOnScreen = OnScreen();
  caption_ = Value;
  displayCaption_ = kxPCDisplayCaption(Value);
  if (!visible_) return;
  if (TkxCustomTabControl* c = Control()) c->TabCaptionChanged(this, wasOnScreen);
}

void TkxTab::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  const bool was = OnScreen();
  enabled_ = Value;
  // Reported if the tab was on screen before or after the change; otherwise there is nothing to
  // repaint.
  if (was || OnScreen()) Changed(tpcEnabled);
}

void TkxTab::SetHighlighted(bool Value) {
  if (highlighted_ == Value) return;
  const bool was = OnScreen();
  highlighted_ = Value;
  if (was || OnScreen()) Changed(tpcHighlighted);
}

void TkxTab::SetImageIndex(int Value) {
  // Negative values collapse to -1 before the comparison, so setting -5 on a tab that holds -1 is
  // no change.
  if (Value < 0) Value = -1;
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (OnScreen()) Changed(tpcContent);
}

void TkxTab::SetSelected(bool Value) {
  // With a control, selection is its decision: the field is not written here, only the request is
  // passed on.
  if (TkxCustomTabControl* c = Control())
    c->TabSelecting(this, Value);
  else
    selected_ = Value;
}

void TkxTab::SetVisible(bool Value) {
  if (visible_ == Value) return;
  if (TkxCustomTabControl* c = Control()) {
    // The control gets the new value while visible_ still holds the old one.
    c->TabVisibilityChanged(this, Value);
  } else {
    visible_ = Value;
  }
}

// ---------------------------------------------------------------------------
// TkxVisibleTabList

TkxTab* TkxVisibleTabList::GetTab(int AVisibleIndex) const {
  // Tested first, since the range text for an empty list would read "between 0 and -1".
  if (items_.empty()) PCError("TkxVisibleTabList.GetTab", SkxPCNoVisibleTabs);
  if (AVisibleIndex < 0 || AVisibleIndex >= Count())
    PCError("TkxVisibleTabList.GetTab",
            Format(SkxPCVisibleIndexRange, {AVisibleIndex, Count() - 1}));
  return tabs_->Tabs(items_[AVisibleIndex]);
}

// Relies on items_ being ascending without duplicates. In {0, 2, 5}, looking for 3 tests 2, then
// 5, and ends with lo = 2: absent, and 2 is the position that keeps the order.
bool TkxVisibleTabList::Find(int ATabIndex, int& APosition) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (items_[mid] == ATabIndex) {
      APosition = mid;
      return true;
    }
    if (items_[mid] < ATabIndex)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  APosition = lo;
  return false;
}

void TkxVisibleTabList::Insert(int ATabIndex) {
  int p;
  if (!Find(ATabIndex, p)) items_.insert(items_.begin() + p, ATabIndex);
}

void TkxVisibleTabList::Remove(int ATabIndex) {
  int p;
  if (Find(ATabIndex, p)) items_.erase(items_.begin() + p);
}

// Walking the tabs by index yields the ascending order Find depends on.
void TkxVisibleTabList::Rebuild() {
  items_.clear();
  for (int i = 0; i < tabs_->Count(); ++i)
    if (tabs_->Tabs(i)->Visible()) items_.push_back(i);
}

// ---------------------------------------------------------------------------
// TkxTabs

TkxTabs::TkxTabs(TkxCustomTabControl* AControl) : control_(AControl) {}

TkxTabs::~TkxTabs() {
  // Makes the tabs' destructors skip TabDestroying, which would otherwise erase from items_ while
  // the loop walks it.
  deleting_ = true;
  for (TkxTab* t : items_) t->Free();
  items_.clear();
}

void TkxTabs::Renumber(int AFrom) {
  // A start at or past the end does nothing, as after deleting the last tab.
  for (int i = std::max(AFrom, 0); i < Count(); ++i) items_[i]->index_ = i;
}

AnsiString TkxTabs::Get(int Index) {
  if (Index < 0 || Index >= Count()) PCError("TkxTabs.Get", Format(SkxPCTabIndexRange, {Index}));
  return items_[Index]->Caption();
}

TkxTab* TkxTabs::Tabs(int Index) const {
  if (Index < 0 || Index >= Count()) PCError("TkxTabs.GetTab", Format(SkxPCTabIndexRange, {Index}));
  return items_[Index];
}

TObject* TkxTabs::GetObject(int Index) { return Tabs(Index)->Data(); }
void TkxTabs::PutObject(int Index, TObject* AObject) { Tabs(Index)->SetData(AObject); }
// Goes through SetCaption so that the display caption follows and the control is told.
void TkxTabs::Put(int Index, const AnsiString& S) { Tabs(Index)->SetCaption(S); }

int TkxTabs::VisibleTabsCount() const { return control_->VisibleTabList()->Count(); }

TkxTab* TkxTabs::GetVisibleTab(int AVisibleIndex) const {
  TkxVisibleTabList* v = control_->VisibleTabList();
  if (AVisibleIndex < 0 || AVisibleIndex >= v->Count())
    PCError("TkxTabs.GetVisibleTab",
            Format(SkxPCVisibleIndexRange, {AVisibleIndex, v->Count() - 1}));
  return v->GetTab(AVisibleIndex);
}

void TkxTabs::Insert(int Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

// The object is the tab's before the layout, whose handlers may free the
// control and this list with it: nothing of the list is touched after.
void TkxTabs::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  // Index equal to Count() is allowed and appends.
  if (Index < 0 || Index > Count()) PCError("TkxTabs.Insert", Format(SkxPCTabIndexRange, {Index}));
  TkxTab* tab = Create<TkxTab>(this, Index);
  items_.insert(items_.begin() + Index, tab);
  // The new tab got its index in the constructor; only the tabs behind it shift. Inserting at 1
  // among three tabs turns the old 1 and 2 into 2 and 3.
  Renumber(Index + 1);
  tab->caption_ = S;
  tab->displayCaption_ = kxPCDisplayCaption(S);
  tab->data_ = AObject;
  // The first tab of an empty control becomes the active one, written straight to the field. While
  // loading, tabIndex_ is left as it is.
  if (!control_->IsLoading() && control_->tabIndex_ == -1 && Count() == 1) control_->tabIndex_ = 0;
  control_->VisibleTabList()->Rebuild();
  control_->TabChanged(-1, tpcLayout);
}

int TkxTabs::AddObject(const AnsiString& S, TObject* AObject) {
  // Taken before the insert, because the list may no longer exist when InsertObject returns.
  const int index = Count();
  InsertObject(index, S, AObject);
  return index;
}

void TkxTabs::SetUpdateState(bool Updating) {
  // The flag is cleared before the layout runs, since the list may be gone afterwards.
  if (!Updating && std::exchange(layoutPending_, false)) control_->TabChanged(-1, tpcLayout);
}

void TkxTabs::Delete(int Index) {
  // Ignores a nested call made while a tab is being freed.
  if (deleting_) return;
  if (Index < 0 || Index >= Count()) PCError("TkxTabs.Delete", Format(SkxPCTabIndexRange, {Index}));
  TkxTab* tab = items_[Index];
  deleting_ = true;
  try {
    items_.erase(items_.begin() + Index);
    // When the deletion began in the tab's own destructor, the tab is already going away and a
    // second Free would destroy it twice.
    if (!destroyingTab_) tab->Free();
  } catch (...) {
    // Without this reset, a failed deletion would make later calls to Delete return at once.
    deleting_ = false;
    throw;
  }
  deleting_ = false;
  Renumber(Index);
  control_->VisibleTabList()->Rebuild();
  control_->TabChanged(-1, tpcLayout);
}

void TkxTabs::TabDestroying(TkxTab* ATab) {
  auto it = std::find(items_.begin(), items_.end(), ATab);
  if (it == items_.end()) return;
  // Must come before the tab leaves the list, while its visible index can still be found.
  if (ATab->IsFocused()) control_->focusedTab_ = -1;
  // The layout after the delete may free the control and this list with it.
  const TLiveToken alive(this);
  destroyingTab_ = true;
  try {
    Delete(static_cast<int>(it - items_.begin()));
  } catch (...) {
    if (alive) destroyingTab_ = false;
    throw;
  }
  if (alive) destroyingTab_ = false;
}

void TkxTabs::Clear() {
  if (items_.empty()) return;
  deleting_ = true;
  for (TkxTab* t : items_) t->Free();
  items_.clear();
  // Reset before the layout, which may free this list, so the flag cannot be written after it.
  deleting_ = false;
  control_->VisibleTabList()->Rebuild();
  control_->TabChanged(-1, tpcLayout);
}

void TkxTabs::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count())
    PCError("TkxTabs.Move", Format(SkxPCTabIndexRange, {CurIndex}));
  if (NewIndex < 0 || NewIndex >= Count())
    PCError("TkxTabs.Move", Format(SkxPCTabIndexRange, {NewIndex}));
  TkxTab* tab = items_[CurIndex];
  items_.erase(items_.begin() + CurIndex);
  // NewIndex is the position in the finished list, as the tab was taken out first: moving 0 to 2
  // in A B C D leaves B C D, then gives B C A D.
  items_.insert(items_.begin() + NewIndex, tab);
  Renumber(0);
  control_->VisibleTabList()->Rebuild();
  control_->TabChanged(-1, tpcLayout);
}

// ---------------------------------------------------------------------------
// TkxPCImageList

void kxPCRotateBitmap(TBitmap* ABitmap, int ARotation) {
  if (ARotation == 0) return;
  // One pixel must be exactly one uint32_t for the copying below.
  ABitmap->SetPixelFormat(pf32bit);
  const int w = ABitmap->Width(), h = ABitmap->Height();
  // The pixels are saved first because the bitmap is resized and overwritten in place. They are
  // copied row by row, so the rows need not adjoin in memory.
  std::vector<uint32_t> src(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&src[static_cast<size_t>(y) * w], ABitmap->ScanLine(y), sizeof(uint32_t) * w);
  // A half turn keeps the size, a quarter turn swaps it. For a 3 by 2 source, the new top left
  // pixel comes from (2, 0), the top right, counter-clockwise, and from (0, 1), the bottom left,
  // clockwise.
  const int nw = ARotation == 3 ? w : h, nh = ARotation == 3 ? h : w;
  ABitmap->SetSize(nw, nh);
  for (int y = 0; y < nh; ++y) {
    auto* row = static_cast<uint32_t*>(ABitmap->ScanLine(y));
    for (int x = 0; x < nw; ++x) {
      int sx, sy;
      if (ARotation == 1) {  // counter-clockwise: the source's right column becomes the top row
        sx = w - 1 - y;
        sy = x;
      } else if (ARotation == 2) {  // clockwise
        sx = y;
        sy = h - 1 - x;
      } else {
        sx = w - 1 - x;
        sy = h - 1 - y;
      }
      row[x] = src[static_cast<size_t>(sy) * w + sx];
    }
  }
}

TkxPCImageList::TkxPCImageList() : TComponent(nullptr), changeLink_(Create<TChangeLink>()) {
  changeLink_->OnChange = TNotifyEvent(this, &TkxPCImageList::BaseImagesChanged);
}

TkxPCImageList::~TkxPCImageList() {
  // Detaches from the image list while the change link still exists; the link is freed last.
  SetBaseImages(nullptr);
  ClearCache();
  changeLink_->Free();
}

void TkxPCImageList::SetBaseImages(TCustomImageList* Value) {
  if (baseImages_ == Value) return;
  if (baseImages_) {
    baseImages_->UnRegisterChanges(changeLink_);
    baseImages_->RemoveFreeNotification(this);
  }
  baseImages_ = Value;
  if (baseImages_) {
    // The change link reports edits to the images, the free notification reports the list's
    // destruction. Both are undone on the old list before the pointer changes.
    baseImages_->RegisterChanges(changeLink_);
    baseImages_->FreeNotification(this);
  }
  Changed();
}

void TkxPCImageList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == baseImages_) {
    // The list is being destroyed, so the pointer is just dropped, without unregistering.
    baseImages_ = nullptr;
    Changed();
  }
}

void TkxPCImageList::SetRotation(int Value) {
  if (rotation_ == Value) return;
  rotation_ = Value;
  Changed();
}

void TkxPCImageList::BaseImagesChanged(TObject*) { Changed(); }

void TkxPCImageList::Changed() {
  // The cache is emptied before the handler runs, so a redraw from there cannot use old pictures.
  RebuildCache();
  if (OnChange) OnChange(this);
}

void TkxPCImageList::ClearCache() {
  for (TCacheEntry& e : cache_) FreeAndNil(e.Bitmap);
  cache_.clear();
}

void TkxPCImageList::RebuildCache() {
  ClearCache();
  // Makes empty slots only; Draw fills a slot when its image is first needed. Without rotation the
  // cache stays empty.
  if (rotation_ != 0 && baseImages_) cache_.resize(static_cast<size_t>(baseImages_->Count()));
}

int TkxPCImageList::Width() const {
  if (!baseImages_) return 0;
  // A 16 by 24 image reports 24 by 16 during a quarter turn, and its own size during a half turn.
  return (rotation_ == 1 || rotation_ == 2) ? baseImages_->Height() : baseImages_->Width();
}

int TkxPCImageList::Height() const {
  if (!baseImages_) return 0;
  return (rotation_ == 1 || rotation_ == 2) ? baseImages_->Width() : baseImages_->Height();
}

void TkxPCImageList::Draw(TCanvas* ACanvas, int X, int Y, int Index, bool Enabled, TColor BkColor,
                          bool ANative) {
  if (!baseImages_) PCError("TkxPCImageList.Draw", SkxPCNoBaseImages);
  const int count = baseImages_->Count();
  if (Index < 0 || Index >= count)
    PCError("TkxPCImageList.Draw", Format(SkxPCImageIndexRange, {Index, count - 1}));
  auto paint = [&](TBitmap* B) {
    B->SetPixelFormat(pf32bit);
    B->SetSize(baseImages_->Width(), baseImages_->Height());
    B->Canvas()->Brush()->SetColor(BkColor);
    B->Canvas()->FillRect(TRect(0, 0, B->Width(), B->Height()));
    if (ANative) B->SetTransparent(true);
    baseImages_->Draw(B->Canvas(), 0, 0, Index, Enabled);
  };
  if (rotation_ != 0) {
    // Guards the indexing below if the number of images no longer matches the slots.
    if (cache_.size() != static_cast<size_t>(count)) RebuildCache();
    TCacheEntry& e = cache_[Index];
    // The background is part of the stored picture, so another BkColor means painting the slot
    // again.
    if (!e.Valid || e.BkColor != BkColor) {
      if (!e.Bitmap) e.Bitmap = Create<TBitmap>();
      // A reused bitmap may still have its turned size; paint sets the list's own size back before
      // drawing.
      paint(e.Bitmap);
      kxPCRotateBitmap(e.Bitmap, rotation_);
      e.BkColor = BkColor;
      e.Valid = true;
    }
    ACanvas->Draw(X, Y, e.Bitmap);
  } else if (ANative) {
    // Draws straight onto the target, so BkColor plays no part here.
    baseImages_->Draw(ACanvas, X, Y, Index, Enabled);
  } else {
    TBitmap* b = Create<TBitmap>();
    try {
      paint(b);
      ACanvas->Draw(X, Y, b);
    } catch (...) {
      // The temporary bitmap is owned here and must be freed on failure too.
      b->Free();
      throw;
    }
    b->Free();
  }
}

KL_CLASS_IMPL(TkxTab)
KL_CLASS_IMPL(TkxVisibleTabList)
KL_CLASS_IMPL(TkxTabs)
KL_CLASS_IMPL(TkxPCImageList)
KL_CLASS_IMPL(TkxCustomTabControl)
