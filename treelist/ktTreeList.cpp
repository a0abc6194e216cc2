// The tree list control: construction, properties, the update lock and the
// selection bracket, the window, and the base answers of the operations that
// the column-aware and dataset-bound controls override.
#include "ktTreeList.h"

#include <commctrl.h>

#include <utility>

#include "Classes.h"
#include "Forms.h"
#include "ktTreeListEditors.h"
#include "ktTreeListPaint.h"

namespace kt {

// --- the shared objects -------------------------------------------------------------------

namespace {

// One instance serves the tree lists of the whole process. The image list and bitmaps exist
// between the first ktTreeListInitialize and the last ktTreeListFinalize; timerOwners is indexed
// by TSharedTimer and holds plain pointers, so a control has to take itself out before it dies.
struct TreeListUnitState {
  int starts = 0;
  TImageList* indicators = nullptr;
  // The screen under the drop arrows, and the plus and minus buttons that
  // each layout recalculation draws.
  TBitmap* arrowsBackground = nullptr;
  TBitmap* plusButton = nullptr;
  TBitmap* minusButton = nullptr;
  // The controls running the timers that only one tree list may run.
  TCustomktTreeList* timerOwners[3] = {};
  // Watches the thread's input while the editor waits after a click.
  HHOOK editorWaitHook = nullptr;
};

// Built at the first call, so it can be used whichever unit starts first.
TreeListUnitState& TreeListState() {
  static TreeListUnitState state;
  return state;
}

// The position of a name here becomes the position of its image in the indicator list, so a name
// put in the middle shifts the images after it.
const char* const kIndicatorBitmaps[] = {"KTGRID_ARROW", "KTGRID_EDIT", "KTGRID_INSERT",
                                         "KTGRID_MULTIDOT", "KTGRID_MULTIARROW"};

}  // namespace

// Calls are counted: only the first one loads, and each call needs its own ktTreeListFinalize, the
// last of which frees the objects.
void ktTreeListInitialize() {
  TreeListUnitState& state = TreeListState();
  if (state.starts++ > 0) return;
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  TImageList* list = nullptr;
  try {
    for (const char* name : kIndicatorBitmaps) {
      bitmap->LoadFromResourceName(GetModuleHandleA(nullptr), name);
      // The first bitmap sets the image size for the whole list.
      if (!list) list = TImageList::CreateSize(bitmap->Width(), bitmap->Height());
      // White becomes the transparent colour of the indicators.
      list->AddMasked(bitmap.get(), static_cast<TColor>(0xFFFFFF));
    }
  } catch (...) {
    FreeObj(list);
    // Taking the count back lets a later call load again; otherwise it would see a count above
    // zero and return with no images.
    --state.starts;
    throw;
  }
  state.indicators = list;
  state.arrowsBackground = Create<TBitmap>();
  state.plusButton = Create<TBitmap>();
  state.minusButton = Create<TBitmap>();
}

void ktTreeListFinalize() {
  TreeListUnitState& state = TreeListState();
  // A call too many is ignored instead of driving the count below zero, which would make the next
  // start skip its loading.
  if (state.starts == 0 || --state.starts > 0) return;
  TObject* shared[] = {state.indicators, state.arrowsBackground, state.plusButton,
                       state.minusButton};
  // The shared pointers are cleared before the objects go, so code reached while they are being
  // freed finds null and not a dead object.
  state.indicators = nullptr;
  state.arrowsBackground = state.plusButton = state.minusButton = nullptr;
  for (TObject* object : shared) FreeObj(object);
}

TCustomImageList* TCustomktTreeList::IndicatorImages() const { return TreeListState().indicators; }
TBitmap* TCustomktTreeList::ArrowsBackground() { return TreeListState().arrowsBackground; }
TBitmap* TCustomktTreeList::PlusButtonBitmap() { return TreeListState().plusButton; }
TBitmap* TCustomktTreeList::MinusButtonBitmap() { return TreeListState().minusButton; }

// The buttons follow the system colours, so each control builds them anew.
void TCustomktTreeList::BuildButtonBitmaps() {
  TreeListUnitState& state = TreeListState();
  // Without a running ktTreeListInitialize there is nothing to draw on, and the call does nothing.
  if (!state.plusButton || !state.minusButton) return;
  DrawButtonBitmap(state.plusButton, true);
  DrawButtonBitmap(state.minusButton, false);
}

// --- the shared window timers ----------------------------------------------------------------

namespace {

// Three shared timers map to two window timer ids: stHeaderScroll and stNodeScroll both get
// ktTimerAutoScroll. KillSharedTimer has to allow for that.
UINT_PTR SharedTimerId(TCustomktTreeList::TSharedTimer Timer) {
  return Timer == TCustomktTreeList::stEditorShow ? ktTimerEditorShow : ktTimerAutoScroll;
}

bool IsKeyOrPress(UINT Msg) {
  switch (Msg) {
    // A turn of the wheel, either way, moves the view as a key would.
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN:
    case WM_NCXBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// A move with a button down past the drag threshold from the press: a drag,
// whether or not one starts, and no click on the cell.
bool IsDragMove(TCustomktTreeList* Owner, const MSG& Msg) {
  // Only the left and right buttons count here. Msg.pt is in screen coordinates, so the press
  // point is converted before the two are compared; a move of exactly DragThreshold is not yet a
  // drag.
  if (Msg.message != WM_MOUSEMOVE || !(Msg.wParam & (MK_LBUTTON | MK_RBUTTON))) return false;
  const TPoint press = Owner->ClientToScreen(Owner->PressPoint());
  return std::abs(Msg.pt.x - press.X) > TCustomktTreeList::DragThreshold ||
         std::abs(Msg.pt.y - press.Y) > TCustomktTreeList::DragThreshold;
}

// A key, a press, a turn of the wheel or a drag taken from the queue, for whatever window of the
// thread (also inside a modal loop), is the user's next step: the editor that a click left waiting
// must not open under it and take its letters.
LRESULT CALLBACK EndEditorWaitAtInput(int Code, WPARAM WParam, LPARAM LParam) {
  // A message that is only peeked at stays in the queue and passes here again when it is removed,
  // so the wait ends at the removal.
  if (Code == HC_ACTION && WParam == PM_REMOVE)
    if (TCustomktTreeList* owner = TreeListState().timerOwners[TCustomktTreeList::stEditorShow]) {
      const MSG& msg = *reinterpret_cast<const MSG*>(LParam);
      if (IsKeyOrPress(msg.message) || IsDragMove(owner, msg)) owner->KillEditorShowTimer();
    }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

}  // namespace

TCustomktTreeList* TCustomktTreeList::SharedTimerOwner(TSharedTimer Timer) {
  return TreeListState().timerOwners[Timer];
}

// Hands the timer to this control. A former owner is stopped first, which empties the slot that
// the reference owner stands for; the slot is filled again only after the timer has been set. When
// this control owns the timer already, it just runs on with the new Elapse.
void TCustomktTreeList::StartSharedTimer(TSharedTimer Timer, UINT Elapse) {
  TCustomktTreeList*& owner = TreeListState().timerOwners[Timer];
  if (owner && owner != this) owner->KillSharedTimer(Timer);
  SetWndTimer(SharedTimerId(Timer), Elapse);
  owner = this;
  // The hook is installed once per wait and covers this thread only. Restarting the editor timer
  // finds it in place and keeps it.
  HHOOK& hook = TreeListState().editorWaitHook;
  if (Timer == stEditorShow && !hook)
    hook = SetWindowsHookExA(WH_GETMESSAGE, EndEditorWaitAtInput, nullptr, GetCurrentThreadId());
}

void TCustomktTreeList::KillSharedTimer(TSharedTimer Timer) {
  TCustomktTreeList*& owner = TreeListState().timerOwners[Timer];
  // A control that does not own the timer returns here, so it can call this freely without
  // stopping the timer of another tree list.
  if (owner != this) return;
  owner = nullptr;
  if (Timer == stEditorShow) {
    // The remembered click goes together with its timer, so a later wait starts from an empty
    // record.
    editorWait_ = TEditorWait();
    // The slot is emptied before the hook is removed, so the hook is released once and the next
    // StartSharedTimer installs a new one.
    if (HHOOK hook = std::exchange(TreeListState().editorWaitHook, nullptr))
      UnhookWindowsHookEx(hook);
  }
  // The two scrolling timers share their id on the window.
  if (Timer != stEditorShow) {
    // If this control is scrolling both its header and its nodes, ending the header scroll must
    // leave the window timer running: the node scroll still lives on the same id. Only the last of
    // the two to end gets to KillWndTimer.
    const TSharedTimer sibling = Timer == stHeaderScroll ? stNodeScroll : stHeaderScroll;
    if (TreeListState().timerOwners[sibling] == this) return;
  }
  KillWndTimer(SharedTimerId(Timer));
}

// --- construction ---------------------------------------------------------------------------

TCustomktTreeList::TCustomktTreeList(TComponent* AOwner) : TCustomktContainer(AOwner) {
  TControlStyle style = ControlStyle();
  style.Include(csCaptureMouse);
  style.Include(csOpaque);
  style.Include(csDoubleClicks);
  style.Include(csDisplayDragImage);
  // Clicks and double clicks are the mouse handling's to report.
  style.Exclude(csClickEvents);
  SetControlStyle(style);
}

// Does the setup that calls into the control. The object is complete by now, so a virtual method
// called from here reaches the descendant's override, which it would not do from the C++
// constructor.
void TCustomktTreeList::AfterConstruction() {
  TCustomktContainer::AfterConstruction();
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  BuildButtonBitmaps();
  bandFont_ = MakeOwned<TFont>();
  headerFont_ = MakeOwned<TFont>();
  previewFont_ = MakeOwned<TFont>();
  scratchFont_ = MakeOwned<TFont>();
  // The fonts begin as copies of the control's font. OnChange is attached only after these
  // assignments, so the setup does not run FontChanged before the links and options below exist.
  // The scratch font gets no handler.
  bandFont_->Assign(Font());
  headerFont_->Assign(Font());
  previewFont_->Assign(Font());
  previewFont_->SetColor(clBlue);
  for (TFont* f : {bandFont_.get(), headerFont_.get(), previewFont_.get()})
    f->OnChange = TNotifyEvent(this, &TCustomktTreeList::FontChanged);
  imagesLink_ = MakeOwned<TChangeLink>();
  imagesLink_->OnChange = TNotifyEvent(this, &TCustomktTreeList::ImagesChanged);
  stateImagesLink_ = MakeOwned<TChangeLink>();
  stateImagesLink_->OnChange = TNotifyEvent(this, &TCustomktTreeList::ImagesChanged);
  options_ = ktDefaultOptions;
  optionsEx_ = ktDefaultOptionsEx;
  // Comes last, when the fonts, image links and options are in place.
  RecalcLayout();
}

TCustomktTreeList::~TCustomktTreeList() = default;

// Takes the control apart while it is still a complete object. The timers and the references to
// nodes go first, then the nodes, then the image lists, and the inherited part last.
void TCustomktTreeList::BeforeDestruction() {
  // Set before the nodes are cleared: DoSelectedCountChange asks IsDestroying and then raises no
  // event for a selection that vanishes with its nodes.
  IncludeState(csDestroying);
  KillEditorShowTimer();
  // This loop only empties the slots. It has to follow the kill above, as KillSharedTimer removes
  // the input hook only while the slot still names this control.
  for (TCustomktTreeList*& owner : TreeListState().timerOwners)
    if (owner == this) owner = nullptr;
  HideBottomButtonHint();
  externalDrag_ = nullptr;
  // The node references and the index cache are reset before ClearNodes, so nothing reached from
  // there follows them to a freed node.
  editingNode_ = nullptr;
  editingColumn_ = -1;
  cache_ = TIndexCache();
  cache_.exists = false;
  ClearNodes();
  SetImages(nullptr);
  SetStateImages(nullptr);
  TCustomktContainer::BeforeDestruction();
}

void TCustomktTreeList::Loaded() {
  // The inherited call completes the loading; the layout is then worked out once more from the
  // values the form file brought.
  TCustomktContainer::Loaded();
  RecalcLayout();
}

// --- the update lock and the selection bracket ------------------------------------------

void TCustomktTreeList::BeginUpdate() {
  // The state that told of the press is dropped on the next line, so the flag keeps the fact that
  // this press has been used up.
  if (state_ == tsNodeDown) pressConsumed_ = true;
  state_ = tsNone;
  // A modified value reaches its cell before the nodes change; the lock is
  // taken only once that worked.
  HideInplaceEditor(false);
  // The lock is a counter, so updates can nest; only the EndUpdate that brings it back to zero
  // calls UpdateUnlocked.
  ++updateLock_;
  ClearVisibleNodeLists();
  // The selection bracket opens inside the update and EndUpdate closes it last, so the change in
  // count is reported after the layout is up to date.
  BeginSelection();
}

void TCustomktTreeList::EndUpdate() {
  // The refresh and the events below can run handlers that free the control. The bracket tells
  // whether the tree still lives, and it is asked before each further use of a member.
  const TktTreeListBracket alive(this);
  if (updateLock_ > 0) --updateLock_;
  if (updateLock_ == 0) UpdateUnlocked();
  if (!alive.TreeAlive()) return;
  // Runs for inner calls too, not only when the lock reaches zero.
  RecalcLayout();
  if (alive.TreeAlive()) EndSelection();
}

void TCustomktTreeList::BeginSelection() {
  // Only the outermost bracket notes the count, so nested ones are measured against the state
  // before the first of them.
  if (selectionLock_++ == 0) selectionCount_ = GetSelectedCount();
}

void TCustomktTreeList::EndSelection() {
  if (selectionLock_ == 0) return;
  // The lock must be back at zero before the event below, since DoSelectedCountChange stays silent
  // while it is held.
  if (--selectionLock_ > 0) return;
  // Only the numbers are compared: going from three selected nodes to four raises the event once,
  // however many steps lay between, and swapping three nodes for three others raises none.
  if (GetSelectedCount() != selectionCount_) DoSelectedCountChange();
}

// --- the window -------------------------------------------------------------------------------

void TCustomktTreeList::CreateParams(TCreateParams& Params) {
  TCustomktContainer::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  // Both frame styles the base class may have set are removed first, so that at most the one
  // chosen below is left.
  Params.Style &= ~WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  // Assigned, not added: the redraw flags repaint the whole window when its size changes, and
  // without CS_DBLCLKS Windows would send no double-click messages.
  Params.WindowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  if (borderStyle_ != bsSingle || lookAndFeel_ != lfStandard) return;
  // A flat look draws its own one-pixel frame in the non-client area.
  if (Ctl3D())
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  else
    Params.Style |= WS_BORDER;
}

void TCustomktTreeList::CreateWnd() {
  TCustomktContainer::CreateWnd();
  // Scroll bars belong to the window, so each newly created window needs its layout and scroll
  // ranges set again.
  RecalcLayout();
  UpdateScrollBars();
}

void TCustomktTreeList::WndProc(TMessage& Message) {
  // The timers of the mouse operations; the others are the hosting's.
  if (Message.Msg == WM_TIMER && HandleMouseTimer(Message.WParam)) return;
  // The order matters: the mouse timers have had their turn, and the hosting part sees each
  // remaining message before the cases below. What either of them handles does not get to the
  // switch or the base class.
  if (HandleHostingMessage(Message)) return;
  switch (Message.Msg) {
    case WM_SYSCOLORCHANGE:
      // The expand buttons are drawn in system colours.
      BuildButtonBitmaps();
      // The repaint is asked for last, when the buttons have their new colours.
      TCustomktContainer::WndProc(Message);
      Invalidate();
      return;
    case CM_FONTCHANGED:
      // Every height of the layout follows the control's font.
      TCustomktContainer::WndProc(Message);
      // The base class handles the change first, so the layout measures with the new font.
      RecalcLayout();
      return;
    case WM_MOUSEMOVE:
      // A dragged band or header follows the mouse itself.
      if (state_ == tsBandDragging || state_ == tsColumnDragging) {
        // The coordinates are signed: with the mouse captured, a point left of the window arrives
        // as 0xFFFB, which the cast turns into -5 and not 65531.
        HeaderDragMove(static_cast<short>(LOWORD(Message.LParam)),
                       static_cast<short>(HIWORD(Message.LParam)));
        return;
      }
      break;
    // A change made while tempCursor_ is set is not recorded, or the temporary cursor would become
    // the one to return to.
    case CM_CURSORCHANGED:
      // The cursor the control returns to after a temporary one.
      if (!tempCursor_) ownCursor_ = Cursor();
      break;
    case WM_GETDLGCODE:
      WMGetDlgCode(Message);
      return;
    case WM_KEYDOWN:
      // During an automatic drag the keyboard still works on the tree: Escape cancels the drag,
      // and the plus and minus of the number pad open and close the node under the mouse, so a
      // drop target inside a closed branch can be reached.
      if (DragMode() == dmAutomatic && Dragging()) {
        if (Message.WParam == VK_ESCAPE) {
          EndDrag(false);
          return;
        }
        if (Message.WParam == VK_ADD || Message.WParam == VK_SUBTRACT) {
          POINT p;
          GetCursorPos(&p);
          TktTreeListHitInfo hit;
          GetHitInfo(ScreenToClient(TPoint(p.x, p.y)), hit);
          if (hit.Node && hit.Node->HasChildren()) hit.Node->SetExpanded(Message.WParam == VK_ADD);
          // The key is used up even when no node with children lies under the mouse, so it does
          // not reach the normal key handling in mid-drag.
          return;
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The tree list decides itself when a drag starts.
      if (DragMode() == dmAutomatic && !Dragging()) {
        // In automatic mode the base class would begin a drag at the press itself. Manual mode for
        // the length of this one message prevents that, while the rest of the mouse handling runs
        // as usual.
        SetDragMode(dmManual);
        const TktTreeListBracket alive(this);
        try {
          TCustomktContainer::WndProc(Message);
        } catch (...) {
          // A handler may throw or free the control during the press. The mode is put back on both
          // ways out, but only on a tree that still lives.
          if (alive.TreeAlive()) SetDragMode(dmAutomatic);
          throw;
        }
        if (alive.TreeAlive()) SetDragMode(dmAutomatic);
        return;
      }
      break;
    default:
      break;
  }
  TCustomktContainer::WndProc(Message);
}

void TCustomktTreeList::DoExit() {
  // An open editor ends, its value posted, before the control lets the focus go.
  const TktTreeListBracket alive(this);
  CloseEditor();
  // Posting the value can run handlers that free the control, so members are touched again only
  // after this check.
  if (!alive) return;
  // CloseEditor may leave an editor object behind that is still shown; it is hidden before the
  // inherited exit runs.
  if (TktInplaceEdit* editor = inplaceEditor_) {
    if (editor->Shown()) editor->HideEdit();
  }
  TCustomktContainer::DoExit();
}

// --- event dispatchers -------------------------------------------------------------------------

void TCustomktTreeList::DoCollapsed(TktTreeListNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}
void TCustomktTreeList::DoEdited(TktTreeListNode* Node) {
  if (OnEdited) OnEdited(this, Node);
}
void TCustomktTreeList::DoExpanded(TktTreeListNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}
// Allow comes in with the caller's answer. With no handler it stays as it was, and a handler can
// change it; DoEditing and DoExpanding work the same way.
void TCustomktTreeList::DoCollapsing(TktTreeListNode* Node, bool& Allow) {
  if (OnCollapsing) OnCollapsing(this, Node, Allow);
}
void TCustomktTreeList::DoEditing(TktTreeListNode* Node, bool& Allow) {
  if (OnEditing) OnEditing(this, Node, Allow);
}
void TCustomktTreeList::DoExpanding(TktTreeListNode* Node, bool& Allow) {
  if (OnExpanding) OnExpanding(this, Node, Allow);
}
void TCustomktTreeList::DoChangeColumn(TktTreeListNode* Node, int Column) {
  if (OnChangeColumn) OnChangeColumn(this, Node, Column);
}
void TCustomktTreeList::DoChangeLeftCoord() {
  if (OnChangeLeftCoord) OnChangeLeftCoord(this);
}
void TCustomktTreeList::DoChangeNode(TktTreeListNode* OldNode, TktTreeListNode* Node) {
  if (OnChangeNode) OnChangeNode(this, OldNode, Node);
}
void TCustomktTreeList::DoEditChange(TObject* Sender) {
  // The handler gets the sender that was passed in, not the tree as in the events above.
  // DoEditValidate does the same.
  if (OnEditChange) OnEditChange(Sender);
}
void TCustomktTreeList::DoEditValidate(TObject* Sender, AnsiString& ErrorText, bool& Accept) {
  if (OnEditValidate) OnEditValidate(Sender, ErrorText, Accept);
}
void TCustomktTreeList::DoBeginDragNode(TktTreeListNode* Node) {
  if (OnBeginDragNode) OnBeginDragNode(this, Node);
}
void TCustomktTreeList::DoHotTrackNode(const TktTreeListHotTrackInfo& Info, TCursor& Cursor) {
  if (OnHotTrackNode) OnHotTrackNode(this, Info, Cursor);
}
void TCustomktTreeList::DoSelectedCountChange() {
  // Inside a selection bracket the change is held back, and EndSelection reports it once when the
  // outermost bracket closes.
  if (IsDestroying() || selectionLock_ > 0) return;
  if (OnSelectedCountChange) OnSelectedCountChange(this);
}

// --- node data: answered by the descendants ---------------------------------------------------

TktTreeListNode* TCustomktTreeList::CreateNode() { AbstractError(ClassName().c_str()); }
// These answers have no return statement and count on AbstractError not coming back; a descendant
// that stores node data has to override them.
int TCustomktTreeList::GetNodeImageIndex(TktTreeListNode*) { AbstractError(ClassName().c_str()); }
int TCustomktTreeList::GetNodeSelectedIndex(TktTreeListNode*) {
  AbstractError(ClassName().c_str());
}
int TCustomktTreeList::GetNodeStateIndex(TktTreeListNode*) { AbstractError(ClassName().c_str()); }
Variant TCustomktTreeList::GetNodeValue(TktTreeListNode*, int) {
  AbstractError(ClassName().c_str());
}
AnsiString TCustomktTreeList::GetNodeString(TktTreeListNode*, int) {
  AbstractError(ClassName().c_str());
}
void TCustomktTreeList::SetNodeImageIndex(TktTreeListNode*, int) {
  AbstractError(ClassName().c_str());
}
void TCustomktTreeList::SetNodeSelectedIndex(TktTreeListNode*, int) {
  AbstractError(ClassName().c_str());
}
void TCustomktTreeList::SetNodeStateIndex(TktTreeListNode*, int) {
  AbstractError(ClassName().c_str());
}
void TCustomktTreeList::SetNodeString(TktTreeListNode*, int, const AnsiString&) {
  AbstractError(ClassName().c_str());
}
void TCustomktTreeList::SetNodeValue(TktTreeListNode*, int, const Variant&) {
  AbstractError(ClassName().c_str());
}
// An empty text for whatever node is asked, so by this answer nodes compare as equal.
Variant TCustomktTreeList::GetNodeSortValue(TktTreeListNode*, int) { return Variant(AnsiString()); }

bool TCustomktTreeList::GetNodeSortText(TktTreeListNode* Node, int Column, AnsiString& Text,
                                        Variant& Value) {
  // Value is filled whatever the result. True means the value was a narrow or wide string and Text
  // holds it; false leaves Text untouched, and the caller has to compare Value itself, as for a
  // number or a date.
  Value = GetNodeSortValue(Node, Column);
  const TVarType type = VarType(Value);
  if (type != varString && type != varOleStr) return false;
  Text = VarToStr(Value);
  return true;
}

void TCustomktTreeList::DeleteNodeColumnData(TktTreeListNode* Node, int Column) {
  // The base node stores no column data; its subtree neither.
  (void)Node, (void)Column;
}

// --- base answers of the later layers ------------------------------------------------------------

bool TCustomktTreeList::CanHotTrack(const TktTreeListHitInfo& Hit, int Column) {
  (void)Hit, (void)Column;
  return false;
}

bool TCustomktTreeList::GetHeaderButtonHit(const TktTreeListHitInfo& Hit, int Column) {
  (void)Hit, (void)Column;
  return false;
}

AnsiString TCustomktTreeList::GetCellText(TktTreeListNode* Node, int Column) {
  (void)Node, (void)Column;
  return AnsiString();
}

int TCustomktTreeList::GetRowIndicatorKind(TktTreeListNode* Node, bool Selected) {
  (void)Node, (void)Selected;
  return 0;
}

bool TCustomktTreeList::CalcRowLineHeight(TktTreeListNode*, int, int&, int&, bool, bool, int, int,
                                          int, const AnsiString&) {
  return false;  // not handled: the layout measures
}

int TCustomktTreeList::GetRowSeparatorLineWidth() {
  // The stored width may be zero or negative; the line is still at least one pixel.
  return rowSeparatorLineWidth_ < 1 ? 1 : rowSeparatorLineWidth_;
}

TAlignment TCustomktTreeList::GetCellAlignment(TktTreeListNode* Node, int Column) {
  (void)Node;
  return GetColumnAlignment(Column);
}

AnsiString TCustomktTreeList::GetFooterText(TktTreeListNode*, int, int) { return AnsiString(); }

bool TCustomktTreeList::IsExistNodeFooterCell(TktTreeListNode*, int, int) { return false; }

bool TCustomktTreeList::IsEnterThrough() {
  // Both options are needed; ktxEnterThrough alone has no effect here.
  return (optionsEx_ & ktxEnterThrough) && (optionsEx_ & ktxEnterShowEditor);
}

bool TCustomktTreeList::CanMouseScroll() {
  // With row select on, the option is enough. Without it, scrolling by mouse is refused as soon as
  // ktoEditing is set.
  return (optionsEx_ & ktxMouseScroll) && ((options_ & ktoRowSelect) || !(options_ & ktoEditing));
}

TktInplaceEdit* TCustomktTreeList::CreateInplaceEditor(int ColumnPosition) {
  (void)ColumnPosition;
  return Create<TktInplaceTreeListTextEdit>(this);
}

TktInplaceEdit* TCustomktTreeList::GetInplaceEditor(int ColumnPosition) {
  (void)ColumnPosition;
  return inplaceEditor_;
}

namespace ktcells {

// The number of characters of a cell's text that the running search has
// matched: only in the focused row's cell of the search column.
int SearchMatchLength(TCustomktTreeList* Tree, int Kind, int Column, TktTreeListNode* Node) {
  // Kind 0 is a data cell. Footer cells (1) and cells of the new item row (2) show no match.
  if (Kind != 0 || !Tree->Searching() || Tree->SearchText().empty()) return 0;
  if (!Node || Node != Tree->FocusedNode()) return 0;
  // The search column is an absolute column index.
  if (Tree->SearchColumn() < 0 || Tree->SearchColumn() != Column) return 0;
  return static_cast<int>(Tree->SearchText().size());
}

// The matched beginning in the search colours, and the focus rectangle that
// joins the neighbouring cells of a row shown as a whole.
void DrawMatch(TCustomktTreeList* Tree, TCanvas* Canvas, const TRect& Rect, const AnsiString& Text,
               int Length, TAlignment Alignment, TColor Back, int LeftEdge, int RightEdge) {
  // The flags passed on are set only for a row shown as a whole, and only at a side whose edge
  // value is 0; at a nonzero edge the rectangle is not joined.
  const bool wholeRow = Tree->IsRowSelect() || Tree->IsInvertSelect();
  const TColor text = Canvas->Font()->Color();
  DrawSearchMatch(Canvas->Handle(), Rect, Text, Length, Alignment, Tree->IsInvertSelect(),
                  ktSearchColor(Tree->AutoSearchColor(), Back),
                  ktSearchColor(Tree->AutoSearchTextColor(), text), wholeRow && !LeftEdge,
                  wholeRow && !RightEdge);
}

}  // namespace ktcells

// Draws more than the name says: Kind 1 is a footer cell, 2 a cell of the new item row, and other
// kinds take the text of a data cell. The text is fetched first, then the font is set, then a
// custom draw handler may change text, font, alignment and background or do the whole drawing
// itself.
void TCustomktTreeList::DrawFooterCell(TCanvas* Canvas, const TRect& Rect, int LeftEdge,
                                       int RightEdge, int Kind, bool MultiLine, TBrush* Brush,
                                       TColor Color, bool Focused, bool Selected, int FooterIndex,
                                       int Column, TktTreeListNode* Node, TBitmap* Bitmap) {
  // Declared before Restore, so it is destroyed after it: the font is still there when the
  // destructor copies it back.
  TOwnedPtr<TFont> savedFont = MakeOwned<TFont>();
  savedFont->Assign(Canvas->Font());
  TOwnedPtr<TBrush> ownBrush;
  // The canvas font and the background colour come back on every path; the
  // control's own canvas goes with a control a handler frees.
  struct Restore {
    TCanvas* canvas;
    TFont* font;
    COLORREF back;
    TLiveToken alive;
    ~Restore() {
      if (!alive) return;
      canvas->Font()->Assign(font);
      SetBkColor(canvas->Handle(), back);
    }
  } restore{Canvas, savedFont.get(), GetBkColor(Canvas->Handle()), TLiveToken(Canvas)};
  // Separate from the token in Restore: this one watches the tree, the token the canvas, and one
  // can outlive the other.
  const TktTreeListBracket alive(this);
  AnsiString text;
  TAlignment alignment = taLeftJustify;
  if (Kind == 1) {
    text = GetFooterText(Node, Column, FooterIndex);
    if (!alive) return;
    alignment = GetCellAlignment(Node, Column);
  } else {
    text = Kind == 2 ? GetNewItemRowText(Column) : GetCellText(Node, Column);
    if (!alive) return;
    alignment = GetColumnAlignment(Column);
  }
  // The text colour is not a parameter: the caller leaves it in the device context, and it is read
  // before the canvas font changes.
  const TColor textColor = static_cast<TColor>(GetTextColor(Canvas->Handle()));
  if ((Kind == 0 || Kind == 2) && HasColumnFont(Column)) {
    Canvas->Font()->Assign(GetColumnFont(Column));
    // A selected cell keeps the selection's text colour.
    if (Selected) Canvas->Font()->SetColor(textColor);
  } else {
    Canvas->Font()->SetColor(textColor);
  }
  TColor back = Color;
  bool done = false;
  if (Kind == 1) {
    if (HasCustomDrawFooter(Node))
      DoCustomDrawFooter(Canvas, Rect, Node, Column, FooterIndex, text, back, Canvas->Font(),
                         alignment, done);
  } else if (HasCustomDrawCell(Node, Column)) {
    DoCustomDrawCell(Canvas, Rect, done, alignment, Canvas->Font(), back, text, Brush, LeftEdge,
                     RightEdge, Kind == 2, Focused, Selected, Column, Node);
  }
  // With done set the handler has drawn the cell. The check also stops before the first member is
  // used when the handler freed the tree.
  if (done || !alive) return;
  TBrush* brush = Brush;
  // A new brush is made only when the handler chose another background, and ownBrush keeps it
  // until the drawing is over. The caller's brush is left as it is.
  if (back != Color) {
    ownBrush = MakeOwned<TBrush>();
    ownBrush->SetColor(back);
    brush = ownBrush.get();
  }
  HDC dc = Canvas->Handle();
  // ColorToRGB is needed because a TColor may name a system colour, which SetBkColor does not
  // understand.
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(back)));
  DrawCellText(dc, Rect, brush->Handle(), false, Kind != 1 && IsInvertSelect(), IsUseBitmap(),
               alignment, IsDrawEndEllipsis(), MultiLine, static_cast<int>(text.size()), text,
               Bitmap, back);
  // The match goes over the finished text, so it has to come after DrawCellText and use the same
  // text and alignment.
  const int match = ktcells::SearchMatchLength(this, Kind, Column, Node);
  if (match > 0)
    ktcells::DrawMatch(this, Canvas, Rect, text, match, alignment, back, LeftEdge, RightEdge);
}

void TCustomktTreeList::DrawCell(TCanvas* Canvas, const TRect& Rect, TBrush* RowBrush,
                                 TColor RowColor, int RightEdge, int LeftEdge, int Kind,
                                 bool MultiLine, TBrush* Brush, TColor TextColor, TColor BackColor,
                                 bool Focused, bool Selected, int Column, TktTreeListNode* Node) {
  // Opens a pair that the destructor of Restore closes, so the early returns below still reach
  // EndNodeDraw.
  BeginNodeDraw(Node);
  TOwnedPtr<TFont> savedFont = MakeOwned<TFont>();
  savedFont->Assign(Canvas->Font());
  // The control's own canvas goes with a control a handler frees.
  struct Restore {
    TCustomktTreeList* tree;
    TktTreeListNode* node;
    TCanvas* canvas;
    TFont* font;
    TLiveToken canvasAlive;
    TktTreeListBracket alive;
    // The two tests are separate on purpose: the canvas may belong to something other than the
    // control, so its font is put back even when the tree is gone, and EndNodeDraw runs only on a
    // living tree.
    ~Restore() {
      if (canvasAlive) canvas->Font()->Assign(font);
      if (alive) tree->EndNodeDraw(node);
    }
  } restore{this, Node, Canvas, savedFont.get(), TLiveToken(Canvas), TktTreeListBracket(this)};
  const TktTreeListBracket& alive = restore.alive;
  // Fetching the text can run a handler that frees the tree, hence the check that follows.
  AnsiString text = Kind == 2 ? GetNewItemRowText(Column) : GetCellText(Node, Column);
  if (!alive) return;
  TAlignment alignment = GetColumnAlignment(Column);
  if ((Kind == 0 || Kind == 2) && HasColumnFont(Column)) {
    Canvas->Font()->Assign(GetColumnFont(Column));
    // A selected cell keeps the selection's text colour.
    if (Selected) Canvas->Font()->SetColor(TextColor);
  } else {
    Canvas->Font()->SetColor(TextColor);
  }
  TColor back = BackColor;
  bool done = false;
  if (HasCustomDrawCell(Node, Column))
    DoCustomDrawCell(Canvas, Rect, done, alignment, Canvas->Font(), back, text, Brush, LeftEdge,
                     RightEdge, Kind == 2, Focused, Selected, Column, Node);
  if (done || !alive) return;
  TOwnedPtr<TBrush> ownBrush;
  TBrush* brush = Brush;
  if (back != BackColor) {
    ownBrush = MakeOwned<TBrush>();
    ownBrush->SetColor(back);
    brush = ownBrush.get();
  }
  const int match = ktcells::SearchMatchLength(this, Kind, Column, Node);
  TktTreeListCellViewData view;
  view.Brush = brush;
  // The font is handed over as a pointer to the canvas font, in the state the custom draw handler
  // left it; the text colour is read back from it below for the same reason.
  view.Font = Canvas->Font();
  view.BackColor = back;
  view.TextColor = Canvas->Font()->Color();
  view.Alignment = alignment;
  view.Text = text;
  view.Selected = Selected;
  view.InvertedFrame = IsInvertSelect();
  view.LeftEdge = LeftEdge;
  view.RightEdge = RightEdge;
  view.MultiLine = MultiLine;
  view.EndEllipsis = IsDrawEndEllipsis();
  view.Node = Node;
  view.InvertCount = match;
  // The new item row stands for no record until its editing has begun.
  view.NoRecord = Kind == 2 && !IsNewItemRowEditing();
  view.SelectionColor = Focused ? HighlightColor() : HideSelectionColor();
  view.RowBrush = RowBrush;
  view.RowColor = RowColor;
  view.HotTrack = IsHotTrackCell(Node, Column);
  // The bounds reach two pixels beyond the cell on each side: a cell from 10,10 to 50,30 gives 8,8
  // to 52,32.
  view.Bounds = TRect(Rect.Left - 2, Rect.Top - 2, Rect.Right + 2, Rect.Bottom + 2);
  DrawColumnCell(Canvas->Handle(), Rect, view, Column);
  if (match > 0)
    ktcells::DrawMatch(this, Canvas, Rect, text, match, alignment, back, LeftEdge, RightEdge);
}

void TCustomktTreeList::DrawPreview(TCanvas* Canvas, const TRect& Rect, bool Selected,
                                    TBrush* Brush, TColor TextColor, TColor BackColor,
                                    TktTreeListNode* Node, TBitmap* Bitmap) {
  const TktTreeListBracket alive(this);
  // Fetched before the canvas font is touched, so a return after a handler freed the tree has
  // nothing to put back.
  AnsiString text = GetPreviewText(Node);
  if (!alive) return;
  // A selected row of a focused control keeps the selection's text colour.
  const TColor colour = BackColor == HighlightColor() ? TextColor : PreviewFont()->Color();
  TOwnedPtr<TFont> savedFont = MakeOwned<TFont>();
  savedFont->Assign(Canvas->Font());
  struct Restore {
    TCanvas* canvas;
    TFont* font;
    TLiveToken alive;
    ~Restore() {
      if (alive) canvas->Font()->Assign(font);
    }
  } restore{Canvas, savedFont.get(), TLiveToken(Canvas)};
  Canvas->Font()->Assign(PreviewFont());
  // Has to follow the assignment, which brings the preview font's own colour along and would undo
  // it.
  Canvas->Font()->SetColor(colour);
  TColor back = BackColor;
  bool done = false;
  if (HasCustomDrawPreview())
    DoCustomDrawPreview(Canvas, Rect, Node, Selected, text, back, Canvas->Font(), done);
  // Either the handler drew the preview, or the tree is gone and the calls below must not be made.
  if (done || !alive) return;
  TOwnedPtr<TBrush> ownBrush;
  TBrush* brush = Brush;
  if (back != BackColor) {
    ownBrush = MakeOwned<TBrush>();
    ownBrush->SetColor(back);
    brush = ownBrush.get();
  }
  // Colour and font handle are read from the canvas at this point, so changes made by the handler
  // take effect.
  DrawPreviewText(Canvas->Handle(), Rect, brush->Handle(), IndentDesc(), text,
                  Canvas->Font()->Color(), Canvas->Font()->Handle(), IsUseBitmap(), Bitmap);
}

void TCustomktTreeList::ExpandAll(bool Value) {
  // One update bracket spans the whole run, so the separate expansions are refreshed together at
  // its end; it also tells whether the tree survived.
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  // Handlers may free roots, or the whole control, on the way.
  std::vector<std::pair<TktTreeListNode*, TLiveToken>> roots;
  // The loop below walks this copy, as a handler may change roots_ in the middle of it. Each token
  // tells later whether its root still exists.
  for (TktTreeListNode* root : roots_) roots.emplace_back(root, TLiveToken(root));
  for (const auto& [root, alive] : roots) {
    // The tree is checked before each root, then the root itself: a freed root is passed over and
    // the rest go on, while a freed tree ends the loop.
    if (!update) return;
    if (alive) root->ExpandTree(Value, true);
  }
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktTreeListNode)
KL_CLASS_IMPL(kt::TCustomktTreeList)
