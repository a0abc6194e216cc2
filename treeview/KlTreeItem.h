// TKlTreeItem: one node of the tree view: its texts, images, check box,
// colours, cell styles, flags and states, its user values, its parent and its
// children. Items are made only by their collection (TKlTreeItems) and turn
// every visible change into events and refresh marks of their tree.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "KlArray.h"
#include "KlCellStyle.h"
#include "KlList.h"
#include "KlTreeConsts.h"
#include "KlTreeHost.h"
#include "KlUnicodeStrings.h"

class TKlTreeItem;
class TKlTreeItems;

enum TKlItemCheckBoxType : uint8_t { cbtCheckBox, cbtThreeState, cbtRadioButton };

// Where MoveToInsert puts an item, relative to another one.
enum TKlItemMoveMode { imAdd, imAddFirst, imAddChild, imAddChildFirst, imInsert };

// The kinds of an item's sort key.
enum TKlSortKeyKind : int32_t {
  skkNone = -1,
  skkInteger = 0,
  skkBoolean = 1,
  skkFloating = 3,
  skkText = 4,
  skkCurrency = 12
};

// The item's state numbers (bit n of the state word).
enum TKlItemState {
  isFocused = 1,
  isSelected = 2,
  isCut = 3,
  isUnderlined = 4,
  isBold = 5,
  isItalic = 6,
  isExpanded = 7,
  isStrikeOut = 8
};

// Bits of the item's flag word.
enum TKlItemFlag {
  ifParentColors = 0,
  ifParentStyle = 1,
  ifSuppressLines = 2,
  ifImageDrawn = 3,
  ifImage2Drawn = 4,
  ifForceButtons = 5,
  ifStrikedOutLine = 6,
  ifDrawHLine = 7,
  ifReserved8 = 8,
  ifAllowEdit = 9,
  ifUseBkColor = 10,
  ifDeleting = 11,
  ifUseStyles = 12,
  ifMultiline = 13,
  ifHidden = 14,
  ifEnabled = 15,
  ifSuppressButtons = 16,
  ifCheckBoxEnabled = 17,
  ifShowCheckBox = 18,
  ifIsHTML = 19,
  ifOwnerHeight = 20,
  ifSorting = 21
};

// The flag word of a new item: ParentColors, ParentStyle, DrawHLine, the
// reserved bit 8, AllowEdit, UseBkColor, Enabled, CheckBoxEnabled, OwnerHeight.
inline constexpr uint32_t KlDefaultItemFlags = 1214339;
static_assert(KlDefaultItemFlags ==
              ((1u << ifParentColors) | (1u << ifParentStyle) | (1u << ifDrawHLine) |
               (1u << ifReserved8) | (1u << ifAllowEdit) | (1u << ifUseBkColor) |
               (1u << ifEnabled) | (1u << ifCheckBoxEnabled) | (1u << ifOwnerHeight)));

// The texts and styles of an item; virtual mode does without them.
struct TKlTreeItemStaticData {
  WideString Text;
  TKlWideStringList* ColumnText = nullptr;  // owned; its change notice is ColumnTextChange
  WideString Hint;
  TKlCellStyle* MainStyle = nullptr;  // owned
  TKlList* Styles = nullptr;          // owned, owning its styles; nil while empty
};

// Class references of items: the virtual constructor taking the tree.
class TKlTreeItemMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TKlTreeItem* Create(IKlTreeHost* AOwner) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TKlTreeItem* Create(IKlTreeHost* AOwner) const override;
  };
};
using TKlTreeItemClass = const TKlTreeItemMeta*;

// Invariants: every item but the hidden root has a parent, is held once in
// its parent's children and once in the tree's list of all items; the root
// is in neither. The children list and the Styles list are nil or non-empty.
// The selected mark and the Selected state are set together.
class TKlTreeItem : public TPersistent {
  KL_CLASS_META_EXTERN(TKlTreeItem, TPersistent, TKlTreeItemMeta)
 public:
  explicit TKlTreeItem(IKlTreeHost* AOwner);
  TKlTreeItem(const TKlTreeItem&) = delete;
  TKlTreeItem& operator=(const TKlTreeItem&) = delete;
  ~TKlTreeItem() override;
  void BeforeDestruction() override;

  // Texts.
  WideString GetText();
  virtual void SetText(const WideString& Value);
  TKlWideStringList* ColumnText() { return staticData_ ? staticData_->ColumnText : nullptr; }
  WideString GetHint();
  void SetHint(const WideString& Value);
  void ColumnTextChange(TObject* Sender);

