#include "BarView.h"

#include "BarCommon.h"
#include "BarItemKinds.h"
#include "BarItemViewer.h"
#include "Bitmaps.h"

namespace {

// The menu highlight of flat menus; the framework names no colour for it.
constexpr TColor kMenuHighlightColor = SystemColor(COLOR_MENUHILIGHT);

}  // namespace

// ---------------------------------------------------------------------------
// Class references

TBarView* TBarViewMeta::Create(TComponent*, TBarView*, TBarCustomItem*, TWinControl*, bool, bool,
                               bool) const {
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Construction and destruction

TBarView::TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem,
                   TWinControl* AWindow, bool AIsToolbar, bool ACustomizing, bool APriorityOrdering)
    : TComponent(AOwner),
      customizing_(ACustomizing),
      isPopup_(!AIsToolbar),
      isToolbar_(AIsToolbar),
      parentView_(AParentView),
      parentItem_(AParentItem),
      priorityOrdering_(APriorityOrdering),
      window_(AWindow) {}

TBarView::~TBarView() = default;

void TBarView::Link() {
  inherited::Link();
  if (parentItem_) {
    parentItem_->FreeNotification(this);
    currentParentItem_ = parentItem_->LinkSubitems() ? parentItem_->LinkSubitems() : parentItem_;
  }
  RebuildViewers();
}

void TBarView::Unlink() {
  FreeViewers();
  inherited::Unlink();
}

void TBarView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == parentItem_ || AComponent == currentParentItem_) {
    if (AComponent == parentItem_) parentItem_ = nullptr;
    currentParentItem_ = parentItem_;
    RebuildViewers();
  }
}

// ---------------------------------------------------------------------------
// Virtual operations

void TBarView::SizeWindowToContent(int Width, int Height) {
  (void)Width;
  (void)Height;
}

void TBarView::DoLayoutViewers(TPoint& TotalSize) {
  validated_ = true;
  SizeWindowToContent(TotalSize.X, TotalSize.Y);
}

TBarCustomItem* TBarView::GetChevronButtonItem() { return nullptr; }

void TBarView::GetViewMargins(TViewAxis AOrientation, TViewMargins& Margins) {
  Margins = AOrientation == axFloating ? TViewMargins{4, 2, 4, 1} : TViewMargins{};
}

TBarCustomItem* TBarView::GetWindowButtonsItem() { return nullptr; }

TBarCustomItem* TBarView::GetSystemMenuItem() { return nullptr; }

TFont* TBarView::GetFont() { return MenuFont(); }

void TBarView::KeyDown(WORD& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
}

