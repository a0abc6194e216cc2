// Bands and columns of the tree list: their properties, defaults, change
// notifications and streaming, and the part of the column-aware tree list
// that keeps them.
#include "ktTreeListColumns.h"

#include <algorithm>

namespace kt {

namespace ktcolumns {

// Runs Work inside the tree list's update bracket (when there is a tree list).
template <class F>
void InTreeListUpdate(TCustomktTreeList* TreeList, F Work) {
  // Without a tree list there is nothing to bracket, so the work runs directly. This lets setters
  // use the same path for a detached column.
  if (!TreeList) {
    Work();
    return;
  }
  // The bracket is a local object, so the update ends when this scope is left, also when Work
  // throws.
  const TktTreeListBracket update(TreeList, TktTreeListBracket::bkUpdate);
  Work();
}

// A missing tree list counts as busy, so a caller that gets false may use the pointer without
// testing it again.
bool TreeListBusy(TCustomktTreeList* TreeList) {
  return !TreeList || TreeList->IsDestroying() || TreeList->Locked() ||
         TreeList->ComponentState().Contains(csLoading);
}

}  // namespace ktcolumns

// --- bands ----------------------------------------------------------------------------------

TktTreeListBand::TktTreeListBand(TCollection* Collection) : TCollectionItem(Collection) {}

// These defaults repeat the values in RestoreDefaults (centered, minimum width 30, width 250).
// Keep the two in step: a property equal to its declared default is normally left out of the
// stream, so a mismatch would load back as a different value.
const TPropTable& TktTreeListBand::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TktTreeListBand::Alignment, &TktTreeListBand::SetAlignment>("Alignment")
          .Default(taCenter),
      Published<&TktTreeListBand::Caption, &TktTreeListBand::SetCaption>("Caption"),
      Published<&TktTreeListBand::DisableCustomizing, &TktTreeListBand::SetDisableCustomizing>(
          "DisableCustomizing")
          .Default(false),
      Published<&TktTreeListBand::DisableDragging, &TktTreeListBand::SetDisableDragging>(
          "DisableDragging")
          .Default(false),
      Published<&TktTreeListBand::Fixed, &TktTreeListBand::SetFixed>("Fixed").Default(bfNone),
      Published<&TktTreeListBand::MinWidth, &TktTreeListBand::SetMinWidth>("MinWidth").Default(30),
      Published<&TktTreeListBand::OnlyOwnColumns, &TktTreeListBand::SetOnlyOwnColumns>(
          "OnlyOwnColumns")
          .Default(false),
      Published<&TktTreeListBand::Sizing, &TktTreeListBand::SetSizing>("Sizing").Default(true),
      Published<&TktTreeListBand::Visible, &TktTreeListBand::SetVisible>("Visible").Default(true),
      Published<&TktTreeListBand::Width, &TktTreeListBand::SetWidth>("Width").Default(250),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Gives null for a band that is in no collection or in one of another type. The methods below test
// for that before they use the result.
TCustomktTreeListControl* TktTreeListBand::GetTreeList() const {
  auto* bands = dynamic_cast<TktTreeListBands*>(Collection());
  return bands ? bands->TreeList() : nullptr;
}

// The header is addressed by visible band position, so the collection index is translated first.
// With bands shown, hidden, shown, the band at index 2 asks for position 1. A hidden band passes
// -1.
int TktTreeListBand::GetRowCount() const {
  TCustomktTreeListControl* tree = GetTreeList();
  return tree ? tree->GetHeaderRowCount(tree->Bands()->GetVisibleIndex(Index())) : 0;
}

int TktTreeListBand::GetColumnCount(int Row) const {
  TCustomktTreeListControl* tree = GetTreeList();
  return tree ? tree->GetHeaderColCount(tree->Bands()->GetVisibleIndex(Index()), Row) : 0;
}

// Finds the visible column at a header cell of this band. Position is compared with ColIndex,
// which itself scans all columns of the tree list, so the cost grows with the square of the column
// count. Hidden columns are skipped first because their ColIndex can equal that of a visible one.
TktTreeListColumn* TktTreeListBand::GetColumn(int Row, int Position) const {
  TCustomktTreeListControl* tree = GetTreeList();
  if (!tree) return nullptr;
  for (int i = 0; i < tree->ColumnCount(); ++i) {
    TktTreeListColumn* c = tree->Columns(i);
    if (c->Visible() && c->BandIndex() == Index() && c->RowIndex() == Row &&
        c->ColIndex() == Position)
      return c;
  }
  return nullptr;
}

// Renumbers the columns' band references before the band goes. With bands 0, 1 and 2, deleting
// band 1 gives its columns -1 (no band) and turns references to 2 into 1. The field is written
// directly, since SetBandIndex would clamp against a count that still includes this band and send
// a notification per column.
void TktTreeListBand::BeforeDestruction() {
  TCustomktTreeListControl* tree = GetTreeList();
  if (!ktcolumns::TreeListBusy(tree)) {
    // The columns keep pointing at the same bands.
    const int index = Index();
    for (int i = 0; i < tree->ColumnCount(); ++i) {
      TktTreeListColumn* c = tree->Columns(i);
      if (c->BandIndex() == index)
        c->bandIndex_ = -1;
      else if (c->BandIndex() > index)
        --c->bandIndex_;
    }
  }
  TCollectionItem::BeforeDestruction();
}

// The setters run inside the collection's update bracket, so observers see one change instead of
// one per property. The bracket is closed on both the normal and the exception path; a missed
// EndUpdate would leave the collection silent.
void TktTreeListBand::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TktTreeListBand*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  TCollection* owner = Collection();
  if (owner) owner->BeginUpdate();
  try {
    RestoreDefaults();
    SetAlignment(source->Alignment());
    SetCaption(source->Caption());
    SetFixed(source->Fixed());
    // The minimum goes in before the width, because SetWidth clamps against the minimum in force
    // at that moment.
    SetMinWidth(source->MinWidth());
    SetOnlyOwnColumns(source->OnlyOwnColumns());
    SetSizing(source->Sizing());
    SetVisible(source->Visible());
    SetWidth(source->Width());
  } catch (...) {
    if (owner) owner->EndUpdate();
    throw;
  }
  if (owner) owner->EndUpdate();
}

