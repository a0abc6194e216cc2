#include "kxControls.h"

#include <algorithm>

const char* const kxCursorNames[kxCursorCount] = {
    "KX_DRAGCOPYCURSOR", "KX_FULLSCROLLCURSOR",  "KX_HORSCROLLCURSOR",  "KX_VERSCROLLCURSOR",
    "KX_UPSCROLLCURSOR", "KX_RIGHTSCROLLCURSOR", "KX_DOWNSCROLLCURSOR", "KX_LEFTSCROLLCURSOR",
    "KX_REMOVECURSOR",   "KX_VERTSIZECURSOR",    "KX_HORZSIZECURSOR",   "KX_MULTIDRAGCURSOR",
    "KX_NODROPCURSOR",   "KX_DRAGCURSOR"};

namespace {

// A calculation whose answers still change after this many passes
// oscillates: its changing bars are shown disabled.
constexpr int kMaxScrollBarPasses = 4;

struct ControlsUnitState {
  bool running = false;
  TkxSettingsController* controller = nullptr;
  HMODULE user32 = nullptr;
  TkxMonitorFunctions monitor;
};

ControlsUnitState& UnitState() {
  static ControlsUnitState state;
  return state;
}

// A cursor made from a cursor file kept as raw data in the module (its first
// image); EResNotFound when there is no such resource or it holds no cursor.
HCURSOR CursorFromFileResource(HINSTANCE AInstance, const char* AName) {
  HRSRC res = FindResourceA(AInstance, AName, MAKEINTRESOURCEA(10));  // RT_RCDATA
  const BYTE* file = nullptr;
  DWORD size = 0;
  if (res) {
    HGLOBAL data = LoadResource(AInstance, res);
    file = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    size = SizeofResource(AInstance, res);
  }
  auto word = [&](DWORD At) { return static_cast<WORD>(file[At] | (file[At + 1] << 8)); };
  auto dword = [&](DWORD At) { return static_cast<DWORD>(word(At) | (word(At + 2) << 16)); };
  // The file header (reserved 0, type 2: cursors, a count), then the first entry.
  if (!file || size < 22 || word(0) != 0 || word(2) != 2 || word(4) == 0)
    throw EResNotFound(SResNotFound, {AnsiString(AName)});
  const int width = file[6] ? file[6] : 256, height = file[7] ? file[7] : 256;
  const DWORD bytes = dword(14), offset = dword(18);
  if (offset > size || bytes > size - offset) throw EResNotFound(SResNotFound, {AnsiString(AName)});
  // A cursor resource is the image behind its hot spot.
  std::vector<BYTE> image(4 + bytes);
  image[0] = file[10];
  image[1] = file[11];
  image[2] = file[12];
  image[3] = file[13];
  std::copy_n(file + offset, bytes, image.begin() + 4);
  HICON cursor = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), FALSE,
                                          0x00030000, width, height, LR_DEFAULTCOLOR);
  if (!cursor) throw EResNotFound(SResNotFound, {AnsiString(AName)});
  return static_cast<HCURSOR>(cursor);
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxControlScrollBar

TkxControlScrollBar::TkxControlScrollBar(TComponent* AOwner) : TkxScrollBar(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Exclude(csFramed);
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  SetTabStop(false);
  SetVisible(false);
}

void TkxControlScrollBar::AfterConstruction() {
  TkxScrollBar::AfterConstruction();
  if (auto* owner = dynamic_cast<TkxControl*>(Owner()))
    LookAndFeel()->SetMasterLookAndFeel(owner->LookAndFeel());
}

void TkxControlScrollBar::FocusOwnerControl() {
  if (auto* kx = dynamic_cast<TkxControl*>(Owner())) {
    if (kx->CanFocusByMouse()) kx->SetFocus();
  } else if (auto* win = dynamic_cast<TWinControl*>(Owner())) {
    if (win->CanFocus()) win->SetFocus();
  }
}

void TkxControlScrollBar::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN) {
    TLiveToken alive(this);
    FocusOwnerControl();
    if (!alive) return;
  }
  TkxScrollBar::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxSizeGrip

TkxSizeGrip::TkxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
}

void TkxSizeGrip::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
// TkxControl: construction

TkxControl::TkxControl(TComponent* AOwner) : TCustomControl(AOwner) {
  canvas_ = Create<TkxCanvas>(Canvas());
  defaultCursor_ = Cursor();
  lookAndFeel_ = Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged =
      TkxLookAndFeelChangedEvent(this, &TkxControl::LookAndFeelChangedHandler);
  scrollBars_ = ssBoth;
  parentBackground_ = true;
}

