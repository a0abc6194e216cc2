// The table view's customization form: a small tool window beside the grid
// listing the columns that are hidden (and may be shown again), from which a
// column is dragged back into the header panel or the group-by box, and onto
// which a header is dragged to hide it. The controller shows and frees it
// (Customization).
#pragma once

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "kxGridTableView.h"

class TkxGridTableCustomizationForm;

// A list of a view's items drawn as column headers; a drag that leaves the
// pressed item starts the grid's item moving.
class TkxCustomGridTableItemsListBox : public TListBox {
  KL_CLASS_EXTERN(TkxCustomGridTableItemsListBox, TListBox)
 public:
  explicit TkxCustomGridTableItemsListBox(TComponent* AOwner);
  ~TkxCustomGridTableItemsListBox() override;

  // New virtual operations, in slot order.
  // The hit test of the remembered item, as the grid's drag objects take it.
  virtual TkxCustomGridHitTest* CreateHitTest() = 0;
  // Rebuilds the list from the view.
  virtual void RefreshItems();

  // The form's controller and view (nil outside a customization form).
  TkxGridTableCustomizationForm* Form() const;
  TkxGridTableController* Controller() const;
  TkxGridTableView* GridView() const;
  TkxCustomLookAndFeelPainterClass LookAndFeelPainter() const;
  TkxCanvas* GridCanvas() const { return gridCanvas_; }
  // The item a drag would take: pressed and not yet dragged (-1 for none).
  int DraggingItemIndex() const { return draggingItemIndex_; }
  // Draws item AIndex as a header in R of ACanvas (the drag image uses it too).
  void PaintItem(TkxCanvas* ACanvas, int AIndex, const TRect& R, bool ASelected);
  // "Qq" in the form's font, the header edges twice and 4.
  int CalculateItemHeight();

  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  // Esc ends the grid's drag.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  // Starts the grid's moving of the remembered item.
  void BeginDragging();
  // No border of its own: a sunken inner edge one pixel wide.
  bool DrawsOwnEdge() const { return BorderStyle() == bsNone; }

 private:
  TkxCanvas* gridCanvas_ = nullptr;
  int draggingItemIndex_ = -1;
  TPoint mouseDownPos_;
};

// The columns a user has hidden: neither visible nor Hidden, by caption.
class TkxGridTableColumnsListBox : public TkxCustomGridTableItemsListBox {
  KL_CLASS_EXTERN(TkxGridTableColumnsListBox, TkxCustomGridTableItemsListBox)
 public:
  using TkxCustomGridTableItemsListBox::TkxCustomGridTableItemsListBox;
  TkxCustomGridHitTest* CreateHitTest() override;
  void RefreshItems() override;
};

class TkxGridTableCustomizationForm : public TForm {
  KL_CLASS_META_EXTERN(TkxGridTableCustomizationForm, TForm, TkxGridTableCustomizationFormMeta)
 public:
  // How often the form follows the application and the grid.
  static constexpr unsigned TimerInterval = 100;

  explicit TkxGridTableCustomizationForm(TComponent* AOwner);
  explicit TkxGridTableCustomizationForm(TkxGridTableController* AController);
  // The controls come from virtual operations, so after the constructors.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // New virtual operations, in slot order.
  virtual void CalculateConsts();
  virtual void CreateControls();
  virtual TRect GetColumnsListBoxBounds();
  virtual TComponentClass GetColumnsListBoxClass();
  virtual TRect GetContentBounds();
  virtual TRect GetPageControlBounds();
  virtual void InitPageControl();
  // The lists follow the view's items.
  virtual void RefreshData();

  TkxGridTableController* Controller() const { return controller_; }
  TkxGridTableView* GridView() const;
  TPageControl* PageControl() const { return pageControl_; }
  TTabSheet* ColumnsPage() const { return columnsPage_; }
  TkxCustomGridTableItemsListBox* ColumnsListBox() const { return columnsListBox_; }
  TTimer* Timer() const { return timer_; }
  // The text height of "Qq" by six, and twice that.
  int Offset() const { return offset_; }
  int DoubleOffset() const { return doubleOffset_; }
  // Brings the columns page to the front when its tab shows.
  void ActivateColumnsPage();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;

 private:
  void TimerHandler(TObject* Sender);

  TkxGridTableController* controller_ = nullptr;
  TPageControl* pageControl_ = nullptr;
  TTabSheet* columnsPage_ = nullptr;
  TkxCustomGridTableItemsListBox* columnsListBox_ = nullptr;
  TTimer* timer_ = nullptr;
  int offset_ = 0;
  int doubleOffset_ = 0;
};
