// The abstract tree list: a tree of nodes shown as rows under a header of
// bands and columns. The control owns the node tree, the focus, the scroll
// position, the mouse and editing state, the option bits and the metrics; it
// knows nothing of columns as objects: every question about bands, columns
// and cell data goes through virtual operations that the column-aware and
// the dataset-bound descendants answer.
//
// A node stores almost nothing of its own; its texts, values and images are
// asked of the owner. Nodes are made through the owner's CreateNode and freed
// with Free, which frees the subtree and reports the deletion while the node
// is still whole (its BeforeDestruction, not its destructor, does the work).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Bitmaps.h"
#include "ImgList.h"
#include "ktContainer.h"

class TStrings;

namespace kt {

class TCustomktTreeList;
class TktTreeListNode;

KL_EXCEPTION(EInvalidktTreeListOperation, Exception)
// Ends, silently, the path of a tree list that a handler freed where its
// caller cannot stop by itself: a row's height is asked from so many places
// of the layout that none of them could go on with the answer.
KL_EXCEPTION(EktTreeListGone, EAbort)

enum TktTreeListNodeAttachMode : uint8_t {
  tlamAdd,
  tlamAddFirst,
  tlamAddChild,
  tlamAddChildFirst,
  tlamInsert
};
KL_ENUM_INFO(TktTreeListNodeAttachMode, "tlamAdd", "tlamAddFirst", "tlamAddChild",
             "tlamAddChildFirst", "tlamInsert")

enum TktLookAndFeel : uint8_t { lfStandard, lfFlat, lfUltraFlat };
KL_ENUM_INFO(TktLookAndFeel, "lfStandard", "lfFlat", "lfUltraFlat")
enum TktTreeListPaintStyle : uint8_t { psStandard, psOutlook };
KL_ENUM_INFO(TktTreeListPaintStyle, "psStandard", "psOutlook")
enum TktTreeLineStyle : uint8_t { tlSolid, tlDot };
KL_ENUM_INFO(TktTreeLineStyle, "tlSolid", "tlDot")
enum TktGridBandFixed : uint8_t { bfNone, bfLeft, bfRight };
KL_ENUM_INFO(TktGridBandFixed, "bfNone", "bfLeft", "bfRight")
enum TktTreeListColumnSort : uint8_t { csNone, csDown, csUp };
KL_ENUM_INFO(TktTreeListColumnSort, "csNone", "csDown", "csUp")

// The mouse and editing state.
enum TktTreeListState : uint8_t {
  tsNone,
  tsColumnSizing,
  tsEditing,
  tsColumnDragging,
  tsColumnDown,
  tsNodeDragging,
  tsNodeDown,
  tsHeaderIndicatorDown,
  tsBandSizing,
  tsBandDragging,
  tsBandDown,
  tsBandIndicatorDown,
  tsBandPanelSizing,
  tsHeaderPanelSizing,
  tsRowSizing,
  tsHeaderButtonDown,
  tsBottomButtonDown
};

// What lies under a point.
enum TktTreeListHitCode : uint8_t {
  htNone,
  htColumnHeader,
  htColumnEdge,
  htButton,
  htImage,
  htStateImage,
  htIndent,
  htCell,
  htRowRight,
  htOutside,
  htTopPanel,
  htBandIndicator,
  htBand,
  htBandEdge,
  htHeaderIndicator,
  htRowIndicator,
  htNewItemRow,
  htNodeFooter,
  htFooter,
  htBandPanelEdge,
  htHeaderPanelEdge,
  htRowEdge,
  htPreview,
  htBottomPanel
};

struct TktTreeListHitInfo {
  TPoint Point;
  int Band = -1;
  int Column = -1;
  TktTreeListNode* Node = nullptr;
  int Row = -1;
  int Footer = -1;
  TktTreeListHitCode Code = htNone;
};

// The hot-tracked cell: node, column and the kind of part under the mouse.
struct TktTreeListHotTrackInfo {
  TktTreeListNode* Node = nullptr;
  int Column = -1;
  TktTreeListHitCode Kind = htNone;
};

// The option bits of Options and OptionsEx.
enum : uint32_t {
  ktoColumnSizing = 1u << 0,
  ktoColumnMoving = 1u << 1,
  ktoEditing = 1u << 2,
  ktoTabs = 1u << 3,
  ktoTabThrough = 1u << 4,
  ktoRowSelect = 1u << 5,
  ktoMultiSelect = 1u << 6,
  ktoImmediateEditor = 1u << 7,
  ktoPreview = 1u << 8,
  ktoDrawEndEllipsis = 1u << 9,
  ktoAutoWidth = 1u << 10,
  ktoSelectAcrossLevels = 1u << 11,
  ktoExtCustomizing = 1u << 12,
  ktoHideFocusRect = 1u << 13,
  ktoAutoSort = 1u << 14,
  ktoCaseInsensitive = 1u << 15,
  ktoStoreToRegistry = 1u << 16,
  ktoStoreToIniFile = 1u << 17,
};
enum : uint32_t {
  ktxInvertSelect = 1u << 0,
  ktxUseBitmap = 1u << 1,
  ktxBandHeaderWidth = 1u << 2,
  ktxAutoCalcPreviewLines = 1u << 3,
  ktxBandSizing = 1u << 4,
  ktxBandMoving = 1u << 5,
  ktxHorzThrough = 1u << 6,
  ktxVertThrough = 1u << 7,
  ktxReserved8 = 1u << 8,
  ktxEnterThrough = 1u << 9,
  ktxEnterShowEditor = 1u << 10,
  ktxFullSizing = 1u << 11,
  ktxDragScroll = 1u << 12,
  ktxDragExpand = 1u << 13,
  ktxDragCollapse = 1u << 14,
  ktxRowAutoHeight = 1u << 15,
  ktxShowHourGlass = 1u << 16,
  ktxBandButtonClicking = 1u << 17,
  ktxBandPanelSizing = 1u << 18,
  ktxHeaderButtonClicking = 1u << 19,
  ktxHeaderPanelSizing = 1u << 20,
  ktxRowSizing = 1u << 21,
  ktxMultiSort = 1u << 22,
  ktxReserved23 = 1u << 23,
  ktxShowButtonAlways = 1u << 24,
  ktxAutoHeaderPanelHeight = 1u << 25,
  ktxKeepColumnWidth = 1u << 26,
  ktxAnsiSort = 1u << 27,
  ktxMouseScroll = 1u << 28,
  ktxAutoSearch = 1u << 29,
  ktxHotTrack = 1u << 30,
  ktxAutoCopySelectedToClipboard = 1u << 31,
};
inline constexpr uint32_t ktDefaultOptions = 0x37;
inline constexpr uint32_t ktDefaultOptionsEx = 0x303E;

// The window timers of the tree list.
enum : UINT_PTR {
  // Auto-scroll while dragging headers or nodes, or pressing beyond the rows.
  ktTimerAutoScroll = 1,
  // The delayed editor start after a click on the focused cell.
  ktTimerEditorShow = 2,
  // A drag resting over a node expands it.
  ktTimerExpandNode = 101,
  // The bottom panel button's hint: shown, then hidden.
  ktTimerBottomHintShow = 110,
  ktTimerBottomHintHide = 111,
};

using TTLExpandedEvent = TEvent<void(TObject* Sender, TktTreeListNode* Node)>;
using TTLExpandingEvent = TEvent<void(TObject* Sender, TktTreeListNode* Node, bool& Allow)>;
using TTLChangeNodeEvent =
    TEvent<void(TObject* Sender, TktTreeListNode* OldNode, TktTreeListNode* Node)>;
using TTLChangeColumnEvent = TEvent<void(TObject* Sender, TktTreeListNode* Node, int Column)>;
using TktTLCanNodeSelected = TEvent<void(TObject* Sender, TktTreeListNode* ANode, bool& Allow)>;
using TktTLCompareEvent =
    TEvent<void(TObject* Sender, TktTreeListNode* Node1, TktTreeListNode* Node2, int& Compare)>;
using TktTLHotTrackNode =
    TEvent<void(TObject* Sender, const TktTreeListHotTrackInfo& AHotTrackInfo, TCursor& ACursor)>;

// --- nodes ----------------------------------------------------------------------------

class TktTreeListNodeMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TktTreeListNode* Create(TCustomktTreeList* Owner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TktTreeListNode* Create(TCustomktTreeList* Owner) const override { return ::Create<C>(Owner); }
  };
};
using TktTreeListNodeClass = const TktTreeListNodeMeta*;

// One row of the tree. Invariants: a node is in exactly one list (its
// parent's child list or the owner's root list) and Parent agrees with it; a
// parent whose last child left has no child list; Level is the number of
// ancestors.
class TktTreeListNode : public TObject {
  KL_CLASS_META_EXTERN(TktTreeListNode, TObject, TktTreeListNodeMeta)
 public:
  // EInvalidktTreeListOperation "Invalid Owner TktTreeListNode" without an owner.
  explicit TktTreeListNode(TCustomktTreeList* AOwner);
  ~TktTreeListNode() override;
  void BeforeDestruction() override;
  // Nodes come from slabs of many (see ktTreeListNode.cpp).
  static void* operator new(size_t Size);
  static void operator delete(void* Block, size_t Size) noexcept;

  void* Data = nullptr;    // the application's; never read by the tree list
  int RowHeightCache = 0;  // 0: not computed
  unsigned RowLineCountCache = 0;
  // The tree's row height generation the two caches were stored in: a
  // stored height counts only while the generation stands.
  uint64_t RowHeightGeneration = 0;