// The steps that ask the final class (its virtual operations) come here.
void TkxControl::AfterConstruction() {
  if (ProvidesDragImages()) {
    TControlStyle style = ControlStyle();
    style.Include(csDisplayDragImage);
    SetControlStyle(style);
  }
  if (UsesOwnScrollBars()) {
    const TSize size = GetSystemScrollBarSize();
    hScrollBar_ = Create<TkxControlScrollBar>(this);
    hScrollBar_->SetKind(sbHorizontal);
    hScrollBar_->SetHeight(size.cy);
    hScrollBar_->OnScroll = TScrollEvent(this, &TkxControl::ScrollBarScroll);
    vScrollBar_ = Create<TkxControlScrollBar>(this);
    vScrollBar_->SetKind(sbVertical);
    vScrollBar_->SetWidth(size.cx);
    vScrollBar_->OnScroll = TScrollEvent(this, &TkxControl::ScrollBarScroll);
    sizeGrip_ = Create<TkxSizeGrip>(this);
    sizeGrip_->SetVisible(false);
    if (TkxSettingsController* controller = SettingsController()) {
      controller->AddControl(this);
      registered_ = true;
    }
  }
  SetTabStop(AllowFocus());
  TCustomControl::AfterConstruction();
}

void TkxControl::BeforeDestruction() {
  Destroying();
  TCustomControl::BeforeDestruction();
}

void TkxControl::DestroyScrollBars() {
  if (registered_) {
    if (TkxSettingsController* controller = UnitState().controller) controller->RemoveControl(this);
    registered_ = false;
  }
  FreeAndNil(hScrollBar_);
  FreeAndNil(vScrollBar_);
  FreeAndNil(sizeGrip_);
}

void TkxControl::ClearDestroyWatches() {
  while (!destroyWatches_.empty()) {
    void** slot = destroyWatches_.back();
    destroyWatches_.pop_back();
    *slot = nullptr;
  }
}

void TkxControl::Unlink() {
  DestroyScrollBars();
  fontListeners_.clear();
  FreeAndNil(screenCanvas_);
  if (popupMenu_) {
    popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = nullptr;
  }
  FreeAndNil(lookAndFeel_);
  ClearDestroyWatches();
  TCustomControl::Unlink();
}

TkxControl::~TkxControl() {
  // What Unlink did, for a control deleted without Free.
  if (registered_ && UnitState().controller) UnitState().controller->RemoveControl(this);
  FreeAndNil(screenCanvas_);
  FreeAndNil(canvas_);
  ClearDestroyWatches();
}

const TPropTable& TkxControl::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxControl::BorderStyle, &TkxControl::SetBorderStyle>("BorderStyle")
          .Default(kxcbsNone),
      Published<&TkxControl::LookAndFeel, &TkxControl::SetLookAndFeel>("LookAndFeel"),
      Published<&TkxControl::ParentBackground, &TkxControl::SetParentBackground>("ParentBackground")
          .Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Properties

void TkxControl::SetBorderStyle(TkxControlBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  BoundsChanged();
}

void TkxControl::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  BoundsChanged();
}

void TkxControl::SetPopupMenu(TComponent* Value) {
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !Supports(Value, IIDOf<IkxPopupMenu>()))
    Value = nullptr;
  if (popupMenu_ == Value) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TkxControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TkxControl::SetParentBackground(bool Value) {
  parentBackground_ = Value;
  Invalidate();
}

TkxCanvas* TkxControl::GetPaintCanvas() {
  if (HandleAllocated()) {
    FreeAndNil(screenCanvas_);
    return canvas_;
  }
  if (!screenCanvas_) screenCanvas_ = Create<TkxScreenCanvas>();
  return screenCanvas_;
}

TkxCustomLookAndFeelPainterClass TkxControl::GetPainterClass() {
  return lookAndFeel_->GetPainterClass();
}

void TkxControl::LookAndFeelChangedHandler(TkxLookAndFeel* Sender,
                                           TkxLookAndFeelValues AChangedValues) {
  LookAndFeelValuesChanged(Sender, AChangedValues);
}

void TkxControl::LookAndFeelValuesChanged(TkxLookAndFeel*, TkxLookAndFeelValues) {}

