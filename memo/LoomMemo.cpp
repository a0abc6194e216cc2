/*
 * Builds, configures and tears down the memo control with its paragraphs, navigators, key lists,
 * pens, undo records and published properties. A setter stores its value and then does the work
 * that value calls for: a repaint, a reformat of wrapped text, a new window, or a save and reload
 * of the text when its stored form changes. Metrics, line bitmap and scroll bars are set up by
 * InitDisplay once a window handle exists, so several setters test for a display or handle first.
 * Handlers called on the way may free the memo, which is why some methods hold a TLiveToken.
 */
#include "LoomMemo.h"

#include <algorithm>
#include <cstring>

#include "Cursors.h"
#include "FormatPacer.h"
#include "Forms.h"
#include "LoomHighlighter.h"
#include "LoomMemoStrings.h"
#include "LoomNavigator.h"

namespace {

// State shared by all memos of the program.
struct TLoomMemoShared {
  TList* deferred = nullptr;  // memos destroyed inside one of their own messages
  int liveMemos = 0;
  HCURSOR rightArrow = nullptr;
  HCURSOR dragCopy = nullptr;
  UINT blockFormat = 0;  // registered on first use
};
TLoomMemoShared g_loomMemoShared;

// 134,217,727; SetUndoMaxLevel raises EListError above it.
constexpr int kMaxUndoLevel = 0x7FFFFFF;

}  // namespace

TList* TLoomMemo::DeferredDestroyList() { return g_loomMemoShared.deferred; }
int TLoomMemo::LiveMemoCount() { return g_loomMemoShared.liveMemos; }
HCURSOR TLoomMemo::RightArrowCursor() { return g_loomMemoShared.rightArrow; }
HCURSOR TLoomMemo::DragCopyCursor() { return g_loomMemoShared.dragCopy; }

UINT TLoomMemo::BlockClipboardFormat() {
  // Zero means not registered yet. It is also what a failed registration returns, so that is tried
  // again on the next call. Windows gives the same number for the same name, which lets programs
  // that register this name exchange the format.
  if (!g_loomMemoShared.blockFormat)
    g_loomMemoShared.blockFormat = RegisterClipboardFormatA("Borland IDE Block Type");
  return g_loomMemoShared.blockFormat;
}

// Frees just the list, not the memos in it. The pointer is left null, so a memo created later
// makes a new list and BeforeDestruction skips a missing one.
void FinalizeLoomMemo() { FreeAndNil(g_loomMemoShared.deferred); }

TLoomMemo::TLoomMemo(TComponent* AOwner) : TCustomControl(AOwner) {
  // 1. Hook lists, background picture, navigator list.
  messageHooks_ = Create<TList>();
  eventHooks_ = Create<TList>();
  backgroundBmp_ = Create<TPicture>();
  backgroundBmp_->OnChange = TNotifyEvent(this, &TLoomMemo::PictureChanged);
  // The destructor frees the memo's navigators through this list, so it has to exist before the
  // first of them is created.
  navigators_ = Create<TList>();
  // 2. The navigators the memo owns; the caret starts on the selection start.
  topLineNav_ = Create<TLoomNavigator>(this);
  selStartNav_ = Create<TLoomNavigator>(this);
  selEndNav_ = Create<TLoomNavigator>(this);
  // Just a second pointer to an existing navigator: moving the caret moves the selection start
  // with it, and caret_ must not be freed by itself.
  caret_ = selStartNav_;
  savedCaretNav_ = Create<TLoomNavigator>(this);
  for (auto& nav : workNavs_) nav = Create<TLoomNavigator>(this);
  mouseNav_ = Create<TLoomNavigator>(this);
  paraStrings_ = Create<TLoomParaStrings>(this);
  linesStrings_ = Create<TLoomLinesStrings>(this);
  // No paragraph has index -1, so the first UpperCaseText call finds no match and fills the cache.
  ucPar_ = -1;
  // 3. Count the memo; the first one sets up what all memos share.
  ++g_loomMemoShared.liveMemos;
  // Each shared item is tested by itself instead of by the memo count. A list freed by
  // FinalizeLoomMemo is thus made again, and a cursor that failed to load is tried again with the
  // next memo.
  if (!g_loomMemoShared.deferred) g_loomMemoShared.deferred = Create<TList>();
  if (!g_loomMemoShared.rightArrow)
    g_loomMemoShared.rightArrow = LoadCursorA(GetModuleHandleA(nullptr), "PMRIGHTARROW");
  if (!g_loomMemoShared.dragCopy)
    g_loomMemoShared.dragCopy = LoadCursorA(GetModuleHandleA(nullptr), "PMEMODRAGCOPY");
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable});
  // 4. Highlighting definitions, pens, undo list.
  keywords_ = Create<TKeywordList>();
  startStopKeys_ = Create<TStartStopKeyList>();
  endOfTextMark_ = Create<TPen>();
  endOfTextMark_->SetColor(clRed);
  rightLinePen_ = Create<TPen>();
  rightLinePen_->SetColor(clGray);
  rightLinePen_->SetStyle(psDot);
  specUnderline_ = Create<TPen>();
  specUnderline_->SetColor(clRed);
  // Connected after the colours and styles are set, so that setting them does not call PenChanged
  // on a half-built memo.
  for (TPen* pen : {endOfTextMark_, rightLinePen_, specUnderline_})
    pen->OnChange = TNotifyEvent(this, &TLoomMemo::PenChanged);
  undoList_ = Create<TList>();
  // 5. A memo is never without a paragraph: an empty text is one empty paragraph.
  paragraphs_ = Create<TParagraphsList>();
  ParagraphRec empty{};
  paragraphs_->Add(&empty);
  // No formatting has run yet, so both counts are set by hand to the one line of the one
  // paragraph.
  paragraphs_->LineCount = 1;
  paragraphs_->DisplayLineCount = 1;
  // 6. Defaults.
  altFont_ = Create<TFont>();
  options_ =
      TLoomMemoOptions{lmoWrapCaret, lmoInsertKeyActive, lmoWideOverwriteCaret, lmoAutoScrollBars};
  // SetSeparatorSet marks the start/stop keys as not prepared, so startStopKeys_ must have been
  // created by now.
  SetSeparators("\t\n\r $%&,./:;<=>");
  // 7. Inherited properties.
  SetCursor(crIBeam);
  SetParentColor(false);
  SetParentFont(false);
  Font()->SetName("Arial");
  SetColor(clWindow);
  SetWidth(100);
  SetHeight(60);
  SetTabStop(true);
}

