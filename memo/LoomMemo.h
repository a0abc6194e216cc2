// The rich memo control: a multi-line editor that keeps its text as a list of
// paragraphs and every position in a navigator. This unit holds the control's
// state and published properties, its life from construction to destruction,
// its window and messages, the hook lists through which other components
// follow it, and the interface of generic edit commands.
//
// The display (line bitmap, metrics, formatting, scrolling, caret) exists
// exactly while the window does; without it the memo still edits its
// paragraphs. A memo freed inside one of its own messages is listed in the
// deferred-destroy list until its outermost message returns.
#pragma once

#include <cstdint>

#include "Alignment.h"
#include "Controls.h"
#include "Graphics.h"
#include "KeywordList.h"
#include "LineLayout.h"
#include "ParagraphsList.h"
#include "Pictures.h"
#include "StartStopKeyList.h"
#include "StartupTable.h"
#include "TypInfo.h"
#include "UpperCasing.h"

class TLoomHighlighter;
class TLoomNavigator;
class TLoomLinesStrings;
class TLoomParaStrings;
class TlmFormatPacer;
class TpmsCollapseHandler;
class TLoomMemo;
class TPopupMenu;
struct IpmNotify;

enum TLoomMemoOption {
  lmoKeepColumnPos,
  lmoPutExtraSpaces,
  lmoWrapCaret,
  lmoInsertKeyActive,
  lmoWideOverwriteCaret,
  lmoLargeWordSelect,
  lmoAutoScrollBars,
  lmoNoDragnDrop,
  lmoAutoIndent,
  lmoBackIndent,
  lmoWindowsSelColors,
  lmoFullLineSelect,
  lmoDiscardTrailingSpaces,
  lmoNoFineScroll,
  lmoNoLineSelection,
  lmoNoDefaultPopup,
  lmoBlockSelection,
  lmoAutoLineBreak,
  lmoPlainClipboard,
  lmoPersistentBlocks,
  lmoNoOverwriteBlocks,
  lmoSmartTabs
};
using TLoomMemoOptions = TSet<TLoomMemoOption, 24>;
KL_ENUM_INFO(TLoomMemoOption, "lmoKeepColumnPos", "lmoPutExtraSpaces", "lmoWrapCaret",
             "lmoInsertKeyActive", "lmoWideOverwriteCaret", "lmoLargeWordSelect",
             "lmoAutoScrollBars", "lmoNoDragnDrop", "lmoAutoIndent", "lmoBackIndent",
             "lmoWindowsSelColors", "lmoFullLineSelect", "lmoDiscardTrailingSpaces",
             "lmoNoFineScroll", "lmoNoLineSelection", "lmoNoDefaultPopup", "lmoBlockSelection",
             "lmoAutoLineBreak", "lmoPlainClipboard", "lmoPersistentBlocks", "lmoNoOverwriteBlocks",
             "lmoSmartTabs")

enum TlmUpdateMode : uint8_t { umImmediate, umOnNeed, umBackground };
KL_ENUM_INFO(TlmUpdateMode, "umImmediate", "umOnNeed", "umBackground")
KL_ENUM_INFO(TlmUpperCase, "lmuAscii", "lmuAnsi", "lmuUserDefined")
KL_ENUM_INFO(TLoomLineBreak, "pbCRLF", "pbLFCR", "pbCR", "pbLF")

enum TlmNonPrintChar { lmNPSpace, lmNPTab, lmNPReturn };
using TlmNonPrintChars = TSet<TlmNonPrintChar, 8>;
KL_ENUM_INFO(TlmNonPrintChar, "lmNPSpace", "lmNPTab", "lmNPReturn")

using TParseEvent = TEvent<void(TObject* Sender, int StartOffset, int StopOffset)>;
using TContextEvent = TEvent<void(TObject* Sender, int Context, int StartOffset, int StopOffset)>;
// Txt points to the zero-terminated text about to go in; the handler may
// point it elsewhere.
using TlmBeforeChangeEvent = TEvent<void(TObject* Sender, const char*& Txt)>;

// One step of the undo list: the text that Start .. End replaced, or (after
// an undo) the text to put back. Chained: undone and redone together with
// the record before it.
struct TLoomUndoRecord {
  int StartPos = 0;
  int EndPos = 0;
  bool Chained = false;
  AnsiString Text;
};

// The message whose handler formats one slice of the waiting paragraphs.
inline constexpr UINT WM_LOOMFORMATSLICE = WM_USER + 1;
// The memo's window timer that paces those slices.
inline constexpr UINT_PTR kFormatPacerTimer = 0x4C4D;

// Codes of IpmNotify::Notify.
enum : int32_t {
  lmnChange = 1,
  lmnSelMove = 2,
  lmnStyleChange = 4,
  lmnContextLeft = 8,
  lmnContextRight = 16,
  lmnBeforeMessage = 32,
  lmnAfterMessage = 64,
  lmnVScroll = 128,
  lmnHScroll = 256,
  lmnFontChange = 512
};
// A message hook that sets the current message's Result to this in its
// before-call keeps the memo from handling the message.
inline constexpr LRESULT kHookHandled = 127;