// ---------------------------------------------------------------------------
// Capture object, font listeners, destroy watches

void TkxControl::SetCaptureObject(TObject* AObject) {
  if (captureObject_ != AObject) {
    TObject* previous = captureObject_;
    captureObject_ = AObject;
    IntfPtr<IkxMouseCaptureObject> capture;
    if (previous && Supports(previous, capture)) capture->DoCancelMode();
  }
  SetMouseCapture(captureObject_ != nullptr);
}

void TkxControl::RegisterListener(IkxFontListener* AFontListener) {
  if (AFontListener) fontListeners_.push_back(AFontListener);
}

void TkxControl::RemoveFontListener(IkxFontListener* AFontListener) {
  auto it = std::find(fontListeners_.begin(), fontListeners_.end(), AFontListener);
  if (it != fontListeners_.end()) fontListeners_.erase(it);
}

void TkxControl::RemoveDestroyWatchSlot(void** ASlot) {
  auto it = std::find(destroyWatches_.rbegin(), destroyWatches_.rend(), ASlot);
  if (it != destroyWatches_.rend()) destroyWatches_.erase(std::next(it).base());
}

// ---------------------------------------------------------------------------
// Small operations

void TkxControl::InvalidateRect(const TRect& R, bool EraseBackground) {
  if (!HandleAllocated()) return;
  RECT r = R;
  ::InvalidateRect(WindowHandle(), &r, EraseBackground);
}

bool TkxControl::IsPointNearMouseDown(int X, int Y) const {
  return IsWithinDragThreshold(mouseDownPos_, TPoint(X, Y));
}

void TkxControl::PostMouseMove(const TPoint& P) {
  if (HandleAllocated()) PostMessageA(WindowHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(P.X, P.Y));
}

void TkxControl::PostMouseMove() {
  if (HandleAllocated()) PostMouseMove(ScreenToClient(GetMouseCursorPos()));
}

