// What a tree item and the item collection ask of the tree that owns them.
// The tree control implements this interface; items reach their tree only
// through it, so the item code does not depend on the window classes.
#pragma once

#include <windows.h>

#include <exception>

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "KlFieldTypes.h"
#include "KlList.h"
#include "Types.h"
#include "Variants.h"

class TKlTreeItem;
class TKlCellStyle;
// The parsed form of an HTML caption. Only the tree's caption renderer makes,
// fills and destroys it; items merely keep references.
namespace kl {
class TKlHTMLData;
}
using kl::TKlHTMLData;

// The kind of change DoItemChange reports.
enum TItemChangeMode { icmText, icmState, icmCheckState };

enum TSortModes { smNone, smAdd, smClick, smAddClick };
enum TSortTypes {
  stCustom,
  stText,
  stNumber,
  stFloating,
  stDateTime,
  stDate,
  stTime,
  stBoolean,
  stCurrency
};
enum TSortDirs { sdAscend, sdDescend };
enum TVirtualityLevel { vlNone, vlTextAndStyles };

// The font and colour a render data object starts from before a caption is
// parsed into it.
struct TKlHTMLDataFormat {
  TFontStyles Style;
  AnsiString FontName;
  int FontSize = 0;
  TFontCharset Charset = DEFAULT_CHARSET;
  TColor Color = clWindowText;
};

// The tree view's caption renderer, as far as items use it.
class IKlHTMLDataRenderer {
 public:
  virtual TKlHTMLData* CreateData() = 0;
  virtual void DestroyData(TKlHTMLData* Data) = 0;
  // Sets the data's default font and colour from Format, then parses Text
  // into it with no maximum width and no word wrap.
  virtual void PrepareToData(TKlHTMLData* Data, const WideString& Text,
                             const TKlHTMLDataFormat& Format) = 0;

 protected:
  ~IKlHTMLDataRenderer() = default;
};

class IKlTreeHost;

// Opens the tree's update bracket for the scope and closes it on every path.
class TKlTreeUpdateBracket {
 public:
  explicit TKlTreeUpdateBracket(IKlTreeHost* Host);
  // The outermost end lays out, which may move the tree's parts: a step of
  // the tree, as code outside it asked. A tree a handler freed meanwhile is
  // not touched again.
  ~TKlTreeUpdateBracket() noexcept(false);
  TKlTreeUpdateBracket(const TKlTreeUpdateBracket&) = delete;
  TKlTreeUpdateBracket& operator=(const TKlTreeUpdateBracket&) = delete;

 private:
  IKlTreeHost* host_;
  const TObject* object_;
  TLiveToken alive_;
  int unwinding_;
};

class IKlTreeHost {
 public:
  // The update bracket: nested SetUpdating(true)/(false) pairs; the
  // outermost end lays out and repaints once.
  virtual void SetUpdating(bool Value) = 0;
  virtual bool IsUpdating() = 0;
  virtual int UpdateCount() = 0;

  // Refresh marks for the end of the bracket.
  virtual void MarkUpdateNeeded() = 0;    // U
  virtual void MarkContentWidth() = 0;    // W: content width unknown
  virtual void MarkRowsStale() = 0;       // H
  virtual void MarkRecountVisible() = 0;  // C
  virtual void MarkRepaintAll() = 0;      // A
  virtual void MarkRepaintRows() = 0;     // R
  virtual void SetSortPending() = 0;
  virtual void SetColumnsAutoSizePending() = 0;
  // Recomputes the content width at once (outside a bracket).
  virtual void CalcTreeWidth() = 0;

  // Event dispatchers.
  virtual void DoItemChange(TKlTreeItem* Item, TItemChangeMode ChangeMode) = 0;
  virtual void DoItemExpanding(TKlTreeItem* Item, bool& CanProcess) = 0;
  virtual void DoItemCollapsing(TKlTreeItem* Item, bool& CanProcess) = 0;
  virtual void DoItemExpand(TKlTreeItem* Item) = 0;
  virtual void DoItemCollapse(TKlTreeItem* Item) = 0;
  virtual void DoItemSelectedChange(TKlTreeItem* Item) = 0;
  virtual void DoItemDeletion(TKlTreeItem* Item) = 0;
  virtual void DoItemSave(TKlTreeItem* Item, TStream* Stream) = 0;
  virtual void DoItemLoad(TKlTreeItem* Item, TStream* Stream) = 0;
  // A cell style stored by the application's own handlers; the Has... tell
  // whether a handler is assigned.
  virtual bool HasCellStyleSave() = 0;
  virtual void DoCellStyleSave(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) = 0;
  virtual bool HasCellStyleLoad() = 0;
  virtual void DoCellStyleLoad(TKlTreeItem* Item, TStream* Stream, TKlCellStyle* Style) = 0;
  virtual void DoSortBegin() = 0;
  virtual void DoSortEnd() = 0;
  // OnCompareItems: negative when Item1 belongs before Item2; 0 without a
  // handler.
  virtual int DoCompareItems(TKlTreeItem* Item1, TKlTreeItem* Item2) = 0;

  // Virtual mode: the tree supplies what items do not keep.
  virtual WideString DoVirtualTextNeeded(TKlTreeItem* Item, int SectionIndex) = 0;
  virtual WideString DoVirtualHintNeeded(TKlTreeItem* Item) = 0;
  virtual void DoVirtualValueNeeded(TKlTreeItem* Item, int SectionIndex, int VarType,
                                    Variant& Value) = 0;