  // Images.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int StateImageIndex() const { return stateImageIndex_; }
  void SetStateImageIndex(int Value);
  int ImageIndex2() const { return imageIndex2_; }
  void SetImageIndex2(int Value);
  int StateImageIndex2() const { return stateImageIndex2_; }
  void SetStateImageIndex2(int Value);

  // Check box.
  bool GetChecked() const { return checkBoxState_ == cbChecked; }
  void SetChecked(bool Value);
  TCheckBoxState CheckBoxState() const { return static_cast<TCheckBoxState>(checkBoxState_); }
  void SetCheckBoxState(TCheckBoxState Value);
  TKlItemCheckBoxType CheckBoxType() const { return checkBoxType_; }
  void SetCheckBoxType(TKlItemCheckBoxType Value);
  bool ShowCheckBox() const { return Flag(ifShowCheckBox); }
  void SetShowCheckBox(bool Value);

  // States.
  bool GetState(int N) const;
  void SetState(int N, bool Value);
  uint16_t StateWord() const { return state_; }
  bool GetSelected() const { return selectedMark_ != 0; }
  void SetSelected(bool Value);
  // The focus and selection marks as the tree sets them: no event, no
  // selection list, no redraw.
  void SetFocusedState(bool Value) { SetStateBit(isFocused, Value); }
  void SetSelectedState(bool Value) {
    SetStateBit(isSelected, Value);
    selectedMark_ = Value ? 1 : 0;
  }
  bool GetExpanded() const { return GetState(isExpanded); }
  void SetExpanded(bool Value);
  bool GetFullyExpanded();
  void SetFullyExpanded(bool Value);
  void Expand(bool Recursive);
  void Collapse(bool Recursive);

  // Flags.
  uint32_t FlagWord() const { return flags_; }
  bool Flag(TKlItemFlag F) const { return (flags_ >> F) & 1u; }
  bool ParentColors() const { return Flag(ifParentColors); }
  void SetParentColors(bool Value);
  bool ParentStyle() const { return Flag(ifParentStyle); }
  void SetParentStyle(bool Value);
  bool SuppressLines() const { return Flag(ifSuppressLines); }
  void SetSuppressLines(bool Value);
  bool ForceButtons() const { return Flag(ifForceButtons); }
  void SetForceButtons(bool Value);
  bool StrikedOutLine() const { return Flag(ifStrikedOutLine); }
  void SetStrikedOutLine(bool Value);
  bool DrawHLine() const { return Flag(ifDrawHLine); }
  void SetDrawHLine(bool Value);
  bool AllowEdit() const { return Flag(ifAllowEdit); }
  void SetAllowEdit(bool Value);
  bool UseBkColor() const { return Flag(ifUseBkColor); }
  void SetUseBkColor(bool Value);
  bool UseStyles() const { return Flag(ifUseStyles); }
  void SetUseStyles(bool Value);
  bool Multiline() const { return Flag(ifMultiline); }
  virtual void SetMultiline(bool Value);
  bool Hidden() const { return Flag(ifHidden); }
  void SetHidden(bool Value);
  bool Enabled() const { return Flag(ifEnabled); }
  void SetEnabled(bool Value);
  bool SuppressButtons() const { return Flag(ifSuppressButtons); }
  void SetSuppressButtons(bool Value);
  bool CheckBoxEnabled() const { return Flag(ifCheckBoxEnabled); }
  void SetCheckBoxEnabled(bool Value);
  bool IsHTML() const { return Flag(ifIsHTML); }
  void SetIsHTML(bool Value);
  bool OwnerHeight() const { return Flag(ifOwnerHeight); }
  void SetOwnerHeight(bool Value);
  // Whether the last painted row drew the main and the second image; the hit
  // test reads them.
  bool ImageDrawn() const { return Flag(ifImageDrawn); }
  bool Image2Drawn() const { return Flag(ifImage2Drawn); }

  // Colours and the row's look.
  TColor RowBkColor() const { return rowBkColor_; }
  virtual void SetRowBkColor(TColor Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor Value);
  TColor StrikedLineColor() const { return strikedLineColor_; }
  void SetStrikedLineColor(TColor Value);
  uint8_t BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(uint8_t Value);
  int IndentAdjust() const { return indentAdjust_; }
  void SetIndentAdjust(int Value);
  // The item's own row height (the high half of the height pair).
  int Height() const { return static_cast<int>(heightPair_ >> 16); }
  void SetHeight(int Value);