bool TkxControl::CanFocusNow() {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm(this);
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TkxControl::ShowPopupMenuAt(TComponent* AMenu, int X, int Y) {
  return PopupMenuAtPoint(this, AMenu, X, Y);
}

// The drag detection and the panning loop that follow a press belong to the
// mouse handling of the control family's drag protocol.
void TkxControl::MouseDownCompleted(TMouseButton, int, int) {}

bool TkxControl::CanAutoDragAt(int, int, TShiftState) { return true; }

void TkxControl::PreMouseDown(TMouseButton, TShiftState, int, int) {}

void TkxControl::MouseUpCleanup() {
  FinishDragAndDrop(true);
  SetCaptureObject(nullptr);
}

bool TkxControl::FocusesOnMouseDown() { return !IsDesigning() && AllowFocus() && CanFocus(); }

int TkxControl::GetBorderWidth() {
  return borderStyle_ == kxcbsNone ? 0 : GetPainterClass()->BorderWidth();
}

void TkxControl::GetControlBounds(TRect& R) {
  R = HandleAllocated() ? ClientRect() : TRect(0, 0, Width(), Height());
}

void TkxControl::GetContentBounds(TRect& R) {
  GetControlBounds(R);
  const int border = GetBorderWidth();
  InflateRect(R, -border, -border);
  if (IsHScrollBarVisible()) R.Bottom -= hScrollBar_->Height();
  if (IsVScrollBarVisible()) R.Right -= vScrollBar_->Width();
}

TCursor TkxControl::GetCursorAt(int, int) { return defaultCursor_; }

void TkxControl::AttachScrollBars() {
  if (hScrollBar_) hScrollBar_->SetParent(this);
  if (vScrollBar_) vScrollBar_->SetParent(this);
  if (sizeGrip_) sizeGrip_->SetParent(this);
}

bool TkxControl::IsOwnScrollControl(TControl* AControl) {
  return AControl && (AControl == hScrollBar_ || AControl == vScrollBar_ || AControl == sizeGrip_);
}

void TkxControl::GetHScrollBarBounds(TRect& R) {
  GetContentBounds(R);
  R.Top = R.Bottom;
  R.Bottom = R.Top + hScrollBar_->Height();
}

void TkxControl::GetSizeGripBounds(TRect& R) {
  R = TRect(vScrollBar_->Left(), hScrollBar_->Top(), vScrollBar_->Left() + vScrollBar_->Width(),
            hScrollBar_->Top() + hScrollBar_->Height());
}

void TkxControl::GetVScrollBarBounds(TRect& R) {
  GetContentBounds(R);
  R.Left = R.Right;
  R.Right = R.Left + vScrollBar_->Width();
}

bool TkxControl::IsScrollBarRangeChecked(TScrollBarKind) { return false; }

void TkxControl::ScrollContent(TScrollBarKind, TScrollCode, int&) {}

void TkxControl::PaintDragImage(TkxCanvas*, const TRect&) {}

bool TkxControl::AllowsDragAt(int X, int Y) {
  return DragMode() == dmManual || IsPointNearMouseDown(X, Y);
}

bool TkxControl::CanBeginDragAt(int, int) { return dragAndDropState_ == ddsNone; }

void TkxControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TkxControl::FontChanged() {
  // A listener may leave the list while it is told.
  const std::vector<IkxFontListener*> listeners = fontListeners_;
  for (IkxFontListener* listener : listeners)
    if (std::find(fontListeners_.begin(), fontListeners_.end(), listener) != fontListeners_.end())
      listener->FontChanged(this, Font());
  Invalidate();
}

bool TkxControl::GetDesignHitTest(int, int, TShiftState) {
  return dragAndDropState_ == ddsInProcess || MouseCapture();
}

void TkxControl::MouseEnter(TControl*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TkxControl::MouseLeave(TControl*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TkxControl::AttachChildComponent(TkxControlChildComponent* C) { C->SetControl(this); }

void TkxControl::DetachChildComponent(TkxControlChildComponent* C) { C->SetControl(nullptr); }

bool TkxControl::StartDragAndDrop(const TPoint&) { return false; }

void TkxControl::DragAndDropMove(const TPoint&, bool&) {}

void TkxControl::EndDragAndDrop(bool) {}

bool TkxControl::ConfirmStartDrag(TDragObject*) { return true; }

void TkxControl::FinishDragAndDrop(bool Accepted) {
  const TkxDragAndDropState state = dragAndDropState_;
  dragAndDropState_ = ddsNone;
  if (state == ddsInProcess) EndDragAndDrop(Accepted);
}

// ---------------------------------------------------------------------------
// Own scroll bars

TkxScrollBarData& TkxControl::DataOf(TScrollBarKind AKind) { return BarOf(AKind)->Data; }

TkxControlScrollBar* TkxControl::BarOf(TScrollBarKind AKind) const {
  return AKind == sbHorizontal ? hScrollBar_ : vScrollBar_;
}

void TkxControl::SetScrollBarInfo(TScrollBarKind AKind, int AMin, int AMax, int AStep, int APage,
                                  int APosition, bool AAllowShow, bool AAllowHide) {
  if (!BarOf(AKind)) return;
  TkxScrollBarData& data = DataOf(AKind);
  const bool kindShown = AKind == sbHorizontal
                             ? scrollBars_ == ssHorizontal || scrollBars_ == ssBoth
                             : scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  data.AllowShow = AAllowShow && kindShown;
  data.AllowHide = AAllowHide;
  if (!data.AllowShow) {
    data.Visible = false;
  } else if (AMin <= AMax && APage < AMax - AMin + 1 && APosition >= AMin) {
    data.Min = AMin;
    data.Max = AMax;
    data.Position = APosition;
    data.PageSize = APage;
    data.SmallChange = static_cast<TScrollBarInc>(AStep);
    data.LargeChange = static_cast<TScrollBarInc>(APage);
    data.Enabled = true;
    data.Visible = true;
  } else if (AAllowHide) {
    data.Visible = false;
  } else {
    data.Enabled = false;
    data.Visible = true;
  }
}

bool TkxControl::IsHScrollBarVisible() {
  if (!UsesOwnScrollBars() || !hScrollBar_) return false;
  return calculatingScrollBars_ ? hScrollBar_->Data.Visible : hScrollBar_->Visible();
}

bool TkxControl::IsVScrollBarVisible() {
  if (!UsesOwnScrollBars() || !vScrollBar_) return false;
  return calculatingScrollBars_ ? vScrollBar_->Data.Visible : vScrollBar_->Visible();
}

void TkxControl::ScrollByDirection(TkxScrollDirection ADirection) {
  if (ADirection == kxsdNone || !UsesOwnScrollBars() || !hScrollBar_) return;
  const TScrollBarKind kind =
      ADirection == kxsdUp || ADirection == kxsdDown ? sbVertical : sbHorizontal;
  const TScrollCode code = ADirection == kxsdLeft || ADirection == kxsdUp ? scLineUp : scLineDown;
  int pos = BarOf(kind)->Position();
  ScrollContent(kind, code, pos);
}

void TkxControl::ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos) {
  ScrollContent(static_cast<TkxScrollBar*>(Sender)->Kind(), ScrollCode, ScrollPos);
}

void TkxControl::CalculateScrollBars() {
  calculatingScrollBars_ = true;
  try {
    TkxScrollBarData& h = hScrollBar_->Data;
    TkxScrollBarData& v = vScrollBar_->Data;
    h.Visible = false;
    v.Visible = false;
    bool settled = false;
    bool hChanged = false, vChanged = false;
    for (int pass = 0; pass < kMaxScrollBarPasses && !settled; ++pass) {
      const bool hBefore = h.Visible, vBefore = v.Visible;
      ComputeScrollBarParams();
      hChanged = h.Visible != hBefore;
      vChanged = v.Visible != vBefore;
      settled = !hChanged && !vChanged;
    }
    if (!settled) {
      // Answers that never settle: the bars that keep changing stay on
      // screen, disabled, as when a layout flips them back and forth.
      if (hChanged) {
        h.Visible = true;
        h.Enabled = false;
      }
      if (vChanged) {
        v.Visible = true;
        v.Enabled = false;
      }
    }
    // Two bars needed only because each takes the other's room both go.
    if (h.Visible && v.Visible && h.Enabled && v.Enabled && h.AllowHide && v.AllowHide &&
        IsScrollBarRangeChecked(sbHorizontal) && IsScrollBarRangeChecked(sbVertical) &&
        vScrollBar_->Width() + h.PageSize >= h.Max - h.Min + 1 &&
        hScrollBar_->Height() + v.PageSize >= v.Max - v.Min + 1) {
      const TkxScrollBarData h0 = h, v0 = v;
      SetScrollBarInfo(sbHorizontal, h0.Min, h0.Max, h0.SmallChange,
                       h0.PageSize + vScrollBar_->Width(), h0.Position, h0.AllowShow, h0.AllowHide);
      SetScrollBarInfo(sbVertical, v0.Min, v0.Max, v0.SmallChange,
                       v0.PageSize + hScrollBar_->Height(), v0.Position, v0.AllowShow,
                       v0.AllowHide);
    }
  } catch (...) {
    calculatingScrollBars_ = false;
    throw;
  }
  calculatingScrollBars_ = false;
}

void TkxControl::ApplyScrollBarData(TkxControlScrollBar* ABar) {
  const TkxScrollBarData data = ABar->Data;
  if (data.Visible) {
    ABar->SetScrollParams(data.Min, data.Max, data.PageSize, data.Position, true);
    ABar->SetSmallChange(data.SmallChange);
    ABar->SetLargeChange(data.LargeChange);
  }
  ABar->SetEnabled(data.Enabled);
  ABar->SetVisible(data.Visible);
}

void TkxControl::RefreshScrollBars() {
  if (!UsesOwnScrollBars() || !hScrollBar_ || !vScrollBar_) return;
  const bool nested = refreshingScrollBars_;
  if (!nested) {
    savedHVisible_ = hScrollBar_->Visible();
    savedVVisible_ = vScrollBar_->Visible();
  }
  refreshingScrollBars_ = true;
  auto leave = [&] {
    refreshingScrollBars_ = nested;
    if (!nested) scrollBarsOscillating_ = false;
  };
  try {
    const bool hBefore = hScrollBar_->Visible(), vBefore = vScrollBar_->Visible();
    if (!scrollBarsOscillating_) {
      if (!calculatingScrollBars_) CalculateScrollBars();
      if (nested && hScrollBar_->Data.Visible == savedHVisible_ &&
          vScrollBar_->Data.Visible == savedVVisible_) {
        // The layout is back where the outermost refresh began: stop here
        // and keep the bars that changed on screen, disabled.
        scrollBarsOscillating_ = true;
        for (TkxControlScrollBar* bar : {hScrollBar_, vScrollBar_}) {
          const bool saved = bar == hScrollBar_ ? savedHVisible_ : savedVVisible_;
          if (bar->Visible() != saved) {
            bar->SetEnabled(false);
            bar->SetVisible(true);
          }
        }
      } else {
        ApplyScrollBarData(hScrollBar_);
        ApplyScrollBarData(vScrollBar_);
      }
    }
    if (hScrollBar_->Visible() != hBefore || vScrollBar_->Visible() != vBefore) {
      BoundsChanged();
    } else {
      sizeGrip_->SetVisible(hScrollBar_->Visible() && vScrollBar_->Visible());
      ArrangeScrollBars();
      hScrollBar_->BringToFront();
      vScrollBar_->BringToFront();
      sizeGrip_->BringToFront();
    }
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

void TkxControl::ArrangeScrollBars() {
  if (!hScrollBar_ || !vScrollBar_) return;
  TRect r;
  if (IsHScrollBarVisible()) {
    GetHScrollBarBounds(r);
    hScrollBar_->SetBoundsRect(r);
  }
  if (IsVScrollBarVisible()) {
    GetVScrollBarBounds(r);
    vScrollBar_->SetBoundsRect(r);
  }
  if (sizeGrip_->Visible()) {
    GetSizeGripBounds(r);
    sizeGrip_->SetBoundsRect(r);
  }
}

// ---------------------------------------------------------------------------
// Window and painting

void TkxControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

void TkxControl::CreateWnd() {
  TCustomControl::CreateWnd();
  AttachScrollBars();
}

void TkxControl::Resize() {
  TLiveToken alive(this);
  TCustomControl::Resize();
  if (alive) BoundsChanged();
}

void TkxControl::Paint() {
  if (borderStyle_ == kxcbsDefault) {
    TRect bounds, content;
    GetControlBounds(bounds);
    GetPainterClass()->PaintBorder(canvas_, bounds);
    GetContentBounds(content);
    canvas_->IntersectClipRect(content);
  }
  TCustomControl::Paint();
}

void TkxControl::WMPaint(TWMPaint& Message) {
  TkxControl* self = this;
  AddDestroyWatch(self);
  try {
    TCustomControl::WMPaint(Message);
  } catch (...) {
    if (self) RemoveDestroyWatch(self);
    throw;
  }
  if (!self) return;
  RemoveDestroyWatch(self);
  if (parentBackground_ != paintedParentBackground_) {
    paintedParentBackground_ = parentBackground_;
    ParentBackgroundChanged();
  }
}

void TkxControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  if (NeedsBackgroundErase())
    TCustomControl::WMEraseBkgnd(Message);
  else
    Message.Result = 1;
}

void TkxControl::WMNCCalcSize(TWMNCCalcSize& Message) {
  TCustomControl::WMNCCalcSize(Message);
  if (HandleAllocated()) PostMessageA(WindowHandle(), KXM_NCSIZECHANGED, 0, 0);
}

void TkxControl::KXMNCSizeChanged(TMessage&) {
  if (!UsesOwnScrollBars() || !hScrollBar_ || !vScrollBar_) return;
  const TSize size = GetSystemScrollBarSize();
  if (size.cy == hScrollBar_->Height() && size.cx == vScrollBar_->Width()) return;
  hScrollBar_->SetHeight(size.cy);
  vScrollBar_->SetWidth(size.cx);
  BoundsChanged();
}

// ---------------------------------------------------------------------------
// Messages

void TkxControl::WndProc(TMessage& Message) {
  TkxControl* self = this;
  AddDestroyWatch(self);
  try {
    TCustomControl::WndProc(Message);
  } catch (...) {
    if (self) RemoveDestroyWatch(self);
    throw;
  }
  if (!self) return;
  RemoveDestroyWatch(self);
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!ComponentState().Contains(csDestroying)) FocusChanged();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const TMouseButton button = Message.Msg == WM_LBUTTONDOWN   ? mbLeft
                                  : Message.Msg == WM_RBUTTONDOWN ? mbRight
                                                                  : mbMiddle;
      const auto& m = Message.As<TWMMouse>();
      MouseDownCompleted(button, m.XPos(), m.YPos());
      break;
    }
    default:
      break;
  }
}

void TkxControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: {
      LRESULT code = 0;
      if (wantedKeys_.Contains(kxwkAll)) code += DLGC_WANTALLKEYS;
      if (wantedKeys_.Contains(kxwkArrows)) code += DLGC_WANTARROWS;
      if (wantedKeys_.Contains(kxwkChars)) code += DLGC_WANTCHARS;
      if (wantedKeys_.Contains(kxwkTab)) code += DLGC_WANTTAB;
      Message.Result = code;
      return;
    }
    case KXM_NCSIZECHANGED:
      return KXMNCSizeChanged(Message);
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TkxControl::WMCancelMode(TWMCancelMode& Message) {
  TLiveToken alive(this);
  TCustomControl::WMCancelMode(Message);
  if (!alive) return;
  FinishDragAndDrop(false);
  if (alive) DoCancelMode();
}

void TkxControl::WMContextMenu(TWMContextMenu& Message) {
  if (Message.Result != 0 || IsDesigning()) {
    TCustomControl::WMContextMenu(Message);
    return;
  }
  TPoint p(Message.XPos(), Message.YPos());
  if (!(p.X == -1 && p.Y == -1)) {
    p = ScreenToClient(p);
    if (!ClientRect().Contains(p)) {
      TCustomControl::WMContextMenu(Message);
      return;
    }
  }
  TLiveToken alive(this);
  bool handled = false;
  DoContextPopup(p, handled);
  if (!alive) return;
  Message.Result = handled;
  // Unhandled, the message goes on to the parent window; the framework's
  // own handling would ask OnContextPopup a second time.
  if (!handled) DefaultHandler(Message);
}

void TkxControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  TLiveToken alive(this);
  TCustomControl::DoContextPopup(MousePos, Handled);
  if (Handled || !alive) return;
  const TPoint client = MousePos.X == -1 && MousePos.Y == -1 ? TPoint(0, 0) : MousePos;
  const TPoint screen = ClientToScreen(client);
  Handled = ShowPopupMenuAt(popupMenu_, screen.X, screen.Y);
}

void TkxControl::CMColorChanged(TMessage& Message) {
  TCustomControl::CMColorChanged(Message);
  ColorChanged();
}

void TkxControl::CMCursorChanged(TMessage& Message) {
  TCustomControl::CMCursorChanged(Message);
  CursorChanged();
}

void TkxControl::CMDesignHitTest(TMessage& Message) {
  const auto& m = Message.As<TWMMouse>();
  Message.Result = GetDesignHitTest(m.XPos(), m.YPos(), TShiftState{ssLeft});
}

void TkxControl::CMFontChanged(TMessage& Message) {
  TCustomControl::CMFontChanged(Message);
  FontChanged();
}

void TkxControl::CMMouseEnter(TMessage& Message) {
  TCustomControl::CMMouseEnter(Message);
  MouseEnter(Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this);
}

void TkxControl::CMMouseLeave(TMessage& Message) {
  TCustomControl::CMMouseLeave(Message);
  MouseLeave(Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this);
}

