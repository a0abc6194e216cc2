/*
 * Builds the tree control from its parts (a row view, a header, two custom scroll bars) and keeps
 * their layout, scroll ranges and rows in step. Changes set marks inside an update bracket; when
 * the outermost bracket closes, SetUpdating filters, sorts, counts the visible items, settles the
 * bars, refills the rows and redraws. UpdateScrollBars and ArrangeChildren work as a pair, since
 * showing a bar resizes the view and so alters what the bars must show. The row arithmetic rests
 * on allItems_, a flat list in tree order. AfterConstruction must run before the parts are used,
 * and BeforeDestruction releases them in dependency order.
 */
#include "KlTreeControl.h"

#include <algorithm>

#include "Forms.h"
#include "KlTreeRows.h"
#include "KlTreeSupportNames.h"

// ---------------------------------------------------------------------------
// Construction and destruction

TCustomKlTree::TCustomKlTree(TComponent* AOwner) : TKlXPThemedControl(AOwner) {
  inplaceManager_ = Create<TKlTreeInplaceManager>(this);
  useCustomScrollBars_ = true;
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks,
                                csReplicatable, csDisplayDragImage, csReflector});
  // An item's descendants stand directly after it in this list. CountVisibleItems and
  // VisibleIndexOf skip whole branches by index on that rule, so insertions, moves and sorts must
  // keep it.
  allItems_ = Create<TKlList>();
  selection_ = Create<TKlList>();
  measureFont_ = Create<TFont>();
}