// Moves the band and renumbers every column's reference so that columns stay with their bands.
// Moving band 1 to 3 changes references 1 to 3, 2 to 1 and 3 to 2; references outside that range
// stay. A fixed band does not move, and an index out of range is clamped to the ends.
void TktTreeListBand::SetIndex(int Value) {
  TCollection* owner = Collection();
  if (!owner) return;
  Value = std::clamp(Value, 0, owner->Count() - 1);
  const int current = Index();
  if (fixed_ != bfNone || Value == current) return;
  if (TCustomktTreeListControl* tree = GetTreeList()) {
    for (int i = 0; i < tree->ColumnCount(); ++i) {
      TktTreeListColumn* c = tree->Columns(i);
      int& b = c->bandIndex_;
      if (b == current)
        b = Value;
      else if (current < Value && b > current && b <= Value)
        --b;
      else if (current > Value && b >= Value && b < current)
        ++b;
    }
  }
  TCollectionItem::SetIndex(Value);
}

// Writes the fields directly and notifies once at the end. Caption and visibility are left as they
// are, so Assign copies those itself.
void TktTreeListBand::RestoreDefaults() {
  alignment_ = taCenter;
  fixed_ = bfNone;
  minWidth_ = 30;
  onlyOwnColumns_ = false;
  sizing_ = true;
  width_ = 250;
  Changed(true);
}

void TktTreeListBand::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Changed(false);
}

void TktTreeListBand::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed(false);
}

void TktTreeListBand::SetDisableCustomizing(bool Value) {
  if (disableCustomizing_ == Value) return;
  disableCustomizing_ = Value;
  Changed(false);
}

// Fixes the band to an edge and moves it there. At most one band may hold each edge, so an earlier
// holder loses its fixing.
void TktTreeListBand::SetFixed(TktGridBandFixed Value) {
  if (fixed_ == Value) return;
  // SetIndex refuses to move a fixed band, so the old fixing must be dropped before the move
  // below. The new value is stored only after it.
  fixed_ = bfNone;
  auto* bands = dynamic_cast<TktTreeListBands*>(Collection());
  if (Value != bfNone && bands) {
    for (int i = 0; i < bands->Count(); ++i) {
      TktTreeListBand* other = bands->Items(i);
      if (other != this && other->fixed_ == Value) other->fixed_ = bfNone;
    }
    SetIndex(Value == bfLeft ? 0 : bands->Count() - 1);
  }
  // A hidden band stays at bfNone, the same rule SetVisible keeps when it hides a band.
  if (visible_) fixed_ = Value;
  Changed(false);
}

// Goes through SetWidth so that the current width is raised when it falls below the new minimum:
// with width 40, a minimum of 60 makes the width 60. Negative minimums become 0.
void TktTreeListBand::SetMinWidth(int Value) {
  if (Value < 0) Value = 0;
  if (minWidth_ == Value) return;
  minWidth_ = Value;
  SetWidth(width_);
}

void TktTreeListBand::SetSizing(bool Value) {
  if (sizing_ == Value) return;
  sizing_ = Value;
  Changed(false);
}

void TktTreeListBand::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  if (!Value) fixed_ = bfNone;
  Changed(true);
}

// An unchanged width normally ends here, but while the tree list reports IsBandHeaderWidth even
// the same value is stored and announced again.
void TktTreeListBand::SetWidth(int Value) {
  if (Value < minWidth_) Value = minWidth_;
  TCustomktTreeListControl* tree = GetTreeList();
  if (width_ == Value && !(tree && tree->IsBandHeaderWidth())) return;
  width_ = Value;
  Changed(true);
}