void TLoomMemo::BeforeDestruction() {
  // Freed inside one of its own messages: the window procedure that is still
  // running must not touch it once the handler returns.
  if (nestingDepth_ > 0 && g_loomMemoShared.deferred &&
      g_loomMemoShared.deferred->IndexOf(this) < 0)
    g_loomMemoShared.deferred->Add(this);
  // Done here and not in the destructor, so that the handler's AttachMemo still receives a
  // complete memo to detach from.
  SetCollapseHandler(nullptr);
  // The pacer goes before anything of the memo is freed, whether or not the
  // program is ending, so that no slice can reach a freed memo.
  StopFormatPacer();
  TCustomControl::BeforeDestruction();
}

TLoomMemo::~TLoomMemo() {
  // Returns at once if BeforeDestruction has already stopped the pacer.
  StopFormatPacer();
  ResetContent();
  paragraphs_->Free();
  --g_loomMemoShared.liveMemos;
  messageHooks_->Free();
  eventHooks_->Free();
  // Lists borrowed through ShareKeyLists are left for their owner to free.
  if (!keyListsShared_) {
    keywords_->Free();
    startStopKeys_->Free();
  }
  backgroundBmp_->Free();
  // Navigators still listed (the memo's own and others') lose their link
  // first, so that freeing one does not reach back into this memo.
  while (navigators_->Count() > 0) {
    auto* nav = static_cast<TLoomNavigator*>(navigators_->Last());
    navigators_->Delete(navigators_->Count() - 1);
    nav->DetachMemo();
    nav->Free();
  }
  navigators_->Free();
  FreeAndNil(paraStrings_);
  FreeAndNil(linesStrings_);
  FreeAndNil(lineBitmap_);
  // The undo records are plain char arrays that the list holds as untyped pointers, so they must
  // be released before the list itself is freed.
  for (int i = 0; i < undoList_->Count(); ++i) delete[] static_cast<char*>(undoList_->Items(i));
  undoList_->Free();
  altFont_->Free();
  endOfTextMark_->Free();
  rightLinePen_->Free();
  specUnderline_->Free();
  SetHighlighter(nullptr);
}

// The cache holds text converted by the old rule, so a change drops it. Both key lists get the
// same type, so that keys and text are converted alike; lists shared through ShareKeyLists change
// for the other memos that use them too.
void TLoomMemo::SetUpperCaseType(TlmUpperCase Value) {
  if (Value != upperCaseType_) DropUpperCaseCache();
  upperCaseType_ = Value;
  keywords_->SetUpperCaseType(Value);
  startStopKeys_->SetUpperCaseType(Value);
}

// Setting ucPar_ to -1 is what makes the cache invalid; start and length are reset so that they
// agree with the emptied text.
void TLoomMemo::DropUpperCaseCache() {
  ucText_.clear();
  ucPar_ = -1;
  ucStart_ = 0;
  ucLength_ = 0;
}