  TCustomktTreeList* Owner() const { return owner_; }
  TktTreeListNode* Parent() const { return parent_; }
  bool Deleting() const { return deleting_; }
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool Value);
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool Value);

  TktTreeListNode* AddChild() { return InsertChild(nullptr); }
  TktTreeListNode* InsertChild(TktTreeListNode* Before);
  void MoveTo(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode);
  // MoveTo without moving the focus or making the node visible, for moves
  // that rebuild a tree (the display lists follow when the update lock ends).
  void InternalMove(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode);
  bool CanMove(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode);
  void DeleteChildren();

  int Count() const { return children_ ? static_cast<int>(children_->size()) : 0; }
  TktTreeListNode* Items(int Index) const;
  int IndexOf(TktTreeListNode* Child) const;
  int Index() const;
  TktTreeListNode* GetFirstChild() const { return Items(0); }
  TktTreeListNode* GetLastChild() const { return Items(Count() - 1); }
  TktTreeListNode* GetNextSibling() const;
  TktTreeListNode* GetPrevSibling() const;
  TktTreeListNode* GetNext() const;
  TktTreeListNode* GetPrev() const;
  TktTreeListNode* GetNextVisible() const;
  TktTreeListNode* GetPriorVisible() const;
  TktTreeListNode* GetPriorParentNode() const;
  TktTreeListNode* GetLastExpandedDescendant();
  bool HasAsParent(const TktTreeListNode* Node) const;
  int Level() const;
  bool IsLast() const;
  bool IsVisible() const;
  int AbsoluteIndex() const;

  void Expand(bool Recurse);
  void Collapse(bool Recurse);

  bool Focused() const;
  void SetFocused(bool Value);
  bool Selected() const;
  void SetSelected(bool Value);
  int ImageIndex();
  int SelectedIndex();
  void SetSelectedIndex(int Value);
  int StateIndex();
  AnsiString Strings(int Index);
  void SetStrings(int Index, const AnsiString& Value);
  Variant Values(int Index);
  void MakeVisible();

 private:
  friend class TCustomktTreeList;
  // The list this node is in: the parent's children or the owner's roots.
  std::vector<TktTreeListNode*>& Siblings() const;
  // Takes the node out of its list; a parent left without children gets its
  // HasChildren from the owner and is collapsed without events.
  void Unlink(bool FromRoots);
  void Relink(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode);
  void SetExpandedTree(bool Value, bool Recurse);
  void ExpandTree(bool Value, bool Recurse);

  TCustomktTreeList* owner_;
  TktTreeListNode* parent_ = nullptr;
  std::unique_ptr<std::vector<TktTreeListNode*>> children_;
  bool deleting_ = false;
  bool expanded_ = false;
  bool hasChildren_ = false;
  // Where the node was last found in its list: Index searches outwards
  // from there, so a walk along the siblings costs a step a node. (In the
  // room the flags leave: the node keeps its size.)
  mutable int indexHint_ = 0;
  // Where the node last stood in the tree's display order: a walk along the
  // displayed rows finds each next one at once (checked before it is used).
  mutable int displayHint_ = -1;
  // The text the node was last sorted by under the locale and the locale's
  // key of it: a sort after a reload that left the text asks the locale
  // nothing. Made at the first such sort, in one block of the size the two
  // take: every node of a large tree keeps one.
  class TLocaleKey {
   public:
    static std::unique_ptr<TLocaleKey> Make(std::string_view Text, std::string_view Key);
    std::string_view Text() const { return {Chars(), textSize_}; }
    std::string_view Key() const { return {Chars() + textSize_, keySize_}; }
    // The text is a node's, which may be an account's: wiped before it goes.
    ~TLocaleKey();
    static void operator delete(void* Block) { ::operator delete(Block); }

   private:
    TLocaleKey(uint32_t TextSize, uint32_t KeySize) : textSize_(TextSize), keySize_(KeySize) {}
    const char* Chars() const { return reinterpret_cast<const char*>(this + 1); }
    uint32_t textSize_, keySize_;
  };
  std::unique_ptr<TLocaleKey> localeKey_;
};

// Levels of many nodes at once: each ancestor is walked once however many of
// the nodes share it, so a deep chain costs its length, not its square.
std::vector<int> NodeLevels(const std::vector<TktTreeListNode*>& Nodes);
// The nodes of Nodes below none of the others, in the order given; linear in
// the nodes and their ancestors.
std::vector<TktTreeListNode*> TopmostNodes(const std::vector<TktTreeListNode*>& Nodes);

// The record the sort builds per node and sort column.
struct TNodeVariant {
  TktTreeListNode* Node = nullptr;
  Variant Value;
  bool Descending = false;
  TNodeVariant* Next = nullptr;
};

// Tree order: an ancestor first, cousins by their ancestors' indexes.
int TktTreeListNodeCompare(TktTreeListNode* Node1, TktTreeListNode* Node2);
// A total order of values: Empty before Null before every other value; values
// that cannot be compared by the variant rules by their type codes.
int TktTreeListVariantCompare(const Variant& V1, const Variant& V2);
// Two values by the locale's string comparison when the first is a string,
// else as TktTreeListVariantCompare; -1, 0 or 1.
int TktTreeListCompareAnsiValues(const Variant& V1, const Variant& V2);
// Address order, -1, 0 or 1.
int TktTreeListNodeAddressCompare(const void* Node1, const void* Node2);
// The sort comparisons of two records (through OnCompare, with the ANSI
// string comparison, or by plain values); ties go down the chain and finally
// to the owner's CompareNodes.
int TktTreeListCompareWithEvent(TNodeVariant* A, TNodeVariant* B);
int TktTreeListCompareAnsi(TNodeVariant* A, TNodeVariant* B);
int TktTreeListCompareValues(TNodeVariant* A, TNodeVariant* B);

// --- the control ----------------------------------------------------------------------

// The layout of one paint or hit test: areas, bands, header cells and rows.
struct TktTreeListDrawInfo {
  struct Band {
    int position = -1;  // visible band position
    TRect header;       // the band's rectangle in the band panel
    int clipLeft = 0, clipRight = 0;
  };
  struct Cell {
    int column = -1;         // absolute column index
    int visibleColumn = -1;  // position among the visible columns
    int band = -1;           // visible band position
    int row = 0;             // band row
    int position = 0;        // position in the band row
    int rowCount = 1;        // header rows covered
    TRect rect;
    int clipLeft = 0, clipRight = 0;
    bool firstInRow = false, lastInRow = false;
    bool firstOfFirstBand = false, lastOfLastBand = false;
    int drawFlag = 0;
    TRect emptyBelow;  // header left empty below a short last-row cell
  };
  struct EmptyBand {
    int position = -1;
    TRect rect;
    int clipLeft = 0, clipRight = 0;
    bool cutRight = false;
  };
  struct Row {
    TktTreeListNode* node = nullptr;
    bool singleText = false;
    bool selected = false;
    int height = 0;
    int footerCount = 0;
    int footersHeight = 0;
    int indicatorKind = 0;
    int previewLineCount = 0;
    int lineCount = -1;
    int top = 0;
  };
  TRect client, topPanel, bandPanel, bandIndicator, headerPanel, headerIndicator, newItemRow, rows,
      rowIndicator, footer, bottomPanel, fixedLeft, fixedRight, emptyRight, emptyBottom;
  std::vector<Band> bands;
  std::vector<Cell> cells;
  std::vector<EmptyBand> emptyBands;
  std::vector<Row> rowEntries;
  int cellsRight = 0;
  int rowsBottom = 0;
  int firstBandWidth = 0;
  int rowSeparatorWidth = 0;
};

// What a cell painter needs of one cell: colours, font, text and the
// flags of its place in the row. The brush and font belong to the caller.
struct TktTreeListCellViewData {
  TBrush* Brush = nullptr;
  TFont* Font = nullptr;
  TColor BackColor = clWindow;
  TColor TextColor = clWindowText;
  TAlignment Alignment = taLeftJustify;
  AnsiString Text;
  bool Selected = false;
  bool InvertedFrame = false;  // rows framed for InvertSelect: text one pixel lower
  int LeftEdge = 0;            // non-zero: the row's first cell
  int RightEdge = 0;           // non-zero: the row's last cell
  bool MultiLine = false;
  bool EndEllipsis = false;
  TktTreeListNode* Node = nullptr;
  int InvertCount = 0;    // characters of the search match
  bool NoRecord = false;  // a new-item row that shows no record yet
  TColor SelectionColor = clHighlight;
  TBrush* RowBrush = nullptr;
  TColor RowColor = clWindow;
  bool HotTrack = false;
  TRect Bounds;  // the cell inflated by 2
};

// The sizes every part of the layout measures with, recomputed by each
// layout recalculation.
struct TktTreeListMetrics {
  int bandRowCount = 1;
  int headerPanelRowCount = 1;
  int headerMinRowCount = 1;
  bool flat = false;
  bool standardStyle = true;
  int bandTextHeight = 0;
  int bandPanelHeight = 0;
  int headerRowHeight = 0;
  int headerPanelHeight = 0;
  TRect dropArrowsRect;
  int topPanelHeight = 0;
  int indicatorWidth = 0;
  int textHeight = 0;
  int textLineHeight = 0;  // text height + 7
  int rowLineHeight = 0;   // one text line of a row: text height + 3
  int footerHeight = 0;
  int nodeFooterRowHeight = 0;
  int bottomPanelHeight = 0;
  int horzLineStep = 0;
  int imageWidth = 0;
  int imageHeight = 0;
  int stateImageWidth = 0;
  int stateImageHeight = 0;
  int buttonSize = 16;
  int levelIndent = 16;
  int rowHeight = 0;  // computed from the fonts and images
  int newItemRowSeparator = 6;
  int previewLineHeight = 0;
};

class TCustomktTreeList : public TCustomktContainer {
  KL_CLASS_EXTERN(TCustomktTreeList, TCustomktContainer)
 public:
  explicit TCustomktTreeList(TComponent* AOwner);
  ~TCustomktTreeList() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;

  // --- the node tree
  TktTreeListNode* AddNode();
  // From the last root to the first, moves each root to the end of the
  // children of the node ParentOf gives (nil: it stays a root), as the
  // node's InternalMove would one at a time, a move into the root's own
  // subtree refused; the root list is compacted once at the end.
  void InternalMoveRoots(const std::function<TktTreeListNode*(TktTreeListNode*)>& ParentOf);
  // Each node under its parent (a pair of the two), in the order given, as
  // InternalMove does; the roots among them leave the top level together at
  // the end, where one search and erase each would cost the top level's size.
  void InternalMoveNodes(const std::vector<std::pair<TktTreeListNode*, TktTreeListNode*>>& Moves);
  void ClearNodes();
  int Count() const { return static_cast<int>(roots_.size()); }
  TktTreeListNode* Items(int Index) const;
  TktTreeListNode* GetFirstNode() const { return Items(0); }
  int GetCount() const { return Count(); }
  // Objects freed with the nodes by ClearNodes.
  void AddPendingObject(TObject* Object) { pending_.push_back(Object); }
  const std::vector<TObject*>& PendingObjects() const { return pending_; }
  void FullExpand();
  void FullCollapse();

  // --- display numbering
  int GetDisplayedCount();
  int GetNodeNumber(TktTreeListNode* Node);
  TktTreeListNode* GetNodeByNumber(int Number);
  TktTreeListNode* GetLastDisplayedNode() const;
  bool IsIndexCacheValid() const;
  void UpdateIndexCache(TktTreeListNode* Node, bool Removed);