// The parts the subclasses may replace are made here, where their factory
// operations dispatch to the subclass.
void TCustomKlTree::AfterConstruction() {
  // A collection already in place is kept, so CreateItems runs only if none was set earlier.
  if (!items_) items_ = CreateItems();
  SetHeight(100);
  SetWidth(200);

  view_ = CreateView();
  mainTextType_ = sftText;
  hintType_ = shtHintOrText;
  quickEditMode_ = false;
  render_ = Create<TKlHTMLRender>();
  render_->OnImageNeeded = TKlHTMLImageNeededEvent(this, &TCustomKlTree::DoHTMLImageNeeded);
  // The view only borrows the renderer; BeforeDestruction clears this pointer before freeing it.
  view_->FRender = render_;

  // The view's input events are routed to the tree's handlers, so the tree decides what a click,
  // key or drag means.
  view_->OnClick = TNotifyEvent(this, &TCustomKlTree::ViewClick);
  view_->OnDblClick = TNotifyEvent(this, &TCustomKlTree::ViewDblClick);
  view_->OnDragDrop = TDragDropEvent(this, &TCustomKlTree::ViewDragDrop);
  view_->OnDragOver = TDragOverEvent(this, &TCustomKlTree::ViewDragOver);
  view_->OnEndDrag = TEndDragEvent(this, &TCustomKlTree::ViewEndDrag);
  view_->OnEnter = TNotifyEvent(this, &TCustomKlTree::ViewEnter);
  view_->OnExit = TNotifyEvent(this, &TCustomKlTree::ViewExit);
  view_->OnKeyDown = TKeyEvent(this, &TCustomKlTree::ViewKeyDown);
  view_->OnKeyPress = TKeyPressEvent(this, &TCustomKlTree::ViewKeyPress);
  view_->OnKeyUp = TKeyEvent(this, &TCustomKlTree::ViewKeyUp);
  view_->OnMouseDown = TMouseEvent(this, &TCustomKlTree::ViewMouseDown);
  view_->OnMouseMove = TMouseMoveEvent(this, &TCustomKlTree::ViewMouseMove);
  view_->OnMouseUp = TMouseEvent(this, &TCustomKlTree::ViewMouseUp);
  view_->OnStartDrag = TStartDragEvent(this, &TCustomKlTree::ViewStartDrag);
  view_->OnMouseWheel = TMouseWheelEvent(this, &TCustomKlTree::ViewMouseWheel);
  view_->OnMouseWheelDown = TMouseWheelUpDownEvent(this, &TCustomKlTree::ViewMouseWheelDown);
  view_->OnMouseWheelUp = TMouseWheelUpDownEvent(this, &TCustomKlTree::ViewMouseWheelUp);
  view_->SetCtl3D(false);
  view_->SetParentShowHint(true);
  view_->SetTabStop(true);
  view_->SetTabOrder(0);

  // The custom scroll bars report only through their scroll events.
  hScrollBar_ = Create<TKlScrollBar>(this);
  hScrollBar_->SetNoScrollMessages(true);
  hScrollBarStyles_ = Create<TKlScrollBarStyles>(hScrollBar_);
  hScrollBarStyles_->OnChange = TNotifyEvent(this, &TCustomKlTree::ScrollBarStylesChange);
  hScrollBar_->OnDrawPart = TKlScrollDrawPartEvent(this, &TCustomKlTree::HorzScrollDrawPart);
  hScrollBar_->OnScrollHintNeeded =
      TKlScrollHintNeededEvent(this, &TCustomKlTree::HorzScrollHintNeeded);
  hScrollBar_->SetTabStop(false);
  // The custom bar calls the same view method that WMScroll calls for the window's own bar, so
  // both kinds of scrolling take one path.
  hScrollBar_->OnScroll = TKlScrollEvent(view_, &TKlTreeView::OnHScroll);
  hScrollBar_->SetCtl3D(false);
  // WMNCCalcSize extends the client area at the bottom by this same metric; the two must be
  // changed together.
  hScrollBar_->SetHeight(GetSystemMetrics(SM_CYVTHUMB));
  hScrollBar_->SetVisible(false);
  hScrollBar_->OnMouseDown = TMouseEvent(this, &TCustomKlTree::ScrollBarMouseDown);
  hScrollBar_->SetAltDisablingArrows(true);
  hScrollBar_->SetIsHTML(true);

  vScrollBar_ = Create<TKlScrollBar>(this);
  vScrollBar_->SetNoScrollMessages(true);
  vScrollBarStyles_ = Create<TKlScrollBarStyles>(vScrollBar_);
  vScrollBarStyles_->OnChange = TNotifyEvent(this, &TCustomKlTree::ScrollBarStylesChange);
  vScrollBar_->OnDrawPart = TKlScrollDrawPartEvent(this, &TCustomKlTree::VertScrollDrawPart);
  vScrollBar_->OnScrollHintNeeded =
      TKlScrollHintNeededEvent(this, &TCustomKlTree::VertScrollHintNeeded);
  vScrollBar_->SetShowTrackHint(true);
  vScrollBar_->SetKind(sbVertical);
  vScrollBar_->SetTabStop(false);
  vScrollBar_->OnScroll = TKlScrollEvent(view_, &TKlTreeView::OnVScroll);
  vScrollBar_->SetCtl3D(false);
  // This matches the metric by which WMNCCalcSize widens the client area for the vertical bar.
  vScrollBar_->SetWidth(GetSystemMetrics(SM_CXHTHUMB));
  vScrollBar_->SetVisible(false);
  vScrollBar_->OnMouseDown = TMouseEvent(this, &TCustomKlTree::ScrollBarMouseDown);
  vScrollBar_->SetAltDisablingArrows(true);
  vScrollBar_->SetIsHTML(true);

  itemIndent_ = 17;
  checkBoxSize_ = 15;
  header_ = CreateHeader();
  // The view works on the tree's own header and items through these borrowed pointers. They are
  // set here because the header did not exist when the view was made.
  view_->FHeader = header_;
  view_->FItems = items_;
  header_->SetTabStop(false);
  header_->OnSectionDraw = TKlSectionRedrawEvent(this, &TCustomKlTree::HeaderDrawSection);
  header_->OnResize = TNotifyEvent(this, &TCustomKlTree::HeaderResizeNotify);
  header_->OnSectionResize = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionResize);
  header_->OnSectionClick = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionClick);
  header_->OnSectionDelete = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionDelete);
  header_->OnMouseDown = TMouseEvent(this, &TCustomKlTree::HeaderMouseDown);
  header_->OnSectionMove = TKlSectionMoveEvent(this, &TCustomKlTree::HeaderSectionMove);
  header_->OnSectionShowHide = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionShowHide);
  header_->OnSectionChange = TSectionChangeEvent(this, &TCustomKlTree::HeaderSectionChange);
  header_->OnSectionCreate = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionCreate);
  header_->OnHeaderLookup = TKlHeaderLookupEvent(this, &TCustomKlTree::HeaderSectionLookup);
  header_->OnHeaderLookupDone =
      TKlHeaderLookupDoneEvent(this, &TCustomKlTree::HeaderSectionLookupDone);
  header_->OnSectionExpand = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionExpand);
  header_->OnSectionCollapse = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionCollapse);
  header_->OnSectionAutoSize = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionAutoSize);
  header_->OnFilterCall = TKlHeaderSectionEvent(this, &TCustomKlTree::HeaderSectionFilterCall);
  header_->OnSectionMeasure = TMeasureSectionEvent(this, &TCustomKlTree::HeaderSectionMeasure);
  header_->SetTracking(headerHotTrack_);
  header_->SetAlign(alNone);
  header_->SetVisible(false);
  header_->SetAllowDrag(false);
  header_->SetMultiSort(true);
  header_->Font()->Assign(TControl::Font());
  // DefaultLineHeight reads itemIndent_, so this must come after the 17 set above. The checkbox
  // glyph bitmaps it may also read are created further down and are not needed while custom
  // checkboxes are off.
  lineHeight_ = DefaultLineHeight();
  showColumns_ = false;

  TControl::Font()->OnChange = TNotifyEvent(this, &TCustomKlTree::FontChange);
  ownerDrawMask_ = L"~~@~~";
  pathSeparator_ = '\\';
  storagePath_ = "Tree";
  lineHintColor_ = bkColor_;
  imageChangeLink_ = Create<TChangeLink>();
  imageChangeLink_->OnChange = TNotifyEvent(this, &TCustomKlTree::ImageListChange);
  plusPicture_ = Create<TBitmap>();
  plusPicture_->OnChange = TNotifyEvent(this, &TCustomKlTree::ButtonPictureChange);
  minusPicture_ = Create<TBitmap>();
  minusPicture_->OnChange = TNotifyEvent(this, &TCustomKlTree::ButtonPictureChange);
  leafPicture_ = Create<TBitmap>();
  leafPicture_->OnChange = TNotifyEvent(this, &TCustomKlTree::ButtonPictureChange);
  imgFormLink_ = Create<TImgFormChangeLink>();
  imgFormLink_->OnChange = TNotifyEvent(this, &TCustomKlTree::ImageFormChange);
  checkBoxGlyph_ = Create<TBitmap>();
  radioButtonGlyph_ = Create<TBitmap>();
  background_ = Create<TBitmap>();
  background_->OnChange = TNotifyEvent(this, &TCustomKlTree::BackgroundChange);
  headerFont_ = Create<TFont>();
  headerFont_->OnChange = TNotifyEvent(this, &TCustomKlTree::HeaderFontChange);
  SetDragMode(dmManual);
  SetTabStop(true);
  // The timer has no owner, so BeforeDestruction must free it. It starts disabled and waits until
  // something enables it.
  changeTimer_ = Create<TTimer>(nullptr);
  changeTimer_->SetEnabled(false);
  changeTimer_->OnTimer = TNotifyEvent(this, &TCustomKlTree::ChangeTimerFired);

  // The parts get their parent last, when all four exist: ArrangeChildren and Dispatch use them
  // without null checks.
  view_->SetParent(this);
  hScrollBar_->SetParent(this);
  vScrollBar_->SetParent(this);
  header_->SetParent(this);
  inherited::AfterConstruction();
}

