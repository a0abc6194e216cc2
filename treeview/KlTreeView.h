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
#include "KlTreePaintRules.h"
#include "KlTreeRows.h"

class TCustomKlTree;
class TKlTreePainters;
class TKlTreeItem;
class TKlTreeItems;
class TKlTreeInplaceEditor;

class TKlTreeView : public TCustomControl {
  KL_CLASS(TKlTreeView, TCustomControl)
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

  // Handlers of the tree's custom scroll bars.
  void OnHScroll(TObject* Sender, kl::TKlScrollCode ScrollCode, int& ScrollPos, bool& DoChange);
  void OnVScroll(TObject* Sender, kl::TKlScrollCode ScrollCode, int& ScrollPos, bool& DoChange);

  // Refresh marks read and cleared at the end of the update bracket.
  bool FPainting = false;
  bool FRowsStale = false;
  bool FRepaintAll = false;
  bool FRecountVisible = false;
  bool FRepaintRows = false;
  int FContentWidth = -1;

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

 protected:
  void Paint() override;
  void WMPaint(TWMPaint& Message) override;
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

 private:
  // The main column's part painters with the tree's current settings.
  TKlTreePainters& Painters();

  bool wheelDone_ = false;
  // Made on first use; kept, since successive rows share what they found.
  std::unique_ptr<TKlTreePainters> painters_;
};