// Returns converted text from a cache that holds one unbroken stretch of one paragraph. A request
// that overlaps or touches the stretch extends it by converting just the missing part; another
// paragraph or a gap replaces it. With 10 to 20 cached, offset 15 and length 10 convert 20 to 25
// and return a pointer 5 characters into the cache. The pointer holds until the cache next
// changes, and the string behind it may run on past the requested length.
const char* TLoomMemo::UpperCaseText(int ParIndex, const ParagraphRec* Par, int Offset,
                                     int Length) {
  if (!Par) Par = paragraphs_->Par(ParIndex);
  const int len = Par->GetLength();
  // Offset is clamped first because the room left for Length depends on it. In a paragraph of 10
  // characters, offset 8 with length 5 becomes 8 and 2, and offset 12 becomes 10 with length 0.
  Offset = std::clamp(Offset, 0, len);
  Length = std::clamp(Length, 0, len - Offset);
  const char* text = Par->Text ? Par->Text : "";
  auto converted = [&](int From, int To) {
    AnsiString part(text + From, static_cast<size_t>(To - From));
    UpperCaseBy(upperCaseType_, part.data(), To - From);
    return part;
  };
  const int end = Offset + Length;
  const int cachedEnd = ucStart_ + ucLength_;
  // The comparison is by paragraph index and not by content, so the cache has to be dropped when
  // the text of the paragraph changes. An Offset equal to cachedEnd leaves no gap and extends the
  // stretch.
  if (ucPar_ != ParIndex || Offset > cachedEnd || end < ucStart_) {
    ucText_ = converted(Offset, end);
    ucPar_ = ParIndex;
    ucStart_ = Offset;
    ucLength_ = Length;
  } else if (Offset < ucStart_) {
    AnsiString joined = converted(Offset, ucStart_) + ucText_;
    if (end > cachedEnd) joined += converted(cachedEnd, end);
    ucText_ = std::move(joined);
    // With 10 to 20 cached, a request for 5 to 25 gives 25 - 5 = 20, and one for 5 to 12 gives 20
    // - 5 = 15, because the cached tail is kept.
    ucLength_ = std::max(end, cachedEnd) - Offset;
    ucStart_ = Offset;
  } else if (end > cachedEnd) {
    ucText_ += converted(cachedEnd, end);
    ucLength_ = end - ucStart_;
  }
  return ucText_.c_str() + (Offset - ucStart_);
}

AnsiString TLoomMemo::Separators() const {
  AnsiString s;
  // The string is rebuilt from the set, so it comes back in character order and without
  // duplicates, whatever SetSeparators was given. The counter is an int because a char could not
  // reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c)
    if (separators_.Contains(static_cast<char>(c))) s += static_cast<char>(c);
  return s;
}

void TLoomMemo::SetSeparators(const AnsiString& Value) {
  TSysCharSet set;
  for (char c : Value) set.Include(c);
  SetSeparatorSet(set);
}

TCanvas* TLoomMemo::MeasuringCanvas() const { return paintCanvas_ ? paintCanvas_ : Canvas(); }

// Bit 0x20 picks the alternative font, and the low four bits become the font styles. They replace
// the styles of the assigned font instead of adding to them: 0x21 gives altFont_ with just the
// style of bit 0, even if altFont_ has others set.
void TLoomMemo::SelectStyleFont(TFont* Target, uint8_t Style) const {
  Target->Assign((Style & 0x20) ? altFont_ : Font());
  TFontStyles styles = TFontStyles::FromInt(Style & 0x0F);
  if (Target->Style() != styles) Target->SetStyle(styles);
}

// An attribute style with asHighlight set wins outright; otherwise the static style is combined
// with the styles of the memo's font. The XOR toggles: a static bit 0x01 turns that style on in a
// plain font, but off in a font that already has it.
uint8_t TLoomMemo::StyleOf(uint8_t StaticStyle, uint8_t AttrStyle) const {
  if (AttrStyle & asHighlight) {
    // Bits 0x08 and 0x10 set together are a case of their own. The mask is then 0xA7, which drops
    // both of them and keeps 0x80, a bit that the usual mask 0x3F removes.
    if ((AttrStyle & 0x08) && (AttrStyle & 0x10))
      return AttrStyle & (0x01 | 0x02 | 0x04 | 0x20 | 0x80);
    return AttrStyle & 0x3F;
  }
  return StaticStyle ^ static_cast<uint8_t>(Font()->Style().ToInt());
}

// ---------------------------------------------------------------------------
// Loading and the window

void TLoomMemo::Loaded() {
  TCustomControl::Loaded();
  // Reading in the text is not an edit, so the memo starts with nothing to undo.
  ClearUndo();
  // Waits for Loaded because the keys, the text and the highlighter have all been read in by then.
  // The pass is skipped when there is neither a highlighter nor an enabled list with keys in it.
  if ((applyKeyWords_ && keywords_->Count() > 0) ||
      (applyStartStopKeys_ && startStopKeys_->Count() > 0) || highlighter_)
    ReApplyKeywords();
}

void TLoomMemo::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The text lives in the paragraphs, not in the window's caption.
  Params.Caption.clear();
  // The scroll bar and border settings become window styles here, while the window is being made,
  // which is why their setters call RecreateWnd.
  if (vertScrollBar_) Params.Style |= WS_VSCROLL;
  if (horzScrollBar_) Params.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle) {
    // The platform always has the new-style controls.
    if (Ctl3D()) {
      // The client edge takes the place of the plain border; with WS_BORDER left on, both would be
      // drawn.
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  }
}

void TLoomMemo::CreateHandle() {
  TCustomControl::CreateHandle();
  // Needs the new handle, since it sizes and formats by the client area.
  InitDisplay();
}