void TBarView::MarkLayoutStale() {
  if (!validated_) return;
  validated_ = false;
  if (window_ && window_->HandleAllocated()) InvalidateRect(window_->Handle(), nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Layout state

void TBarView::EnsureLayout() {
  if (!validated_) LayoutViewers();
}

TPoint TBarView::LayoutViewers() {
  TPoint total(0, 0);
  DoLayoutViewers(total);
  return total;
}

// ---------------------------------------------------------------------------
// Viewers

int TBarView::IndexOf(const TBarItemViewer* Viewer) const {
  if (!Viewer) return -1;
  for (std::size_t i = 0; i < viewers_.size(); ++i)
    if (viewers_[i] == Viewer) return static_cast<int>(i);
  return -1;
}

void TBarView::FreeViewers() {
  selected_ = nullptr;
  openedViewer_ = nullptr;
  std::vector<TBarItemViewer*> old;
  old.swap(viewers_);
  for (TBarItemViewer* viewer : old) viewer->Free();
}

void TBarView::RebuildViewers() {
  validated_ = false;
  FreeViewers();
  if (!currentParentItem_) return;
  for (int i = 0; i < currentParentItem_->Count(); ++i) {
    TBarCustomItem* item = currentParentItem_->Items(i);
    viewers_.push_back(item->GetItemViewerClass(this)->Create(this, item, 0));
  }
}

void TBarView::SetOpened(TBarItemViewer* Viewer, TBarView* SubView, TWinControl* SubWindow) {
  openedViewer_ = Viewer;
  openedSubView_ = SubView;
  openedSubWindow_ = SubWindow;
}

void TBarView::InvalidateViewer(TBarItemViewer* Viewer) {
  if (!validated_ || !window_ || !window_->HandleAllocated() || !Viewer->Shown() ||
      Viewer->Bounds().IsEmpty() || Is<TBarControlItem>(Viewer->Item()))
    return;
  Viewer->SetFlags(Viewer->Flags() + vfRepaintOverBackground);
  RECT r = Viewer->Bounds();
  InvalidateRect(window_->Handle(), &r, FALSE);
}

// ---------------------------------------------------------------------------
// Drawing

void TBarView::PaintViewer(TBarItemViewer* Viewer, TCanvas* Canvas, const TRect& R) {
  const bool isSelected = Viewer == selected_;
  const bool isPushed = isSelected && (Viewer == openedViewer_ || (hoverSelected_ && capture_));
  const bool toolbarLook = Viewer->UsesToolbarLook();
  Canvas->Font()->Assign(GetFont());
  if (isSelected && !toolbarLook) {
    Canvas->Brush()->SetColor(FlatMenusOn() ? kMenuHighlightColor : clHighlight);
    Canvas->Brush()->SetStyle(bsSolid);
  } else {
    Canvas->Brush()->SetStyle(bsClear);
  }
  bool shadow = false;
  if (Viewer->Item()->Enabled()) {
    Canvas->Font()->SetColor(isSelected && !toolbarLook ? clHighlightText
                             : toolbarLook              ? clBtnText
                                                        : clMenuText);
  } else {
    Canvas->Font()->SetColor(clGrayText);
    // Gray text would vanish on a gray background: emboss it there.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    shadow = toolbarLook || window == GetSysColor(COLOR_GRAYTEXT) ||
             (!isSelected && window == GetSysColor(COLOR_BTNFACE));
  }
  Viewer->Paint(Canvas, R, isSelected, isPushed, shadow);
}

void TBarView::DrawItem(TBarItemViewer* Viewer, TCanvas* Canvas, bool Offscreen) {
  EnsureLayout();
  if (Viewer->Flags().Contains(vfRepaintOverBackground)) {
    Offscreen = true;
    Viewer->SetFlags(Viewer->Flags() - vfRepaintOverBackground);
  }
  const TRect R = Viewer->Bounds();
  if (!Viewer->Shown() || R.IsEmpty() || Is<TBarControlItem>(Viewer->Item())) return;

  HDC dc = Canvas->Handle();
  // The saved state holds no object of the canvas, whose font and brush
  // change below (a restored context must not select a deleted object).
  Canvas->Refresh();
  const int saved = SaveDC(dc);
  TBitmap* bitmap = nullptr;
  auto restore = [&] {
    Canvas->Refresh();
    RestoreDC(dc, saved);
    FreeAndNil(bitmap);
  };
  try {
    IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
    RECT box;
    if (GetClipBox(dc, &box) == NULLREGION || IsRectEmpty(&box)) {
      restore();
      return;
    }
    const TRect local(0, 0, R.Width(), R.Height());
    if (Offscreen) {
      bitmap = Create<TBitmap>();
      bitmap->SetSize(R.Width(), R.Height());
      TCanvas* canvas = bitmap->Canvas();
      HDC bdc = canvas->Handle();
      if (window_ && window_->HandleAllocated()) {
        POINT old;
        SetWindowOrgEx(bdc, R.Left, R.Top, &old);
        SendMessageA(window_->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(bdc), 0);
        SetWindowOrgEx(bdc, old.x, old.y, nullptr);
      }
      PaintViewer(Viewer, canvas, local);
      BitBlt(dc, R.Left, R.Top, R.Width(), R.Height(), canvas->Handle(), 0, 0, SRCCOPY);
    } else {
      OffsetViewportOrgEx(dc, R.Left, R.Top, nullptr);
      // Dither patterns line up with the item, not with the window.
      SetBrushOrgEx(dc, R.Left % 2, R.Top % 2, nullptr);
      PaintViewer(Viewer, Canvas, local);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TBarView::DrawAllItems(TCanvas* Canvas) {
  if (state_.Contains(vcOrderedPaint)) {
    state_.Exclude(vcOrderedPaint);
    for (std::size_t i = 0; i < viewers_.size(); ++i) DrawItem(viewers_[i], Canvas, false);
    return;
  }
  TBarItemViewer* selected = selected_;
  for (std::size_t i = 0; i < viewers_.size(); ++i)
    if (viewers_[i] != selected) DrawItem(viewers_[i], Canvas, false);
  if (selected) DrawItem(selected, Canvas, false);
}