  // User values.
  int Tag() const { return tag_; }
  void SetTag(int Value) { tag_ = Value; }
  void* Data() const { return data_; }
  void SetData(void* Value) { data_ = Value; }
  TObject* UserObject() const { return userObject_; }
  void SetUserObject(TObject* Value) { userObject_ = Value; }
  const IntfPtr<IInterface>& DataInterface() const { return dataInterface_; }
  void SetDataInterface(const IntfPtr<IInterface>& Value) { dataInterface_ = Value; }

  // Static data, cell styles, captions and row height.
  TKlTreeItemStaticData* StaticData() const { return staticData_; }
  void NewStaticData();
  void DisposeStaticData();
  TKlCellStyle* GetMainStyle() const { return staticData_ ? staticData_->MainStyle : nullptr; }
  TKlCellStyle* GetStyles(int Index);
  int GetStylesCount() const;
  virtual TKlCellStyle* AddStyle();
  virtual void RemoveStyle(TKlCellStyle* Style);
  void ReRenderMainText();
  void ReRenderAllTexts();
  TKlHTMLData* MainRenderData() const { return mainData_; }
  TKlHTMLData* ColumnRenderData(int Index);
  int GetHeight();
  virtual int GetWidth();
  bool HasFixedHeight();

  // Relations.
  IKlTreeHost* Owner() const { return owner_; }
  TKlTreeItems* OwnerItems() const { return ownerItems_; }
  TKlTreeItem* GetParent() const;
  TKlTreeItem* RealParent() const { return parent_; }
  TKlTreeItem* Root() const { return root_; }
  bool IsRoot() const { return root_ == this; }
  int GetLevel() const;
  int GetIndex() const;
  int GetAbsIndex();
  int GetChildrenCount() const { return children_ ? children_->Count() : 0; }
  TKlTreeItem* GetChildren(int Index);
  int GetAllChildrenCount() const;
  int IndexOf(TKlTreeItem* Child) const;
  TKlTreeItem* GetFirstChild() const;
  TKlTreeItem* GetLastChild() const;
  TKlTreeItem* GetNextChild(TKlTreeItem* Child) const;
  TKlTreeItem* GetPrevChild(TKlTreeItem* Child) const;
  TKlTreeItem* GetNextSibling() const;
  TKlTreeItem* GetFirstVisibleChild() const;
  TKlTreeItem* GetLastSubItem() const;
  TKlTreeItem* GetTopParent() const;
  bool IsUnder(TKlTreeItem* Item) const;
  // Parent links followed by GetLevel, GetTopParent, IsUnder and
  // GetFullyExpanded. Tests read it: a walk to the root for every level of a
  // deep branch is how a linear operation turns quadratic.
  static inline uint64_t AncestorSteps = 0;
  virtual TKlTreeItem* GetPrev();
  virtual TKlTreeItem* GetNext();
  bool GetFullyVisible() const;
  bool GetHasVisibleChildren() const;
  int GetExpandedHeight();

  // Placing a new item (made by the collection) under this one, keeping the
  // tree's list of all items in display order. Both answer Child's index.
  int AddLastChild(TKlTreeItem* Child);
  int InsertChild(int Index, TKlTreeItem* Child);

  // Deleting. Delete removes this item with its branch through the
  // collection. DeleteChild deletes Child, a child of this item, with its
  // branch: every item gets its deletion event, children before their parent
  // and the last child first. Clear deletes all children. An exception of a
  // deletion handler does not stop the deletion: the branch goes, and the
  // first such exception is raised afterwards.
  virtual void Delete();
  void DeleteChild(TKlTreeItem* Child);
  void Clear();

  // Moving with the whole branch; no event fires. MoveToIns makes the item
  // child Index of NewParent (nil: the hidden root). Moving under itself or
  // a descendant raises EKlTreeError, an Index out of range the list's index
  // error; both before anything changes. MoveTo makes it the last child.
  // MoveToInsert with imInsert puts the item just before Item, also when
  // both are children of one parent and the item stood before Item.
  void MoveToIns(TKlTreeItem* NewParent, int Index);
  void MoveTo(TKlTreeItem* NewParent);
  virtual void MoveToInsert(TKlTreeItem* Item, TKlItemMoveMode Mode);

  // Copies another item's texts, values, states (not focus and selection),
  // flags and styles, and replaces the children by copies of its branch,
  // made by the collection. No item event fires for the copies.
  void Assign(TPersistent* Source) override;