// Brings the display to its starting state for a new window. Metrics and text width come before
// ReformatAll, which wraps by them, and the scroll bars come after it, since their ranges depend
// on the number of lines. It runs for each new handle, so it also puts a recreated window back at
// the top of the text.
void TLoomMemo::InitDisplay() {
  virtualSpaces_ = 0;
  keptCaretX_ = static_cast<int>(0x80000000u);
  if (!lineBitmap_) lineBitmap_ = Create<TBitmap>();
  // A window without client width still gets a bitmap one pixel wide.
  lineBitmap_->SetWidth(std::max(1, ClientWidth()));
  UpdateMetrics();
  // There is no background formatting in the designer. Testing pacer_ keeps a second pacer from
  // replacing a running one, which nothing would then stop or free.
  if (!ComponentState().Contains(csDesigning) && updateMode_ == umBackground && !pacer_)
    pacer_ = Create<TlmFormatPacer>(this);
  metrics_.TextAreaWidth = ClientWidth();
  ReformatAll();
  metrics_.VertOffset = 0;
  metrics_.HorzOffset = 0;
  topLineNav_->SetPos(0);
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  // Here 0 asks for the automatic caret width.
  SetCaretWidth(autoCaretWidth_ ? 0 : caretWidth_);
  SetVertThumb();
  SetHorzThumb();
  if (OnVScroll) OnVScroll(this);
}

// The bitmap is sized to this window and the pacer formats for it, so both go with the handle;
// InitDisplay makes them again for the next one.
void TLoomMemo::DestroyWindowHandle() {
  FreeAndNil(lineBitmap_);
  StopFormatPacer();
  TCustomControl::DestroyWindowHandle();
}

void TLoomMemo::StopFormatPacer() {
  if (!pacer_) return;
  TlmFormatPacer* pacer = pacer_;
  // Cleared before Stop, so that a call that comes back here while the pacer is stopping finds
  // null and does not free it twice.
  pacer_ = nullptr;
  pacer->Stop();
  pacer->Free();
}

void TLoomMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int lh = std::max(1, metrics_.LineHeight);
  // A view that was not scrolled past the end of the text stays so.
  bool notPastEnd = false;
  // Taken before the inherited call, which changes the client height. With 100 lines of 16 pixels
  // and a client height of 400, an offset below 1600 - 400 + 5 = 1205 counts as not past the end.
  if (HasDisplay())
    notPastEnd = metrics_.VertOffset < paragraphs_->DisplayLineCount * lh - ClientHeight() + 5;
  // A resize handler may free the memo: SetBounds then returns at once.
  TLiveToken alive(this);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Resizes that arrive during a scroll bar update are left alone, as they would start another
  // update from inside the first.
  if (!alive || !HasDisplay() || inScrollBarUpdate_) return;
  // A new width wraps the text anew.
  UpdateHorzScrollBar();
  UpdateVertScrollBar();
  SetVertThumb();
  SetHorzThumb();
  // Uses the new height and line count. If the 100 lines of 16 pixels now meet a height of 600,
  // the limit is 1003, and an offset of 1200 is pulled back to it. For text shorter than the
  // window the limit can be negative, hence the max with 0.
  const int limit = paragraphs_->DisplayLineCount * lh - ClientHeight() + 3;
  if (notPastEnd && metrics_.VertOffset > limit)
    ScrollTo(std::max(0, limit), metrics_.HorzOffset, 0);
}

void TLoomMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == collapseHandler_) {
    // The handler is going: no detach call reaches it.
    attachedCollapse_.reset();
    collapseHandler_ = nullptr;
  }
  // Just the pointer is cleared: SetHighlighter would reach into the Memos list of a component
  // that is being destroyed.
  if (AComponent == highlighter_) highlighter_ = nullptr;
  if (AComponent == defaultPopup_) defaultPopup_ = nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void TLoomMemo::PenChanged(TObject*) { Invalidate(); }
void TLoomMemo::PictureChanged(TObject*) { Invalidate(); }

// With an empty selection the selection settings have no visible effect, so the repaint is saved.
void TLoomMemo::InvalidateSelection() {
  if (HasDisplay() && selLength_ != 0) Invalidate();
}

void TLoomMemo::SetAlignment(TAlignment Value) {
  metrics_.HorzOffset = 0;
  alignment_ = Value;
  // With word wrap the line breaks do not depend on the alignment, so a refresh is enough.
  if (wordWrap_)
    RefreshDisplay();
  else
    ReformatAll();
}

void TLoomMemo::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TLoomMemo::SetHideSelection(bool Value) {
  hideSelection_ = Value;
  // A focused memo shows its selection under either setting and needs no repaint.
  if (HasDisplay() && !Focused()) InvalidateSelection();
}

TScrollStyle TLoomMemo::ScrollBars() const {
  if (horzScrollBar_) return vertScrollBar_ ? ssBoth : ssHorizontal;
  return vertScrollBar_ ? ssVertical : ssNone;
}

void TLoomMemo::SetScrollBars(TScrollStyle Value) {
  const bool hadVert = vertScrollBar_;
  horzScrollBar_ = Value == ssHorizontal || Value == ssBoth;
  vertScrollBar_ = Value == ssVertical || Value == ssBoth;
  if (HandleAllocated()) RecreateWnd();
  // A vertical bar takes its room from the client width, so wrapped text must be broken anew when
  // the bar comes or goes. A horizontal bar costs height only.
  if (hadVert != vertScrollBar_ && wordWrap_) ReformatAll();
}

