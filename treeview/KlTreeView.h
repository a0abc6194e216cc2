// The tree control's inner window: it keeps the on-screen rows and the
// refresh marks the update bracket reads, and passes its input to the tree.
#pragma once

#include "Controls.h"
#include "ExtCtrls.h"
#include "KlCellStyle.h"
#include "KlHeader.h"
#include "KlHintWnd.h"
#include "KlList.h"
#include "KlScrollBar.h"
#include "KlTreeRows.h"

class TCustomKlTree;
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
  // The rebuilt background picture (kept for the painter).
  virtual void UpdateBackgroundBitmap() {}
  // Forgets every reference to Item (it is being deleted).
  void ForgetItem(TKlTreeItem* Item);
  int RowsHeight();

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
  TKlTreeInplaceEditor* FEditor = nullptr;
  int FEditSection = -1;
  TTimer* FEditTimer = nullptr;
  TKlTreeItem* FEditItem = nullptr;
  kl::TKlHTMLRender* FRender = nullptr;  // owned by the tree
  TBitmap* FBkgndBitmap = nullptr;
  AnsiString FSearchText;
  bool FEditScrollToggle = false;

 protected:
  void Paint() override;
  void WMSize(TWMSize& Message) override;
  void WMMouseWheel(TWMMouseWheel& Message) override;
  // Hot tracking and hints follow the rows after a scroll.
  void SyntheticMouseMove(POINT ScreenPoint);

 private:
  bool wheelDone_ = false;
};