// --- the band collection ---------------------------------------------------------------------

TktTreeListBands::TktTreeListBands(TCustomktTreeListControl* TreeList,
                                   TCollectionItemClass ItemClass)
    : TCollection(ItemClass), treeList_(TreeList) {}

TPersistent* TktTreeListBands::GetOwner() { return treeList_; }

int TktTreeListBands::GetVisibleCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible()) ++n;
  return n;
}

// Turns a position among the visible bands into a collection index, or -1 when there is none. The
// counter drops only on visible bands: with shown, hidden, shown, position 1 falls to 0 at index
// 0, skips index 1 and matches at index 2.
int TktTreeListBands::GetAbsoluteIndex(int VisiblePosition) const {
  if (VisiblePosition < 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible() && VisiblePosition-- == 0) return i;
  return -1;
}

// The reverse of GetAbsoluteIndex: counts the visible bands before Index. Hidden bands and indexes
// out of range give -1.
int TktTreeListBands::GetVisibleIndex(int Index) const {
  if (Index < 0 || Index >= Count() || !Items(Index)->Visible()) return -1;
  int n = 0;
  for (int i = 0; i < Index; ++i)
    if (Items(i)->Visible()) ++n;
  return n;
}

TktTreeListBand* TktTreeListBands::GetVisibleItem(int VisiblePosition) const {
  int index = GetAbsoluteIndex(VisiblePosition);
  return index < 0 ? nullptr : Items(index);
}