void TLoomMemo::SetWordWrap(bool Value) {
  wordWrap_ = Value;
  ReformatAll();
  if (HasDisplay()) RefreshDisplay();
}

void TLoomMemo::SetAltFont(TFont* Value) {
  // Copies the settings into the memo's own font; the caller still owns Value.
  altFont_->Assign(Value);
  if (wordWrap_) ReformatAll();
  if (HasDisplay()) RefreshDisplay();
}

// Switches between own and borrowed key lists. Own lists are freed before borrowing, while
// borrowed ones are simply let go. Null ends the borrowing with new, empty lists that get this
// memo's upper-case type, and does nothing if the memo has its own already. The lender keeps
// ownership, so it must outlive the borrowing.
void TLoomMemo::ShareKeyLists(TLoomMemo* From) {
  if (From == this) return;
  if (!keyListsShared_) {
    if (!From) return;
    keywords_->Free();
    startStopKeys_->Free();
  }
  keyListsShared_ = From != nullptr;
  if (From) {
    keywords_ = From->keywords_;
    startStopKeys_ = From->startStopKeys_;
  } else {
    keywords_ = Create<TKeywordList>();
    startStopKeys_ = Create<TStartStopKeyList>();
    keywords_->SetUpperCaseType(upperCaseType_);
    startStopKeys_->SetUpperCaseType(upperCaseType_);
  }
}