TKlTreeItems* TCustomKlTree::CreateItems() { return Create<TKlTreeItems>(this); }

// Lets a subclass's CreateItems choose another item class without deriving a new collection class.
TKlTreeItems* TCustomKlTree::CreateItemsExt(TKlTreeItemClass ItemClass) {
  return TKlTreeItems::CreateWithClass(this, ItemClass);
}

TCustomKlHeader* TCustomKlTree::CreateHeader() { return Create<TKlHeader>(this); }

TKlTreeView* TCustomKlTree::CreateView() { return Create<TKlTreeView>(this); }

// Frees the parts by hand, since many refer to one another. FreeAndNil also clears the pointers,
// which lets the null checks in SetUpdating and SetUseXPThemes hold during the teardown.
void TCustomKlTree::BeforeDestruction() {
  inherited::BeforeDestruction();  // marks the tree and its parts destroying
  FreeAndNil(background_);
  // The image form is let go while imgFormLink_ still exists, and the link is freed after it.
  SetImageForm(nullptr);
  FreeAndNil(imgFormLink_);
  SetUseXPThemes(false);
  FreeAndNil(checkBoxGlyph_);
  FreeAndNil(radioButtonGlyph_);
  FreeAndNil(plusPicture_);
  FreeAndNil(minusPicture_);
  FreeAndNil(leafPicture_);
  // The items go before the view: deleting them reaches into its rows.
  FreeAndNil(items_);
  // The view outlives the renderer by a few steps, so its borrowed pointer is cleared first.
  view_->FRender = nullptr;
  FreeAndNil(render_);
  // The drop target was pointed at the view in CreateWindowHandle, so it goes before the view
  // does.
  FreeAndNil(dropTarget_);
  FreeAndNil(view_);
  // The style objects were created for the bars and are freed ahead of them.
  FreeAndNil(hScrollBarStyles_);
  FreeAndNil(vScrollBarStyles_);
  FreeAndNil(hScrollBar_);
  FreeAndNil(vScrollBar_);
  FreeAndNil(header_);
  FreeAndNil(headerFont_);
  pendingFocused_ = nullptr;
  FreeAndNil(changeTimer_);
  FreeAndNil(selection_);
  FreeAndNil(allItems_);
  // The font belongs to the base control and outlives this method; without clearing the handler, a
  // later font change would call into a torn-down tree.
  TControl::Font()->OnChange = TNotifyEvent();
  // The image lists are not owned by the tree and may live on, so the link is unregistered from
  // both before it is freed.
  if (images_) images_->UnRegisterChanges(imageChangeLink_);
  if (images2_) images2_->UnRegisterChanges(imageChangeLink_);
  FreeAndNil(imageChangeLink_);
  FreeAndNil(inplaceManager_);
  FreeAndNil(extraSortSections_);
  ownMeasurer_.reset();
  FreeAndNil(measureFont_);
}

TCustomKlTree::~TCustomKlTree() = default;

// ---------------------------------------------------------------------------
// Window creation

void TCustomKlTree::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (borderStyle_ == bsSingle) Params.Style |= WS_BORDER;
  // The window gets both system bars even when custom ones are drawn. SetScrollInfoFor keeps their
  // values current, and WMNCCalcSize hands their space back to the client area.
  Params.Style |= WS_HSCROLL | WS_VSCROLL;
  if (Ctl3D() && borderStyle_ == bsSingle) {
    // With Ctl3D the sunken client edge replaces the thin border, so that the two are not drawn
    // together.
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Without these class styles Windows does not repaint the whole window on a size change by
  // itself; the result of WMNCCalcSize asks for that instead.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  if (rightAlignedText_) Params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING;
}

void TCustomKlTree::CreateWindowHandle(const TCreateParams& Params) {
  inherited::CreateWindowHandle(Params);
  // The view's window is new after a recreation, so the drop target is attached again here.
  if (dropTarget_) dropTarget_->SetTarget(view_);
  // ArrangeChildren does nothing without a window handle, so a layout asked for earlier is made up
  // for here.
  ArrangeChildren();
}

void TCustomKlTree::CreateWnd() {
  inherited::CreateWnd();
  ArrangeChildren();
}

void TCustomKlTree::CMCtl3DChanged(TMessage& Message) {
  inherited::CMCtl3DChanged(Message);
  // The border bits are fixed in CreateParams, so a Ctl3D change takes effect only through a new
  // window. Without a border or a window there is nothing to redo.
  if (borderStyle_ == bsSingle && HandleAllocated()) RecreateWnd();
}