  // --- focus
  TktTreeListNode* GetFocusedNode() const { return focusedNode_; }
  TktTreeListNode* FocusedNode() const { return focusedNode_; }
  int GetFocusedColumnPosition();
  int FocusedColumn() const { return focusedColumn_; }
  void SetFocusedColumnPosition(int Position);
  int GetFocusedNumber();
  TktTreeListNode* TopVisibleNode() const { return topVisibleNode_; }
  int GetTopVisibleNumber();
  void ClearFocusState();
  bool HasFocusInside();
  TktTreeListNode* SelectionAnchor() const { return anchor_; }
  TktTreeListNode* DragNode() const { return dragNode_; }
  TktTreeListNode* FocusedBeforeClick() const { return focusedBeforeClick_; }
  TktTreeListHotTrackInfo HotTrackInfo() const { return hotTrack_; }
  int LeftCoord() const { return leftCoord_; }

  // --- metrics
  const TktTreeListMetrics& Metrics() const { return metrics_; }
  int DefaultRowHeight() const { return defaultRowHeight_; }
  // DefaultRowHeight is stored only while it was set explicitly.
  bool IsDefaultRowHeightStored() const { return defaultRowHeightExplicit_; }
  int NewItemRowHeight() const { return newItemRowHeight_; }
  // The metrics pass; RecalcLayout runs it unless one is already running.
  void RecalcMetrics();
  // Height of "Wg" and width of "0" in Font, measured on the screen.
  static int MeasureTextHeight(TFont* Font);
  static int MeasureTextWidth(TFont* Font, const AnsiString& Text);

  // --- layout of areas, widths, rows and cells
  void CalcAreas(TktTreeListDrawInfo& DrawInfo);
  void CalcDrawInfo(TktTreeListDrawInfo& DrawInfo);
  void FreeDrawInfo(TktTreeListDrawInfo& DrawInfo) { DrawInfo = TktTreeListDrawInfo(); }
  void GetCellRect(TktTreeListNode* Node, int VisibleColumn, TRect& Rect);
  void GetEditorRect(TktTreeListNode* Node, int VisibleColumn, TRect& Rect);
  void GetNodeIndent(TktTreeListNode* Node, int& Indent, int& TextIndent);
  int GetNodeTextWidth(TktTreeListNode* Node);
  int CalcRowHeight(TktTreeListNode* Node, int LineHeight, bool NoCache);
  // Node's height and line count as worked out, kept until RefreshNodes.
  void StoreRowHeight(TktTreeListNode* Node, int Height, unsigned LineCount);
  bool HasStoredRowHeight(const TktTreeListNode* Node) const {
    return Node->RowHeightCache != 0 && Node->RowHeightGeneration == rowHeightGeneration_;
  }
  int GetNodeFooterCount(TktTreeListNode* Node);
  int GetNodeFooterLevel(TktTreeListNode* Node, int Index);
  int GetNodeFooterBelowCount(TktTreeListNode* Node, int Level);
  bool IsRowAutoHeightActive();
  // Widths; bands by visible position, columns by absolute index.
  int GetBandMinWidth(int Band);
  int GetBandNaturalWidth(int Band);
  int GetBandsTotalWidth();
  int GetBandDisplayWidth(int Band);
  int GetRowWidthSum(int Band, int Row);
  int GetRowMinWidthSum(int Band, int Row);
  int GetScrollingWidth();
  TRect GetScrollingRect();
  int GetBandScrollOffset(int Band);
  // The column at a position of a band row (-1: none) and its visible index.
  int GetHeaderColumn(int Band, int Row, int Position);
  int GetHeaderVisibleIndex(int Band, int Row, int Position);
  // Redistribution of widths when a band or column is sized.
  void ResizeBandAutoWidth(int Band, int Width);
  void ResizeColumnAutoWidth(int Band, int Column, int Width);
  void ScaleBandColumns(int Band, int Width);
  void ResizeColumnInBand(int Band, int Column, int Width);
  void FitAutoWidth();
  // Limits of the sizing edges, in client pixels.
  void GetBandSizingLimits(int Band, int& Min, int& Max);
  void GetColumnSizingLimits(int Band, int Row, int Position, int& Min, int& Max);
  void GetRowSizingLimits(TktTreeListNode* Node, int& Min, int& Max);
  int RowLineHeightForSize(TktTreeListNode* Node, int Height);
  int SnapBandPanelEdge(int Position, int* RowCount = nullptr);
  int SnapHeaderPanelEdge(int Position, int* RowCount = nullptr);
  // Row rectangles and repainting.
  void GetNodeRect(TktTreeListNode* Node, TRect& Rect);
  void GetNodeRectToBottom(TktTreeListNode* Node, TRect& Rect);
  void InvalidateRectOf(const TRect& Rect);
  // Repaint one area: the band and header parts at once (they follow a
  // pressed or dragged header), the new-item row with the next paint.
  void InvalidateBandPanel();
  void InvalidateBandIndicator();
  void InvalidateHeaderPanel();
  void InvalidateHeaderIndicator();
  void InvalidateNewItemRow();

  // --- painting
  // Hides what is drawn straight on the screen while the control paints.
  void BeginPaintLock();
  void EndPaintLock();
  int PaintLockCount() const { return paintLock_; }
  // The incremental search as the painters show it.
  bool Searching() const { return searching_; }
  // Whether the incremental search itself is moving the focus.
  bool IsSearchFocusing() const { return searchFocusing_; }
  // Whether a BeginSelection/EndSelection bracket is open.
  bool IsSelectionLocked() const { return selectionLock_ > 0; }
  const AnsiString& SearchText() const { return searchText_; }
  int SearchColumn() const { return searchColumn_; }

  // --- what lies under a point, column positions
  TktTreeListNode* GetNodeAt(int X, int Y);
  // Visible positions count row 0 of every visible band from left to right,
  // then row 1, and so on.
  int GetColumnVisibleIndex(int AbsoluteIndex);
  int GetColumnAbsoluteIndex(int VisiblePosition);
  int GetFocusedAbsoluteColumn();
  int GetVisibleColumnCount();

  // --- focus moves and making things visible
  bool FocusNextNode(bool WholeTree);
  bool FocusPriorNode(bool WholeTree);
  void MakeColumnVisible(int AbsoluteIndex);
  void MakeBandVisible(int VisiblePosition);
  void ResetTopVisibleNode();
  // The top number that shows node Number as the last full row.
  int GetTopForLastPage(int Number);
  void SetTopVisibleNumber(int Number);
  void SetLeftCoord(int Value);

  // --- scrolling by rows and pixels, and the scroll bars
  // Rows that fit in Height from StartNode down (then upward once the nodes
  // run out); Rows counts a last row cut off at the bottom, FullRows does
  // not; both at least 1. Answers the height used.
  int CalcRowsOnPage(TktTreeListNode* StartNode, int Height, int& Rows, int& FullRows);
  // Rows on a page without the cut-off last row (at least 1).
  int GetFullPageRowCount() const { return fullPageRowCount_; }
  // The pixels the rows move when the top number goes down by Delta.
  int ScrollRowsPixels(int Delta);
  // Keeps the last page full and no empty space at the right after a size
  // or layout change.
  void ClampScrollPositions();
  // Drops both scroll bars when each is shown only because of the other.
  void FitScrollBarStyle();
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  // The one-pixel frame of a flat look and the corner between two scroll
  // bars, drawn into DC laid out as the window rectangle.
  void PaintNonClientBorder(HDC DC);

  // --- the in-place editor
  void ShowEditor();
  void ShowEditorChar(char Key);
  void ShowEditorMouse(int X, int Y);
  void ShowEditorMouseUp();
  void HideEditor();
  // As HideEditor, but the focus returns only when the editor had it.
  void CloseEditor();
  void UpdateInplaceEditor(bool Notify);
  void HideInplaceEditor(bool Focus);
  TktInplaceEdit* InplaceEditor() const { return inplaceEditor_; }
  // Posts a modified value of the editor's cell and reports the edit.
  void PostEditValue();
  // The editor forgets its cell and, when active, loads the focused one anew.
  void ResetEditorCell();
  // The cell the editor serves (-1 and nil: none) and the column position
  // it was opened at.
  int EditorCellColumn() const { return editingColumn_; }
  TktTreeListNode* EditorCellNode() const { return editingNode_; }
  int EditorOpenedColumn() const { return editorOpenedColumn_; }
  // Raised by a descendant while it handles its own exit: the editor hosting
  // then neither moves the focus nor re-targets the editor.
  bool ExitMark() const { return exitMark_; }
  void SetExitMark(bool Value) { exitMark_ = Value; }

  // --- incremental search and copying
  bool StartSearch(int Column, const AnsiString& Text);
  void EndSearch();
  void CheckSearchColumn();
  void CopySelectedToClipboard();

  // --- the window timers that only one tree list at a time may run
  enum TSharedTimer { stHeaderScroll, stNodeScroll, stEditorShow };
  // Starts the timer on this control; a control that ran it loses it.
  void StartSharedTimer(TSharedTimer Timer, UINT Elapse);
  void KillSharedTimer(TSharedTimer Timer);
  // The control running the timer, nil when it is off.
  static TCustomktTreeList* SharedTimerOwner(TSharedTimer Timer);

