// The tree control's inner window: it keeps the on-screen rows and the
// refresh marks the update bracket reads, and passes its input to the tree.
#pragma once

#include <memory>

#include "Controls.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "KlCellStyle.h"
#include "KlDragDrop.h"
#include "KlHeader.h"
#include "KlHintWnd.h"
#include "KlList.h"
#include "KlScrollBar.h"
#include "KlTreeHitTest.h"
#include "KlTreePaintRules.h"
#include "KlTreeRows.h"
#include "KlWideText.h"

class TCustomKlTree;
class TKlTreePainters;
class TKlTreeItem;
class TKlTreeItems;
class TKlTreeInplaceEditor;
class TSearchTextTimeoutThread;

class TKlTreeView : public TCustomControl {
  KL_CLASS_EXTERN(TKlTreeView, TCustomControl)
 public:
  // Owner must be a tree (else EInvalidCast).
  explicit TKlTreeView(TComponent* AOwner);
  ~TKlTreeView() override;

  TCustomKlTree* Tree() const { return FTree; }
  TKlList* Rows() const { return FRows; }

  // Rows that fit the height at LineHeight, a partly shown row counted.
  virtual int GetVisCount();
  virtual void DoEndEdit(bool Cancel);
  virtual TRect GetItemRect(int RowIndex);
  virtual TKlTreeItem* GetItemAtY(int Y);
  virtual int GetFullVisCount();

  // Row list and positioning; the end of the update bracket calls these.
  // Clamps Index to the last useful top, stores it and refills the rows.
  virtual void ApplyTopIndex(int Index);
  virtual void FillVisibleRows(int Top);
  // The widest shown item, without columns.
  virtual void CalcTreeWidth();
  // The TopIndex writer: the top row, clamped, and the bar's position.
  virtual void SetVPosition(int Index);
  // The LeftPosition writer: clamped to 0 .. content width - view width.
  virtual void SetHPosition(int Position);
  int GetTopForBottomRow(int Index);
  int GetBottomRowForTop(int Index);
  // The row model of the tree's current settings.
  TKlRowModel Model();
  // The wheel setting (WHEEL_PAGESCROLL answered as -1); tests replace it.
  virtual int WheelScrollLines();
  void MouseWheelMsg(TMessage& Message);
  void Dispatch(TMessage& Message) override;
  // Invalidates what the repaint marks ask for and paints at once; without a
  // window the marks stay set and the tree's UpdateNeeded is raised again.
  virtual void DoRedraw();
  // Rebuilds the cached background picture for the gradient and picture
  // types drawn over the whole client area.
  virtual void UpdateBackgroundBitmap();
  // The background, the rows and their lines into DC, limited to Area.
  void PaintPass(HDC DC, const TRect& Area);
  void DrawBackground(HDC DC, const TRect& Rect);
  // The row loop over Rows with LeftPos as the horizontal position.
  void DrawRows(TCanvas* Canvas, int LeftPos, TKlList* Rows);
  // One row: its colours, every cell, dividers, strike-out, focus, drop marks.
  void DrawItem(TCanvas* Canvas, TKlTreeItem* Item, const TRect& Clip, const TRect& R);
  // The main tree column's cell of a row.
  void DrawItemTreeCell(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R);

  // The painters of the main column's parts: tree lines (move C.Left over
  // the levels), the expand button (does not move C), the check box and the
  // images (move C.Left by what they take). Mirrored trees move C.Right.
  virtual void DrawLines(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C);
  virtual void DrawButtons(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                           TBitmap* Bitmap, bool HasChildren);
  virtual void DrawCheckBoxes(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                              TBitmap* Bitmap);
  virtual void DrawImages(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                          TBitmap* Bitmap);
  // The drag image of the selected on-screen rows, built when a framework
  // drag starts: FDragImages (nil when the mode or the rows give none) and
  // FDragImageTop.
  void BuildDragImages();
  // The scratch style virtual mode fills, made on first use.
  TKlCellStyle* VirtStyle();
  // Forgets every reference to Item (it is being deleted).
  void ForgetItem(TKlTreeItem* Item);
  // The summed height of the on-screen rows.
  int GetRowsHeight();
  // Selects one item as a click does: with MultiSelect the item's selection
  // toggles under the level rules (nil: nothing); without it the item
  // becomes the single selection and the anchor.
  void DoSetSelected(TKlTreeItem* Item);