void TLoomMemo::SetApplyKeyWords(bool Value) {
  applyKeyWords_ = Value;
  // Outside the designer the flag is merely stored, and text that is already marked stays as it is
  // until ReApplyKeywords is called.
  if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TLoomMemo::SetApplyStartStopKeys(bool Value) {
  applyStartStopKeys_ = Value;
  if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TLoomMemo::SetCollapseHandler(TpmsCollapseHandler* Value) {
  if (Value == collapseHandler_) return;
  if (collapseHandler_) {
    IntfPtr<IpmCollapseHandler> old;
    // The old handler is told to let go only if it still answers with the interface it was
    // attached through. The member is cleared before AttachMemo, so that a call back into the memo
    // finds no attachment.
    if (Supports(collapseHandler_, old) && old == attachedCollapse_) {
      attachedCollapse_.reset();
      old->AttachMemo(this, false);
    }
    // Undoes the FreeNotification made at the end of this method, through which Notification
    // learns that the handler is being destroyed.
    collapseHandler_->RemoveFreeNotification(this);
  }
  collapseHandler_ = Value;
  IntfPtr<IpmCollapseHandler> next;
  if (Supports(Value, next)) {
    // Catches an attachment that the block above did not end, so that two handlers are not
    // attached at the same time.
    if (attachedCollapse_) {
      IntfPtr<IpmCollapseHandler> still = std::move(attachedCollapse_);
      still->AttachMemo(this, false);
    }
    attachedCollapse_ = next;
    next->AttachMemo(this, true);
  }
  if (Value) Value->FreeNotification(this);
}

void TLoomMemo::SetColumnWrap(int Value) {
  columnWrap_ = Value;
  if (wordWrap_) {
    ReformatAll();
    RefreshDisplay();
  }
}

void TLoomMemo::SetDisplayOnly(bool Value) {
  if (displayOnly_ == Value) return;
  displayOnly_ = Value;
  // The system caret exists only while the memo has the focus; without it there is none to create
  // or destroy.
  if (!focused_ || !HandleAllocated()) return;
  if (Value) {
    DestroyCaret();
  } else {
    CreateCaret(Handle(), nullptr, caretWidth_, std::max(1, metrics_.LineHeight));
    ShowCaret(Handle());
  }
}

void TLoomMemo::SetHighlightBackgnd(TColor Value) {
  highlightBackgnd_ = Value;
  if (HandleAllocated()) Invalidate();
}

void TLoomMemo::SetHighlightColor(TColor Value) {
  highlightColor_ = Value;
  if (HandleAllocated()) Invalidate();
}

void TLoomMemo::SetHighlighter(TLoomHighlighter* Value) {
  // The memo leaves the old highlighter's list before it joins the new one. The IndexOf test below
  // prevents a double entry, of which a single Remove would leave one behind.
  if (highlighter_) highlighter_->Memos()->Remove(this);
  highlighter_ = Value;
  if (highlighter_ && highlighter_->Memos()->IndexOf(this) < 0) highlighter_->Memos()->Add(this);
  if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

void TLoomMemo::SetJustified(bool Value) {
  metrics_.HorzOffset = 0;
  justified_ = Value;
  RefreshDisplay();
}

void TLoomMemo::SetLeftMargin(int Value) {
  leftMargin_ = Value;
  // The margin changes the room for a line, which moves the breaks of wrapped text; unwrapped text
  // just has to be redrawn.
  if (wordWrap_) ReformatAll();
  RefreshDisplay();
}

void TLoomMemo::SetRightMargin(int Value) {
  rightMargin_ = Value;
  if (wordWrap_) ReformatAll();
  RefreshDisplay();
}

void TLoomMemo::SetTabStops(int Value) {
  tabStops_ = Value;
  // The width of a tab decides how much fits on a wrapped line.
  if (wordWrap_) ReformatAll();
  RefreshDisplay();
}

int TLoomMemo::LineHeight() const {
  // In the designer an automatic height reads as 0, the value that SetLineHeight takes for
  // automatic, so a saved form does not turn the measured height into a fixed one. At run time 0
  // is returned just until there is a display to measure with.
  if (ComponentState().Contains(csDesigning) && autoLineHeight_) return 0;
  return autoLineHeight_ && !HasDisplay() ? 0 : metrics_.LineHeight;
}

void TLoomMemo::SetLineHeight(int Value) {
  if (Value > 65535) Value = 65535;
  const int old = metrics_.LineHeight;
  if (Value <= 0) {
    autoLineHeight_ = true;
  } else {
    autoLineHeight_ = false;
    metrics_.LineHeight = Value;
  }
  // Without a display the metrics wait for InitDisplay, which updates them when the window is
  // made.
  if (!HasDisplay()) return;
  UpdateMetrics();
  const int now = metrics_.LineHeight;
  if (now == old || old <= 0) return;
  // The same line stays at the top, with the same part of it scrolled away.
  metrics_.VertOffset = metrics_.VertOffset % old + now * (metrics_.VertOffset / old);
  UpdateVertScrollBar();
  SetVertThumb();
  Invalidate();
  UpdateCaret(false);
  if (OnVScroll) OnVScroll(this);
}

// Sends the text through a memory stream, so that it is written and read again under the options
// now in force. This is not an edit by the user, so the modified flag is put back afterwards, also
// when an exception passes through.
void TLoomMemo::ReloadText() {
  TLiveToken alive(this);
  const bool modified = modified_;
  TMemoryStream* s = Create<TMemoryStream>();
  try {
    SaveToStream(s);
    if (alive) {
      // Saving leaves the position at the end, where a load would find nothing to read.
      s->SetPosition(0);
      LoadFromStream(s);
    }
  } catch (...) {
    s->Free();
    if (alive) modified_ = modified;
    throw;
  }
  s->Free();
  // A progress handler may have freed the memo meanwhile.
  if (alive) modified_ = modified;
}

void TLoomMemo::SetOptions(TLoomMemoOptions Value) {
  if (Value == options_) return;
  const TLoomMemoOptions old = options_;
  // Only switching the option on needs a reload; switching it off cannot bring back blanks that
  // are already gone.
  if (Value.Contains(lmoDiscardTrailingSpaces) && !old.Contains(lmoDiscardTrailingSpaces)) {
    // Must be stored before ReloadText, as the save goes by the options in force.
    options_ = Value;
    // Saving without trailing blanks and loading that back strips them.
    ReloadText();
    return;
  }
  options_ = Value;
  if (!HasDisplay()) return;
  if (old.Contains(lmoAutoScrollBars) != Value.Contains(lmoAutoScrollBars) &&
      ComponentState().Contains(csDesigning)) {
    ReApplyKeywords();
  } else if (old.Contains(lmoWindowsSelColors) != Value.Contains(lmoWindowsSelColors) ||
             old.Contains(lmoFullLineSelect) != Value.Contains(lmoFullLineSelect)) {
    InvalidateSelection();
  }
}

void TLoomMemo::SetOverwrite(bool Value) {
  overwrite_ = Value;
  // There is a caret to reshape only with the focus and outside DisplayOnly.
  if (focused_ && !displayOnly_) SetCaretWidth(autoCaretWidth_ ? 0 : caretWidth_);
}

void TLoomMemo::SetRightLinePos(int Value) {
  rightLinePos_ = Value;
  Invalidate();
}

void TLoomMemo::SetSelBackColor(TColor Value) {
  selBackColor_ = Value;
  InvalidateSelection();
}

void TLoomMemo::SetSelTextColor(TColor Value) {
  selTextColor_ = Value;
  InvalidateSelection();
}

void TLoomMemo::SetShowNonPrintChars(TlmNonPrintChars Value) {
  showNonPrintChars_ = Value;
  if (HandleAllocated()) Invalidate();
}

void TLoomMemo::SetStaticFormat(bool Value) {
  if (StaticFormat() == Value) return;
  const bool hadText = TextLength() > 0;
  TLiveToken alive(this);
  // Save what is held now, then read it back under the new rule.
  TMemoryStream* s = Create<TMemoryStream>();
  try {
    if (hadText) SaveToStream(s);
    // A progress handler may have freed the memo meanwhile.
    if (!alive) {
      s->Free();
      return;
    }
    // The switch sits between saving and loading: the paragraphs must be saved under the rule they
    // were built with, and the load then builds them under the new one. An empty text needs no
    // such round trip.
    paragraphs_->StaticFormat = Value ? 1 : 0;
    if (hadText) {
      s->SetPosition(0);
      LoadFromStream(s);
    }
  } catch (...) {
    // The stream belongs to this method and is freed on each way out: early return, exception and
    // normal end.
    s->Free();
    throw;
  }
  s->Free();
}

void TLoomMemo::SetSeparatorSet(const TSysCharSet& Value) {
  separators_ = Value;
  // What was prepared for the start/stop keys depends on the separators, so it is marked as stale.
  startStopKeys_->SetPrepared(false);
  if (ComponentState().Contains(csDesigning)) ReApplyKeywords();
}

// ---------------------------------------------------------------------------
// Undo limits

void TLoomMemo::TrimUndo(int MaxLevel, int MaxSpace) {
  // Records that can be redone go first, from the end; then the oldest.
  while (undoList_->Count() > std::max(undoIndex_, MaxLevel)) DeleteUndo(undoList_->Count() - 1);
  while (undoIndex_ > MaxLevel) DeleteUndo(0);
  // Records from undoIndex_ on are the redoable ones. With 10 records, undoIndex_ 6 and MaxLevel
  // 4, the first loop drops records 9 to 6 and the second the two oldest, which leaves 4. The
  // loops end because DeleteUndo lowers undoIndex_ and undoBytes_ along with the count; the space
  // limit is met in the same order.
  while (undoBytes_ > MaxSpace && undoList_->Count() > undoIndex_)
    DeleteUndo(undoList_->Count() - 1);
  while (undoBytes_ > MaxSpace && undoList_->Count() > 0) DeleteUndo(0);
}

void TLoomMemo::SetUndoMaxLevel(int Value) {
  if (Value > kMaxUndoLevel) throw EListError("Undo set too high");
  // A negative level trims like 0 but is stored as given, so SetUndoMaxSpace has to clamp it
  // again.
  TrimUndo(std::max(Value, 0), undoMaxSpace_);
  undoMaxLevel_ = Value;
}

void TLoomMemo::SetUndoMaxSpace(int Value) {
  TrimUndo(std::max(undoMaxLevel_, 0), Value);
  undoMaxSpace_ = Value;
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TLoomMemo::PublishedProperties() {
  using M = TLoomMemo;
  // Default does not set anything: it names the value that may be left out when a form is saved.
  // It must therefore match what a new memo starts with, as TabStop's true matches the
  // constructor's SetTabStop(true), or a saved form would load differently. An entry with a getter
  // alone, such as Keywords, cannot be assigned.
  static const TPropInfo props[] = {
      // The memo's own.
      Published<&M::Alignment, &M::SetAlignment>("Alignment"),
      Published<&M::BorderStyle, &M::SetBorderStyle>("BorderStyle").Default(bsSingle),
      Published<&M::HideSelection, &M::SetHideSelection>("HideSelection").Default(true),
      Published<&M::ScrollBars, &M::SetScrollBars>("ScrollBars"),
      Published<&M::WantTabs, &M::SetWantTabs>("WantTabs").Default(true),
      Published<&M::WordWrap, &M::SetWordWrap>("WordWrap").Default(true),
      Published<&M::OnChange, &M::OnChange>("OnChange"),
      Published<&M::AltFont, &M::SetAltFont>("AltFont"),
      Published<&M::ApplyKeyWords, &M::SetApplyKeyWords>("ApplyKeyWords").Default(true),
      Published<&M::ApplyStartStopKeys, &M::SetApplyStartStopKeys>("ApplyStartStopKeys")
          .Default(true),
      Published<&M::BackgroundBmp, &M::SetBackgroundBmp>("BackgroundBmp"),
      Published<&M::CaretWidth, &M::SetCaretWidth>("CaretWidth"),
      Published<&M::CollapseHandler, &M::SetCollapseHandler>("CollapseHandler"),
      Published<&M::ColumnWrap, &M::SetColumnWrap>("ColumnWrap"),
      Published<&M::DisplayOnly, &M::SetDisplayOnly>("DisplayOnly"),
      Published<&M::EnableHotKeys, &M::SetEnableHotKeys>("EnableHotKeys").Default(true),
      Published<&M::EndOfTextMark, &M::SetEndOfTextMark>("EndOfTextMark"),
      Published<&M::HighlightBackgnd, &M::SetHighlightBackgnd>("HighlightBackgnd")
          .Default(clWindow),
      Published<&M::HighlightColor, &M::SetHighlightColor>("HighlightColor").Default(clRed),
      Published<&M::Highlighter, &M::SetHighlighter>("Highlighter"),
      Published<&M::Justified, &M::SetJustified>("Justified"),
      Published<&M::Keywords>("Keywords"),
      Published<&M::LeftMargin, &M::SetLeftMargin>("LeftMargin").Default(8),
      Published<&M::LineBreak, &M::SetLineBreak>("LineBreak").Default(pbCRLF),
      Published<&M::LineHeight, &M::SetLineHeight>("LineHeight"),
      Published<&M::MouseWheelFactor, &M::SetMouseWheelFactor>("MouseWheelFactor").Default(-1),
      Published<&M::NullReplacement, &M::SetNullReplacement>("NullReplacement").Default('\0'),
      Published<&M::Options, &M::SetOptions>("Options"),
      Published<&M::Overwrite, &M::SetOverwrite>("Overwrite"),
      Published<&M::PassOverCodes, &M::SetPassOverCodes>("PassOverCodes").Default(true),
      Published<&M::ProgressInterval, &M::SetProgressInterval>("ProgressInterval").Default(300u),
      Published<&M::ReadOnly, &M::SetReadOnly>("ReadOnly").Default(false),
      Published<&M::RightLinePen, &M::SetRightLinePen>("RightLinePen"),
      Published<&M::RightLinePos, &M::SetRightLinePos>("RightLinePos").Default(0),
      Published<&M::RightMargin, &M::SetRightMargin>("RightMargin").Default(8),
      Published<&M::ScrollTime, &M::SetScrollTime>("ScrollTime").Default(300),
      Published<&M::SelBackColor, &M::SetSelBackColor>("SelBackColor").Default(-1),
      Published<&M::SelTextColor, &M::SetSelTextColor>("SelTextColor").Default(-1),
      Published<&M::Separators, &M::SetSeparators>("Separators"),
      Published<&M::ShowEndParSelected, &M::SetShowEndParSelected>("ShowEndParSelected")
          .Default(true),
      Published<&M::ShowNonPrintChars, &M::SetShowNonPrintChars>("ShowNonPrintChars")
          .Default(TlmNonPrintChars{}),
      Published<&M::Lines, &M::SetLines>("Lines"),
      Published<&M::SpecUnderline, &M::SetSpecUnderline>("SpecUnderline"),
      Published<&M::StartStopKeys>("StartStopKeys"),
      Published<&M::StaticFormat, &M::SetStaticFormat>("StaticFormat").Default(false),
      Published<&M::TabStops, &M::SetTabStops>("TabStops").Default(8),
      Published<&M::UndoMaxSpace, &M::SetUndoMaxSpace>("UndoMaxSpace").Default(65536),
      Published<&M::UndoMaxLevel, &M::SetUndoMaxLevel>("UndoMaxLevel").Default(1024),
      Published<&M::UpperCaseType, &M::SetUpperCaseType>("UpperCaseType").Default(lmuAscii),
      Published<&M::UpdateMode, &M::SetUpdateMode>("UpdateMode").Default(umBackground),
      Published<&M::OnStyleChange, &M::OnStyleChange>("OnStyleChange"),
      Published<&M::OnSelMove, &M::OnSelMove>("OnSelMove"),
      Published<&M::OnHScroll, &M::OnHScroll>("OnHScroll"),
      Published<&M::OnVScroll, &M::OnVScroll>("OnVScroll"),
      Published<&M::OnProgress, &M::OnProgress>("OnProgress"),
      Published<&M::OnParse, &M::OnParse>("OnParse"),
      Published<&M::OnContext, &M::OnContext>("OnContext"),
      Published<&M::OnBeforeChange, &M::OnBeforeChange>("OnBeforeChange"),
      Published<&M::OnAfterMouseDown, &M::OnAfterMouseDown>("OnAfterMouseDown"),
      // Inherited ones it publishes.
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&TControl::Color, &TControl::SetColor>("Color").Default(clWindow),
      Published<&TControl::BiDiMode, &TControl::SetBiDiMode>("BiDiMode"),
      Published<&TControl::Ctl3D, &TControl::SetCtl3D>("Ctl3D"),
      Published<&TControl::DragCursor, &TControl::SetDragCursor>("DragCursor").Default(crDrag),
      Published<&TControl::DragKind, &TControl::SetDragKind>("DragKind").Default(dkDrag),
      Published<&TControl::ParentBiDiMode, &TControl::SetParentBiDiMode>("ParentBiDiMode")
          .Default(true),
      Published<&TControl::ParentCtl3D, &TControl::SetParentCtl3D>("ParentCtl3D").Default(true),
      Published<&TControl::OnEndDock, &TControl::OnEndDock>("OnEndDock"),
      Published<&TControl::OnStartDock, &TControl::OnStartDock>("OnStartDock"),
      Published<&TControl::DragMode, &TControl::SetDragMode>("DragMode").Default(dmManual),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor").Default(false),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(false),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Default(-1),
      Published<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(true),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::OnClick, &TControl::OnClick>("OnClick"),
      Published<&TControl::OnDblClick, &TControl::OnDblClick>("OnDblClick"),
      Published<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop"),
      Published<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver"),
      Published<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
      Published<&TWinControl::OnKeyDown, &TWinControl::OnKeyDown>("OnKeyDown"),
      Published<&TWinControl::OnKeyPress, &TWinControl::OnKeyPress>("OnKeyPress"),
      Published<&TWinControl::OnKeyUp, &TWinControl::OnKeyUp>("OnKeyUp"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TControl::OnStartDrag, &TControl::OnStartDrag>("OnStartDrag"),
      Published<&TControl::Anchors, &TControl::SetAnchors>("Anchors").Default(
          TAnchors{akLeft, akTop}),
      Published<&TControl::Constraints, &TControl::SetConstraints>("Constraints"),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
  };
  // Built once, on the first call, on top of the inherited class's table. Both objects are static,
  // so the returned reference and the entries stay valid afterwards.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TLoomMemo)