  // The size a cell needs; SectionIndex -1 is the main text without columns.
  virtual TSize MeasureCell(TKlTreeItem* Item, int SectionIndex) = 0;
  virtual int CompareItemValues(TKlTreeItem* Item1, TKlTreeItem* Item2, int SortMode,
                                TSortTypes SortType, int SectionIndex) = 0;
  virtual void AutoSizeColumn(int SectionIndex) = 0;
  virtual void AutoSizeAllColumns() = 0;
  virtual TSortTypes FieldTypeToSortType(TKlFieldType FieldType) = 0;

  // Focus and selection.
  virtual TKlTreeItem* GetItemFocused() = 0;
  virtual void SetItemFocused(TKlTreeItem* Value) = 0;
  virtual void DoSetFocused(TKlTreeItem* Value, bool Forced) = 0;
  virtual void SetSelected(TKlTreeItem* Value) = 0;  // the selection anchor
  virtual int GetSelectedCount() = 0;
  virtual void ApplyFilterVisibility() = 0;
  // The items of the selection list, in selection order (owned by the tree).
  virtual TKlList* SelectedList() = 0;
  virtual void SetSelectionChanged() = 0;
  // While the counter is above 0 the focus and selection may move off
  // deleted items without OnChanging and OnItemFocused.
  virtual void BeginEventSuppression() = 0;
  virtual void EndEventSuppression() = 0;

  // The view: its on-screen rows, their rectangles and its window.
  virtual int RowIndexOf(TKlTreeItem* Item) = 0;           // position in the rows, -1 when absent
  virtual TRect ViewItemRect(int RowIndex) = 0;            // in the view's coordinates
  virtual void InvalidateViewRect(const TRect& Rect) = 0;  // background erased
  virtual void UpdateView() = 0;                           // paints pending invalid areas now
  virtual TKlTreeItem* ViewSelected() = 0;
  virtual void SetViewSelected(TKlTreeItem* Value) = 0;
  virtual int LeftPosition() = 0;
  virtual IKlHTMLDataRenderer* Renderer() = 0;
  // The view forgets an item that is being deleted: the items it keeps for
  // the edit timer, the deferred selection and hot tracking, and a running
  // in-place edit of it, which is cancelled.
  virtual void ViewForgetItem(TKlTreeItem* Item) = 0;
  // Takes the item off the view's on-screen rows.
  virtual void RemoveRow(TKlTreeItem* Item) = 0;
  // The number of shown items (not hidden by the filter, all ancestors
  // expanded).
  virtual int VisibleCount() = 0;

  // The header's sections (columns).
  virtual int SectionCount() = 0;
  virtual int SectionLeft(int SectionIndex) = 0;
  virtual int SectionRight(int SectionIndex) = 0;
  virtual TKlFieldType SectionFieldType(int SectionIndex) = 0;
  virtual TKlSSortMode SectionSortMode(int SectionIndex) = 0;

  // Settings.
  virtual bool MultiSelect() = 0;
  virtual bool KeepSelectionWithinLevel() = 0;
  virtual bool MoveFocusOnCollapse() = 0;
  virtual bool AutoExpand() = 0;
  virtual void SetAutoExpand(bool Value) = 0;
  virtual bool DeselectChildrenOnCollapse() = 0;
  virtual bool ShowColumns() = 0;
  virtual bool ShowCheckboxes() = 0;
  virtual bool ShowImages() = 0;
  virtual bool ShowEmptyImages() = 0;
  virtual int MainTreeColumn() = 0;
  virtual TSortModes SortMode() = 0;
  virtual int SortSection() = 0;
  virtual TSortTypes SortType() = 0;
  virtual TSortDirs SortDir() = 0;
  // Above 0 while a sort runs: moves made meanwhile ask for no other sort.
  virtual int SortLockCount() = 0;
  virtual void SetSortLockCount(int Value) = 0;
  virtual bool FilteredVisibility() = 0;
  virtual bool AdjustMultilineHeight() = 0;
  virtual TVirtualityLevel VirtualityLevel() = 0;
  virtual int LineHeight() = 0;
  virtual TFont* Font() = 0;
  virtual TColor TextColor() = 0;
  virtual int MultilineCount() = 0;
  virtual void SetMultilineCount(int Value) = 0;
  virtual int HiddenCount() = 0;
  virtual void SetHiddenCount(int Value) = 0;

  // The list of all items in display order, owned by the tree.
  virtual TKlList* AllItems() = 0;
  // The tree is being read from a stored form / being destroyed.
  virtual bool IsLoading() = 0;
  virtual bool IsDestroying() = 0;

 protected:
  ~IKlTreeHost() = default;
};

inline TKlTreeUpdateBracket::TKlTreeUpdateBracket(IKlTreeHost* Host)
    : host_(Host),
      object_(dynamic_cast<const TObject*>(Host)),
      alive_(object_),
      unwinding_(std::uncaught_exceptions()) {
  if (host_) host_->SetUpdating(true);
}
inline TKlTreeUpdateBracket::~TKlTreeUpdateBracket() noexcept(false) {
  if (!host_ || (object_ && !alive_)) return;
  if (!object_) {
    host_->SetUpdating(false);
  } else if (std::uncaught_exceptions() > unwinding_) {
    // Another exception passes: the tree's freeing ends nothing more.
    try {
      RunStep(object_, [&] { host_->SetUpdating(false); });
    } catch (const EControlFreed&) {
    }
  } else {
    RunStep(object_, [&] { host_->SetUpdating(false); });
  }
}