void TCustomKlTree::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased without painting it, which avoids flicker before the
      // parts draw themselves.
      Message.Result = 1;
      return;
    case WM_NCCALCSIZE:
      return WMNCCalcSize(Message);
    case WM_HSCROLL:
      return WMScroll(Message, false);
    case WM_VSCROLL:
      return WMScroll(Message, true);
    case WM_WINDOWPOSCHANGED:
      inherited::Dispatch(Message);
      if (HandleAllocated()) Perform(kl::IMGFORM_REPAINT, 0, 0);
      return;
    case kl::IMGFORM_REPAINT:
      Invalidate();
      for (int i = 0; i < ControlCount(); ++i) {
        // The message is copied afresh for each child, so that what one child writes into it
        // reaches neither the next child nor the caller.
        TMessage m = Message;
        Controls(i)->WindowProc()(m);
      }
      return;
    case kl::IMGFORM_OWNBACKGROUND:
      Message.Result = 1;
      return;
    case WM_MOUSEMOVE: {
      // The tree's own mouse moves reach the view relative to it.
      int x = static_cast<short>(LOWORD(Message.LParam)) - view_->Left();
      int y = static_cast<short>(HIWORD(Message.LParam)) - view_->Top();
      TMessage m = Message;
      m.LParam = MAKELPARAM(x, y);
      view_->Dispatch(m);
      inherited::Dispatch(Message);
      return;
    }
    case WM_NCHITTEST:
      return WMNCHitTest(Message);
    case WM_ENABLE:
      return WMEnable(Message);
    case WM_SIZE:
      inherited::Dispatch(Message);
      WMSizeFrame();
      return;
    case CM_MOUSEENTER:
      inherited::Dispatch(Message);
      MouseFrameChange(true);
      return;
    case CM_MOUSELEAVE:
      inherited::Dispatch(Message);
      MouseFrameChange(false);
      return;
    case CM_ENABLEDCHANGED:
      inherited::Dispatch(Message);
      // The custom bars are separate controls and do not follow the tree's enabled state by
      // themselves.
      hScrollBar_->SetEnabled(Enabled());
      vScrollBar_->SetEnabled(Enabled());
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// The inherited handling first computes the client rectangle with the full border and system bars
// taken off; the steps below widen it again where the tree wants that space.
void TCustomKlTree::WMNCCalcSize(TMessage& Message) {
  inherited::Dispatch(Message);
  // With a nonzero WParam the message carries NCCALCSIZE_PARAMS, whose first rectangle is the one
  // to adjust; otherwise LParam is the rectangle itself.
  RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                           : reinterpret_cast<RECT*>(Message.LParam);
  // The styles are read from the live window, because Windows changes the scroll bar bits when
  // SetScrollInfo shows or hides a bar.
  LONG style = GetWindowLongA(Handle(), GWL_STYLE);
  LONG ex = GetWindowLongA(Handle(), GWL_EXSTYLE);
  if (style & WS_BORDER || ex & WS_EX_CLIENTEDGE) {
    int cx = GetSystemMetrics(Ctl3D() ? SM_CYEDGE : SM_CYBORDER);
    int cy = GetSystemMetrics(Ctl3D() ? SM_CXEDGE : SM_CXBORDER);
    // A side missing from borderSides_ gives its border width back to the client area. With a
    // 2-pixel edge and no ebsLeft, a left of 2 becomes 0, leaving no room for a border there.
    if (!borderSides_.Contains(kl::ebsLeft)) r->left -= cx;
    if (!borderSides_.Contains(kl::ebsRight)) r->right += cx;
    if (!borderSides_.Contains(kl::ebsTop)) r->top -= cy;
    if (!borderSides_.Contains(kl::ebsBottom)) r->bottom += cy;
  }
  // The custom bars are drawn inside the client area over the window's own.
  if (useCustomScrollBars_) {
    if (style & WS_HSCROLL) r->bottom += GetSystemMetrics(SM_CYVTHUMB);
    if (style & WS_VSCROLL) {
      if (rightAlignedText_)
        r->left -= GetSystemMetrics(SM_CXHTHUMB);
      else
        r->right += GetSystemMetrics(SM_CXHTHUMB);
    }
  }
  if (Message.WParam) Message.Result = WVR_HREDRAW | WVR_VREDRAW;
}

void TCustomKlTree::WMScroll(TMessage& Message, bool Vertical) {
  int code = static_cast<short>(LOWORD(Message.WParam));
  int pos = static_cast<short>(HIWORD(Message.WParam));
  Message.Result = 0;
  // Codes outside the standard range are dropped before the cast, so the view never sees an
  // invalid TKlScrollCode from here.
  if (code < SB_LINEUP || code > SB_ENDSCROLL) return;
  bool doChange = false;
  auto c = static_cast<kl::TKlScrollCode>(code);
  if (Vertical)
    view_->OnVScroll(vScrollBar_, c, pos, doChange);
  else
    view_->OnHScroll(hScrollBar_, c, pos, doChange);
}

void TCustomKlTree::SetUseXPThemes(bool Value) {
  inherited::SetUseXPThemes(Value);
  // The setter may run before AfterConstruction has made the parts, hence the checks.
  if (hScrollBar_) hScrollBar_->SetUseXPThemes(Value);
  if (vScrollBar_) vScrollBar_->SetUseXPThemes(Value);
  if (header_) header_->SetUseXPThemes(Value);
}

// ---------------------------------------------------------------------------
// The update bracket