void TkxControl::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  TextChanged();
}

void TkxControl::CMVisibleChanged(TMessage& Message) {
  TCustomControl::CMVisibleChanged(Message);
  VisibleChanged();
}

// ---------------------------------------------------------------------------
// TkxControlChildComponent

TkxControlChildComponent* TkxControlChildComponentMeta::CreateForControl(TkxControl* AControl,
                                                                         bool AAssignOwner) const {
  TComponent* owner = AAssignOwner && AControl ? AControl->Owner() : nullptr;
  auto* child = static_cast<TkxControlChildComponent*>(Create(owner));
  child->SetControl(AControl);
  return child;
}

void TkxControlChildComponent::SetControl(TkxControl* AControl) {
  if (control_ == AControl) return;
  if (control_) control_->RemoveFreeNotification(this);
  control_ = AControl;
  if (control_) control_->FreeNotification(this);
}

void TkxControlChildComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TkxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == control_) control_ = nullptr;
}

void TkxControlChildComponent::BeforeDestruction() {
  if (control_) control_->DetachChildComponent(this);
  TkxComponent::BeforeDestruction();
}

void TkxControlChildComponent::SetParentComponent(TComponent* Value) {
  TkxComponent::SetParentComponent(Value);
  if (auto* control = dynamic_cast<TkxControl*>(Value)) control->AttachChildComponent(this);
}

// ---------------------------------------------------------------------------
// TkxSettingsController

TkxSettingsController::~TkxSettingsController() {
  DeallocateHWnd(window_);
  window_ = nullptr;
}

void TkxSettingsController::AddControl(TkxControl* AControl) {
  if (!AControl || std::find(controls_.begin(), controls_.end(), AControl) != controls_.end())
    return;
  if (controls_.empty() && !window_)
    window_ = AllocateHWnd(TWndMethod(this, &TkxSettingsController::WndProc));
  controls_.push_back(AControl);
}