  // --- mouse input and selection
  // The hit test at view (X, Y): the row's item (nil below the rows) and the
  // part under the point; SectionIndex stays as it was outside every column.
  virtual TKlTreeItem* GetItemAt(int X, int Y, TKlHitPart& Part, int& SectionIndex);
  // The tree's settings as the hit test reads them.
  TKlHitSettings HitSettings();
  // After an expansion by the user: scrolls down by whole rows until the
  // item's children fit, never past the item itself.
  void MakeChildrenVisible(TKlTreeItem* Item);
  // The selection change a press on a selected item left for the release.
  void DoDeferredSelection();
  // The check box's next state at a release over it, with its events.
  void ToggleCheckBox(TKlTreeItem* Item);
  // Frame selection.
  bool FrameSelecting() const { return FFrameSelecting; }
  void EndFrameSelection();
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Takes the focus only when the view can take it.
  void SetFocus() override;
  int FFrameStartX = 0;       // content x
  int FFrameStartOffset = 0;  // y inside the start item's row
  int FFrameEndX = 0;
  int FFrameEndOffset = 0;

  // --- in-place editing (KlTreeEdit.cpp)
  // Starts an edit of the item's cell (-1: the main text); a nil item
  // raises EKlTreeError. An invisible section, a veto of OnTryEdit or no
  // editor for the cell stops it quietly.
  virtual void DoEditItem(TKlTreeItem* Item, int SectionIndex);
  // The running editor's CompleteOperation hands the edit back here.
  virtual void EditCancelled();
  // Writes the editor's value into the edited item (nothing in virtual mode).
  virtual void EditAccepted();
  void OnEditTimer(TObject* Sender);
  // The left release's part of editing: a click on an editable part of an
  // item (text, column cell, pictures, check box) is recorded, and a second
  // click on the same item and section (any click with QuickEditMode) arms
  // the edit timer.
  void ArmEditOnRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex, TPoint Pos);
  // The edit rectangle of a cell in view coordinates; may move LeftPosition
  // so that the cell shows.
  TRect EditRectOf(TKlTreeItem* Item, kl::TKlHeaderSection* Section);

  // --- cell styles and their controls (KlTreeCellControls.cpp)
  // The style of a cell for the mouse and editing: the scratch style in
  // virtual mode, the main style for the main column, else the column's
  // style when the item has one. Nil when the item does not use styles.
  TKlCellStyle* GetCellStyle(TKlTreeItem* Item, int SectionIndex);
  // The painter's style of a column cell: as GetCellStyle, but a section
  // with UseMainStyle takes the main style.
  TKlCellStyle* PaintCellStyle(TKlTreeItem* Item, kl::TKlHeaderSection* Section);
  // Forwarding of the mouse to the control of the column cell (Part hpColumn)
  // under the pointer. The press: true when the control keeps the press from
  // selecting the row.
  bool CellControlPress(TKlTreeItem* Item, int SectionIndex, TMouseButton Button, TShiftState Shift,
                        int X, int Y);
  // The left release; a press held by another control ends away from it.
  void CellControlLeftRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                              TShiftState Shift, int X, int Y);
  // The right release; false when the control's menu popped up, so that the
  // framework's release handling is skipped.
  bool CellControlRightRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                               TShiftState Shift, int X, int Y);
  // Double click and move: true when a control took them, so that the
  // framework's handling is skipped.
  bool CellControlDblClick(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex);
  bool CellControlMove(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex, int X, int Y);
  // Leaving the view: a control holding the press gets its release.
  void CellControlLeave();
  TKlCellControl* PressedControl() const { return FPressedControl; }

  // Handlers of the tree's custom scroll bars.
  void OnHScroll(TObject* Sender, kl::TKlScrollCode ScrollCode, int& ScrollPos, bool& DoChange);
  void OnVScroll(TObject* Sender, kl::TKlScrollCode ScrollCode, int& ScrollPos, bool& DoChange);

  // Refresh marks read and cleared at the end of the update bracket.
  bool FPainting = false;
  // While DrawRows runs: whether the tree had the focus when it began (1 or
  // 0), else -1. Asking the system once per pass instead of once per row.
  int FRowsFocus = -1;
  bool FRowsStale = false;
  bool FRepaintAll = false;
  bool FRecountVisible = false;
  bool FRepaintRows = false;
  int FContentWidth = -1;
  // Counts the marks that change which items are shown where (rows stale,
  // recount), so that a remembered place can tell it is still true.
  unsigned FLayoutGeneration = 0;
  // Where the last fill of the rows found its first row: paging on from it
  // walks only the items between two pages instead of all above the view.
  // Taken only while no mark came since and the item is still where it was.
  struct TFillAnchor {
    TKlTreeItem* Item = nullptr;
    TKlShownPlace Place;
    int Count = -1;
    bool Filtered = false;
    unsigned Generation = 0;
  } FFillAnchor;

  kl::TCustomKlHeader* FHeader = nullptr;
  TCustomKlTree* FTree = nullptr;
  TKlTreeItems* FItems = nullptr;
  TKlCellStyle* FVirtStyle = nullptr;
  TTimer* FHintTimer = nullptr;
  kl::TKlHintWindow* FHintWnd = nullptr;
  TPoint FHintCoord{0, 0};
  TKlTreeItem* FHintItem = nullptr;
  TKlTreeItem* FHintItemEx = nullptr;
  TPoint FPressCoord{0, 0};
  bool FLeftPressed = false;
  bool FFrameSelecting = false;
  TPoint FReleaseCoord{0, 0};
  bool FSecondClick = false;
  bool FInDblClick = false;
  bool FDragOrDblClick = false;
  bool FDeferSelection = false;
  TKlTreeItem* FDeferItem = nullptr;
  TShiftState FDeferShift;
  int FClickSection = -1;
  TKlTreeItem* FClickItem = nullptr;
  TKlTreeItem* FTrackItem = nullptr;
  TKlTreeItem* FEditedItem = nullptr;
  TKlTreeItem* FFocused = nullptr;
  TKlTreeItem* FSelected = nullptr;
  TKlTreeItem* FDropTarget = nullptr;
  TKlTreeItem* FFrameStartItem = nullptr;
  TKlTreeItem* FFrameEndItem = nullptr;
  TKlList* FFrameItems = nullptr;
  TKlList* FRows = nullptr;
  bool FRowColorSet = false;
  bool FOwnRowColor = false;
  TTimer* FDragScrollTimer = nullptr;
  TTimer* FDragExpandTimer = nullptr;
  bool FDropAccepted = false;
  bool FFrameworkDrag = false;
  int FDragImageTop = 0;
  TDragImageList* FDragImages = nullptr;  // owned
  TKlTreeInplaceEditor* FEditor = nullptr;
  int FEditSection = -1;
  TTimer* FEditTimer = nullptr;
  TKlTreeItem* FEditItem = nullptr;
  kl::TKlHTMLRender* FRender = nullptr;  // owned by the tree
  TBitmap* FBkgndBitmap = nullptr;
  TBitmap* FPartBitmap = nullptr;
  AnsiString FSearchText;
  bool FEditScrollToggle = false;
  TKlCellControl* FPressedControl = nullptr;

  // --- keyboard navigation and incremental search
  // The item a navigation key moves the focus to (nil: none), its visible
  // index when Index is given, and its selected state when found.
  virtual TKlTreeItem* FindNavigationTarget(WORD Key, int* Index, bool& WasSelected);
  // One step of the incremental search; always false.
  bool ProcessSearch(char Ch);
  // Starts the timeout thread, or tells the running one that a key arrived.
  void StartClearSearchTimeoutThread();
  // Detaches the running thread and lets it end on its own.
  void StopClearSearchTimeoutThread();
  // The thread's end handler, on the GUI thread.
  void SearchTextTimeout(TObject* Thread);
  TSearchTextTimeoutThread* FSearchThread = nullptr;

  // --- line hints (KlTreeHints.cpp)
  // The line-hint timer: made once, kept for the view's life; hiding stops it.
  TTimer* LineHintTimer();
  void OnLineHintTimer(TObject* Sender);
  // Shows the line hint of the cell at a view point when one is due.
  virtual void TryShowLineHint(int X, int Y);
  // The hint text of Item's cell; may move Section to the main column.
  virtual void GetLineHintText(TKlTreeItem* Item, kl::TKlHeaderSection*& Section, WideString& Text);
  virtual void ShowLineHint(TKlTreeItem* Item, kl::TKlHeaderSection* Section);
  void HideLineHint();
  // A mouse move to (X, Y): arms the line-hint timer when the pointer came to
  // rest somewhere new.
  void LineHintMouseMove(int X, int Y);
  // The messages that hide a showing line hint; the view's processing follows.
  void LineHintMessage(const TMessage& Message);
  // The item at a view point, nil also where the hit test finds no part;
  // SectionIndex is the hit column (-1 without columns).
  TKlTreeItem* HintItemAt(int X, int Y, int& SectionIndex);

  // --- drag and drop and item hints (KlTreeDrag.cpp)
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  TDragImageList* GetDragImages() override;
  virtual void DoDragOver(TDragObject* Source, int X, bool Accept, int Y);
  virtual bool DragScrollAtEdge(TDragObject* Source, int X, int Y);
  void OnDragScrollTimer(TObject* Sender);
  void OnDragExpandTimer(TObject* Sender);
  void OnOleTargetDrag(TObject* Sender, TDragState State, kl::TOleDragObject* Source,
                       TShiftState Shift, int X, int Y, kl::TDragType& DragType);
  void OnOleTargetDrop(TObject* Sender, kl::TOleDragObject* Source, TShiftState Shift, int X, int Y,
                       kl::TDragType& DragType);
  // A mouse move with the left button down since a press in the view: starts
  // a drag when one is due; true when it did (no frame selection then).
  bool DragStartMouseMove(int X, int Y);
  // A mouse move: the framework's hint follows the item under the pointer.
  void ItemHintMouseMove(int X, int Y);
  // The drop target becomes nil, its row redrawn.
  void ClearDropTarget();
  // The pointer in view coordinates; tests replace it.
  virtual TPoint PointerPos();
  // The platform's modal OLE drag loop; tests replace it.
  virtual HRESULT RunOleDragLoop(IDataObject* DataObject, IDropSource* DropSource, DWORD OkEffects,
                                 DWORD& Effect);
  // Ends the wait of an edit that a click armed: at the user's next key or
  // press, a move of the focus, the loss of the keys.
  void StopEditTimer();

 protected:
  void Paint() override;
  void WMPaint(TWMPaint& Message) override;
  void DestroyWnd() override;
  // Copies the painted area of the buffer to the window.
  virtual void CopyToScreen(HDC DC, HDC Buffer, const TRect& Area);
  int SectionViewLeft(kl::TKlHeaderSection* S);
  int SectionViewRight(kl::TKlHeaderSection* S);
  int RowHeightOf(TKlTreeItem* Item);
  TKlSelectionColors SelectionColors();
  TKlDropLook DropLook(TKlTreeItem* Item);
  // Selected, and drawn without bars or an item border.
  bool ShowsSelection(TKlTreeItem* Item);
  void DrawFocusAndMarks(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, int VL);
  void DrawColumnCell(TCanvas* Canvas, TKlTreeItem* Item, kl::TKlHeaderSection* S, const TRect& C,
                      const TRect& R, int VL);
  virtual void DrawCellControl(TCanvas* Canvas, TKlTreeItem* Item, TKlCellStyle* Style,
                               const TRect& C);
  void DrawCellPicture(TCanvas* Canvas, TBitmap* Picture, const TRect& C);
  void DrawCellText(TCanvas* Canvas, TKlTreeItem* Item, kl::TKlHeaderSection* S,
                    TKlCellStyle* Style, const WideString& Text, const TRect& C, const TRect& R,
                    int VL, bool Selected, bool DropCell, bool Fill, bool Transparent,
                    TKlHTMLData* Data);
  TSize MeasureCellText(TCanvas* Canvas, TKlTreeItem* Item, const WideString& Text, bool Caption,
                        TKlHTMLData* Data, bool Transparent);
  void DrawTextOrCaption(TCanvas* Canvas, TKlTreeItem* Item, const WideString& Text, bool Caption,
                         TKlHTMLData* Data, const TRect& T, UINT Flags, UINT V, int CaptionWidth);
  void DrawMainText(TCanvas* Canvas, TKlTreeItem* Item, TKlCellStyle* Style, const WideString& Text,
                    const TRect& C, int Shift, bool NoParts);
  TBitmap* PartBitmap();
  void WMSize(TWMSize& Message) override;
  void WMMouseWheel(TWMMouseWheel& Message) override;
  void CMDrag(TCMDrag& Message) override;
  void CMHintShow(TMessage& Message);
  // Hot tracking and hints follow the rows after a scroll.
  void SyntheticMouseMove(POINT ScreenPoint);
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  // The navigation keys' part of KeyDown; false when there was nothing to
  // move from or to.
  bool Navigate(WORD Key, TShiftState Shift);
  // Scrolls a focused item that left the on-screen rows back in, the way Key
  // moves.
  void ScrollToFocused(WORD Key, TKlTreeItem* Target);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Cell controls: the right release and double click, and moves over a
  // control, which the tree's OnMouseMove then does not see.
  void WMRButtonUp(TWMRButtonUp& Message) override;
  void WMRButtonDblClk(TWMRButtonDblClk& Message) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

  // --- mouse input
  void WMLButtonDown(TWMLButtonDown& Message) override;
  void WMRButtonDown(TWMRButtonDown& Message) override;
  void WMLButtonUp(TWMLButtonUp& Message) override;
  void WMLButtonDblClk(TWMLButtonDblClk& Message) override;
  void WMMouseMove(TWMMouseMove& Message) override;
  void WMCancelMode(TWMCancelMode& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void WMSetFocus(TWMSetFocus& Message) override;
  void WMKillFocus(TWMKillFocus& Message) override;
  void DoEnter() override;
  void DoExit() override;
  // The steps of a press before the framework's own handling.
  void ProcessLeftDown(int X, int Y);
  void ProcessRightDown();
  // False: the framework does not see the release (a frame selection ended,
  // or a disabled item lies under it).
  bool ProcessLeftUp(int X, int Y);
  // False: the framework does not see the double click.
  bool ProcessLeftDblClick(int X, int Y);
  // What a move does besides the framework's move events.
  void ProcessMouseMove(TShiftState Shift, int X, int Y);
  // The selection rules of a left and of a right press on Item at Part.
  void LeftPressSelection(TKlTreeItem* Item, TKlHitPart Part, TShiftState Shift);
  void RightPressSelection(TKlTreeItem* Item, TKlHitPart Part, TShiftState Shift);
  // The presses that change the selection: on the row's parts, or anywhere
  // on it with RowSelect.
  bool SelectsRow(TKlHitPart Part);
  // smUsual multi-selection before a press moves the focus: a plain press
  // clears the selection, Shift selects the range from the kept anchor.
  void ApplyUsualPress(TKlTreeItem* Item, TShiftState Shift);
  void ApplyAnchorRule(TKlTreeItem* Item, TShiftState Shift);
  // Fires OnAfterSelectionChange once when the press changed the selection.
  void SelectionChangeDone();
  // The expand button: collapse or expand the item and show its children.
  void ToggleByButton(TKlTreeItem* Item);
  void StartFrameSelection(int X, int Y);
  // The wheel during a frame selection: the rows scroll under the frame,
  // whose moving corner follows the cursor (screen point).
  void WheelFrameSelection(int Steps, POINT ScreenPoint);
  void MoveFrameSelection(int X, int Y);
  // The frame's moving corner goes to (X, Y) of the client area and the
  // framed items follow.
  void FollowFrameCorner(int X, int Y);
  void UpdateFrameItems();
  // Draws the frame in exclusive-or mode: drawing it again erases it.
  void DrawFrame();
  int FrameCornerY(TKlTreeItem* Item, int Offset, TKlTreeItem* Other);
  // The row under client y, the last row below them (nil without rows).
  TKlTreeItem* RowOrLastAtY(int Y);
  void HotTrack(int Y);
  void RedrawHotItem(TKlTreeItem* Item);

 private:
  void StartEditTimer(unsigned Interval, TKlTreeItem* Item, int SectionIndex);
  // The control of a cell that receives the mouse: the style exists, does
  // not inherit and holds a control (visible unless AnyVisibility).
  TKlCellControl* LiveControl(TKlCellStyle* Style, bool AnyVisibility = false);
  // The style a double click or move reaches: the column's own, without the
  // virtual-mode step.
  TKlCellStyle* ColumnStyleOf(TKlTreeItem* Item, int SectionIndex);
  TPoint CellControlPoint(int SectionIndex, int X, int Y, bool RowTop);
  void SetPressedControl(TKlCellControl* Control);
  // The pressed control's release away from it, at (-1, -1).
  void ReleasePressedControl(TMouseButton Button, TKlCellControl* Except);
  // A release over a column cell: its control gets MouseUp, and Click when
  // it took the press. The control while it lives, else nil.
  TKlCellControl* CellControlRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                                     TMouseButton Button, TShiftState Shift, int X, int Y);

  // The main column's part painters with the tree's current settings.
  TKlTreePainters& Painters();

  bool wheelDone_ = false;
  // The window paint's off-screen buffer, kept while the client size stays:
  // a screen-compatible bitmap and memory DC cost several requests to the
  // window system each, and every page step paints.
  struct TPaintBuffer {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    int Width = 0, Height = 0;
    void Free();
  } paintBuffer_;
  HDC PaintBufferFor(int Width, int Height);
  // The cell texts' metrics and character widths on the paint pass's DC,
  // kept for the pass (the cells measure and draw the same few characters).
  kl::TKlCharWidths cellWidths_;
  kl::TKlCharWidths* CellWidths() { return FPainting ? &cellWidths_ : nullptr; }
  // Where the framework's MouseMove leaves the shift state of the move being
  // handled, so that it is not asked of the window system a second time.
  struct TMoveShift {
    TShiftState Shift;
    bool Known = false;
  };
  TMoveShift* moveShift_ = nullptr;
  // Made on first use; kept, since successive rows share what they found.
  std::unique_ptr<TKlTreePainters> painters_;
};