void TCustomKlTree::SetUpdating(bool Value) {
  // The deferred work's own brackets neither count nor nest.
  if (inEndUpdate_) return;
  // The header's bracket opens before the tree's count rises and closes after it falls, so the
  // header nests exactly as the tree does.
  if (Value) {
    if (header_) header_->BeginUpdate();
    ++updateCount_;
  } else {
    --updateCount_;
    if (header_) header_->EndUpdate();
  }
  // Only the outermost close goes on. While loading or destroying, the marks stay set and no work
  // is done; Loaded opens a bracket of its own later to catch up.
  if (updateCount_ > 0 || IsDestroying() || IsLoading()) return;
  inEndUpdate_ = true;
  // The work below moves the tree's parts: a resize handler may free the tree.
  struct TClear {
    bool& flag;
    TLiveToken alive;
    ~TClear() {
      if (alive) flag = false;
    }
  } clear{inEndUpdate_, TLiveToken(this)};
  // The filter comes first, since it decides which items the count, the bars and the rows below
  // take in.
  if (filteredVisibility_) ApplyFilterVisibility();
  if (autoLineHeight_) {
    int h = DefaultLineHeight();
    if (h != lineHeight_) {
      lineHeight_ = h;
      view_->FRowsStale = true;
    }
  }
  // A content width of -1 marks it as unknown. With columns shown it is not measured here, because
  // UpdateHorzScrollBar takes the width from the header sections.
  if (view_->FContentWidth == -1 && !showColumns_) view_->CalcTreeWidth();
  // Sorting comes before the rows are refilled, so the view picks up the final order at once.
  if (sortPending_) {
    DoSortBegin();
    Sort(true);
    DoSortEnd();
    sortPending_ = false;
  }
  if (updateNeeded_) {
    if (view_->FRecountVisible) {
      visibleCount_ = CountVisibleItems();
      view_->FRecountVisible = false;
    }
    bool viewReady = !view_->ComponentState().Contains(csLoading) && view_->HandleAllocated();
    scrollBarUpdate_ = true;
    // The bars are settled first, because they change the view's size and so the rows that fit.
    // They are updated again after the rows are refilled, since UpdateVertScrollBar reads the row
    // count and heights.
    if (viewReady) UpdateScrollBars();
    scrollBarUpdate_ = false;
    if (view_->FRowsStale && view_->HandleAllocated()) {
      view_->ApplyTopIndex(topIndex_);
      view_->FRowsStale = false;
    }
    scrollBarUpdate_ = true;
    if (showColumns_ && virtualityLevel_ == vlNone && columnsAutoSizePending_) {
      // The mark is cleared before the call, so that a request made during the sizing is not lost.
      columnsAutoSizePending_ = false;
      AutoSizeAllColumns();
    }
    if (viewReady) UpdateScrollBars();
    scrollBarUpdate_ = false;
    view_->DoRedraw();
    updateNeeded_ = false;
  }
}

// Walks the flat list and jumps over hidden items and collapsed branches with all their
// descendants. For A (expanded, children B and C), C collapsed over three items, then D, the list
// has 7 entries: A, B and C count, the index jumps from 2 by 1 + 3 to 6, and D makes 4.
int TCustomKlTree::CountVisibleItems() {
  int count = 0;
  for (int j = 0; j < allItems_->Count();) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(j));
    bool hidden = filteredVisibility_ && item->Hidden();
    if (!hidden) ++count;
    if (hidden || (item->GetChildrenCount() > 0 && !item->GetExpanded()))
      j += 1 + item->GetAllChildrenCount();
    else
      ++j;
  }
  visibleCount_ = count;
  return count;
}

int TCustomKlTree::VisibleCount() {
  // Zero doubles as the mark for "not counted yet", which EnsureVisible uses to force a recount. A
  // tree with no visible items is therefore walked again at each call.
  if (visibleCount_ == 0) CountVisibleItems();
  return visibleCount_;
}

// Takes the tallest of the images, the indent, the font and the checkboxes, then adds room for the
// separating lines. With an indent of 17, a font height of -11 and horizontal lines, that is
// max(17, 15) + 1 = 18.
int TCustomKlTree::DefaultLineHeight() {
  int h = 0;
  if (showImages_) {
    if (images_) h = images_->Height();
    if (images2_) h = std::max(h, images2_->Height());
  }
  h = std::max(h, itemIndent_);
  int f = TControl::Font()->Height();
  // A negative font height is the character height without internal leading, a positive one the
  // full cell height, so the negative case gets more room: -16 gives 20, while 16 gives 18.
  h = std::max(h, f < 0 ? -f + 4 : f + 2);
  if (showCheckboxes_) {
    if (customCheckboxes_)
      h = std::max(h, std::max(checkBoxGlyph_->Height(), radioButtonGlyph_->Height()));
    else
      h = std::max(h, itemIndent_ - 2);
  }
  // The bar style's 2 pixels take the place of the single line's 1; they do not add up.
  if (barStyle_)
    h += 2;
  else if (horizontalLines_)
    h += 1;
  return h;
}

void TCustomKlTree::UpdateScrollBars() {
  // SetScrollInfoFor raises this flag when it sends a system bar with redrawing, which tells the
  // end of this method that the frame was painted over.
  systemBarsSent_ = false;
  int arranged = 0;
  // Showing one bar narrows the view, which may show the other: a few passes
  // settle it.
  while (arranged < 4) {
    // After a change the loop starts over with the horizontal bar, as its page depends on the
    // view's new width. If the horizontal bar appears, lowers the view and brings in the vertical
    // one, the third pass finds both unchanged and stops. The limit of 4 ends the loop should two
    // states keep swapping.
    if (UpdateHorzScrollBar()) {
      ArrangeChildren();
      ++arranged;
      continue;
    }
    if (UpdateVertScrollBar()) {
      ArrangeChildren();
      ++arranged;
      continue;
    }
    break;
  }
  // Sending the window's bars repaints its frame: the border goes on again.
  if (useCustomScrollBars_ && borderStyle_ == bsSingle && (systemBarsSent_ || arranged > 0))
    DrawBorder();
}