  // Sorts the children by the tree's sort section, type and direction;
  // Recursive sorts every branch below too.
  void Sort(bool Recursive);
  // The sort key: built from the cell (or the virtual value) at the first
  // use of a sort and discarded with the last release, so that it is empty
  // (kind skkNone, no uses) outside a sort.
  void PrepareSortKey(TSortTypes SortType, int SectionIndex);
  void ReleaseSortKey();
  TKlSortKeyKind SortKeyKind() const { return static_cast<TKlSortKeyKind>(sortKeyKind_); }
  int SortKeyUses() const { return sortKeyUses_; }
  // The key's values; meaningful only for the key's own kind.
  int SortKeyInteger() const { return static_cast<int>(sortKeyValue_); }
  double SortKeyDouble() const { return *reinterpret_cast<const double*>(sortKeyValue_); }
  const WideString& SortKeyText() const {
    return *reinterpret_cast<const WideString*>(sortKeyValue_);
  }
  Currency SortKeyCurrency() const { return *reinterpret_cast<const Currency*>(sortKeyValue_); }
  // Where the item stood among its siblings when its key was built; while it
  // holds no key, where it stands now. Equal keys keep this order.
  int SortOrder() const { return sortKeyUses_ > 0 ? sortKeyOrder_ : GetIndex(); }

  // The item and its branch in the stored item data.
  void WriteData(TStream* Stream);
  // Reads one item into this item, which has just been made, and its
  // children, which it makes. Damaged data raises EReadError and keeps what
  // was read before.
  void ReadData(TStream* Stream);

  // The text of column SectionIndex (-1 or MainTreeColumn: the main text);
  // empty for a missing column text.
  WideString GetCellText(int SectionIndex);

  // Refresh.
  void RedrawItem(bool DoCheck);
  void RedrawItemPart(bool DoCheck, int Left, int Right);
  void UpdateItem();

  // The painter's record of the images it drew (main, second).
  void SetImageDrawn(bool Main, bool Second) {
    SetFlag(ifImageDrawn, Main);
    SetFlag(ifImage2Drawn, Second);
  }
  // The absolute x of the main text's cell as last painted.
  int TextLeft = 0;
  int TextRight = 0;

 private:
  friend class TKlTreeItems;
  friend class TKlTreeDeletion;

  void SetFlag(TKlItemFlag F, bool Value) {
    if (Value)
      flags_ |= 1u << F;
    else
      flags_ &= ~(1u << F);
  }
  // Stores a flag; false when it already had the value.
  bool ChangeFlag(TKlItemFlag F, bool Value);
  void ClearHeightCache() { heightPair_ |= 0xFFFFu; }
  uint16_t HeightCache() const { return static_cast<uint16_t>(heightPair_ & 0xFFFFu); }
  // The tree's state changes that the item's text width follows.
  void ContentWidthChanged(bool Bracketed);
  void CheckBoxRedraw();
  void SortParentAfterChange();
  void MarkMeasuredLayout();
  bool IsHTMLCaption(const WideString& S) const;
  TKlHTMLData* RenderCaption(const WideString& S);
  void DestroyRenderData(TKlHTMLData* Data);
  void ColumnDataDelete(TObject* Sender, void* Item);
  TKlCellStyle* NewItemStyle();
  TKlList* FlatList() const { return owner_ ? owner_->AllItems() : nullptr; }
  void SetStateBit(int N, bool Value);
  // Expanding and collapsing, one item's part of it: whether the handler
  // lets it happen, what is done before the children and what after them.
  bool MayToggle(bool Expanding);
  void ExpandOwn();
  void ExpandDone();
  void CollapseOwn();
  void CollapseDone(const std::unordered_set<TKlTreeItem*>* Refused);
  // Deselects every item of the branch but this one.
  void DeselectBranch();
  // The whole state word at once, as copying and reading set it.
  void SetStateWord(uint16_t Value) {
    if (children_ && ((Value ^ state_) & (1u << isExpanded))) ExpansionChanged();
    state_ = Value;
  }
  // The state word and the selected mark of stored data: focus and
  // selection are not taken over.
  void SetStoredState(uint16_t Value);
  void ReadLegacyRecord(TStream* Stream, int Version);
  void ReadRecord(TStream* Stream);
  void WriteRecord(TStream* Stream);
  void ReadStyles(TStream* Stream, int Version);
  void WriteStyles(TStream* Stream);
  // One item of the stored data without its children; the reader answers
  // the stored number of children.
  void WriteOwnData(TStream* Stream);
  int32_t ReadOwnData(TStream* Stream);
  void ResetStoredLists();
  // Moving: the flat list's block of this item moved to follow position
  // Target.
  void MoveFlatBlock(TKlList* Flat, int Begin, int End, int Target);
  // Copying: everything but the children.
  void AssignFields(TKlTreeItem* Source);
  void AdjustFlagCounts(uint32_t OldFlags);
  // Sorting.
  void QuickSort(bool Recursive, int L, int R, int SectionIndex, TSortTypes SortType, int SortMode);
  // The children L..R; the nested calls for the parts share the keys.
  void SortChildRange(int L, int R, int SectionIndex, TSortTypes SortType, int SortMode);
  void TakeSortKeys(TSortTypes SortType, int SectionIndex);
  void GiveBackSortKeys();
  void ExchangeChildren(int I, int J);
  // Writes the descendants in display order from Position on; the position
  // after them.
  int RewriteFlatBlock(TKlList* Flat, int Position);
  void DiscardSortKey();
  // The level and the fully-expanded answer are kept per item, each valid
  // while a count of the hidden root stands: moving a branch moves both on,
  // expanding or collapsing an item with children the second. A deep item
  // then answers from its parent instead of walking to the top, so that
  // building, measuring and selecting a deep chain stay linear.
  void BranchMoved() {
    if (!root_) return;
    ++root_->movesCount_;
    ++root_->foldsCount_;
  }
  void ExpansionChanged() {
    if (root_) ++root_->foldsCount_;
  }
  void LearnLevel() const;
  void LearnFullyExpanded() const;

