// Grids: a custom-drawn grid of cells with fixed rows and columns, and the
// string grid that keeps a text per cell.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Controls.h"

KL_EXCEPTION(EInvalidGridOperation, Exception)
inline constexpr const char* SGridTooLarge = "Grid too large for operation";
inline constexpr const char* SFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char* SFixedRowTooBig = "Fixed row count must be less than row count";
inline constexpr const char* SIndexOutOfRange = "Grid index out of range";

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = TSet<TGridOption, 16>;

enum TGridDrawStateE { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateE, 8>;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  bool operator==(const TGridCoord&) const = default;
};
// Left/Top the first cell, Right/Bottom the last (inclusive).
using TGridRect = TRect;

using TDrawCellEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

// Rows and columns of cells, the first FixedRows and FixedCols staying in
// place while the rest scrolls. Arrow keys, paging and clicks move the
// current cell (Col, Row).
class TCustomGrid : public TCustomControl {
  KL_CLASS_EXTERN(TCustomGrid, TCustomControl)
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  int ColCount() const { return colCount_; }
  void SetColCount(int Value);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int Value);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int Value);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int Value);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int Value);
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int Value);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions Value);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool Value) { defaultDrawing_ = Value; }

  // The current cell.
  int Col() const { return col_; }
  void SetCol(int Value) { MoveCurrent(Value, row_); }
  int Row() const { return row_; }
  void SetRow(int Value) { MoveCurrent(col_, Value); }
  TGridRect Selection() const;
  // The first scrolling row and column shown.
  int TopRow() const { return topRow_; }
  void SetTopRow(int Value);
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int Value);
  int VisibleRowCount();
  int VisibleColCount();
  // The cell's rectangle in client coordinates (empty when it does not show).
  TRect CellRect(int ACol, int ARow);
  // The cell at the client point; (-1, -1) outside the cells.
  TGridCoord MouseCoord(int X, int Y);
  void MouseToCell(int X, int Y, int& ACol, int& ARow);
  void InvalidateCell(int ACol, int ARow);

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;
  void WMSize(TWMSize& Message) override;
  virtual void WMGetDlgCode(TMessage& Message);
  void WMHScroll(TWMHScroll& Message) override;
  void WMVScroll(TWMVScroll& Message) override;
  // The cell's look; the base asks OnDrawCell after filling it.
  virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState);
  // The default look's parts: the filled cell, and the focus frame of the current one.
  void DrawCellBackground(const TRect& ARect, TGridDrawState AState);
  void DrawCellFocus(const TRect& ARect, TGridDrawState AState);
  virtual bool SelectCell(int ACol, int ARow);
  // The grid's size changed: descendants resize what they keep per cell.
  virtual void SizeChanged(int OldColCount, int OldRowCount) {
    (void)OldColCount;
    (void)OldRowCount;
  }

 private:
  void MoveCurrent(int ACol, int ARow);
  void ClampScroll();
  void UpdateScrollBars();
  void ScrollTo(bool Vertical, int Code, int Pos);
  int Extent(bool Vertical, int From, int To) const;
  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int gridLineWidth_ = 1;
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor fixedColor_ = clBtnFace;
  TScrollStyle scrollBars_ = ssBoth;
  TBorderStyle borderStyle_ = bsSingle;
  bool defaultDrawing_ = true;
  int col_ = 1;
  int row_ = 1;
  int topRow_ = 1;
  int leftCol_ = 1;
};

class TStringGrid;

// A row or a column of a string grid as a list of strings; it has the grid's
// number of cells, so inserting or deleting is not possible.
class TStringGridStrings : public TStrings {
  KL_CLASS_EXTERN(TStringGridStrings, TStrings)
 public:
  TStringGridStrings(TStringGrid* AGrid, bool AIsRow, int AIndex)
      : grid_(AGrid), isRow_(AIsRow), index_(AIndex) {}
  AnsiString Get(int Index) override;
  int GetCount() override;
  TObject* GetObject(int Index) override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  // Puts S into the first empty cell; -1 when there is none.
  int Add(const AnsiString& S) override;
  // Empties every cell of the row or column.
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;

 private:
  TStringGrid* grid_;
  bool isRow_;
  int index_;
};

// A grid with a text (and an object) per cell, drawn in each cell.
class TStringGrid : public TCustomGrid {
  KL_CLASS_EXTERN(TStringGrid, TCustomGrid)
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  AnsiString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& Value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);
  TStrings* Rows(int Index);
  TStrings* Cols(int Index);

 protected:
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  struct TCell {
    AnsiString text;
    TObject* object = nullptr;
  };
  void CheckCell(int ACol, int ARow) const;
  std::vector<std::vector<TCell>> cells_;  // [row][col]
  std::map<int, std::unique_ptr<TStringGridStrings>> rows_;
  std::map<int, std::unique_ptr<TStringGridStrings>> cols_;
};