void TCustomKlTree::SetScrollInfoFor(TKlScrollBar* Bar, int SystemBar, int Range, int Page,
                                     int Position, bool Forced) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  si.nMin = 0;
  si.nMax = Range;
  si.nPage = static_cast<UINT>(Page);
  si.nPos = Position;
  si.nTrackPos = Position;
  // The custom bar is updated unconditionally and even before the tree has a window; the cache
  // below concerns the window's own bar alone.
  Bar->Perform(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  if (!HandleAllocated()) return;
  // With this flag a bar that has nothing to scroll is disabled instead of removed, so the
  // window's frame and client area keep their size.
  if (useCustomScrollBars_ || Forced) si.fMask |= SIF_DISABLENOSCROLL;
  // The last values sent are remembered per bar. The window handle is part of them, so a recreated
  // window, whose bars start empty, gets its values again.
  TSystemBarState& last = systemBars_[SystemBar == SB_VERT ? 1 : 0];
  const TSystemBarState now{Handle(), si.fMask, si.nMax, si.nPage, si.nPos};
  const bool sameLayout = last.Window == now.Window && last.Mask == now.Mask &&
                          last.Max == now.Max && last.Page == now.Page;
  if (sameLayout && last.Position == now.Position) return;
  last = now;
  if (sameLayout && useCustomScrollBars_) {
    // The window's own bars lie beneath the custom ones, inside the client
    // area: a new position alone shows nothing, so it is stored without
    // drawing, and the frame needs no redrawing after it.
    SetScrollInfo(Handle(), SystemBar, &si, FALSE);
    return;
  }
  systemBarsSent_ = true;
  SetScrollInfo(Handle(), SystemBar, &si, TRUE);
}

// Returns true when the bar appeared or vanished, which tells UpdateScrollBars to lay out the
// parts again. A forced bar stays in place and so reports no change.
bool TCustomKlTree::UpdateHorzScrollBar() {
  bool old = horzBarShown_;
  int range = 0;
  if (showColumns_) {
    view_->FContentWidth = 0;
    if (header_->Sections()->Count() > 0) {
      range = header_->SectionsWidth();
      view_->FContentWidth = range;
    }
  } else {
    range = view_->FContentWidth;
  }
  // Turns an unknown content width of -1 into an empty range.
  range = std::max(range, 0);
  int page = view_->Width() + 1;
  // The bar shows once the content exceeds the page: a view 300 wide has a page of 301, so content
  // of 301 needs no bar and 302 does.
  bool shown = range - page > 0 && !hideHorzScrollBar_;
  if (!shown) {
    range = 0;
    // Without a bar the user could not scroll back, so the view and the header return to the left
    // edge.
    leftPosition_ = 0;
    header_->SetLeftPos(0);
  }
  bool forced = forcedScrollBars_ == ssHorizontal || forcedScrollBars_ == ssBoth;
  bool changed = shown != old && !forced;
  leftPosition_ = std::min(leftPosition_, std::max(0, range));
  SetScrollInfoFor(hScrollBar_, SB_HORZ, range, page, leftPosition_, forced);
  // The header scrolls with the columns beneath it, so it must follow the clamped position.
  if (header_->LeftPos() != leftPosition_) header_->SetLeftPos(leftPosition_);
  horzBarShown_ = shown || forced;
  return changed;
}

bool TCustomKlTree::UpdateVertScrollBar() {
  if (visibleCount_ == 0) CountVisibleItems();
  // The vertical bar counts rows, not pixels, and its range is the index of the last visible item:
  // 50 items give 49.
  int range = visibleCount_ - 1;
  bool old = vertBarShown_;
  int rows = view_->FRows->Count();
  // A topIndex_ above 0 keeps the bar even when the remaining rows fit, so that the rows above can
  // still be reached.
  bool shown =
      !hideVertScrollBar_ && (topIndex_ > 0 || view_->GetRowsHeight() > view_->ClientHeight() ||
                              (rows > 0 && rows < range));
  int page = view_->GetVisCount() - 1;
  // Multi-line rows differ in height, so the page is also measured from the current top row to the
  // last one that fits, and the larger value wins.
  if (multilineCount_ > 0) page = std::max(view_->GetBottomRowForTop(topIndex_) - topIndex_, page);
  if (!shown) {
    range = 0;
    page = 1;
  }
  bool forced = forcedScrollBars_ == ssVertical || forcedScrollBars_ == ssBoth;
  SetScrollInfoFor(vScrollBar_, SB_VERT, range, page, topIndex_, forced);
  bool changed = shown != old && !forced;
  vertBarShown_ = shown || forced;
  return changed;
}

void TCustomKlTree::ArrangeChildren() {
  // Placing the parts can raise size events that lead back here; the flag stops that recursion.
  if (!HandleAllocated() || arranging_) return;
  arranging_ = true;
  // Placing a part reaches its resize handlers, which may free the tree: the
  // tree's path ends there.
  struct TClear {
    bool& flag;
    TLiveToken alive;
    ~TClear() {
      if (alive) flag = false;
    }
  } clear{arranging_, TLiveToken(this)};
  // The geometry is worked out by KlArrangeRects from plain values gathered here; this method only
  // collects the input and applies the rectangles.
  TKlArrangeInput in;
  in.Client = ClientRect();
  in.ShowColumns = showColumns_;
  // Noted only while columns are shown, so the last height in use survives hiding the header.
  if (showColumns_) headerHeightInUse_ = header_->Height();
  in.HeaderHeight = header_->Height();
  in.StickySections = header_->StickySections();
  in.CustomBars = useCustomScrollBars_;
  in.HorzShown = horzBarShown_;
  in.VertShown = vertBarShown_;
  in.HorzHeight = hScrollBar_->Height();
  in.VertWidth = vScrollBar_->Width();
  in.RightAlignedText = rightAlignedText_;
  in.ScrollbarOpposite = scrollbarOpposite_;
  TKlArrangeRects r = KlArrangeRects(in);
  const UINT show =
      SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  auto place = [&](TWinControl* w, const TRect& rect, bool shown, UINT flags) {
    if (shown) {
      // Its window shown with its bounds may get its size only then.
      MoveOwn(this, [&] { w->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); });
      w->SetVisible(true);
      // The bounds are set on the window a second time, now that it has been made visible. A
      // hidden part skips both steps and keeps its old bounds.
      MoveOwn(this, [&] {
        SetWindowPos(w->Handle(), nullptr, rect.Left, rect.Top, rect.Width(), rect.Height(), flags);
      });
    } else {
      w->SetVisible(false);
    }
  };
  place(header_, r.Header, showColumns_, show);
  place(view_, r.View, true, show);
  place(hScrollBar_, r.Horz, horzBarShown_ && useCustomScrollBars_, show);
  // Leaving out SWP_NOZORDER lets the null insert-after handle act as HWND_TOP, which raises the
  // vertical bar above its siblings.
  place(vScrollBar_, r.Vert, vertBarShown_ && useCustomScrollBars_, show & ~SWP_NOZORDER);
  // The corner where the two bars meet belongs to no child, so the tree has to repaint it itself.
  if (!r.Corner.IsEmpty()) {
    RECT c{r.Corner.Left, r.Corner.Top, r.Corner.Right, r.Corner.Bottom};
    InvalidateRect(Handle(), &c, TRUE);
  }
}