  TKlHTMLData* mainData_ = nullptr;
  TKlArray* columnData_ = nullptr;
  int32_t tag_ = 0;
  TObject* userObject_ = nullptr;
  IntfPtr<IInterface> dataInterface_;
  intptr_t sortKeyValue_ = 0;
  int32_t sortKeyKind_ = -1;
  int32_t sortKeyUses_ = 0;
  int32_t sortKeyOrder_ = 0;
  TKlTreeItemStaticData* staticData_ = nullptr;
  uint8_t borderStyle_ = 0;
  uint32_t heightPair_ = 0xFFFFu;
  uint8_t checkBoxState_ = cbUnchecked;
  TKlItemCheckBoxType checkBoxType_ = cbtCheckBox;
  uint16_t state_ = 0;
  int32_t selectedMark_ = 0;
  // Where this item stood in its parent's children when last looked up; a
  // guess that IndexOf checks before it searches, so that walking the
  // siblings of a long list is not quadratic.
  mutable int32_t siblingHint_ = -1;
  TKlList* children_ = nullptr;
  IKlTreeHost* owner_;
  TKlTreeItems* ownerItems_ = nullptr;
  void* data_ = nullptr;
  TColor rowBkColor_ = 0;
  TColor color_ = 0;
  TColor bkColor_ = 0;
  TColor strikedLineColor_ = 0;
  uint32_t flags_ = KlDefaultItemFlags;
  int32_t imageIndex_ = -1;
  int32_t stateImageIndex_ = -1;
  int32_t imageIndex2_ = -1;
  int32_t stateImageIndex2_ = -1;
  TKlTreeItem* parent_ = nullptr;
  TKlTreeItem* root_ = nullptr;
  int32_t indentAdjust_ = 0;
  uint64_t movesCount_ = 1;  // the hidden root's
  uint64_t foldsCount_ = 1;  // the hidden root's
  mutable uint64_t levelStamp_ = 0;
  mutable uint64_t expandedStamp_ = 0;
  mutable int32_t levelKnown_ = 0;
  mutable bool fullyExpandedKnown_ = false;
};

// Walks the branch below Item in display order on a list of levels rather
// than one native call per level, so that any depth fits the stack. Every
// item reached goes to Enter, which answers whether its children are
// walked; Leave follows the children of each item entered. Children are
// read as the walk comes to them, as a recursive walk would read them.
template <class FEnter, class FLeave>
void KlWalkBranch(TKlTreeItem* Item, FEnter&& Enter, FLeave&& Leave) {
  struct TLevel {
    TKlTreeItem* item;
    int next;
  };
  std::vector<TLevel> levels{{Item, 0}};
  for (;;) {
    TLevel& top = levels.back();
    if (top.next < top.item->GetChildrenCount()) {
      TKlTreeItem* child = top.item->GetChildren(top.next++);
      if (Enter(child)) levels.push_back({child, 0});
      continue;
    }
    TKlTreeItem* done = top.item;
    levels.pop_back();
    if (levels.empty()) return;
    Leave(done);
  }
}

template <class FEnter>
void KlWalkBranch(TKlTreeItem* Item, FEnter&& Enter) {
  KlWalkBranch(Item, Enter, [](TKlTreeItem*) {});
}

template <class Base, class C>
TKlTreeItem* TKlTreeItemMeta::Ctor<Base, C>::Create(IKlTreeHost* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, IKlTreeHost*>) {
    return Base::Create(AOwner);
  } else {
    return ::Create<C>(AOwner);
  }
}