  // --- the click on a node and its release, called by the mouse handling
  // A press on a node area (htImage, htStateImage, htCell, htNewItemRow,
  // htNodeFooter, htPreview) or on htRowIndicator; HadFocus: the control had
  // the focus before the press.
  void NodeMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y,
                     const TktTreeListHitInfo& Hit, bool HadFocus);
  // The release of a press that NodeMouseDown handled.
  void NodeMouseUp(TMouseButton Button, TShiftState Shift, const TktTreeListHitInfo& Hit);
  // A press on a selected node of a multi-selection waits for the release.
  bool PendingCollapse() const { return pendingCollapse_; }
  // A drag keeps the multi-selection.
  void CancelPendingCollapse() { pendingCollapse_ = false; }
  // Raised while a Ctrl or Shift click changes the selection.
  bool ModifierSelecting() const { return modifierSelecting_; }
  bool RangeSelecting() const { return rangeSelecting_; }
  const TPoint& PressPoint() const { return pressPoint_; }
  // How far the mouse moves from a press with its button down before the
  // move is a drag.
  static constexpr int DragThreshold = 5;
  // The wait after a click on the focused cell before its editor opens: it
  // ends at the timer, any key or press, a turn of the wheel, a move past the
  // drag threshold with a button down, a move of the focus and the loss of
  // the keys, and opens the editor only on the cell the click hit.
  void StartEditorShowTimer(bool NewItemRow);
  void KillEditorShowTimer();
  void EditorShowTimerFired();
  // Selected item 0, else the node a descendant remembered.
  TktTreeListNode* GetFirstSelectedNode();

  // --- mouse operations and drag and drop
  void SetMouseState(TktTreeListState State);
  // Draws the inverting line of a sizing drag at its position; drawing it
  // again erases it.
  void DrawSizingLine();
  // Show: saves the screen under the arrows rectangle at the anchor and draws
  // the two drop arrows; hide: puts the saved screen back.
  void DrawDropArrows(bool Show);
  // The drag object of another control's drag over this one (nil: none).
  void SetDragTarget(TDragObject* Value);
  TDragObject* ExternalDragObject() const { return externalDrag_; }
  void InvalidateHotTrack(const TktTreeListHotTrackInfo& Info);
  void ShowBottomButtonHint();
  void HideBottomButtonHint();
  // The auto-scroll, drag-expand and bottom hint timers; false for another id.
  bool HandleMouseTimer(UINT_PTR Id);
  // The sizing line's position and where it started (client pixels).
  int SizingLinePosition() const { return sizingPos_; }
  int SizingLineStart() const { return sizingStart_; }
  // The drop arrows' anchor (screen) and whether they show.
  TPoint ArrowAnchor() const { return arrowAnchor_; }
  bool ArrowsShown() const { return arrowsShown_; }
  TRect ArrowsRect() const { return arrowsRect_; }
  // The dragged band (absolute index) and column (-1: none).
  int DraggedBand() const { return dragBand_; }
  int DraggedColumn() const { return dragColumn_; }
  // Where a dragged column goes: visible band, band row, position in the row
  // and whether a new row opens there.
  struct TDropTarget {
    int Band = -1;
    int Row = 0;
    int Position = 0;
    bool NewRow = false;
  };
  const TDropTarget& ColumnDropTarget() const { return dropTarget_; }
  TDragImageList* HeaderDragImages() const { return dragImages_.get(); }
  TktTreeListNode* DragExpandNode() const { return dragExpandNode_; }
  // The direction of the running auto-scroll: -1 left or up, 1 right or down.
  int HorzScrollDirection() const { return horzScrollDirection_; }
  int VertScrollDirection() const { return vertScrollDirection_; }
  // The device context standing for the screen, for the sizing line and the
  // drop arrows; a test hands a memory context instead.
  virtual HDC GetScreenDC();
  virtual void ReleaseScreenDC(HDC DC);

  // --- rows measured in text lines and group footer rectangles
  void GetNodeFooterRect(TktTreeListNode* Node, int FooterIndex, TRect& Rect,
                         const TktTreeListDrawInfo& DrawInfo, int RightInset, int RowsTop);

  // --- update lock and selection bracket
  void BeginUpdate();
  void EndUpdate();
  bool Locked() const { return updateLock_ > 0; }
  // Counts the nodes taken out of their lists (every move and every freed
  // node): while it stands, the nodes known earlier live on under the same
  // ancestors.
  unsigned NodeUnlinks() const { return nodeUnlinks_; }
  // Entries of sibling lists looked at so far to find a node's place in its
  // list (its Index, and so its next and previous sibling).
  long long SiblingSearchSteps() const { return siblingSearchSteps_; }
  // Searches of the display-order index by a node's address so far.
  long long IndexSearches() const { return indexSearches_; }
  // Calls of the locale's string order the sorts made so far: one per sort
  // key, one per comparison of values without keys.
  long long LocaleSortCalls() const { return localeCalls_; }
  // Sort keys the nodes were given so far (made or made again).
  long long LocaleKeysMade() const { return localeKeysMade_; }
  // Node texts written so far.
  long long NodeTextWrites() const { return nodeTextWrites_; }
  // The outermost EndUpdate released the lock.
  virtual void UpdateUnlocked() {}
  TktTreeListState State() const { return state_; }
  bool IsClearing() const { return clearing_; }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  // Counts what the paths working in the control lose from under them: a
  // column that goes, the data under a bound control that closes or goes
  // (its nodes go with it). The family's guard compares it.
  unsigned LostCount() const { return lostCount_; }
  void NoteLost() { ++lostCount_; }

  // --- properties
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t Value);
  uint32_t OptionsEx() const { return optionsEx_; }
  void SetOptionsEx(uint32_t Value);
  TColor ArrowsColor() const { return arrowsColor_; }
  bool AutoExpandOnSearch() const { return autoExpandOnSearch_; }
  TColor AutoSearchColor() const { return autoSearchColor_; }
  TColor AutoSearchTextColor() const { return autoSearchTextColor_; }
  TColor BandColor() const { return bandColor_; }
  void SetBandColor(TColor Value);
  TFont* BandFont() const { return bandFont_.get(); }
  void SetBandFont(TFont* Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  int CustomizingRowCount() const { return customizingRowCount_; }
  void SetCustomizingRowCount(int Value);
  bool DblClkExpanding() const { return dblClkExpanding_; }
  void SetDblClkExpanding(bool Value) { dblClkExpanding_ = Value; }
  TColor FixedBandLineColor() const { return fixedBandLineColor_; }
  void SetFixedBandLineColor(TColor Value);
  int FixedBandLineWidth() const { return fixedBandLineWidth_; }
  void SetFixedBandLineWidth(int Value);
  TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(TColor Value);
  int GrIndicatorWidth() const { return grIndicatorWidth_; }
  TColor GroupNodeColor() const { return groupNodeColor_; }
  void SetGroupNodeColor(TColor Value);
  TColor GroupNodeTextColor() const { return groupNodeTextColor_; }
  void SetGroupNodeTextColor(TColor Value);
  TColor HeaderColor() const { return headerColor_; }
  void SetHeaderColor(TColor Value);
  TFont* HeaderFont() const { return headerFont_.get(); }
  void SetHeaderFont(TFont* Value);
  bool HideFocusRect() const { return hideFocusRect_; }
  void SetHideFocusRect(bool Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  TColor HideSelectionColor() const { return hideSelectionColor_; }
  void SetHideSelectionColor(TColor Value);
  TColor HideSelectionTextColor() const { return hideSelectionTextColor_; }
  void SetHideSelectionTextColor(TColor Value);
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor Value);
  TColor HighlightTextColor() const { return highlightTextColor_; }
  void SetHighlightTextColor(TColor Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* Value);
  int IndentDesc() const { return indentDesc_; }
  void SetIndentDesc(int Value);
  const AnsiString& IniFileName() const { return iniFileName_; }
  void SetIniFileName(const AnsiString& Value) { iniFileName_ = Value; }
  const AnsiString& IniSectionName() const { return iniSectionName_; }
  void SetIniSectionName(const AnsiString& Value) { iniSectionName_ = Value; }
  const AnsiString& RegistryPath() const { return registryPath_; }
  void SetRegistryPath(const AnsiString& Value) { registryPath_ = Value; }
  TktLookAndFeel LookAndFeel() const { return lookAndFeel_; }
  void SetLookAndFeel(TktLookAndFeel Value);
  int MaxRowLineCount() const { return maxRowLineCount_; }
  void SetMaxRowLineCount(int Value);
  TktTreeListPaintStyle PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(TktTreeListPaintStyle Value);
  TFont* PreviewFont() const { return previewFont_.get(); }
  void SetPreviewFont(TFont* Value);
  int PreviewLines() const { return previewLines_; }
  void SetPreviewLines(int Value);
  int RowSeparatorLineWidth() const { return rowSeparatorLineWidth_; }
  void SetRowSeparatorLineWidth(int Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  bool ShowBands() const { return showBands_; }
  void SetShowBands(bool Value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool Value);
  bool ShowFooter() const { return showFooter_; }
  void SetShowFooter(bool Value);
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool Value);
  bool ShowHeader() const { return showHeader_; }
  void SetShowHeader(bool Value);
  bool ShowHiddenInCustomizeBox() const { return showHiddenInCustomizeBox_; }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool Value);
  bool ShowNewItemRow() const { return showNewItemRow_; }
  void SetShowNewItemRow(bool Value);
  bool ShowPreviewGrid() const { return showPreviewGrid_; }
  void SetShowPreviewGrid(bool Value);
  // Always true in the Outlook paint style.
  bool ShowRoot() const { return showRoot_ || paintStyle_ == psOutlook; }
  void SetShowRoot(bool Value);
  bool SimpleCustomizeBox() const { return simpleCustomizeBox_; }
  void SetSimpleCustomizeBox(bool Value) { simpleCustomizeBox_ = Value; }
  TColor TreeLineColor() const { return treeLineColor_; }
  void SetTreeLineColor(TColor Value);
  TktTreeLineStyle TreeLineStyle() const { return treeLineStyle_; }
  void SetTreeLineStyle(TktTreeLineStyle Value);
  unsigned WaitForExpandNodeTime() const { return waitForExpandNodeTime_; }
  void SetWaitForExpandNodeTime(unsigned Value) { waitForExpandNodeTime_ = Value; }
  bool ShowIndicator() const { return showIndicator_; }
  void SetShowIndicator(bool Value);
  TCustomImageList* IndicatorImages() const;
  // Shared by every tree list: the screen saved under the drop arrows and the
  // expand buttons drawn by the layout recalculation.
  static TBitmap* ArrowsBackground();
  static TBitmap* PlusButtonBitmap();
  static TBitmap* MinusButtonBitmap();
  // Draws the two 12 x 12 expand-button bitmaps in the current system colours.
  static void BuildButtonBitmaps();

  // --- virtual operations, in the order later controls override them
  virtual void CancelMouseOperation();
  virtual void CreateNodeDragImage();
  virtual bool AcquireFocus() { return true; }
  virtual void NodeInserted(TktTreeListNode* Node);
  virtual void LayoutChanged() {}
  virtual bool IsDblClickAllowed() { return true; }
  virtual bool GetNodeHasChildren(TktTreeListNode* Node) { return Node->Count() != 0; }
  virtual void ClearHeaderCache() {}
  virtual void ClearVisibleNodeLists();
  // Forgets every node's stored height, at once for any number of nodes.
  virtual void RefreshNodes();
  virtual void DoCollapsed(TktTreeListNode* Node);
  virtual void DoEdited(TktTreeListNode* Node);
  virtual void DoExpanded(TktTreeListNode* Node);
  virtual void DoCollapsing(TktTreeListNode* Node, bool& Allow);
  virtual void DoEditing(TktTreeListNode* Node, bool& Allow);
  virtual void DoExpanding(TktTreeListNode* Node, bool& Allow);
  virtual void ApplyBandBestFit(int Band) { (void)Band; }
  virtual void ApplyColumnBestFit(int Column) { (void)Column; }
  virtual void DoChangeColumn(TktTreeListNode* Node, int Column);
  virtual void DoChangeLeftCoord();
  virtual void DoChangeNode(TktTreeListNode* OldNode, TktTreeListNode* Node);
  virtual void DoEditChange(TObject* Sender);
  virtual void DoEditValidate(TObject* Sender, AnsiString& ErrorText, bool& Accept);
  virtual void LoadLayout() {}
  virtual void SaveLayout() {}
  virtual void DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior, bool WasDisplayed,
                          bool IsLast, TktTreeListNode* NextDisplayed);
  virtual void DeleteNodeColumnData(TktTreeListNode* Node, int Column);
  virtual void LayoutRecalculated() {}
  virtual void GetRowsScrollRect(TRect& Rect);
  virtual bool CanHotTrack(const TktTreeListHitInfo& Hit, int Column);
  virtual bool GetHeaderButtonHit(const TktTreeListHitInfo& Hit, int Column);
  virtual void RecalcLayout();
  virtual void RebuildHeaderLayout() {}
  virtual void RebuildVisibleColumns() {}
  virtual void RebuildVisibleNodeLists();
  virtual bool FocusCollapsingNode(TktTreeListNode* Node);
  virtual bool CanShowEditorOnMouseDown() { return IsShowButtonAlways(); }
  virtual void InvalidateNode(TktTreeListNode* Node, bool Recalc);
  virtual bool IsNodeValid(TktTreeListNode* Node) { return (void)Node, true; }
  virtual TktTreeListNode* CreateNode();
  virtual int GetNodeImageIndex(TktTreeListNode* Node);
  virtual int GetNodeSelectedIndex(TktTreeListNode* Node);
  virtual int GetNodeStateIndex(TktTreeListNode* Node);
  virtual Variant GetNodeValue(TktTreeListNode* Node, int Column);
  virtual AnsiString GetNodeString(TktTreeListNode* Node, int Column);
  virtual Variant GetNodeSortValue(TktTreeListNode* Node, int Column);
  // The text the node sorts by in the column when its sort value is a
  // string (true); any other value comes in Value (false). The locale's sort
  // asks this: a text needs no variant made and freed for every node.
  virtual bool GetNodeSortText(TktTreeListNode* Node, int Column, AnsiString& Text, Variant& Value);
  virtual void SetFocusedNode(TktTreeListNode* Node, int ColumnPosition, bool MakeVisible);
  virtual void SetFocusedAbsoluteIndex(int Number);
  virtual void SetNodeImageIndex(TktTreeListNode* Node, int Value);
  virtual void SetNodeSelectedIndex(TktTreeListNode* Node, int Value);
  virtual void SetNodeStateIndex(TktTreeListNode* Node, int Value);
  virtual void SetNodeString(TktTreeListNode* Node, int Column, const AnsiString& Value);
  virtual void SetNodeValue(TktTreeListNode* Node, int Column, const Variant& Value);
  virtual void ChangeTopVisibleNode(TktTreeListNode* Node);
  virtual int GetTopPanelHeight() { return 0; }
  // Bands: a tree without bands and columns in the base.
  virtual TAlignment GetBandAlignment(int Band) { return (void)Band, taLeftJustify; }
  virtual int GetBandCount() { return 0; }
  virtual int GetBandAbsoluteIndex(int VisibleIndex) { return VisibleIndex; }
  virtual AnsiString GetBandCaption(int Band) { return (void)Band, AnsiString(); }
  virtual int GetBandWidth(int Band) { return (void)Band, 0; }
  virtual TAlignment GetVisibleBandAlignment(int Band) { return (void)Band, taLeftJustify; }
  virtual int GetVisibleBandCount() { return 0; }
  virtual int GetFixedLeftBandIndex() { return -1; }
  virtual int GetFixedRightBandIndex() { return -1; }
  virtual int GetVisibleBandMinWidth(int Band) { return (void)Band, 0; }
  virtual int GetVisibleBandWidth(int Band) { return (void)Band, 0; }
  virtual AnsiString GetVisibleBandCaption(int Band) { return (void)Band, AnsiString(); }
  virtual int GetBandIndent() { return 0; }
  virtual int GetBandVisibleIndex(int Band) { return Band; }
  virtual bool GetVisibleBandOnlyOwnColumns(int Band) { return (void)Band, false; }
  // Columns.
  virtual int GetColumnCount() { return 0; }
  virtual int GetHeaderAbsoluteIndex(int VisibleIndex) { return (void)VisibleIndex, -1; }
  virtual TAlignment GetColumnHeaderAlignment(int Column) { return (void)Column, taLeftJustify; }
  virtual int GetColumnBandIndex(int Column) { return (void)Column, 0; }
  virtual int GetColumnDisplayWidth(int Column);
  virtual int GetHeaderColCount(int Band, int Row) { return (void)Band, (void)Row, 0; }
  virtual int GetColumnColIndex(int Column) { return (void)Column, 0; }
  virtual int GetColumnHeaderState(int Column);
  virtual TBitmap* GetColumnHeaderGlyph(int Column) { return (void)Column, nullptr; }
  virtual int GetColumnHeaderMaxLineCount(int Column) { return (void)Column, 1; }
  virtual int GetColumnMinWidth(int Column) { return (void)Column, 0; }
  virtual int GetHeaderRowCount(int Band) { return (void)Band, 0; }
  virtual int GetColumnRowIndex(int Column) { return (void)Column, 0; }
  virtual TktTreeListColumnSort GetColumnSorted(int Column) { return (void)Column, csNone; }
  virtual bool GetColumnTabStop(int Column) { return (void)Column, true; }
  virtual AnsiString GetColumnHeaderCaption(int Column) { return (void)Column, AnsiString(); }
  virtual AnsiString GetColumnCaption(int Column) { return GetColumnHeaderCaption(Column); }
  virtual int GetColumnWidth(int Column) { return (void)Column, 0; }
  virtual TColor GetColumnColor(int Column) { return (void)Column, Color(); }
  virtual TFont* GetColumnFont(int Column) { return (void)Column, Font(); }
  virtual bool HasColumnFont(int Column) { return (void)Column, false; }
  virtual bool HasColumnHeaderGlyph(int Column) { return (void)Column, false; }
  virtual TAlignment GetColumnAlignment(int Column) { return (void)Column, taLeftJustify; }
  virtual AnsiString GetCellText(TktTreeListNode* Node, int Column);
  virtual AnsiString GetNewItemRowText(int Column) { return (void)Column, AnsiString(); }
  virtual int GetColumnDrawFlag(int Column) { return (void)Column, 0; }
  virtual bool IsNewItemRowEditing() { return true; }
  virtual int GetGrIndicatorWidth() { return grIndicatorWidth_; }
  virtual int GetColumnLineHeight(TCanvas* Canvas, int Column);
  virtual AnsiString GetPreviewText(TktTreeListNode* Node) { return (void)Node, AnsiString(); }
  virtual int GetRowIndicatorKind(TktTreeListNode* Node, bool Selected);
  virtual int GetRowLineCount(TktTreeListNode* Node, int& LineHeight);
  virtual bool HasBottomPanelGlyph() { return false; }
  virtual AnsiString GetBottomPanelText() { return AnsiString(); }
  virtual AnsiString GetBottomPanelHint() { return AnsiString(); }
  virtual bool CalcRowLineHeight(TktTreeListNode* Node, int Column, int& LineHeight, int& LineCount,
                                 bool GridFlag, bool InflateFlag, int MaxLineCount, int TextHeight,
                                 int BoundsWidth, const AnsiString& Text);
  virtual int GetMaxColumnLineHeight(TCanvas* Canvas);
  virtual int GetPreviewLineCount(TktTreeListNode* Node);
  virtual int GetRowSeparatorLineWidth();
  virtual void AdjustHeaderPanelRowCount() {}
  virtual bool IsSingleTextRow(TktTreeListNode* Node) { return (void)Node, false; }
  virtual TAlignment GetCellAlignment(TktTreeListNode* Node, int Column);
  virtual AnsiString GetFooterText(TktTreeListNode* Node, int Column, int FooterIndex);
  virtual bool IsExistFooterCell(int Column) { return (void)Column, false; }
  virtual bool IsExistNodeFooterCell(TktTreeListNode* Node, int Column, int FooterIndex);
  virtual bool HasLevelFooter(int Level) { return (void)Level, false; }
  // Option predicates.
  virtual bool IsAnsiSort() { return optionsEx_ & ktxAnsiSort; }
  virtual bool IsAutoCalcPreviewLines() { return optionsEx_ & ktxAutoCalcPreviewLines; }
  virtual bool IsAutoDragDropCopy() { return false; }
  virtual bool IsHeaderHotTrack() { return false; }
  virtual bool IsAutoHeaderPanelHeight() { return optionsEx_ & ktxAutoHeaderPanelHeight; }
  virtual bool IsAutoSearch() { return optionsEx_ & ktxAutoSearch; }
  virtual bool IsAutoSort() { return options_ & ktoAutoSort; }
  virtual bool IsReservedOptionEx23() { return optionsEx_ & ktxReserved23; }
  virtual bool IsAutoWidth() { return options_ & ktoAutoWidth; }
  virtual bool IsBandHeaderWidth() { return optionsEx_ & ktxBandHeaderWidth; }
  virtual bool IsCaseInsensitive() { return options_ & ktoCaseInsensitive; }
  virtual bool IsReservedOptionEx8() { return optionsEx_ & ktxReserved8; }
  virtual bool IsDragCollapse() { return optionsEx_ & ktxDragCollapse; }
  virtual bool IsDrawEndEllipsis() { return options_ & ktoDrawEndEllipsis; }
  virtual bool IsDragExpand() { return optionsEx_ & ktxDragExpand; }
  virtual bool IsDragScroll() { return optionsEx_ & ktxDragScroll; }
  virtual bool CanEdit() { return options_ & ktoEditing; }
  virtual bool IsEnterShowEditor() { return optionsEx_ & ktxEnterShowEditor; }
  virtual bool IsEnterThrough();
  virtual bool IsExtCustomizing() { return options_ & ktoExtCustomizing; }
  virtual bool CanSelectAcrossLevels() { return options_ & ktoSelectAcrossLevels; }
  virtual bool IsBottomPanelVisible() { return false; }
  virtual bool IsHorzThrough() { return optionsEx_ & ktxHorzThrough; }
  virtual bool HasHorzScrollBar() { return scrollBars_ == ssBoth || scrollBars_ == ssHorizontal; }
  virtual bool CanMouseScroll();
  virtual bool IsMultiSelect() { return options_ & ktoMultiSelect; }
  virtual bool IsMultiSort() { return optionsEx_ & ktxMultiSort; }
  virtual bool IsNewItemRowActive() { return newItemRowActive_; }
  virtual bool IsNewItemRowVisible() { return showNewItemRow_ && newItemRowHeight_ > 0; }
  virtual bool IsRowAutoHeight() {
    return (optionsEx_ & ktxRowAutoHeight) && maxRowLineCount_ != 0;
  }
  virtual bool IsRowSelect() { return options_ & ktoRowSelect; }
  virtual bool IsShowHourGlass() { return optionsEx_ & ktxShowHourGlass; }
  virtual bool IsNodeFooterVisible() { return false; }
  virtual bool IsPreviewVisible() { return (options_ & ktoPreview) && previewLines_ != 0; }
  virtual bool UseRowHeightCache() { return true; }
  virtual bool IsTabThrough() { return options_ & ktoTabThrough; }
  virtual bool IsVertThrough() { return optionsEx_ & ktxVertThrough; }
  virtual bool HidesScrollCorner() { return false; }
  virtual bool HasVertScrollBar() { return scrollBars_ == ssBoth || scrollBars_ == ssVertical; }
  virtual bool IsUseBitmap() { return optionsEx_ & ktxUseBitmap; }
  virtual bool IsBandButtonClicking() { return optionsEx_ & ktxBandButtonClicking; }
  virtual bool IsFullSizing() { return optionsEx_ & ktxFullSizing; }
  virtual bool IsBandPanelSizing() { return optionsEx_ & ktxBandPanelSizing; }
  virtual bool CanBandSizing(int Band) { return (void)Band, true; }
  virtual bool IsBandSizingByColumn() { return IsBandHeaderWidth() && !showBands_; }
  virtual bool IsHeaderButtonClicking() { return optionsEx_ & ktxHeaderButtonClicking; }
  virtual bool CanColumnFullSizing(int Column) { return (void)Column, optionsEx_ & ktxFullSizing; }
  virtual bool IsHeaderPanelSizing() { return optionsEx_ & ktxHeaderPanelSizing; }
  virtual bool CanColumnSizing(int Column) { return (void)Column, true; }
  virtual bool IsColumnSizing(int Column) {
    return (options_ & ktoColumnSizing) && CanColumnSizing(Column);
  }
  virtual bool IsRowSizing() { return optionsEx_ & ktxRowSizing; }
  // Writers of bands and columns: nothing to write in the base.
  virtual void SetBandRowCount(int Band, int Value) { (void)Band, (void)Value; }
  virtual void SetBandWidth(int Band, int Value) { (void)Band, (void)Value; }
  virtual void SetHeaderPanelRowCount(int Value) { (void)Value; }
  virtual void SetColumnWidth(int Column, int Value) { (void)Column, (void)Value; }
  virtual void ScaleBandWidths(int Numerator, int Denominator) {
    (void)Numerator, (void)Denominator;
  }
  virtual void ScaleColumnWidths(int Numerator, int Denominator) {
    (void)Numerator, (void)Denominator;
  }
  virtual void SetDefaultRowHeight(int Value);
  virtual void DoBandButtonClick() {}
  virtual void DoBandClick(int Band) { (void)Band; }
  virtual void DoChangedColumnsWidth() {}
  virtual void DoHeaderButtonClick() {}
  virtual void DoColumnClick(int Column) { (void)Column; }
  virtual void DoColumnDropDownClick(int Column) { (void)Column; }
  virtual void DoBottomButtonClick() {}
  virtual int GetBandMaxRowCount() { return 5; }
  virtual int GetBandRowCount() { return 1; }
  virtual int GetHeaderPanelMaxRowCount() { return 4; }
  virtual int GetHeaderPanelRowCount() { return 1; }
  virtual int GetHeaderMinRowCount() { return 1; }
  virtual bool CalcDropPosition(const TPoint& Point, int& Pos, int DraggedHeader,
                                int OriginalHeader, bool IsBand);
  virtual TCursor GetHeaderDragCursor();
  virtual bool CanDropBandToCustomizeForm() { return customizeForm_ != nullptr; }
  virtual AnsiString GetNodeDragText(TktTreeListNode* Node, int Column) {
    return GetCellText(Node, Column);
  }
  virtual bool CanDropHeaderToCustomizeForm() { return customizeForm_ != nullptr; }
  virtual void MoveBand(int From, int To) { (void)From, (void)To; }
  virtual bool IsBandMoving(int Band) { return (void)Band, optionsEx_ & ktxBandMoving; }
  virtual void DoDragOverBand(const TPoint& Point, int Band, bool& Accept) {
    (void)Point, (void)Band, (void)Accept;
  }
  // NewIndex: the visible position the band goes to; both may be changed.
  virtual void DoDragEndBand(int Band, int& NewIndex, bool& Accept) {
    (void)Band, (void)NewIndex, (void)Accept;
  }
  virtual void EndBandDragging(bool Accepted);
  virtual bool GetBandDisableCustomizing(int Band) { return (void)Band, false; }
  virtual void HideBand(int Band) { (void)Band; }
  virtual bool IsBandInCustomizeList(int Band) { return (void)Band, false; }
  virtual void StartBandDragging(int Band);
  virtual void ShowBand(int Band, int Position) { (void)Band, (void)Position; }
  virtual bool CanHeaderDragging(int Column) { return (void)Column, options_ & ktoColumnMoving; }
  virtual void DoDragOverHeader(const TPoint& Point, int Column, bool& Accept) {
    (void)Point, (void)Column, (void)Accept;
  }
  virtual void DoDragEndHeader(int Column, bool& Accept) { (void)Column, (void)Accept; }
  virtual void EndHeaderDragging(bool Accepted);
  virtual int GetDefaultScale() { return 100; }
  virtual bool GetColumnDisableCustomizing(int Column) { return (void)Column, false; }
  virtual void MoveColumn(int Column, int Band, int Row, int Position) {
    (void)Column, (void)Band, (void)Row, (void)Position;
  }
  virtual void HideColumn(int Column) { (void)Column; }
  virtual bool IsColumnInCustomizeList(int Column) { return (void)Column, false; }
  virtual bool IsColumnVisible(int Column) { return (void)Column, true; }
  virtual void StartHeaderDragging(int Column);
  virtual void ShowColumnHeader(int Column, int Band, int Row, int Position) {
    (void)Column, (void)Band, (void)Row, (void)Position;
  }
  virtual void DoBeginDragNode(TktTreeListNode* Node);
  virtual bool IsLastNode(TktTreeListNode* Node);
  virtual bool IsFirstNode(TktTreeListNode* Node);
  virtual int GetPageRowCount() { return pageRowCount_; }
  virtual void GetVScrollInfo(int& Min, int& Max, int& Page, int& Pos);
  virtual void CalcVisibleRowCounts();
  virtual void UpdateScrollBars();
  virtual void PostEditorValue(TktTreeListNode* Node, int Column, const Variant& Value,
                               TktInplaceEdit* Editor) {
    (void)Node, (void)Column, (void)Value, (void)Editor;
  }
  virtual bool IsEditorActive();
  virtual bool IsKeyAllowed(WORD Key, TShiftState Shift) { return (void)Key, (void)Shift, true; }
  virtual void UpdateHotTrack(const TktTreeListHitInfo& Hit);
  virtual TktInplaceEdit* CreateInplaceEditor(int ColumnPosition);
  virtual void DoNewItemRowEditing(bool& Allow) { (void)Allow; }
  virtual void DoNewItemRowClick() {}
  virtual void DoHotTrackNode(const TktTreeListHotTrackInfo& Info, TCursor& Cursor);
  virtual TktInplaceEdit* GetInplaceEditor(int ColumnPosition);
  virtual AnsiString GetEditingText();
  virtual void InitInplaceEditor(TktInplaceEdit* Editor);
  virtual Variant GetEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor) {
    return (void)Node, (void)Editor, Variant(AnsiString());
  }
  virtual bool IsHotTrackCell(TktTreeListNode* Node, int Column) {
    return (void)Node, (void)Column, false;
  }
  virtual void SetEditingText(const AnsiString& Value);
  // Selection.
  virtual bool CanSelectRange() { return true; }
  virtual bool DoCanNodeSelected(TktTreeListNode* Node);
  virtual void ClearSelection();
  virtual int CompareWithAnchor(TktTreeListNode* Node);
  virtual void DeleteSelection();
  virtual void DoSelectedCountChange();
  virtual int GetSelectedCount() { return 0; }
  virtual TktTreeListNode* GetSelectedItem(int Index) { return (void)Index, nullptr; }
  virtual void InvalidateSelection();
  virtual bool IsNodeSelected(TktTreeListNode* Node) { return (void)Node, false; }
  virtual void SetNodeSelected(TktTreeListNode* Node, bool Value);
  virtual void SelectNodes(TktTreeListNode* FromNode, TktTreeListNode* ToNode);
  virtual void SetSelectionAnchor(TktTreeListNode* Node) { anchor_ = Node; }
  // Sorting.
  virtual void ClearSortedColumns() {}
  virtual int CompareNodes(TktTreeListNode* Node1, TktTreeListNode* Node2) {
    return TktTreeListNodeAddressCompare(Node1, Node2);
  }
  virtual void SortNodes(int Column, bool Descending, int Level);
  // Whether every sibling list stands in the order SortNodes(Column,
  // Descending, -1) gives: such a sort ran last and since then no node joined
  // a list nor changed a text or value it may sort by. Taking nodes away
  // keeps the order.
  bool SortedOrderHolds(int Column, bool Descending);
  // A node joined a sibling list or changed what it may sort by.
  void SortedOrderLost() { sortedOrder_.clear(); }
  // A node's text was written (a text read again as it was is not).
  void CountNodeTextWrite() {
    ++nodeTextWrites_;
    SortedOrderLost();
  }
  virtual int GetSortedColumnCount() { return 0; }
  virtual bool IsSortedColumnDescending(int Index) { return (void)Index, false; }
  virtual int GetSortedColumnIndex(int Index) { return (void)Index, -1; }
  virtual bool CanMultiSort() { return IsMultiSort(); }
  // Custom drawing hooks: none in the base.
  virtual bool HasCustomDrawBand() { return false; }
  virtual bool HasCustomDrawCell(TktTreeListNode* Node, int Column) {
    return (void)Node, (void)Column, false;
  }
  // Node nil: the footer under the rows.
  virtual bool HasCustomDrawFooter(TktTreeListNode* Node) { return (void)Node, false; }
  virtual bool HasCustomDrawColumnHeader(int Column) { return (void)Column, false; }
  virtual bool HasCustomDrawPreview() { return false; }
  virtual bool HasGetLevelColor() { return false; }
  virtual void DoCustomDrawBand(int Band, TCanvas* Canvas, const TRect& Rect, AnsiString& Text,
                                TColor& Color, TFont* Font, TAlignment& Alignment, bool& Done) {
    (void)Band, (void)Canvas, (void)Rect, (void)Text, (void)Color, (void)Font, (void)Alignment;
    (void)Done;
  }
  virtual void DoCustomDrawCell(TCanvas* Canvas, const TRect& Rect, bool& Done,
                                TAlignment& Alignment, TFont* Font, TColor& BackColor,
                                AnsiString& Text, TBrush* Brush, int LeftEdge, int RightEdge,
                                bool NewItemRow, bool Focused, bool Selected, int Column,
                                TktTreeListNode* Node) {
    (void)Canvas, (void)Rect, (void)Done, (void)Alignment, (void)Font, (void)BackColor;
    (void)Text, (void)Brush, (void)LeftEdge, (void)RightEdge, (void)NewItemRow;
    (void)Focused, (void)Selected, (void)Column, (void)Node;
  }
  virtual void DoCustomDrawFooter(TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node,
                                  int Column, int FooterIndex, AnsiString& Text, TColor& Color,
                                  TFont* Font, TAlignment& Alignment, bool& Done) {
    (void)Canvas, (void)Rect, (void)Node, (void)Column, (void)FooterIndex, (void)Text;
    (void)Color, (void)Font, (void)Alignment, (void)Done;
  }
  virtual void DoCustomDrawColumnHeader(int Column, TCanvas* Canvas, const TRect& Rect,
                                        AnsiString& Text, TColor& Color, TFont* Font,
                                        TAlignment& Alignment, TktTreeListColumnSort& Sorted,
                                        bool& Done) {
    (void)Column, (void)Canvas, (void)Rect, (void)Text, (void)Color, (void)Font;
    (void)Alignment, (void)Sorted, (void)Done;
  }
  virtual void DoCustomDrawPreview(TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node,
                                   bool Selected, AnsiString& Text, TColor& Color, TFont* Font,
                                   bool& Done) {
    (void)Canvas, (void)Rect, (void)Node, (void)Selected, (void)Text, (void)Color, (void)Font;
    (void)Done;
  }
  virtual void DoGetLevelColor(int Level, TColor& Color) { (void)Level, (void)Color; }
  // Drawing: the painting of the rows fills these in.
  virtual void DrawFooterCell(TCanvas* Canvas, const TRect& Rect, int LeftEdge, int RightEdge,
                              int Kind, bool MultiLine, TBrush* Brush, TColor Color, bool Focused,
                              bool Selected, int FooterIndex, int Column, TktTreeListNode* Node,
                              TBitmap* Bitmap);
  virtual void DrawColumnCell(HDC DC, const TRect& Rect, TktTreeListCellViewData& ViewData,
                              int Column) {
    (void)DC, (void)Rect, (void)ViewData, (void)Column;
  }
  virtual void DrawCell(TCanvas* Canvas, const TRect& Rect, TBrush* RowBrush, TColor RowColor,
                        int RightEdge, int LeftEdge, int Kind, bool MultiLine, TBrush* Brush,
                        TColor TextColor, TColor BackColor, bool Focused, bool Selected, int Column,
                        TktTreeListNode* Node);
  virtual void DrawTopPanel(TCanvas* Canvas, const TRect& Rect) { (void)Canvas, (void)Rect; }
  virtual void DrawPreview(TCanvas* Canvas, const TRect& Rect, bool Selected, TBrush* Brush,
                           TColor TextColor, TColor BackColor, TktTreeListNode* Node,
                           TBitmap* Bitmap);
  virtual TColor GetGridLineColor() {
    return gridLineColor_ == clNone ? clBtnShadow : gridLineColor_;
  }
  virtual void BeginNodeDraw(TktTreeListNode* Node) { (void)Node; }
  virtual void EndNodeDraw(TktTreeListNode* Node) { (void)Node; }
  // Focus moves, search, hit test and copying.
  virtual TktTreeListNode* GetRelativeNode(TktTreeListNode* Node, int Kind, bool WholeTree);
  virtual TktTreeListNode* MoveFocus(int Kind, bool WholeTree);
  virtual void MakeNodeVisible(TktTreeListNode* Node);
  virtual bool DoIncrementalSearch(AnsiString& Text, int Direction, bool ClearOnFail);
  virtual bool FindNodeByText(int Column, const AnsiString& Text, TktTreeListNode*& Node,
                              int Direction);
  virtual void GetHitInfo(const TPoint& Point, TktTreeListHitInfo& HitInfo);
  virtual bool IsControlFocused();
  virtual bool IsFocusOnFirstNode();
  virtual bool IsFocusOnLastNode();
  virtual bool IsInvertSelect() { return optionsEx_ & ktxInvertSelect; }
  virtual void CopyAllToStrings(TStrings* Strings);
  virtual void CopySelectedToStrings(TStrings* Strings);
  virtual void BeginSelection();
  virtual void EndSelection();

  // The container's questions.
  bool IsEditValidChar(char Ch) override { return (void)Ch, true; }
  bool IsHideFocusRect() override { return options_ & ktoHideFocusRect; }
  bool IsShowButtonAlways() override { return optionsEx_ & ktxShowButtonAlways; }
  int GetEditPaintKind() override { return lookAndFeel_ == lfStandard ? 2 : 1; }
  // The container's questions about the hosted editor.
  bool CanEditModify() override { return true; }
  TktEditStyle* CreateEditStyle(TktInplaceEdit* Edit) override;
  TColor GetEditColor() override;
  TFont* GetEditFont() override;
  bool IsEditInputBlocked() override;
  bool IsImmediateEditor() override { return options_ & ktoImmediateEditor; }
  void MoveEditColumn(bool Previous) override;
  void EditFocusChanged() override { InvalidateSelection(); }

  TNotifyEvent OnChangeLeftCoord;
  TNotifyEvent OnChangeTopVisibleNode;
  TNotifyEvent OnEditChange;
  TNotifyEvent OnEndColumnsCustomizing;
  TNotifyEvent OnSelectedCountChange;
  TTLExpandedEvent OnBeginDragNode;
  TTLExpandedEvent OnCollapsed;
  TTLExpandedEvent OnExpanded;
  TTLExpandedEvent OnDeletion;
  TTLExpandedEvent OnEdited;
  TTLExpandingEvent OnCollapsing;
  TTLExpandingEvent OnExpanding;
  TTLExpandingEvent OnEditing;
  TktTLCanNodeSelected OnCanNodeSelected;
  TTLChangeColumnEvent OnChangeColumn;
  TTLChangeNodeEvent OnChangeNode;
  TktTLCompareEvent OnCompare;
  TktEditValidateEvent OnEditValidate;
  TktTLHotTrackNode OnHotTrackNode;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void DoExit() override;

 public:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void CMDrag(TCMDrag& Message) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  TDragImageList* GetDragImages() override;

  // The key map: moves, Shift ranges, Ctrl moves, the editor, search and
  // expand keys, copying.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool IsEditWantTabs() override;
  // The new-item row takes (or gives back) the focus; only a shown row takes it.
  void SetNewItemRowFocused(bool Value);
  // Ctrl is down and Alt up (Ctrl with Alt types characters).
  static bool CtrlHeldForTyping();
  // The keys asked of the dialog manager (WM_GETDLGCODE).
  void WMGetDlgCode(TMessage& Message);

 private:
  void HandleKey(WORD Key, TShiftState Shift);
  void CtrlKey(WORD Key);
  void PlainKey(WORD Key, bool Shift, bool Alt);
  void HorizontalKey(bool Right);
  void KeyLineMove(int Delta, bool Shift);
  void KeyPageMove(int Direction);
  bool KeyHeaderRowMove(bool Down);
  void WrapToRow(bool Forward);
  int NextTabStop(int Position);
  int PriorTabStop(int Position);
  bool OnFirstRoot();
  bool OnLastDisplayed();

 protected:
  void Paint() override;
  // The window's messages: scrolling, focus, size, border and cursor.
  void WMHScroll(TWMHScroll& Message) override;
  void WMVScroll(TWMVScroll& Message) override;
  void WMEraseBkgnd(TWMEraseBkgnd& Message) override;
  void WMSetFocus(TWMSetFocus& Message) override;
  void WMKillFocus(TWMKillFocus& Message) override;
  void WMLButtonDown(TWMLButtonDown& Message) override;
  void WMNCCalcSize(TWMNCCalcSize& Message) override;
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void WMNCPaint(TMessage& Message) override;
  void WMSetCursor(TWMSetCursor& Message) override;
  void WMSize(TWMSize& Message) override;
  void WMCancelMode(TWMCancelMode& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;
  void CMDesignHitTest(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMParentFontChanged(TMessage& Message) override;
  void CMSysColorChange(TMessage& Message) override;
  // The messages without a handler of their own (timers, the IME start, the
  // framework's cancel); answers whether the message was handled.
  bool HandleHostingMessage(TMessage& Message);

  // The display order cache, rebuilt whole or updated per node.
  struct TIndexCache {
    bool exists = true;
    bool built = false;
    std::vector<TktTreeListNode*> displayNodes;
    std::vector<TktTreeListNode*> sortedNodes;  // by address
    std::vector<int> sortedNumbers;             // display position of sortedNodes[i]
  };
  TIndexCache& IndexCache() { return cache_; }
  // The node displayed after (or before) Node, through the cache.
  TktTreeListNode* CachedNeighbour(const TktTreeListNode* Node, int Step);
  // Node's number in the display-order index, -1 when it is not in it: by
  // its address alone, or first by the place it was last seen at (Node lives).
  int IndexedNumber(const TktTreeListNode* Node) const;
  int CachedNumber(const TktTreeListNode* Node) const;
  int newItemRowHeight_ = 0;
  TktTreeListMetrics metrics_;
  int recalcNesting_ = 0;
  bool defaultRowHeightExplicit_ = false;
  int pageRowCount_ = 1;
  int fullPageRowCount_ = 1;
  // The first selected node a descendant that keeps its own selection
  // remembers (nil: none); forgotten when the node is deleted.
  TktTreeListNode* rememberedFirstSelected_ = nullptr;
  // Raised while the band, header and preview fonts follow the control's
  // font: those changes are not the user's, ParentFont stays.
  bool copyingParentFonts_ = false;
  // The window and editor hosting state.
  TPoint lastHitPoint_;  // screen coordinates, from the last WM_NCHITTEST
  int editorOpenedColumn_ = -1;
  bool exitMark_ = false;

 private:
  friend class TktTreeListNode;
  friend class TktTreeListPainter;
  void FontChanged(TObject* Sender);
  void ImagesChanged(TObject* Sender);
  TktTreeListNode* WalkDisplayed(int Number);
  // Every root with its subtree, in one update.
  void ExpandAll(bool Value);
  // Visits the displayed nodes in order until Visit answers true.
  template <class F>
  bool ForEachDisplayed(F Visit) const;

  std::vector<TktTreeListNode*> roots_;
  std::vector<TObject*> pending_;
  TIndexCache cache_;
  bool deletedWasVisible_ = false;  // the hint for the cache rebuild
  bool suppressCacheClear_ = false;
  bool clearing_ = false;
  bool bulkDeleting_ = false;
  unsigned nodeUnlinks_ = 0;
  long long siblingSearchSteps_ = 0;
  mutable long long indexSearches_ = 0;
  long long localeCalls_ = 0;
  long long localeKeysMade_ = 0;
  long long nodeTextWrites_ = 0;
  LCID localeKeysLcid_ = 0;      // the locale the nodes' sort keys were made in
  bool keepLocaleKeys_ = false;  // a list was sorted by the locale before
  // The sort every list stands in (SortSignature's), empty when none is known.
  std::vector<long long> sortedOrder_;
  // What decides the order of SortNodes(Column, Descending, -1): the key
  // chain, the comparison and the locale. Empty where an event compares.
  std::vector<long long> SortSignature(int Column, bool Descending);

  TktTreeListNode* focusedNode_ = nullptr;
  int focusedColumn_ = -1;
  int focusedColumnIndex_ = -1;
  TktTreeListNode* topVisibleNode_ = nullptr;
  int leftCoord_ = 0;
  int updateLock_ = 0;
  int paintLock_ = 0;
  unsigned lostCount_ = 0;
  uint64_t rowHeightGeneration_ = 1;
  int selectionLock_ = 0;
  int selectionCount_ = 0;
  TktTreeListState state_ = tsNone;
  bool pressConsumed_ = false;
  TktTreeListNode* pressedNode_ = nullptr;
  TktTreeListNode* focusedBeforeClick_ = nullptr;
  // The cell whose editor the running wait opens (never dereferenced).
  struct TEditorWait {
    TktTreeListNode* node = nullptr;
    int column = -1;
    bool newItemRow = false;
  } editorWait_;
  TktTreeListNode* dragNode_ = nullptr;
  TktTreeListNode* anchor_ = nullptr;
  bool rangeSelecting_ = false;
  bool pendingCollapse_ = false;
  bool modifierSelecting_ = false;
  TPoint pressPoint_;
  TktTreeListHitInfo pressedHit_;
  TktTreeListHotTrackInfo hotTrack_;
  TktTreeListNode* editingNode_ = nullptr;
  int editingColumn_ = -1;
  int searchColumn_ = -1;
  bool searching_ = false;
  AnsiString searchText_;
  bool searchFocusing_ = false;  // the search itself moves the focus
  // The pressed band and column (-1: none) and whether the mouse is still
  // over the pressed part, for the pressed look of headers and corners.
  int pressedBand_ = -1;
  int pressedColumn_ = -1;
  bool pressedInside_ = false;
  bool newItemRowActive_ = false;
  TControlRef<TktInplaceEdit> inplaceEditor_;
  TObject* customizeForm_ = nullptr;
  // Mouse operations and drag and drop.
  void StartSizing(TktTreeListState State, int Position);
  void MoveSizingLine(int X, int Y);
  void EndSizing(const TktTreeListHitInfo& Hit);
  int ClampSizingLine(int Position);
  void HeaderDragMove(int X, int Y);
  void StartHeaderDrag(bool IsBand, int Header);
  void MoveDropArrows(const TPoint& Anchor);
  void NodeDragMove(TShiftState Shift, int X, int Y);
  void MouseScrollTick();
  void DragScrollTick(bool Vertical);
  void DragExpandTick();
  bool OverBottomButton(int X, int Y);
  void SetTempCursor(TCursor Value);
  int sizingPos_ = 0;
  int sizingStart_ = 0;
  int dragBand_ = -1;
  int dragColumn_ = -1;
  int dropPos_ = -1;
  TDropTarget dropTarget_;
  TPoint arrowAnchor_{-100, -100};
  bool arrowsShown_ = false;
  TRect arrowsRect_;
  TOwnedPtr<TDragImageList> dragImages_;
  bool dragImageMade_ = false;
  TOwnedPtr<TDragImageList> nodeDragImages_;
  TDragObject* externalDrag_ = nullptr;
  TktTreeListNode* dragExpandNode_ = nullptr;
  unsigned dragExpandWait_ = 0;
  int horzScrollDirection_ = 0;
  int vertScrollDirection_ = 0;
  bool mouseScrolling_ = false;
  bool tempCursor_ = false;
  TCursor ownCursor_ = crDefault;
  bool overBottomButton_ = false;
  TktContainerHintWindow* bottomHint_ = nullptr;

  TColor arrowsColor_ = clLime;
  bool autoExpandOnSearch_ = true;
  TColor autoSearchColor_ = clNone;
  TColor autoSearchTextColor_ = clNone;
  TColor bandColor_ = clBtnFace;
  TOwnedPtr<TFont> bandFont_;
  TBorderStyle borderStyle_ = bsSingle;
  int customizingRowCount_ = 11;
  bool dblClkExpanding_ = true;
  int defaultRowHeight_ = 0;
  TColor fixedBandLineColor_ = clWindowFrame;
  int fixedBandLineWidth_ = 2;
  TColor gridLineColor_ = clNone;
  int grIndicatorWidth_ = 12;
  TColor groupNodeColor_ = clBtnFace;
  TColor groupNodeTextColor_ = clNone;
  TColor headerColor_ = clBtnFace;
  TOwnedPtr<TFont> headerFont_;
  bool hideFocusRect_ = true;
  bool hideSelection_ = true;
  TColor hideSelectionColor_ = clBtnFace;
  TColor hideSelectionTextColor_ = clBtnText;
  TColor highlightColor_ = clHighlight;
  TColor highlightTextColor_ = clHighlightText;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  TOwnedPtr<TChangeLink> imagesLink_;
  TOwnedPtr<TChangeLink> stateImagesLink_;
  int indentDesc_ = 20;
  AnsiString iniFileName_, iniSectionName_, registryPath_;
  TktLookAndFeel lookAndFeel_ = lfStandard;
  int maxRowLineCount_ = -1;
  TktTreeListPaintStyle paintStyle_ = psStandard;
  TOwnedPtr<TFont> previewFont_;
  TOwnedPtr<TFont> scratchFont_;
  int previewLines_ = 2;
  int rowSeparatorLineWidth_ = 1;
  TScrollStyle scrollBars_ = ssBoth;
  bool showBands_ = false;
  bool showButtons_ = true;
  bool showFooter_ = false;
  bool showGrid_ = false;
  bool showHeader_ = true;
  bool showHiddenInCustomizeBox_ = false;
  bool showLines_ = true;
  bool showNewItemRow_ = false;
  bool showPreviewGrid_ = true;
  bool showRoot_ = true;
  bool simpleCustomizeBox_ = false;
  TColor treeLineColor_ = clGrayText;
  TktTreeLineStyle treeLineStyle_ = tlDot;
  unsigned waitForExpandNodeTime_ = 500;
  bool showIndicator_ = false;
  uint32_t options_ = ktDefaultOptions;
  uint32_t optionsEx_ = ktDefaultOptionsEx;
};

// The family's one guard around code that calls a handler: it holds the
// liveness of the tree list (and of the node or column the code works on)
// and may open an update or a selection bracket, closed on every path out of
// the scope. After every handler call the caller asks Alive (ItemAlive) and
// stops at once when the handler freed the control (the item), a column, or
// the data under a bound control (whose nodes went with it). Clean-ups that
// only put the control's own state back ask TreeAlive; a freed control then
// has nothing left to close.
class TktTreeListBracket {
 public:
  enum TKind { bkNone, bkUpdate, bkSelection };
  explicit TktTreeListBracket(TCustomktTreeList* Tree, TKind Kind = bkNone,
                              const TObject* Item = nullptr)
      : tree_(Tree),
        alive_(Tree),
        item_(Item),
        itemAlive_(Item),
        lost_(Tree->LostCount()),
        kind_(Kind) {
    if (kind_ == bkUpdate)
      tree_->BeginUpdate();
    else if (kind_ == bkSelection)
      tree_->BeginSelection();
  }
  ~TktTreeListBracket() noexcept(false) {
    if (!alive_) return;
    if (kind_ == bkUpdate)
      tree_->EndUpdate();
    else if (kind_ == bkSelection)
      tree_->EndSelection();
  }
  TktTreeListBracket(const TktTreeListBracket&) = delete;
  TktTreeListBracket& operator=(const TktTreeListBracket&) = delete;
  // The control lives and lost nothing the path may hold since the start.
  bool Alive() const { return alive_ && tree_->LostCount() == lost_; }
  explicit operator bool() const { return Alive(); }
  // The control itself lives.
  bool TreeAlive() const { return static_cast<bool>(alive_); }
  // The control and the item given at the start both still exist.
  bool ItemAlive() const { return Alive() && (!item_ || itemAlive_.Alive()); }
  // Ends the whole path at once when the control is gone or lost what the
  // path holds: the window procedure or the data link that entered the
  // control takes the end.
  void EndIfGone() const {
    if (!Alive()) throw EktTreeListGone();
  }

 private:
  TCustomktTreeList* tree_;
  TLiveToken alive_;
  const TObject* item_;
  TLiveToken itemAlive_;
  unsigned lost_;
  TKind kind_;
};

// Runs Body inside a selection bracket, so that a change of the selection in
// several steps reports one count change; a control freed by a handler
// meanwhile is not touched again.
template <class F>
void ktInSelection(TCustomktTreeList* Tree, F Body) {
  const TktTreeListBracket bracket(Tree, TktTreeListBracket::bkSelection);
  Body();
}

// The shared objects of every tree list: the row indicator images.
void ktTreeListInitialize();
void ktTreeListFinalize();
inline constexpr TUnitEntry ktTreeListUnit{"ktTreeList", ktTreeListInitialize, ktTreeListFinalize};

}  // namespace kt