void TCustomKlTree::Resize() {
  inherited::Resize();
  // The marks set below are acted on when this bracket closes at the end of the method, or with an
  // outer one if there is one.
  TKlTreeUpdateBracket b(this);
  ArrangeChildren();
  MarkRecountVisible();
  MarkRepaintAll();
  MarkRowsStale();
  MarkUpdateNeeded();
}

// ---------------------------------------------------------------------------
// Copying, loading, notifications

void TCustomKlTree::Assign(TPersistent* Source) {
  // A source that is not a tree is left to the inherited method, which decides how to treat it.
  auto* src = dynamic_cast<TCustomKlTree*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  TKlTreeUpdateBracket b(this);
  // The items are copied first, so that the scroll position set further down refers to rows that
  // exist.
  items_->Assign(src->items_);
  linesStyle_ = src->linesStyle_;
  linesColor_ = src->linesColor_;
  deselectChildrenOnCollapse_ = src->deselectChildrenOnCollapse_;
  drawFocusRect_ = src->drawFocusRect_;
  barStyle_ = src->barStyle_;
  alwaysKeepSelection_ = src->alwaysKeepSelection_;
  fullRowSelect_ = src->fullRowSelect_;
  dragType_ = src->dragType_;
  autoLookup_ = src->autoLookup_;
  selectColumn_ = src->selectColumn_;
  autoExpand_ = src->autoExpand_;
  // The picture's contents are copied into this tree's own bitmap, so its pointer and change
  // handler stay as they are.
  plusPicture_->Assign(src->plusPicture_);
  minusPicture_->Assign(src->minusPicture_);
  leafPicture_->Assign(src->leafPicture_);
  customPlusMinus_ = src->customPlusMinus_;
  showCheckboxes_ = src->showCheckboxes_;
  showLeafButton_ = src->showLeafButton_;
  hideHorzScrollBar_ = src->hideHorzScrollBar_;
  hideVertScrollBar_ = src->hideVertScrollBar_;
  bkColor_ = src->bkColor_;
  textColor_ = src->textColor_;
  showButtons_ = src->showButtons_;
  showLines_ = src->showLines_;
  showImages_ = src->showImages_;
  showRoot_ = src->showRoot_;
  lineHintMode_ = src->lineHintMode_;
  // This setting goes through its setter, unlike the fields written directly around it, which rely
  // on the marks at the end to bring the display up to date.
  SetShowColumns(src->showColumns_);
  borderStyle_ = src->borderStyle_;
  doInplaceEdit_ = src->doInplaceEdit_;
  horizontalLines_ = src->horizontalLines_;
  verticalLines_ = src->verticalLines_;
  scrollTracking_ = src->scrollTracking_;
  tracking_ = src->tracking_;
  SetHeaderHotTrack(src->headerHotTrack_);
  ownerDrawByColumn_ = src->ownerDrawByColumn_;
  ownerDrawMask_ = src->ownerDrawMask_;
  dragTrgDrawMode_ = src->dragTrgDrawMode_;
  view_->SetVPosition(src->topIndex_);
  autoLineHeight_ = src->autoLineHeight_;
  lineHeight_ = src->lineHeight_;
  SetStorage(src->storage_);
  storagePath_ = src->storagePath_;
  MarkContentWidth();
  MarkRecountVisible();
  MarkRowsStale();
  MarkRepaintAll();
  MarkUpdateNeeded();
}

void TCustomKlTree::Loaded() {
  // The inherited part runs first, because closing the bracket does no work while IsLoading holds.
  inherited::Loaded();
  TKlTreeUpdateBracket b(this);
  header_->Loaded();
  if (sortMode_ == smAdd || sortMode_ == smAddClick) {
    DoSortBegin();
    Sort(true);
    DoSortEnd();
  }
  MarkUpdateNeeded();
  MarkRepaintAll();
  // The field is put back to dtFramework before the stored type goes through the setter, so
  // SetDragType sees a real change for any other type.
  TKlDragType stored = dragType_;
  dragType_ = dtFramework;
  SetDragType(stored);
  ApplyFontToItems();
  RefreshHTMLItems();
  // The column index can be checked only now that the header has its sections; -1 stands for no
  // column.
  if (selectColumn_ >= header_->Sections()->Count()) selectColumn_ = -1;
  // A negative value means no height was recorded during loading.
  if (headerHeightWhileLoading_ >= 0 && header_->Height() != headerHeightWhileLoading_) {
    MoveOwn(this, [&] { header_->SetHeight(headerHeightWhileLoading_); });
    ArrangeChildren();
    if (backgroundType_ != bgtColorFill && backgroundType_ != bgtCenterBitmap)
      view_->UpdateBackgroundBitmap();
  }
  hScrollBar_->Loaded();
  vScrollBar_->Loaded();
  // Resize opens a nested bracket, so its marks wait for the outer one and the layout work runs
  // once at the end.
  Resize();
  header_->Font()->Assign(headerUseTreeFont_ ? TControl::Font() : headerFont_);
  AutoSizeAllColumns();
}