// A component the memo hands its collapsed paragraphs to.
struct IpmCollapseHandler : IInterface {
  KL_INTERFACE_ID(IpmCollapseHandler, "{3F0E6C52-8B1D-4A7E-9C25-6D4B1A8E2F70}")
  // The memo takes the handler (Attached) or lets it go.
  virtual void AttachMemo(TLoomMemo* Memo, bool Attached) = 0;
  // Paints the marks of a collapsed paragraph on the line at Rect.
  virtual void PaintLine(TLoomMemo* Memo, TCanvas* Canvas, int ParIndex, const TRect& Rect) = 0;
};

// What a generic edit command may ask of an editor and tell it to do.
struct IpmEditCommands : IInterface {
  KL_INTERFACE_ID(IpmEditCommands, "{A82C7A71-A0E8-4EAD-9F97-3EE71E670BFC}")
  virtual bool CanCut() = 0;
  virtual bool CanCopy() = 0;
  virtual bool CanPaste() = 0;
  virtual bool CanSelectAll() = 0;
  virtual bool CanDelete() = 0;
  virtual bool CanRedo() = 0;
  virtual bool CanUndo() = 0;
  virtual void CutToClipboard() = 0;
  virtual void CopyToClipboard() = 0;
  virtual void PasteFromClipboard() = 0;
  virtual void SelectAll() = 0;
  virtual void ClearSelection() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
};

// Values the display computes from the fonts and the window; the navigators
// turn positions into pixels with them.
struct TLoomMemoMetrics {
  int SpaceWidth = 1;         // pixels of one space in Font
  int LineHeight = 0;         // pixels per display line
  int TextTop = 0;            // client y of the first display line before scrolling
  int VertOffset = 0;         // pixels scrolled up
  int HorzOffset = 0;         // pixels scrolled to the left
  int TextAreaWidth = 0;      // pixels of the client area that hold text
  int CharsPerCall = 4096;    // longest text measured or written in one call
  int WidestLine = 0;         // pixels of the widest line laid out
  int WidestLineAt = -1;      // first display line of its paragraph; -1 to be measured again
  int LinesPerPage = 1;       // client height div line height + 1
  int Baseline = 0;           // from a line's top to the text's base line
  int UnderlineBase = 0;      // base line + the font's descent
  int WaveHeight = 1;         // height of the special underline's wave
  int SpecUnderlineLine = 0;  // top of the special underline in a line
};

// The layout work the memo has done since the counters were last cleared:
// what an edit or a scroll cost is read from here.
struct TLoomFormatStats {
  int64_t Layouts = 0;       // paragraphs laid out
  int64_t LinesLaidOut = 0;  // display lines those layouts produced anew
};

class TLoomMemo : public TCustomControl, public IpmEditCommands {
  KL_CLASS_META_EXTERN(TLoomMemo, TCustomControl, TPublishedMeta<TCustomControl::MetaClass>)
  KL_INTERFACES(TCustomControl, IpmEditCommands)
  KL_PUBLISHED()
 public:
  explicit TLoomMemo(TComponent* AOwner);
  ~TLoomMemo() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  // The paragraph store; it always holds at least one paragraph.
  TParagraphsList* Paragraphs() const { return paragraphs_; }
  // Every navigator made for this memo (owned by whoever created it).
  TList* Navigators() const { return navigators_; }
  TLoomMemoMetrics& Metrics() { return metrics_; }
  const TLoomMemoMetrics& Metrics() const { return metrics_; }
  // The line bitmap: it exists exactly while the window does, and with it
  // the display (formatting, scrolling and the caret).
  TBitmap* LineBitmap() const { return lineBitmap_; }
  bool HasDisplay() const { return lineBitmap_ != nullptr; }
  // The pacer of the background formatting; nil without one.
  TlmFormatPacer* FormatPacer() const { return pacer_; }
  TLoomFormatStats& FormatStats() { return formatStats_; }
  // Pixels per step of the vertical and the horizontal scroll bar.
  int VertScrollUnit() const { return vertScrollUnit_; }
  int HorzScrollUnit() const { return horzScrollUnit_; }