// Restores the rule that at most one band is fixed to each side and that it is the first or last
// visible one. The first band found for a side keeps it. The rule can break when another band is
// moved or shown beyond a fixed one.
void TktTreeListBands::CheckFixedBands() {
  TktTreeListBand* left = nullptr;
  TktTreeListBand* right = nullptr;
  bool repair = false;
  const int lastVisible = GetVisibleCount() - 1;
  for (int i = 0; i < Count(); ++i) {
    TktTreeListBand* band = Items(i);
    if (band->Fixed() == bfLeft) {
      if (left)
        repair = true;
      else {
        left = band;
        if (GetVisibleIndex(i) != 0) repair = true;
      }
    } else if (band->Fixed() == bfRight) {
      if (right)
        repair = true;
      else {
        right = band;
        if (GetVisibleIndex(i) != lastVisible) repair = true;
      }
    }
  }
  if (!repair) return;
  // All fixings are cleared first because SetFixed returns at once when the value is unchanged,
  // and would then not move the band to its edge.
  for (int i = 0; i < Count(); ++i) Items(i)->fixed_ = bfNone;
  // SetFixed notifies the collection, whose Update calls this method again. The bracket holds that
  // back until both bands are in place, when the check finds nothing left to repair.
  BeginUpdate();
  try {
    if (left) left->SetFixed(bfLeft);
    if (right) right->SetFixed(bfRight);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Runs the same full refresh whichever band changed, so for bands Changed(true) and Changed(false)
// have the same effect here.
void TktTreeListBands::Update(TCollectionItem* Item) {
  (void)Item;
  if (!treeList_ || treeList_->IsDestroying()) return;
  // Stands before the loading test, so a band count other than one turns the default layout off
  // during loading as well.
  if (Count() != 1) treeList_->SetDefaultLayout(false);
  if (treeList_->ComponentState().Contains(csLoading)) return;
  treeList_->ClearVisibleNodeLists();
  // Fixed bands are put in place before the row count and the layout are worked out, since the
  // repair can reorder the bands.
  CheckFixedBands();
  treeList_->BandRowCountChanged();
  treeList_->RecalcLayout();
}

// --- columns ----------------------------------------------------------------------------------

TktTreeListColumn::TktTreeListColumn(TComponent* AOwner) : TComponent(AOwner) {}

TktTreeListColumn::~TktTreeListColumn() {
  FreeObj(font_);
  FreeObj(headerGlyph_);
}

const TPropTable& TktTreeListColumn::PublishedProperties() {
  using C = TktTreeListColumn;
  // Properties with StoredIf have defaults that are worked out at run time, such as Color, which
  // follows the tree list. A constant default could not describe them, so a function decides
  // whether each is written.
  static constexpr TPropInfo props[] = {
      Published<&C::Alignment, &C::SetAlignment>("Alignment").StoredIf<&C::IsAlignmentStored>(),
      Published<&C::Caption, &C::SetCaption>("Caption").StoredIf<&C::IsCaptionStored>(),
      Published<&C::CharCase, &C::SetCharCase>("CharCase").Default(ecNormal),
      Published<&C::Color, &C::SetColor>("Color").StoredIf<&C::IsColorStored>(),
      Published<&C::DisableCaption, &C::SetDisableCaption>("DisableCaption").Default(false),
      Published<&C::DisableCustomizing, &C::SetDisableCustomizing>("DisableCustomizing")
          .Default(false),
      Published<&C::DisableDragging, &C::SetDisableDragging>("DisableDragging").Default(false),
      Published<&C::DisableEditor, &C::SetDisableEditor>("DisableEditor").Default(false),
      Published<&C::Font, &C::SetFont>("Font").StoredIf<&C::IsFontStored>(),
      Published<&C::HeaderAlignment, &C::SetHeaderAlignment>("HeaderAlignment")
          .Default(taLeftJustify),
      Published<&C::HeaderGlyph, &C::SetHeaderGlyph>("HeaderGlyph")
          .StoredIf<&C::IsHeaderGlyphStored>(),
      Published<&C::MaxLength, &C::SetMaxLength>("MaxLength").StoredIf<&C::IsMaxLengthStored>(),
      Published<&C::MinWidth, &C::SetMinWidth>("MinWidth").Default(20),
      Published<&C::OEMConvert, &C::SetOEMConvert>("OEMConvert").Default(false),
      Published<&C::PasswordChar, &C::SetPasswordChar>("PasswordChar").Default('\0'),
      Published<&C::ReadOnly, &C::SetReadOnly>("ReadOnly").StoredIf<&C::IsReadOnlyStored>(),
      Published<&C::Sizing, &C::SetSizing>("Sizing").Default(true),
      Published<&C::Sorted, &C::SetSorted>("Sorted").Default(csNone),
      Published<&C::TabStop, &C::SetTabStop>("TabStop").Default(true),
      Published<&C::VertAlignment, &C::SetVertAlignment>("VertAlignment").Default(tlTop),
      Published<&C::Visible, &C::SetVisible>("Visible").Default(true),
      Published<&C::Width, &C::SetWidth>("Width").StoredIf<&C::IsWidthStored>(),
      Published<&C::BandIndex, &C::SetBandIndex>("BandIndex").Default(0),
      Published<&C::StoredRowIndexValue, &C::SetRowIndex>("RowIndex").Default(0),
      Published<&C::HeaderMaxLineCount, &C::SetHeaderMaxLineCount>("HeaderMaxLineCount").Default(1),
      Published<&C::OnChange>("OnChange"),
      Published<&C::OnCustomDrawCell>("OnCustomDrawCell"),
      Published<&C::OnCustomDrawColumnHeader>("OnCustomDrawColumnHeader"),
      Published<&C::OnValidate>("OnValidate"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Removes the column's value from the nodes while the column is still in the list. The index must
// be taken before RemoveColumn, because GetIndex looks the column up there. None of this is done
// when the whole tree list is being destroyed.
void TktTreeListColumn::BeforeDestruction() {
  if (treeList_ && !treeList_->IsDestroying()) {
    const int index = GetIndex();
    for (int i = 0; i < treeList_->Count(); ++i)
      treeList_->DeleteNodeColumnData(treeList_->Items(i), index);
    // Nodes among the pending objects hold column data too, so they must lose the same entry or
    // their values would be shifted against the remaining columns.
    for (TObject* pending : treeList_->PendingObjects())
      if (auto* node = dynamic_cast<TktTreeListNode*>(pending))
        treeList_->DeleteNodeColumnData(node, index);
    treeList_->RemoveColumn(this);
  }
  // The pointers are cleared after freeing because the destructor frees the font and glyph again,
  // and Font and HeaderGlyph test them for null.
  FreeObj(font_);
  font_ = nullptr;
  FreeObj(headerGlyph_);
  headerGlyph_ = nullptr;
  FreeObj(viewData_);
  viewData_ = nullptr;
  TComponent::BeforeDestruction();
}

// A layout change passes null in place of the column; a smaller change names the column itself.
// Without a tree list nobody is told.
void TktTreeListColumn::Changed(bool Layout) {
  if (treeList_) treeList_->ColumnsChanged(Layout ? nullptr : this);
}

// The hook runs after the base class has taken the name, so it sees the new one and is not reached
// if the base class rejects it with an exception.
void TktTreeListColumn::SetName(const AnsiString& NewName) {
  TComponent::SetName(NewName);
  if (NameChangeHook) NameChangeHook(this);
}

TComponent* TktTreeListColumn::GetParentComponent() const { return treeList_; }

// Moves the column between tree lists: it leaves the old one before it is added to the new one.
// Null only detaches it. While loading, a parent that is already set is left alone so the column
// is not removed and added again.
void TktTreeListColumn::SetParentComponent(TComponent* Value) {
  if (ComponentState().Contains(csLoading) && treeList_ == Value) return;
  if (treeList_) treeList_->RemoveColumn(this);
  // The parent must be a column-aware tree list (EInvalidCast otherwise).
  if (Value) As<TCustomktTreeListControl>(Value)->AddColumn(this);
}

// Alignment, Caption, Color, Font, MaxLength, ReadOnly and Width read their
// defaults until written.

TAlignment TktTreeListColumn::Alignment() const {
  return alignmentAssigned_ ? alignment_ : GetDefaultAlignment();
}

// There is no test for an unchanged value, here or in the similar setters below. Writing a value
// equal to the current default still has to mark the property as assigned, so that it stops
// following the default.
void TktTreeListColumn::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  alignmentAssigned_ = true;
  Changed(false);
}

AnsiString TktTreeListColumn::Caption() const {
  return captionAssigned_ ? caption_ : GetDefaultCaption();
}

void TktTreeListColumn::SetCaption(const AnsiString& Value) {
  caption_ = Value;
  captionAssigned_ = true;
  // Refreshes the kept width from the default while no width has been assigned. Width works it out
  // anew in that state and does not read this field.
  if (!widthAssigned_) width_ = std::max(GetDefaultWidth(), minWidth_);
  Changed(false);
}

TColor TktTreeListColumn::Color() const {
  if (colorAssigned_) return color_;
  return treeList_ ? treeList_->Color() : clWindow;
}

void TktTreeListColumn::SetColor(TColor Value) {
  color_ = Value;
  colorAssigned_ = true;
  Changed(false);
}

// An assigned color that matches the tree list's is not stored, so after loading such a column
// follows the tree list again.
bool TktTreeListColumn::IsColorStored() const {
  return colorAssigned_ && color_ != (treeList_ ? treeList_->Color() : clWindow);
}

// Creates the font on first use, and until it is assigned copies the tree list's font again on
// each call. The caller gets the live object: changing it in place reaches FontChanged, which
// marks it as assigned and ends the following.
TFont* TktTreeListColumn::Font() const {
  if (!font_) {
    font_ = Create<TFont>();
    if (treeList_) font_->Assign(treeList_->Font());
    // The handler is attached after the first copy, so that copy cannot count as an assignment by
    // the user.
    font_->OnChange =
        TNotifyEvent(const_cast<TktTreeListColumn*>(this), &TktTreeListColumn::FontChanged);
  } else if (!fontAssigned_ && treeList_) {
    // Until assigned the font follows the tree list's.
    fontSyncing_ = true;
    font_->Assign(treeList_->Font());
    fontSyncing_ = false;
  }
  return font_;
}

void TktTreeListColumn::SetFont(TFont* Value) {
  Font()->Assign(Value);
  // Set here as well as in FontChanged, so the font counts as assigned even when the copy raises
  // no change event.
  fontAssigned_ = true;
}

void TktTreeListColumn::FontChanged(TObject* Sender) {
  (void)Sender;
  if (fontSyncing_) return;
  fontAssigned_ = true;
  Changed(true);
}

TBitmap* TktTreeListColumn::HeaderGlyph() const {
  if (!headerGlyph_) headerGlyph_ = Create<TBitmap>();
  return headerGlyph_;
}

// Null discards the bitmap, and HeaderGlyph creates an empty one when next asked. Any other value
// is copied into the column's own bitmap, so the caller keeps ownership of its own.
void TktTreeListColumn::SetHeaderGlyph(TBitmap* Value) {
  if (!Value) {
    FreeObj(headerGlyph_);
    headerGlyph_ = nullptr;
  } else {
    HeaderGlyph()->Assign(Value);
  }
  Changed(true);
}

int TktTreeListColumn::MaxLength() const {
  return maxLengthAssigned_ ? maxLength_ : GetDefaultMaxLength();
}

void TktTreeListColumn::SetMaxLength(int Value) {
  maxLength_ = Value;
  maxLengthAssigned_ = true;
  Changed(false);
}

bool TktTreeListColumn::ReadOnly() const {
  // A read-only container overrides the column, even one that was explicitly made writable.
  if (treeList_ && treeList_->IsContainerReadOnly()) return true;
  return readOnlyAssigned_ ? readOnly_ : GetDefaultReadOnly();
}

void TktTreeListColumn::SetReadOnly(bool Value) {
  readOnly_ = Value;
  readOnlyAssigned_ = true;
  Changed(false);
}

int TktTreeListColumn::Width() const {
  return widthAssigned_ ? width_ : std::max(GetDefaultWidth(), minWidth_);
}

void TktTreeListColumn::SetWidth(int Value) {
  width_ = std::max(Value, minWidth_);
  widthAssigned_ = true;
  Changed(false);
}

// An assigned width is clamped again through SetWidth. An unassigned one must not go that way,
// because SetWidth would mark it as assigned and freeze the default.
void TktTreeListColumn::SetMinWidth(int Value) {
  minWidth_ = std::max(Value, 0);
  if (widthAssigned_)
    SetWidth(width_);
  else
    Changed(false);
}

void TktTreeListColumn::SetCharCase(TEditCharCase Value) {
  if (charCase_ == Value) return;
  charCase_ = Value;
  Changed(true);
}

void TktTreeListColumn::SetDisableCaption(bool Value) {
  if (disableCaption_ == Value) return;
  disableCaption_ = Value;
  Changed(true);
}

void TktTreeListColumn::SetDisableCustomizing(bool Value) {
  if (disableCustomizing_ == Value) return;
  disableCustomizing_ = Value;
  Changed(true);
}

void TktTreeListColumn::SetHeaderAlignment(TAlignment Value) {
  if (headerAlignment_ == Value) return;
  headerAlignment_ = Value;
  Changed(true);
}

void TktTreeListColumn::SetOEMConvert(bool Value) {
  if (oemConvert_ == Value) return;
  oemConvert_ = Value;
  Changed(false);
}

void TktTreeListColumn::SetPasswordChar(char Value) {
  if (passwordChar_ == Value) return;
  passwordChar_ = Value;
  Changed(false);
}

void TktTreeListColumn::SetSizing(bool Value) {
  if (sizing_ == Value) return;
  sizing_ = Value;
  Changed(false);
}

void TktTreeListColumn::SetSorted(TktTreeListColumnSort Value) {
  if (sorted_ == Value) return;
  // Without a tree list, or while it loads, the value is only recorded; the tree list's sorting
  // calls are not made.
  if (!treeList_ || treeList_->ComponentState().Contains(csLoading)) {
    sorted_ = Value;
    Changed(false);
    return;
  }
  if (Value != csNone) {
    // BeforeColumnSorted must run while sorted_ still holds the old value, and SortedColumnChanged
    // after it holds the new one. The update bracket covers both.
    ktcolumns::InTreeListUpdate(treeList_, [&] {
      treeList_->BeforeColumnSorted(this);
      sorted_ = Value;
      treeList_->SortedColumnChanged(this);
    });
    return;
  }
  // The sort lock spans the change of the field and the removal from the sorted columns, and is
  // released on the exception path too.
  treeList_->BeginSortLock();
  try {
    sorted_ = csNone;
    treeList_->RemoveSortedColumn(this);
  } catch (...) {
    treeList_->EndSortLock();
    throw;
  }
  treeList_->EndSortLock();
  Changed(false);
}

void TktTreeListColumn::SetVertAlignment(TTextLayout Value) {
  if (vertAlignment_ == Value) return;
  vertAlignment_ = Value;
  Changed(false);
}

void TktTreeListColumn::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Changed(false);
}

// -1 means no band. Larger values are clamped to the last band: with three bands, 7 becomes 2, and
// with no bands the result is -1.
void TktTreeListColumn::SetBandIndex(int Value) {
  if (Value < -1) Value = -1;
  if (treeList_ && treeList_->Bands() && Value > treeList_->Bands()->Count() - 1)
    Value = std::max(treeList_->Bands()->Count() - 1, -1);
  if (bandIndex_ == Value) return;
  bandIndex_ = Value;
  Changed(false);
}

// Fits the requested row into the rows the header has now, without changing the request. A request
// of 2 reads as 1 while there are two rows and as 2 again once there are three. With no rows the
// result is 0.
int TktTreeListColumn::RowIndex() const {
  if (!treeList_) return rowIndex_;
  return std::min(requestedRowIndex_, std::max(treeList_->GetHeaderPanelRowCount() - 1, 0));
}

void TktTreeListColumn::SetRowIndex(int Value) {
  if (Value < 0) Value = 0;
  // While loading, the value is kept unclamped, because the header may not have its final row
  // count yet.
  if (treeList_ && !treeList_->ComponentState().Contains(csLoading))
    Value = std::min(Value, std::max(treeList_->GetHeaderPanelRowCount() - 1, 0));
  rowIndex_ = requestedRowIndex_ = Value;
  Changed(false);
}

// Counts the visible columns of the same band and row that come before this one. A hidden column
// has no place of its own and reports the last position among the others: 2 when three are
// visible, -1 when there are none.
int TktTreeListColumn::ColIndex() const {
  if (!treeList_) return -1;
  const int row = RowIndex();
  int before = 0, all = 0;
  bool found = false;
  for (int i = 0; i < treeList_->ColumnCount(); ++i) {
    TktTreeListColumn* c = treeList_->Columns(i);
    if (c == this) found = true;
    if (c == this || !c->Visible() || c->BandIndex() != bandIndex_ || c->RowIndex() != row)
      continue;
    ++all;
    if (!found) ++before;
  }
  return visible_ ? before : all - 1;
}

// Translates a position within the band's row into an index in the whole column list by taking the
// index of the column now standing there.
void TktTreeListColumn::SetColIndex(int Value) {
  if (!treeList_ || bandIndex_ == -1 || Value == ColIndex()) return;
  const int row = RowIndex();
  std::vector<TktTreeListColumn*> rowColumns;
  for (int i = 0; i < treeList_->ColumnCount(); ++i) {
    TktTreeListColumn* c = treeList_->Columns(i);
    if (c->Visible() && c->BandIndex() == bandIndex_ && c->RowIndex() == row)
      rowColumns.push_back(c);
  }
  if (rowColumns.empty()) return;
  const int n = static_cast<int>(rowColumns.size());
  Value = std::clamp(Value, 0, n - 1);
  TktTreeListColumn* there = rowColumns[static_cast<size_t>(Value)];
  if (there == this) return;
  int target = there->GetIndex();
  // The last position means after the column there. With A, B, C at indexes 0, 1, 2, moving A to
  // position 2 gives target 3, which SetIndex clamps to 2, for B, C, A. Moving A to position 1
  // uses B's index 1 and gives B, A, C.
  if (Value == n - 1) ++target;
  SetIndex(target);
}

void TktTreeListColumn::SetHeaderMaxLineCount(int Value) {
  if (Value < 0) Value = 0;
  if (headerMaxLineCount_ == Value) return;
  headerMaxLineCount_ = Value;
  Changed(true);
}

void TktTreeListColumn::SetHeaderButtonDisabled(bool Value) {
  if (headerButtonDisabled_ == Value) return;
  headerButtonDisabled_ = Value;
  Changed(true);
}

// A non-negative override takes precedence over the real place in the list. SetIndex asks the tree
// list directly, so the override does not affect moves.
int TktTreeListColumn::GetIndex() const {
  if (indexOverride_ >= 0) return indexOverride_;
  return treeList_ ? treeList_->IndexOfColumn(this) : -1;
}

void TktTreeListColumn::SetIndex(int NewIndex) {
  if (!treeList_) return;
  const int current = treeList_->IndexOfColumn(this);
  if (current < 0) return;
  NewIndex = std::clamp(NewIndex, 0, treeList_->ColumnCount() - 1);
  if (NewIndex == current) return;
  // The nodes' data and the column list must move by the same pair of indexes, or values would
  // show under the wrong columns. The notification waits until both agree.
  treeList_->MoveColumnData(current, NewIndex);
  treeList_->MoveColumnEntry(current, NewIndex);
  Changed(true);
}

bool TktTreeListColumn::CanHeaderButton() {
  return !headerButtonDisabled_ && !ComponentState().Contains(csDesigning);
}

void TktTreeListColumn::DoChange(TObject* Sender) {
  (void)Sender;
  if (treeList_ && treeList_->IsLoadingEditor()) return;
  if (treeList_) {
    // The tree's handler may free the control and this column with it.
    const TktTreeListBracket alive(treeList_, TktTreeListBracket::bkNone, this);
    treeList_->DoEditChange(this);
    // OnChange is a member of this column, so it must not be touched once the column is gone.
    if (!alive.ItemAlive()) return;
  }
  if (OnChange) OnChange(this);
}

void TktTreeListColumn::DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect,
                                         TktTreeListNode* ANode, bool ASelected, bool AFocused,
                                         bool ANewItemRow, AnsiString& AText, TColor& AColor,
                                         TFont* AFont, TAlignment& AAlignment, bool& ADone) {
  if (OnCustomDrawCell)
    OnCustomDrawCell(this, ACanvas, ARect, ANode, this, ASelected, AFocused, ANewItemRow, AText,
                     AColor, AFont, AAlignment, ADone);
}

// The tree list's handler runs first and the column's second, on the same ErrorText and Accept.
// The column's handler therefore sees the first verdict and may replace it. As in DoChange, the
// column may have been freed in between.
void TktTreeListColumn::DoValidate(TObject* Sender, AnsiString& ErrorText, bool& Accept) {
  (void)Sender;
  if (treeList_ && treeList_->IsLoadingEditor()) return;
  if (treeList_) {
    const TktTreeListBracket alive(treeList_, TktTreeListBracket::bkNone, this);
    treeList_->DoEditValidate(this, ErrorText, Accept);
    if (!alive.ItemAlive()) return;
  }
  if (OnValidate) OnValidate(this, ErrorText, Accept);
}

void TktTreeListColumn::GetDisplayText(TktTreeListNode* Node, AnsiString& Text) {
  Text = treeList_ && Node ? treeList_->GetNodeString(Node, GetIndex()) : AnsiString();
}

// Measures the text in the case set by CharCase, since upper and lower case letters differ in
// width. The conversion works on a local copy. Without a tree list or node the width is 0.
int TktTreeListColumn::CalcTextWidth(TCanvas* Canvas, TktTreeListNode* Node) {
  if (!treeList_ || !Node) return 0;
  AnsiString text = treeList_->GetNodeString(Node, GetIndex());
  if (charCase_ == ecUpperCase)
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  else if (charCase_ == ecLowerCase)
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return Canvas->TextWidth(text);
}

// Clearing the assigned flags is what makes the getters return defaults again; the old values may
// stay in their fields.
void TktTreeListColumn::RestoreDefaults() {
  alignmentAssigned_ = captionAssigned_ = readOnlyAssigned_ = widthAssigned_ = false;
  colorAssigned_ = fontAssigned_ = maxLengthAssigned_ = false;
  if (font_ && treeList_) {
    fontSyncing_ = true;
    font_->Assign(treeList_->Font());
    fontSyncing_ = false;
  }
  width_ = GetDefaultWidth();
  disableEditor_ = disableCaption_ = disableCustomizing_ = false;
  headerAlignment_ = taLeftJustify;
  minWidth_ = 20;
  sizing_ = true;
  sorted_ = csNone;
  tabStop_ = true;
  vertAlignment_ = tlTop;
  Changed(true);
}

void TktTreeListColumn::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TktTreeListColumn*>(Source);
  if (!s) {
    TComponent::Assign(Source);
    return;
  }
  ktcolumns::InTreeListUpdate(treeList_, [&] {
    RestoreDefaults();
    if (s->alignmentAssigned_) SetAlignment(s->Alignment());
    if (s->captionAssigned_) SetCaption(s->Caption());
    // Copies the field and not ReadOnly(), which would also carry over the read-only state of the
    // source's container.
    if (s->readOnlyAssigned_) SetReadOnly(s->readOnly_);
    if (s->widthAssigned_) SetWidth(s->Width());
    if (s->colorAssigned_) SetColor(s->Color());
    if (s->fontAssigned_) SetFont(s->Font());
    SetDisableCaption(s->DisableCaption());
    SetDisableCustomizing(s->DisableCustomizing());
    SetDisableEditor(s->DisableEditor());
    SetHeaderButtonDisabled(s->HeaderButtonDisabled());
    SetHeaderAlignment(s->HeaderAlignment());
    // Asks first because HeaderGlyph would create an empty bitmap in the source just by being
    // read.
    if (s->HasHeaderGlyph()) SetHeaderGlyph(s->HeaderGlyph());
    SetMinWidth(s->MinWidth());
    SetSizing(s->Sizing());
    SetSorted(s->Sorted());
    SetVertAlignment(s->VertAlignment());
    SetVisible(s->Visible());
    SetTabStop(s->TabStop());
    SetBandIndex(s->BandIndex());
    SetRowIndex(s->RowIndex());
    // Comes after visibility, band and row, since a column position only has meaning among the
    // visible columns of one band and row.
    SetColIndex(s->ColIndex());
    SetHeaderMaxLineCount(s->HeaderMaxLineCount());
  });
}

// --- streaming of the defined properties ------------------------------------------------------

bool TktTreeListColumn::HasSortedOrder() const {
  if (!treeList_ || sorted_ == csNone || !treeList_->IsMultiSort()) return false;
  return treeList_->GetSortedColumnCount() > 1;
}

void TktTreeListColumn::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineProperty("SortedOrder", TReaderProc(this, &TktTreeListColumn::ReadSortedOrder),
                        TWriterProc(this, &TktTreeListColumn::WriteSortedOrder), HasSortedOrder());
  Filer->DefineProperty("StoredRowIndex", TReaderProc(this, &TktTreeListColumn::ReadStoredRowIndex),
                        TWriterProc(this, &TktTreeListColumn::WriteStoredRowIndex),
                        requestedRowIndex_ != 0);
}

void TktTreeListColumn::ReadSortedOrder(TReader* Reader) {
  // Only keeps the number read. The column is not placed among the sorted columns here.
  storedSortOrder_ = Reader->ReadInteger();
}

void TktTreeListColumn::WriteSortedOrder(TWriter* Writer) {
  Writer->WriteInteger(treeList_ ? treeList_->SortedColumnPosition(this) : -1);
}

void TktTreeListColumn::ReadStoredRowIndex(TReader* Reader) {
  // Keeps the request as written, apart from raising negatives to 0. RowIndex fits it to the
  // header's rows when asked.
  requestedRowIndex_ = std::max(Reader->ReadInteger(), 0);
}

void TktTreeListColumn::WriteStoredRowIndex(TWriter* Writer) {
  Writer->WriteInteger(requestedRowIndex_);
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktTreeListBand)
KL_CLASS_IMPL(kt::TktTreeListBands)
KL_CLASS_IMPL(kt::TktTreeListColumn)
KL_CLASS_IMPL(kt::TktTreeListTextNode)
KL_CLASS_IMPL(kt::TCustomktTreeListControl)
KL_CLASS_IMPL(kt::TktTreeListMaskColumn)
KL_CLASS_IMPL(kt::TktCheckEditStyleController)