void TCustomKlTree::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only removals matter: the tree must drop its pointers to components it does not own before
  // they dangle. The tests are separate because one component may fill both image list roles.
  if (Operation != opRemove) return;
  if (AComponent == storage_) storage_ = nullptr;
  if (AComponent == imageForm_) SetImageForm(nullptr);
  if (AComponent == images_) SetImages(nullptr);
  if (AComponent == images2_) SetImages2(nullptr);
}

// ---------------------------------------------------------------------------
// Rows

TKlTreeItem* TCustomKlTree::GetTopItem() {
  // The first filled row is the top one; null is returned while the view has no rows.
  return view_->FRows->Count() > 0 ? static_cast<TKlTreeItem*>(view_->FRows->FastGet(0)) : nullptr;
}

void TCustomKlTree::SetTopItem(TKlTreeItem* Item) {
  if (!Item) throw EKlTreeError(LoadResString(&SKlTreeItemNotSpecified));
  view_->SetVPosition(VisibleIndexOf(Item));
}

// Walks as CountVisibleItems does, and the two must keep the same skipping rule or scroll
// positions and range drift apart. In that method's example D has index 3. Returns -1 for an item
// that is filtered out, inside a collapsed branch or not in the tree.
int TCustomKlTree::VisibleIndexOf(TKlTreeItem* Item) {
  int index = 0;
  for (int j = 0; j < allItems_->Count();) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(j));
    bool hidden = filteredVisibility_ && item->Hidden();
    if (item == Item) return hidden ? -1 : index;
    if (!hidden) ++index;
    if (hidden || (item->GetChildrenCount() > 0 && !item->GetExpanded()))
      j += 1 + item->GetAllChildrenCount();
    else
      ++j;
  }
  return -1;
}

bool TCustomKlTree::IsInView(TKlTreeItem* Item) { return view_->FRows->IndexOf(Item) >= 0; }

// Converts from the view's coordinates to the tree's by shifting the rows down past the header.
// Left and right stay relative to the view.
TRect TCustomKlTree::GetItemRect(int RowIndex) {
  TRect r = view_->GetItemRect(RowIndex);
  r.Top += view_->Top();
  r.Bottom += view_->Top();
  return r;
}

// The reverse shift of GetItemRect: with the view at Top 20, a Y of 50 looks up 30 in the view.
TKlTreeItem* TCustomKlTree::GetItemAtY(int Y) { return view_->GetItemAtY(Y - view_->Top()); }

void TCustomKlTree::EnsureVisible(TKlTreeItem* Item) {
  // The rows are refilled first, so that IsInView tests the current ones and not a stale list.
  view_->FillVisibleRows(topIndex_);
  if (!Item || IsInView(Item)) return;
  // The ancestors open inside the bracket: one layout at its end, not one
  // for each of them.
  TKlTreeUpdateBracket b(this);
  for (TKlTreeItem* p = Item->GetParent(); p; p = p->GetParent())
    if (!p->GetExpanded()) p->Expand(false);
  // The zero must be set before scrolling, so that the position is not judged by the count from
  // before the branches opened.
  visibleCount_ = 0;  // the expanded branches count again
  view_->SetVPosition(VisibleIndexOf(Item));
  MarkUpdateNeeded();
  MarkRepaintRows();
  MarkRepaintAll();
}

void TCustomKlTree::EnsureVisibleBottom(TKlTreeItem* Item) {
  if (!Item || IsInView(Item)) return;
  TKlTreeUpdateBracket b(this);
  for (TKlTreeItem* p = Item->GetParent(); p; p = p->GetParent())
    if (!p->GetExpanded()) p->Expand(false);
  visibleCount_ = 0;
  // Asks the view which top row would bring the item to the bottom, then starts one row further
  // down.
  view_->SetVPosition(view_->GetTopForBottomRow(VisibleIndexOf(Item)) + 1);
  MarkUpdateNeeded();
  MarkRepaintRows();
  MarkRepaintAll();
}

void TCustomKlTree::SetLeftPosition(int Value) {
  if (IsLoading())
    leftPosition_ = Value;
  else
    view_->SetHPosition(Value);
}

// The editor may not have been created yet, which counts as not editing.
bool TCustomKlTree::IsEditing() { return view_->FEditor && view_->FEditor->IsShown(); }

// The rectangle is in the view's coordinates, so a result of the tree's GetItemRect must be
// shifted back before it is passed here.
void TCustomKlTree::InvalidateViewRect(const TRect& Rect) {
  if (!view_->HandleAllocated()) return;
  RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  InvalidateRect(view_->Handle(), &r, TRUE);
}

void TCustomKlTree::UpdateView() {
  // Paints what has been invalidated at once instead of waiting for the next paint message.
  if (view_->HandleAllocated()) UpdateWindow(view_->Handle());
}

KL_CLASS_IMPL(TCustomKlTree)
KL_CLASS_IMPL(TKlTreeDragObject)
KL_CLASS_IMPL(TKlTree)