void TkxSettingsController::RemoveControl(TkxControl* AControl) {
  auto it = std::find(controls_.begin(), controls_.end(), AControl);
  if (it == controls_.end()) return;
  controls_.erase(it);
  if (controls_.empty()) {
    DeallocateHWnd(window_);
    window_ = nullptr;
  }
}

void TkxSettingsController::WndProc(TMessage& Message) {
  try {
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == SPI_SETNONCLIENTMETRICS) {
      for (TkxControl* control : controls_)
        if (control->HandleAllocated())
          SendNotifyMessageA(control->WindowHandle(), KXM_NCSIZECHANGED, 0, 0);
      Message.Result = 0;
    } else {
      Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    }
  } catch (...) {
    ApplicationHandleException(this);
  }
}

TkxSettingsController* SettingsController() {
  ControlsUnitState& state = UnitState();
  if (!state.running) return nullptr;
  if (!state.controller) state.controller = Create<TkxSettingsController>();
  return state.controller;
}

// ---------------------------------------------------------------------------
// Unit routines

bool PopupMenuAtPoint(TControl* ACaller, TComponent* AComponent, int X, int Y) {
  if (!AComponent) return false;
  IntfPtr<IkxPopupMenu> menu;
  if (Supports(AComponent, menu)) {
    menu->Popup(X, Y);
    return true;
  }
  if (auto* popup = dynamic_cast<TPopupMenu*>(AComponent); popup && popup->AutoPopup()) {
    popup->SetPopupComponent(ACaller);
    popup->Popup(X, Y);
    return true;
  }
  return false;
}

TkxMonitorFunctions& MonitorFunctions() { return UnitState().monitor; }

void GetMonitorWorkArea(const TPoint& P, TRect& R) {
  const TkxMonitorFunctions& f = MonitorFunctions();
  if (f.MonitorFromPoint && f.GetMonitorInfoA) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = f.MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONEAREST);
    if (monitor && f.GetMonitorInfoA(monitor, &info)) {
      R = TRect(info.rcWork);
      return;
    }
  }
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  R = TRect(r);
}

TPoint GetMouseCursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return TPoint(p);
}

bool IsWithinDragThreshold(const TPoint& AStart, const TPoint& P) {
  const int t = Mouse ? Mouse->DragThreshold() : GetSystemMetrics(SM_CXDRAG);
  return P.X >= AStart.X - t && P.X < AStart.X + t && P.Y >= AStart.Y - t && P.Y < AStart.Y + t;
}

TRect MapRectBetweenWindows(const TRect& R, HWND AFrom, HWND ATo) {
  RECT r = R;
  MapWindowPoints(AFrom, ATo, reinterpret_cast<POINT*>(&r), 2);
  return TRect(r);
}

int GetDoubleClickInterval() { return static_cast<int>(GetDoubleClickTime()); }

bool IsCtrlPressed() { return GetAsyncKeyState(VK_CONTROL) < 0; }

char KeyToChar(WORD AKey) { return static_cast<char>(AKey); }

bool IsComponentLoading(TComponent* AComponent) {
  return AComponent && AComponent->ComponentState().Contains(csLoading);
}

void MarkDesignerModified(TComponent*) {}

// ---------------------------------------------------------------------------
// Start-up

void InitializeControls() {
  ControlsUnitState& state = UnitState();
  if (state.running) return;
  if (Screen)
    for (int i = 0; i < kxCursorCount; ++i)
      Screen->SetCursors(crkxDragCopy + i, CursorFromFileResource(HInstance(), kxCursorNames[i]));
  state.user32 = LoadLibraryA("USER32");
  if (state.user32) {
    state.monitor.MonitorFromPoint = reinterpret_cast<decltype(state.monitor.MonitorFromPoint)>(
        reinterpret_cast<void*>(GetProcAddress(state.user32, "MonitorFromPoint")));
    state.monitor.GetMonitorInfoA = reinterpret_cast<decltype(state.monitor.GetMonitorInfoA)>(
        reinterpret_cast<void*>(GetProcAddress(state.user32, "GetMonitorInfoA")));
  }
  state.running = true;
}

void FinalizeControls() {
  ControlsUnitState& state = UnitState();
  if (!state.running) return;
  state.running = false;
  FreeAndNil(state.controller);
  state.monitor = TkxMonitorFunctions();
  if (state.user32) FreeLibrary(state.user32);
  state.user32 = nullptr;
}