  // --- published properties (initial values in the constructor)
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle Value);
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value) { wantTabs_ = Value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  TFont* AltFont() const { return altFont_; }
  void SetAltFont(TFont* Value);
  bool ApplyKeyWords() const { return applyKeyWords_; }
  void SetApplyKeyWords(bool Value);
  bool ApplyStartStopKeys() const { return applyStartStopKeys_; }
  void SetApplyStartStopKeys(bool Value);
  TPicture* BackgroundBmp() const { return backgroundBmp_; }
  void SetBackgroundBmp(TPicture* Value) { backgroundBmp_->Assign(Value); }
  // 0: automatic (line height div 14 + 1).
  int CaretWidth() const { return caretWidth_; }
  void SetCaretWidth(int Value);
  TpmsCollapseHandler* CollapseHandler() const { return collapseHandler_; }
  // Detaches the old handler's interface and attaches the new one's.
  void SetCollapseHandler(TpmsCollapseHandler* Value);
  int ColumnWrap() const { return columnWrap_; }
  void SetColumnWrap(int Value);
  bool DisplayOnly() const { return displayOnly_; }
  void SetDisplayOnly(bool Value);
  bool EnableHotKeys() const { return enableHotKeys_; }
  void SetEnableHotKeys(bool Value) { enableHotKeys_ = Value; }
  TPen* EndOfTextMark() const { return endOfTextMark_; }
  void SetEndOfTextMark(TPen* Value) { endOfTextMark_->Assign(Value); }
  TColor HighlightBackgnd() const { return highlightBackgnd_; }
  void SetHighlightBackgnd(TColor Value);
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor Value);
  // The memo leaves the old highlighter's memo list and joins the new one's.
  TLoomHighlighter* Highlighter() const { return highlighter_; }
  void SetHighlighter(TLoomHighlighter* Value);
  bool Justified() const { return justified_; }
  void SetJustified(bool Value);
  TKeywordList* Keywords() const { return keywords_; }
  // Shows this memo with From's keyword and start/stop key lists (the same
  // objects, which stay From's); nil gives it empty lists of its own again.
  void ShareKeyLists(TLoomMemo* From);
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int Value);
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int Value);
  TLoomLineBreak LineBreak() const { return lineBreak_; }
  void SetLineBreak(TLoomLineBreak Value) { lineBreak_ = Value; }
  // 0 while the height is automatic (the fixed height otherwise). Values
  // above 65535 become 65535; 0 and below make it automatic again.
  int LineHeight() const;
  void SetLineHeight(int Value);
  int MouseWheelFactor() const { return mouseWheelFactor_; }
  void SetMouseWheelFactor(int Value) { mouseWheelFactor_ = Value; }
  char NullReplacement() const { return nullReplacement_; }
  void SetNullReplacement(char Value) { nullReplacement_ = Value; }
  TLoomMemoOptions Options() const { return options_; }
  void SetOptions(TLoomMemoOptions Value);
  bool Overwrite() const { return overwrite_; }
  void SetOverwrite(bool Value);
  bool PassOverCodes() const { return passOverCodes_; }
  void SetPassOverCodes(bool Value) { passOverCodes_ = Value; }
  unsigned ProgressInterval() const { return progressInterval_; }
  void SetProgressInterval(unsigned Value) { progressInterval_ = Value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value) { readOnly_ = Value; }
  TPen* RightLinePen() const { return rightLinePen_; }
  void SetRightLinePen(TPen* Value) { rightLinePen_->Assign(Value); }
  int RightLinePos() const { return rightLinePos_; }
  void SetRightLinePos(int Value);
  int ScrollTime() const { return scrollTime_; }
  void SetScrollTime(int Value) { scrollTime_ = Value; }
  TColor SelBackColor() const { return selBackColor_; }
  void SetSelBackColor(TColor Value);
  TColor SelTextColor() const { return selTextColor_; }
  void SetSelTextColor(TColor Value);
  // The word separators as the string of the set's members in ascending code order.
  AnsiString Separators() const;
  void SetSeparators(const AnsiString& Value);
  bool ShowEndParSelected() const { return showEndParSelected_; }
  void SetShowEndParSelected(bool Value) { showEndParSelected_ = Value; }
  TlmNonPrintChars ShowNonPrintChars() const { return showNonPrintChars_; }
  void SetShowNonPrintChars(TlmNonPrintChars Value);
  TPen* SpecUnderline() const { return specUnderline_; }
  void SetSpecUnderline(TPen* Value) { specUnderline_->Assign(Value); }
  TStartStopKeyList* StartStopKeys() const { return startStopKeys_; }
  // Switching it re-reads a non-empty text, so that format codes are taken
  // (or shown) from then on.
  bool StaticFormat() const { return paragraphs_->StaticFormat != 0; }
  void SetStaticFormat(bool Value);
  // Positive: tab stops every TabStops space widths; negative: every -TabStops pixels.
  int TabStops() const { return tabStops_; }
  void SetTabStops(int Value);
  int UndoMaxSpace() const { return undoMaxSpace_; }
  void SetUndoMaxSpace(int Value);
  int UndoMaxLevel() const { return undoMaxLevel_; }
  // Above 0x7FFFFFF: EListError "Undo set too high".
  void SetUndoMaxLevel(int Value);
  TlmUpperCase UpperCaseType() const { return upperCaseType_; }
  // Passed on to Keywords and StartStopKeys.
  void SetUpperCaseType(TlmUpperCase Value);
  TlmUpdateMode UpdateMode() const { return updateMode_; }
  void SetUpdateMode(TlmUpdateMode Value);

  TNotifyEvent OnChange;
  TNotifyEvent OnStyleChange;
  TNotifyEvent OnSelMove;
  TNotifyEvent OnProgress;
  TNotifyEvent OnHScroll;
  TNotifyEvent OnVScroll;
  TParseEvent OnParse;
  TContextEvent OnContext;
  TlmBeforeChangeEvent OnBeforeChange;
  TMouseEvent OnAfterMouseDown;

  // --- the word separators as a set
  const TSysCharSet& SeparatorSet() const { return separators_; }
  // The start/stop keys' separator needs are worked out again before the
  // next parse; at design time the keywords are applied again.
  void SetSeparatorSet(const TSysCharSet& Value);

  // --- text, selection and undo
  int TextLength() const { return paragraphs_->TextLength; }
  int LineCount() const { return paragraphs_->DisplayLineCount; }
  bool Modified() const { return modified_; }
  void SetModified(bool Value) { modified_ = Value; }
  // The caret position; setting it collapses the selection there.
  int SelStart() const;
  void SetSelStart(int Value);
  // Signed: positive when the anchor lies after the caret.
  int SelLength() const { return selLength_; }
  void SetSelLength(int Value);
  TLoomNavigator* SelStartNavigator() const { return selStartNav_; }
  TLoomNavigator* SelEndNavigator() const { return selEndNav_; }
  TLoomNavigator* Caret() const { return caret_; }
  AnsiString GetText() override;
  int UndoIndex() const { return undoIndex_; }
  int UndoCount() const { return undoList_->Count(); }
  int UndoBytes() const { return undoBytes_; }
  // Adds a block of Size bytes of undo data after the records that can be
  // undone (those after them go), then keeps the limits.
  void AddUndoBlock(int Size);
  void ClearUndo();
  // Record Index of the undo list; outside it raises EListError.
  TLoomUndoRecord GetUndoRecord(int Index);
  // Frees record Index; one below the undo index lowers the index.
  void DeleteUndoRecord(int Index);
  // Makes record Index part of the step of the record before it.
  void SetUndoChained(int Index, bool Chained);
  // Deletes every formatting-code pair of paragraph Index that encloses
  // nothing but other codes.
  void RemoveEmptyFormatPairs(int Index);
  // The paragraphs (the memo keeps one view) and the displayed lines.
  TLoomParaStrings* ParaStrings() const { return paraStrings_; }
  TLoomLinesStrings* Lines() const { return linesStrings_; }
  void SetLines(TStrings* Value);
  int UpdateLock() const { return updateLock_; }
  void BeginUpdate() { ++updateLock_; }
  // The caret was placed since the last recorded edit (typing then starts a
  // new undo record).
  bool CaretMoved() const { return caretMoved_; }
  void EndUpdate();

  // --- IpmEditCommands (reference counting is the component's: none)
  bool CanCut() override;
  bool CanCopy() override;
  bool CanPaste() override;
  bool CanSelectAll() override;
  bool CanDelete() override;
  bool CanRedo() override;
  bool CanUndo() override;
  void CutToClipboard() override;
  void CopyToClipboard() override;
  void PasteFromClipboard() override;
  void SelectAll() override;
  void ClearSelection() override;
  void Undo() override;
  void Redo() override;
  // The text a copy takes: the selection (a column block's text when the
  // selection is one), without the formatting codes under lmoPlainClipboard.
  AnsiString ClipboardText();

  // Replaces the selection by Txt (zero-terminated; nil or empty deletes
  // it); every change of the text goes through here.
  virtual void SetSelTextBuf(const char* Txt);

  // Declared for the editing, clipboard, scrolling and caret units.
  void SetSelText(const AnsiString& S);
  AnsiString GetSelText();
  int GetSelTextBuf(char* Buffer, int BufSize);
  void Clear();
  void SetTextBuf(const char* Txt);
  void SetText(const AnsiString& S) override;
  AnsiString GetTextRange(int StartPos, int EndPos);
  char CharAt(int Pos);
  AnsiString GetParagraphText(int Index);
  void SetParagraphText(int Index, const AnsiString& S);
  void SetParagraph(int Index, const char* Txt);
  int ParagraphCount() const { return paragraphs_->Count(); }
  int ParagraphStart(int Index);
  void MoveToParagraph(int Index);
  int CaretParagraph();
  AnsiString GetLineText(int Line);
  void MoveToLine(int Line);
  int CaretLine();
  void MoveToColumn(int Column);
  int CaretColumn();
  void CheckIntegrity();
  // --- column blocks (only with WordWrap off), persistent blocks, format toggles
  // Selects the columns StartColumn .. EndColumn of paragraphs StartLine ..
  // EndLine; the caret stays at EndLine, EndColumn (beyond the line's end as
  // virtual spaces). Nothing with WordWrap on.
  void SetBlockSelection(int StartColumn, int StartLine, int EndLine, int EndColumn);
  // Inserts the lines of Txt (CR LF between them) one below the other at the
  // caret's column, padding short paragraphs and appending missing ones.
  void InsertColumnBlock(const char* Txt);
  // The rows of the column block, each ended by CR LF; "" without one.
  AnsiString GetBlockText();
  bool ColumnBlock() const { return columnBlock_; }
  // The block's anchor and caret columns (visual columns).
  int BlockAnchorColumn() const { return blockAnchorCol_; }
  int BlockCaretColumn() const { return blockCaretCol_; }
  int VirtualSpaces() const { return virtualSpaces_; }
  // An edit at the caret keeps the block (with lmoPersistentBlocks) or drops
  // it first (without).
  void BeginKeepBlock();
  void EndKeepBlock();
  // Wraps the selection (or the caret) in the format code Code.
  void ToggleFormatCode(char Code);
  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();
  void ToggleHighlight();
  void ToggleAltFont();
  uint8_t CaretStyle();
  // Tab text that lines the caret up with the next word of the nearest longer
  // paragraph above.
  AnsiString SmartTabText();
  // The keyboard (public, so that a form may hand keys on).
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  // A drag-move of the selection is under way (the mouse handling sets it);
  // DropRefused: the point under the mouse takes no drop.
  bool DragMoving() const { return dragMoving_; }
  void SetDragMoving(bool Moving, bool DropRefused = false) {
    dragMoving_ = Moving;
    dropRefused_ = DropRefused;
  }
  // The drag-copy cursor the first memo loaded (nil when it failed).
  static HCURSOR DragCopyCursor();

  // --- the mouse
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // Widens the selection's start (and with BothEnds its end) to whole words.
  void ExtendToWords(bool BothEnds);
  // Scrolls a line at a time while the button is held outside the text area;
  // returns as soon as the direction changes or ends.
  void AutoScrollLoop();
  // Milliseconds between the lines of an autoscroll at a speed level.
  static int AutoScrollDelay(int Speed);
  enum TAutoScrollDirection { asdNone, asdUp, asdDown, asdLeft, asdRight };
  TAutoScrollDirection AutoScrollDirection() const { return autoScrollDir_; }
  int AutoScrollSpeed() const { return autoScrollSpeed_; }
  // Kept on the text under the mouse by every move, press and release.
  TLoomNavigator* MouseNavigator() const { return mouseNav_; }
  // The visible line a press in the left margin selects (-1: none).
  int MarginAnchor() const { return marginAnchor_; }
  // The built-in edit menu (nil until a right click first needs it).
  TPopupMenu* DefaultPopup() const { return defaultPopup_; }
  void CreateDefaultPopup();
  // The menu's OnPopup (Sender the menu) and every item's OnClick.
  void DefaultPopupEvent(TObject* Sender);
  // The context value of the last context click.
  int LastContext() const { return lastContext_; }
  // The run of one attribute state under the mouse: from the attribute
  // record in force there to the next one (or the end of the text).
  void MouseAttrRun(int& Start, int& Stop);
  // The last mouse position any memo saw in a move or a release.
  static TPoint LastMousePos();
  // The clipboard format that marks text as a column block (registered once).
  static UINT BlockClipboardFormat();
  // Whether the marker's data (a global memory handle) marks a column block:
  // its first byte is 2, or it holds nothing.
  static bool MarksColumnBlock(HANDLE Marker);
  // Lays out paragraphs First .. Last (only those waiting, from the queue's
  // head on, unless All); Progress fires OnProgress while it works.
  void FormatParagraphs(int First, int Last, bool Progress, bool All);
  // Keywords and start/stop keys of every paragraph up to Index.
  void ParseParagraphs(int Index);
  // Lays out what the edits since the last call changed and the visible page
  // below it, queues the rest, moves the pixels below and fires Change.
  void ReformatChanged();
  // Time 0: at once; negative: constant speed over -Time milliseconds;
  // positive: slowing down over Time milliseconds. A scroll that follows the
  // previous one within 200 ms while scrolling without animation is made at
  // once.
  void ScrollTo(int Top, int Left, int Time);
  // Repeated scrolls (keys held, the wheel, the scroll bars) set this while
  // they run, so that quick repeats are not animated.
  bool ScrollWithoutAnimation() const { return scrollNoAnim_; }
  void SetScrollWithoutAnimation(bool Value) { scrollNoAnim_ = Value; }
  // The steps the last scroll that moved the text was made in: 1 when at
  // once, else one per tick of the animation until its end time.
  int LastScrollSteps() const { return lastScrollSteps_; }
  void SetTopLine(int Line);
  int TopLine();
  void SetVertOffset(int Value);
  void SetHorzOffset(int Value);
  // Scrolls the caret into view.
  void ScrollInView();
  void UpdateCaret(bool Recreate);
  void PlaceCaret();
  int EffectiveCaretWidth();
  // True when the text area changed its width.
  bool UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  void InvalidateLines(int A, int B, bool Erase);

  // --- formatting and streams
  // Every paragraph waits to be laid out again; with a display in
  // background mode the pacer starts.
  void ReformatAll();
  // The keywords, start/stop keys and highlighter are applied again.
  void ReApplyKeywords();
  virtual void Change();
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream);
  // Keeps the view within the text, repaints it at once and places the caret.
  void RefreshDisplay();

  // --- hooks (lists of IpmNotify; a hook removes itself by setting its entry to nil)
  TList* MessageHooks() const { return messageHooks_; }
  TList* EventHooks() const { return eventHooks_; }
  // Calls Notify on every entry that is not nil, then packs the list when
  // one was nil. Stops when a hook destroyed the memo.
  void NotifyHooks(TList* List, int32_t Code);
  // The message being handled, as the last hook call saw it.
  TMessage& CurrentMessage() { return currentMessage_; }
  int MessageDepth() const { return nestingDepth_; }

  // --- memo-wide state
  // The memos destroyed while one of their messages was being handled (nil
  // before the first memo).
  static TList* DeferredDestroyList();
  // Memos alive now.
  static int LiveMemoCount();
  // The right-arrow cursor the first memo loaded (nil when it failed).
  static HCURSOR RightArrowCursor();

  // --- display
  // The canvas that measures text: the painting canvas while one is set, else
  // the control's own.
  TCanvas* MeasuringCanvas() const;
  // Painting lays out paragraphs with its own canvas and width (0: the text
  // area's).
  void SetPaintCanvas(TCanvas* Value, int Width = 0) {
    paintCanvas_ = Value;
    paintWidth_ = Width;
  }
  // Formatting is running: painting waits for it.
  bool RepaintSuppressed() const { return suppressRepaint_; }
  // Font for a style byte: AltFont with bit 0x20, else Font, with the style's
  // bold, italic, underline and strike-out bits.
  void SelectStyleFont(TFont* Font, uint8_t Style) const;
  // The style in force from a formatting-code style and an attribute style.
  uint8_t StyleOf(uint8_t StaticStyle, uint8_t AttrStyle) const;

  // Paragraph ParIndex (Par: its record, or nil to look it up) from Offset
  // on, upper-cased by UpperCaseType; at least Length characters of it are
  // converted. The memo keeps one upper-cased stretch of one paragraph and
  // converts only what a request adds to it. The pointer stays valid until
  // the next request or until the cache is dropped.
  const char* UpperCaseText(int ParIndex, const ParagraphRec* Par, int Offset, int Length);
  // Forgets the cached stretch (the text it was made from has changed).
  void DropUpperCaseCache();
  // The cached paragraph (-1 none), the offset and length of its stretch.
  int UpperCaseCachePar() const { return ucPar_; }
  int UpperCaseCacheStart() const { return ucStart_; }
  int UpperCaseCacheLength() const { return ucLength_; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateHandle() override;
  void DestroyWindowHandle() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Sets up the display of a new window.
  void InitDisplay();
  // Formats one slice of the waiting paragraphs (WM_LOOMFORMATSLICE).
  virtual void WMFormatSlice(TMessage& Message);
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMSetFocus(TWMSetFocus& Message) override;
  void WMKillFocus(TWMKillFocus& Message) override;
  virtual void WMGetDlgCode(TMessage& Message);
  virtual void WMUndo(TMessage& Message);
  virtual void WMCopy(TMessage& Message);
  virtual void WMCut(TMessage& Message);
  virtual void WMPaste(TMessage& Message);
  virtual void WMTimer(TMessage& Message);
  void WMSetCursor(TWMSetCursor& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void WMVScroll(TWMVScroll& Message) override;
  void WMHScroll(TWMHScroll& Message) override;
  void DoEnter() override;
  void DoExit() override;
  // Paints the update area of the window, or the whole client area on the
  // device context the message carries.
  void WMPaint(TWMPaint& Message) override;
  void Paint() override;
  void PaintWindow(HDC DC) override;
  // Text and background colours of a run in Style (as StyleOf gives it),
  // under the attribute record Attr (nil: none) of a paragraph with the
  // given colours (-1 none); Selected: drawn in the selection colours.
  void SetPaintColors(HDC DC, uint8_t Style, const AttrRec* Attr, int ParColor, int ParBackground,
                      bool Selected);
  // Fills R with Color, or with Tile repeated so that it scrolls with the
  // text (LineY: the window y that R's top stands for).
  void FillBackground(HDC DC, const RECT& R, TColor Color, TBitmap* Tile, int LineY);
  void CMCtl3DChanged(TMessage& Message) override;
  // The metrics follow the fonts (line height, space width, caret width).
  void FontChanged();
  void UpdateMetrics();
  // The caret and the hidden selection follow the focus.
  void EnterFocus();
  void LeaveFocus();
  // Moves the pixels of the text area by (Dx, Dy), or repaints it all when
  // they lie beyond the 16-bit range.
  void ScrollTextArea(int Dx, int Dy);
  // Lays out the paragraphs the update area shows and gives the display
  // lines to paint.
  void FormatForPaint(const RECT& Update, int& First, int& Last);
  void PaintLines(HDC DC, const RECT& Update);
  // Draws line LineIndex of paragraph ParIndex into the line bitmap.
  void PaintLine(int ParIndex, int LineIndex, int WindowY, int Width, TBitmap* Tile,
                 TLoomNavigator* Nav);
  // Moves the offsets from (OldTop, OldLeft) to (Top, Left) in steps.
  void AnimateScroll(int OldTop, int OldLeft, int Top, int Left, int Time);
  // Empties the text: one empty paragraph, navigators reset, no undo.
  void ResetContent();
  void InvalidateSelection();
  void StopFormatPacer();
  // Every registered navigator but the selection's follows an edit that
  // replaced OldStart .. OldEnd (paragraphs StartPar .. EndPar).
  void ShiftNavigators(int OldStart, int OldEnd, int CharDelta, int StartPar, int EndPar,
                       int ParDelta);
  void Reparse(int StartPos, int EndPos, bool SamePar);
  // Lays out waiting paragraphs through LastPar; false when none could be.
  bool FormatWaitingThrough(int LastPar);
  // The caret's paragraph is laid out when it waits.
  void FormatCaretParagraph();
  // The view keeps its top line after the lines above it changed.
  void KeepTopLine();
  void SetVertThumb();
  void SetHorzThumb();
  // Lays out one paragraph and counts the work.
  TLayoutResult LayOut(TCanvas* Canvas, ParagraphRec* Par, int& FirstLine, bool RedoToEnd,
                       int LastEdited = -1);
  // The canvas and width paragraphs are measured with now (no canvas without
  // a display).
  TCanvas* LayoutCanvas() const;
  int LayoutWidth();
  void FireProgress();

 private:
  void PenChanged(TObject* Sender);
  void PictureChanged(TObject* Sender);
  void TrimUndo(int MaxLevel, int MaxSpace);
  void DeleteUndo(int Index);
  void ReloadText();
  // Keys: the common end of a caret move to Target.
  // Takes the caret to Target; AtLineEnd keeps it at the end of a wrapped
  // line rather than at the start of the next one there.
  void FinishMove(int Target, bool Shift, bool AtLineEnd = false);
  // Work sits on the target display line: it goes to the kept x there.
  void MoveVertically(TLoomNavigator* Work, bool Shift);
  void KeyBackspace(TShiftState Shift);
  // False when the key is left to the inherited handling.
  bool KeyLeft(TLoomNavigator* Work, TShiftState Shift);
  void KeyRight(TLoomNavigator* Work, TShiftState Shift);
  void KeyDelete(TShiftState Shift);
  void KeyEnter();
  void DisplayOnlyKey(WORD Key, TShiftState Shift);
  // Clears the column block and the selection unless Shift or persistent blocks.
  void CollapseForMove(bool Shift);
  void InvalidateBlockLines();
  // The view after a text was read (also when reading failed); false when
  // an event handler freed the memo.
  bool FinishLoad();
  // Puts the mouse navigator on the text under the point.
  void TrackMouse(int X, int Y);
  void HoverCursor(int X);
  // The selection from Anchor to the caret at CaretAt, column block kept.
  void PlaceSelection(int Anchor, int CaretAt);
  void MarginSelect();
  void WordSelect();
  void SelectToMouse(int X);
  void DragOverText(TShiftState Shift, int X, int Y);
  void EndDragMove(TShiftState Shift, int X, int Y);
  bool ContextClick(TMouseButton Button);
  void RestoreCursor();

  // 1. text
  TParagraphsList* paragraphs_ = nullptr;
  // 2.
  bool horzScrollBar_ = false;
  bool vertScrollBar_ = true;
  TlmUpperCase upperCaseType_ = lmuAscii;
  // 3. selection
  int selLength_ = 0;
  TLoomNavigator* caret_ = nullptr;
  TLoomNavigator* topLineNav_ = nullptr;
  TLoomNavigator* mouseNav_ = nullptr;
  // 4.
  int leftMargin_ = 8;
  int rightMargin_ = 8;
  int tabStops_ = 8;
  // 5.
  bool autoLineHeight_ = true;
  bool modified_ = false;
  bool readOnly_ = false;
  bool wantTabs_ = true;
  bool wordWrap_ = true;
  bool hideSelection_ = true;
  bool showEndParSelected_ = true;
  bool enableHotKeys_ = true;
  bool passOverCodes_ = true;
  bool displayOnly_ = false;
  TAlignment alignment_ = taLeftJustify;
  bool justified_ = false;
  // 6.
  TFont* altFont_ = nullptr;
  TColor highlightColor_ = clRed;
  TColor highlightBackgnd_ = clWindow;
  TBorderStyle borderStyle_ = bsSingle;
  int caretWidth_ = 1;
  TKeywordList* keywords_ = nullptr;
  TStartStopKeyList* startStopKeys_ = nullptr;
  bool keyListsShared_ = false;
  bool applyKeyWords_ = true;
  bool applyStartStopKeys_ = true;
  TlmUpdateMode updateMode_ = umBackground;
  // 7.
  TSysCharSet separators_;
  // 8.
  TPen* endOfTextMark_ = nullptr;
  int scrollTime_ = 300;
  TPen* rightLinePen_ = nullptr;
  int rightLinePos_ = 0;
  TPen* specUnderline_ = nullptr;
  bool overwrite_ = false;
  TLoomMemoOptions options_;
  // 9. undo: records before undoIndex_ can be undone, the others redone
  int undoIndex_ = 0;
  int undoMaxLevel_ = 1024;
  TList* undoList_ = nullptr;
  int undoMaxSpace_ = 65536;
  // 10.
  char nullReplacement_ = 0;
  TLoomHighlighter* highlighter_ = nullptr;
  TLoomLineBreak lineBreak_ = pbCRLF;
  int mouseWheelFactor_ = -1;
  TPicture* backgroundBmp_ = nullptr;
  TColor selBackColor_ = clHighlight;
  TColor selTextColor_ = clHighlightText;
  int columnWrap_ = 0;
  // 11.
  TLoomNavigator* selStartNav_ = nullptr;
  TLoomNavigator* selEndNav_ = nullptr;
  unsigned progressInterval_ = 300;
  TlmNonPrintChars showNonPrintChars_;
  IntfPtr<IpmCollapseHandler> attachedCollapse_;
  TpmsCollapseHandler* collapseHandler_ = nullptr;
  // 13.
  TLoomNavigator* savedCaretNav_ = nullptr;
  TList* navigators_ = nullptr;
  TLoomMemoMetrics metrics_;
  bool focused_ = false;
  // 14.
  TLoomNavigator* workNavs_[4] = {};
  int marginAnchor_ = -1;
  int caretX_ = 0;
  int caretY_ = 0;
  int lastCaretPos_ = -1;
  int lastVirtualSpaces_ = 0;
  uint8_t lastCaretStyle_ = 0;
  bool inScrollBarUpdate_ = false;
  bool rewrapping_ = false;  // a width change is being followed
  bool scrollNoAnim_ = false;
  bool scrolledOnce_ = false;
  DWORD lastScrollTick_ = 0;  // when the last scroll without animation ended
  int lastScrollSteps_ = 0;
  // 15.
  int vertScrollUnit_ = 1;
  int horzScrollUnit_ = 1;
  bool autoCaretWidth_ = false;
  // 16.
  TBitmap* lineBitmap_ = nullptr;
  TCanvas* paintCanvas_ = nullptr;
  int paintWidth_ = 0;
  bool suppressRepaint_ = false;
  bool formatting_ = false;  // a formatting run is under way (no slice may start)
  DWORD lastProgressTick_ = 0;
  TLoomFormatStats formatStats_;
  // 17.
  int virtualSpaces_ = 0;
  int keptCaretX_ = static_cast<int>(0x80000000u);
  int undoBytes_ = 0;
  int updateLock_ = 0;
  TlmFormatPacer* pacer_ = nullptr;
  // 18.
  int nestingDepth_ = 0;  // messages of this memo being handled
  AnsiString ucText_;     // the upper-cased stretch
  int ucPar_ = -1;
  int ucStart_ = 0;
  int ucLength_ = 0;
  TList* messageHooks_ = nullptr;
  TList* eventHooks_ = nullptr;
  TMessage currentMessage_;
  // 19. editing
  bool undoRunning_ = false;
  bool caretMoved_ = false;
  bool skipPostEdit_ = false;
  bool formatToggling_ = false;
  bool undoWritten_ = false;
  AttrRec lastEditAttr_{};
  TLoomParaStrings* paraStrings_ = nullptr;
  TLoomLinesStrings* linesStrings_ = nullptr;
  // 20. column and persistent blocks, keys
  bool columnBlock_ = false;
  int blockAnchorCol_ = 0;
  int blockCaretCol_ = 0;
  TLoomNavigator* keepStart_ = nullptr;  // the block during an edit that keeps it
  TLoomNavigator* keepEnd_ = nullptr;
  int keepStartCol_ = 0;  // block columns from the line offsets; 0x80000000: stream
  int keepEndCol_ = 0;
  bool swallowChar_ = false;
  bool keyUpSeen_ = false;
  bool dragMoving_ = false;
  bool dropRefused_ = false;
  // 21. the mouse
  int mouseDownPos_ = 0;
  TPoint pressPoint_;
  bool leftButtonDown_ = false;
  bool wordSelecting_ = false;  // from a double click until the release
  bool overSelection_ = false;  // a press here would start a drag-move
  bool contextCursor_ = false;  // a context word's cursor is showing
  TCursor savedCursor_ = 0;
  TAutoScrollDirection autoScrollDir_ = asdNone;
  int autoScrollSpeed_ = 0;
  int wheelRemainder_ = 0;
  TPopupMenu* defaultPopup_ = nullptr;
  int lastContext_ = 0;
};

// The memo unit's shut-down frees the deferred-destroy list.
void FinalizeLoomMemo();
inline constexpr TUnitEntry LoomMemoUnit{"LoomMemo", nullptr, FinalizeLoomMemo};
