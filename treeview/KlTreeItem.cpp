#include "KlTreeItem.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_set>
#include <vector>

#include "KlTools.h"
#include "KlTreeItems.h"

namespace {

using TUpdateBracket = TKlTreeUpdateBracket;

const wchar_t kHTMLPrefix[] = L"<html>";

bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

TKlTreeItem* TKlTreeItemMeta::Create(IKlTreeHost*) const { AbstractError(ClassName().c_str()); }

TKlTreeItem::TKlTreeItem(IKlTreeHost* AOwner) : owner_(AOwner) {}

TKlTreeItem::~TKlTreeItem() = default;

// Runs while the item still has its full class: SetIsHTML and the tree's
// selection list need it.
void TKlTreeItem::BeforeDestruction() {
  if (owner_ && selectedMark_ && owner_->MultiSelect()) owner_->SelectedList()->Remove(this);
  FreeAndNil(children_);
  dataInterface_.reset();
  SetIsHTML(false);
  // The record and its styles go with the item in every case.
  DisposeStaticData();
  DiscardSortKey();
  inherited::BeforeDestruction();
}

// ---------------------------------------------------------------- texts

WideString TKlTreeItem::GetText() {
  if (staticData_) return staticData_->Text;
  return owner_ ? owner_->DoVirtualTextNeeded(this, -1) : WideString();
}

WideString TKlTreeItem::GetHint() {
  if (staticData_) return staticData_->Hint;
  return owner_ ? owner_->DoVirtualHintNeeded(this) : WideString();
}

void TKlTreeItem::SetHint(const WideString& Value) {
  if (staticData_) staticData_->Hint = Value;
}

void TKlTreeItem::ContentWidthChanged(bool Bracketed) {
  if (owner_->ShowColumns() || !GetFullyExpanded()) return;
  if (Bracketed || owner_->IsUpdating())
    owner_->MarkContentWidth();
  else
    owner_->CalcTreeWidth();
}

// Inside an update bracket the sort waits for the bracket's end, which
// sorts every level; otherwise the siblings are sorted now.
void TKlTreeItem::SortParentAfterChange() {
  if (owner_->IsUpdating()) {
    owner_->SetSortPending();
    return;
  }
  owner_->DoSortBegin();
  try {
    parent_->Sort(false);
  } catch (...) {
    owner_->DoSortEnd();
    throw;
  }
  owner_->DoSortEnd();
}

// The marks of a change that needs measured rows.
void TKlTreeItem::MarkMeasuredLayout() {
  TUpdateBracket bracket(owner_);
  owner_->MarkRecountVisible();
  owner_->MarkRowsStale();
  owner_->MarkRepaintAll();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

void TKlTreeItem::SetText(const WideString& Value) {
  if (staticData_) {
    staticData_->Text = Value;
    if (owner_) {
      owner_->DoItemChange(this, icmText);
      ContentWidthChanged(false);
      const TSortModes mode = owner_->SortMode();
      const int section = owner_->SortSection();
      if ((mode == smAdd || mode == smAddClick) &&
          (section == owner_->MainTreeColumn() || section == -1) && parent_)
        SortParentAfterChange();
      if (owner_->ShowColumns() && owner_->UpdateCount() == 0)
        owner_->AutoSizeColumn(owner_->MainTreeColumn());
      else
        owner_->SetColumnsAutoSizePending();
      if ((Multiline() && owner_->AdjustMultilineHeight()) || IsHTML()) {
        if (IsHTML()) ReRenderMainText();
        ClearHeightCache();
        MarkMeasuredLayout();
      }
    }
  }
  UpdateItem();
}

void TKlTreeItem::ColumnTextChange(TObject*) {
  if (!owner_) return;
  const TSortModes mode = owner_->SortMode();
  const int section = owner_->SortSection();
  if ((mode == smAdd || mode == smAddClick) && section >= -1 && section < owner_->SectionCount() &&
      parent_)
    SortParentAfterChange();
  if (owner_->ShowColumns() && owner_->UpdateCount() == 0)
    owner_->AutoSizeAllColumns();
  else
    owner_->SetColumnsAutoSizePending();
  if ((Multiline() && owner_->AdjustMultilineHeight()) || IsHTML()) {
    ClearHeightCache();
    if (IsHTML()) ReRenderAllTexts();
    MarkMeasuredLayout();
  }
  UpdateItem();
}

// ---------------------------------------------------------------- images

void TKlTreeItem::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  if (!owner_->ShowImages()) return;
  if (!owner_->ShowEmptyImages() && owner_->ShowColumns())
    owner_->AutoSizeColumn(owner_->MainTreeColumn());
  else
    owner_->SetColumnsAutoSizePending();
  ContentWidthChanged(true);
  UpdateItem();
}

void TKlTreeItem::SetStateImageIndex(int Value) {
  if (stateImageIndex_ == Value) return;
  stateImageIndex_ = Value;
  if (!owner_ || !owner_->ShowImages()) return;
  if (!owner_->ShowEmptyImages() && owner_->ShowColumns())
    owner_->AutoSizeColumn(owner_->MainTreeColumn());
  else
    owner_->SetColumnsAutoSizePending();
  ContentWidthChanged(false);
  UpdateItem();
}

void TKlTreeItem::SetImageIndex2(int Value) {
  if (imageIndex2_ == Value) return;
  imageIndex2_ = Value;
  UpdateItem();
}

void TKlTreeItem::SetStateImageIndex2(int Value) {
  if (stateImageIndex2_ == Value) return;
  stateImageIndex2_ = Value;
  UpdateItem();
}

// ---------------------------------------------------------------- check box

void TKlTreeItem::CheckBoxRedraw() {
  if (!owner_ || !ShowCheckBox() || !owner_->ShowCheckboxes()) return;
  if (owner_->ShowColumns()) {
    const int main = owner_->MainTreeColumn();
    RedrawItemPart(true, owner_->SectionLeft(main), owner_->SectionRight(main));
  } else {
    RedrawItem(true);
  }
  if (owner_->UpdateCount() > 0)
    owner_->MarkUpdateNeeded();
  else
    owner_->UpdateView();
}

void TKlTreeItem::SetChecked(bool Value) {
  // A grayed item set to unchecked stays grayed.
  if (GetChecked() == Value) return;
  checkBoxState_ = Value ? cbChecked : cbUnchecked;
  // The radio group is the radio-button children of one parent.
  if (checkBoxType_ == cbtRadioButton && Value && parent_ && parent_->children_) {
    for (int i = 0; i < parent_->children_->Count(); ++i) {
      auto* sibling = static_cast<TKlTreeItem*>(parent_->children_->FastGet(i));
      if (sibling != this && sibling->checkBoxType_ == cbtRadioButton) sibling->SetChecked(false);
    }
  }
  CheckBoxRedraw();
}

void TKlTreeItem::SetCheckBoxState(TCheckBoxState Value) {
  if (checkBoxState_ == Value) return;
  checkBoxState_ = static_cast<uint8_t>(Value);
  CheckBoxRedraw();
}

void TKlTreeItem::SetCheckBoxType(TKlItemCheckBoxType Value) {
  if (checkBoxType_ == Value) return;
  checkBoxType_ = Value;
  CheckBoxRedraw();
}

void TKlTreeItem::SetShowCheckBox(bool Value) {
  if (!ChangeFlag(ifShowCheckBox, Value)) return;
  if (!owner_ || !owner_->ShowCheckboxes()) return;
  if (!owner_->ShowColumns() || owner_->UpdateCount() != 0)
    owner_->SetColumnsAutoSizePending();
  else
    owner_->AutoSizeColumn(owner_->MainTreeColumn());
  ContentWidthChanged(false);
  UpdateItem();
}

// ---------------------------------------------------------------- states

bool TKlTreeItem::GetState(int N) const { return N >= 0 && N <= 15 && ((state_ >> N) & 1u); }

void TKlTreeItem::SetStateBit(int N, bool Value) {
  if (N == isExpanded && children_ && GetState(N) != Value) ExpansionChanged();
  if (Value)
    state_ = static_cast<uint16_t>(state_ | (1u << N));
  else
    state_ = static_cast<uint16_t>(state_ & ~(1u << N));
}

void TKlTreeItem::SetState(int N, bool Value) {
  if (N == isFocused) {
    if (!owner_) return;
    if (Value)
      owner_->SetItemFocused(this);
    else if (owner_->GetItemFocused() == this)
      owner_->SetItemFocused(nullptr);
    return;
  }
  // Selected and Expanded have writers of their own.
  if (N != isCut && N != isUnderlined && N != isBold && N != isItalic && N != isStrikeOut) return;
  const uint16_t old = state_;
  SetStateBit(N, Value);
  if (state_ == old || !owner_) return;
  if (N == isBold || N == isItalic) ContentWidthChanged(false);
  owner_->DoItemChange(this, icmState);
  UpdateItem();
}

void TKlTreeItem::SetSelected(bool Value) {
  if (!owner_) return;
  if (owner_->MultiSelect() && Value != GetSelected()) {
    TKlList* selection = owner_->SelectedList();
    if (!Value) {
      owner_->SetSelectionChanged();
      SetStateBit(isSelected, false);
      selectedMark_ = 0;
      selection->Remove(this);
      if (owner_->ViewSelected() == this) owner_->SetViewSelected(nullptr);
      owner_->DoItemSelectedChange(this);
    } else {
      if (owner_->KeepSelectionWithinLevel() && selection->Count() > 0) {
        auto* first = static_cast<TKlTreeItem*>(selection->First());
        if (first != this && first->GetLevel() != GetLevel()) return;
      }
      owner_->SetSelectionChanged();
      SetStateBit(isSelected, true);
      selectedMark_ = 1;
      selection->Add(this);
      owner_->DoItemSelectedChange(this);
    }
  }
  UpdateItem();
}

void TKlTreeItem::SetExpanded(bool Value) {
  if (Value == GetExpanded()) return;
  TUpdateBracket bracket(owner_);
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

bool TKlTreeItem::GetFullyExpanded() {
  if (!parent_) return true;
  if (!root_) {
    for (TKlTreeItem* parent = GetParent(); parent; parent = parent->GetParent()) {
      ++AncestorSteps;
      if (!parent->GetExpanded()) return false;
    }
    return true;
  }
  if (expandedStamp_ != root_->foldsCount_) LearnFullyExpanded();
  return fullyExpandedKnown_;
}

void TKlTreeItem::SetFullyExpanded(bool Value) {
  if (!Value) return;
  TUpdateBracket bracket(owner_);
  for (TKlTreeItem* p = parent_; p; p = p->parent_) p->Expand(false);
  if (!owner_) return;
  owner_->MarkRowsStale();
  owner_->MarkRecountVisible();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

bool TKlTreeItem::MayToggle(bool Expanding) {
  bool canProcess = true;
  if (owner_ && !IsRoot()) {
    if (Expanding)
      owner_->DoItemExpanding(this, canProcess);
    else
      owner_->DoItemCollapsing(this, canProcess);
  }
  return canProcess;
}

// A recursive expansion or collapse walks the branch on a list of levels:
// each item is asked, changed and told before its children, and finished
// after them, as one call per level would do it.
void TKlTreeItem::Expand(bool Recursive) {
  if (!MayToggle(true)) return;
  TUpdateBracket bracket(owner_);
  ExpandOwn();
  if (Recursive) {
    KlWalkBranch(
        this,
        [](TKlTreeItem* Item) {
          if (!Item->MayToggle(true)) return false;
          Item->ExpandOwn();
          return true;
        },
        [](TKlTreeItem* Item) { Item->ExpandDone(); });
  }
  ExpandDone();
}

void TKlTreeItem::ExpandOwn() {
  if (owner_) {
    owner_->MarkRecountVisible();
    owner_->MarkRepaintRows();
  }
  SetStateBit(isExpanded, true);
  if (owner_ && !IsRoot()) owner_->DoItemExpand(this);
}

void TKlTreeItem::ExpandDone() {
  if (!owner_) return;
  // Without children nothing more is shown: the widths stay as they were.
  if (GetChildrenCount() > 0 && !owner_->ShowColumns() && GetFullyExpanded())
    owner_->MarkContentWidth();
  owner_->MarkRowsStale();
  owner_->MarkUpdateNeeded();
}

void TKlTreeItem::Collapse(bool Recursive) {
  if (!MayToggle(false)) return;
  TUpdateBracket bracket(owner_);
  CollapseOwn();
  if (Recursive) {
    // The items whose handlers refused: their branches keep their
    // selection until the item above them deselects its whole block.
    std::unordered_set<TKlTreeItem*> refused;
    KlWalkBranch(
        this,
        [&](TKlTreeItem* Item) {
          if (Item->MayToggle(false)) {
            Item->CollapseOwn();
            return true;
          }
          refused.insert(Item);
          return false;
        },
        [&](TKlTreeItem* Item) { Item->CollapseDone(&refused); });
    CollapseDone(&refused);
  } else {
    CollapseDone(nullptr);
  }
}

void TKlTreeItem::CollapseOwn() {
  if (owner_) {
    owner_->MarkRepaintRows();
    owner_->MarkRecountVisible();
  }
  SetStateBit(isExpanded, false);
  if (!owner_) return;
  if (!IsRoot()) owner_->DoItemCollapse(this);
  // The focus must not stay inside a branch that is no longer shown.
  TKlTreeItem* focused = owner_->GetItemFocused();
  if (focused && focused != this && focused->IsUnder(this) && owner_->MoveFocusOnCollapse()) {
    if (owner_->GetSelectedCount() == 1) {
      const bool autoExpand = owner_->AutoExpand();
      owner_->SetAutoExpand(false);
      owner_->SetItemFocused(this);
      owner_->SetAutoExpand(autoExpand);
      focused->SetSelected(false);
    } else {
      owner_->SetItemFocused(this);
    }
  }
}

// Refused is nil unless the children were collapsed first, each finishing
// its own branch: then only the children themselves, and the branches of
// those that refused, are still to deselect.
void TKlTreeItem::CollapseDone(const std::unordered_set<TKlTreeItem*>* Refused) {
  if (!owner_) return;
  if (owner_->DeselectChildrenOnCollapse()) {
    if (!Refused) {
      DeselectBranch();
    } else {
      for (int i = 0; i < GetChildrenCount(); ++i) {
        TKlTreeItem* child = GetChildren(i);
        child->SetSelected(false);
        if (Refused->count(child)) child->DeselectBranch();
      }
    }
  }
  if (!owner_->ShowColumns() && GetFullyExpanded()) owner_->MarkContentWidth();
  owner_->MarkRowsStale();
  owner_->MarkRepaintAll();
  owner_->MarkUpdateNeeded();
}

// Display order with every branch walked: this item's block, which ends at
// its last descendant. Should a handler add or delete items meanwhile, each
// item is asked whether it is still under this one.
void TKlTreeItem::DeselectBranch() {
  TKlList* flat = FlatList();
  if (!flat) return;
  const int start = IsRoot() ? 0 : flat->IndexOf(this);
  if (start < 0) return;
  const int count = flat->Count();
  const int end = IsRoot() ? count - 1 : flat->IndexOfFrom(start, GetLastSubItem());
  for (int i = start; i < flat->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(flat->FastGet(i));
    const bool inside = flat->Count() == count ? i <= end : IsRoot() || item->IsUnder(this);
    if (!inside) break;
    if (item != this) item->SetSelected(false);
  }
}

// ---------------------------------------------------------------- flags

bool TKlTreeItem::ChangeFlag(TKlItemFlag F, bool Value) {
  if (Flag(F) == Value) return false;
  SetFlag(F, Value);
  return true;
}

void TKlTreeItem::SetParentColors(bool Value) {
  if (ChangeFlag(ifParentColors, Value)) UpdateItem();
}

void TKlTreeItem::SetParentStyle(bool Value) {
  if (!ChangeFlag(ifParentStyle, Value)) return;
  // The font style changes the text's width.
  if (owner_) ContentWidthChanged(false);
  UpdateItem();
}

void TKlTreeItem::SetSuppressLines(bool Value) {
  if (ChangeFlag(ifSuppressLines, Value)) UpdateItem();
}

void TKlTreeItem::SetForceButtons(bool Value) {
  if (ChangeFlag(ifForceButtons, Value)) UpdateItem();
}

void TKlTreeItem::SetStrikedOutLine(bool Value) {
  if (ChangeFlag(ifStrikedOutLine, Value)) UpdateItem();
}

void TKlTreeItem::SetDrawHLine(bool Value) {
  if (ChangeFlag(ifDrawHLine, Value)) UpdateItem();
}

void TKlTreeItem::SetAllowEdit(bool Value) { ChangeFlag(ifAllowEdit, Value); }

void TKlTreeItem::SetUseBkColor(bool Value) {
  if (ChangeFlag(ifUseBkColor, Value)) UpdateItem();
}

void TKlTreeItem::SetUseStyles(bool Value) {
  if (ChangeFlag(ifUseStyles, Value)) UpdateItem();
}

void TKlTreeItem::SetEnabled(bool Value) {
  if (ChangeFlag(ifEnabled, Value)) UpdateItem();
}

void TKlTreeItem::SetSuppressButtons(bool Value) {
  if (ChangeFlag(ifSuppressButtons, Value)) UpdateItem();
}

void TKlTreeItem::SetCheckBoxEnabled(bool Value) {
  if (ChangeFlag(ifCheckBoxEnabled, Value)) CheckBoxRedraw();
}

// HiddenCount counts the hidden items, so the shown rows recount.
void TKlTreeItem::SetHidden(bool Value) {
  if (!ChangeFlag(ifHidden, Value)) return;
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  owner_->SetHiddenCount(owner_->HiddenCount() + (Value ? 1 : -1));
  owner_->MarkRecountVisible();
  if (owner_->FilteredVisibility()) {
    owner_->MarkRowsStale();
    owner_->MarkRepaintAll();
    if (!owner_->ShowColumns()) owner_->MarkContentWidth();
  }
  owner_->MarkUpdateNeeded();
}

void TKlTreeItem::SetOwnerHeight(bool Value) {
  if (!ChangeFlag(ifOwnerHeight, Value)) return;
  ClearHeightCache();
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  owner_->MarkRowsStale();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

// ---------------------------------------------------------------- colours

void TKlTreeItem::SetRowBkColor(TColor Value) {
  if (rowBkColor_ == Value) return;
  rowBkColor_ = Value;
  // Only an item that paints its own row shows the colour.
  if (!ParentColors() && UseBkColor()) RedrawItem(true);
}

void TKlTreeItem::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  if (!ParentColors()) UpdateItem();
}

void TKlTreeItem::SetBkColor(TColor Value) {
  if (bkColor_ == Value) return;
  bkColor_ = Value;
  if (!ParentColors() && UseBkColor()) UpdateItem();
}

void TKlTreeItem::SetStrikedLineColor(TColor Value) {
  if (strikedLineColor_ == Value) return;
  strikedLineColor_ = Value;
  if (StrikedOutLine()) UpdateItem();
}

void TKlTreeItem::SetBorderStyle(uint8_t Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  UpdateItem();
}

void TKlTreeItem::SetIndentAdjust(int Value) {
  if (indentAdjust_ == Value) return;
  indentAdjust_ = Value;
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  ContentWidthChanged(true);
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

void TKlTreeItem::SetHeight(int Value) {
  const uint32_t height = static_cast<uint32_t>(Value) & 0xFFFFu;
  if (Height() == static_cast<int>(height)) return;
  heightPair_ = (heightPair_ & 0xFFFFu) | (height << 16);
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  owner_->MarkRowsStale();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

// ---------------------------------------------------------------- static data and styles

TKlCellStyle* TKlTreeItem::NewItemStyle() {
  TKlCellStyle* style = Create<TKlCellStyle>(this);
  style->InheritProps = true;
  if (TFont* font = owner_ ? owner_->Font() : nullptr) {
    style->FontSize = font->Size();
    style->FontStyles = font->Style();
    style->FontName = font->Name();
  }
  return style;
}

void TKlTreeItem::NewStaticData() {
  if (staticData_) return;
  auto* data = new TKlTreeItemStaticData;
  data->ColumnText = Create<TKlWideStringList>();
  data->ColumnText->OnChange = TNotifyEvent(this, &TKlTreeItem::ColumnTextChange);
  data->MainStyle = NewItemStyle();
  staticData_ = data;
}

void TKlTreeItem::DisposeStaticData() {
  TKlTreeItemStaticData* data = staticData_;
  if (!data) return;
  staticData_ = nullptr;
  if (data->ColumnText) data->ColumnText->OnChange = nullptr;
  FreeObj(data->ColumnText);
  FreeObj(data->MainStyle);
  FreeObj(data->Styles);
  delete data;
}

TKlCellStyle* TKlTreeItem::GetStyles(int Index) {
  if (!staticData_ || !staticData_->Styles) return nullptr;
  return static_cast<TKlCellStyle*>(staticData_->Styles->Get(Index));
}

int TKlTreeItem::GetStylesCount() const {
  return staticData_ && staticData_->Styles ? staticData_->Styles->Count() : 0;
}

TKlCellStyle* TKlTreeItem::AddStyle() {
  if (!staticData_) return nullptr;
  TKlCellStyle* style = NewItemStyle();
  style->Assign(staticData_->MainStyle);
  if (!staticData_->Styles) {
    staticData_->Styles = Create<TKlList>();
    staticData_->Styles->SetAutoClearObjects(true);
  }
  staticData_->Styles->Add(style);
  return style;
}

void TKlTreeItem::RemoveStyle(TKlCellStyle* Style) {
  if (!staticData_ || !staticData_->Styles) return;
  TKlList* styles = staticData_->Styles;
  const int index = styles->IndexOf(Style);
  if (index < 0) return;
  styles->Delete(index);  // frees the style
  if (styles->Count() == 0) FreeAndNil(staticData_->Styles);
}

// ---------------------------------------------------------------- HTML captions

bool TKlTreeItem::IsHTMLCaption(const WideString& S) const { return S.starts_with(kHTMLPrefix); }

TKlHTMLData* TKlTreeItem::RenderCaption(const WideString& S) {
  IKlHTMLDataRenderer* renderer = owner_->Renderer();
  TKlHTMLData* data = renderer->CreateData();
  TKlHTMLDataFormat format;
  if (TFont* font = owner_->Font()) {
    format.Style = font->Style();
    format.FontName = font->Name();
    format.FontSize = font->Size();
    format.Charset = font->Charset();
  }
  format.Color = owner_->TextColor();
  renderer->PrepareToData(data, S, format);
  return data;
}

// Render data is made only through the tree's renderer, so an item without
// a tree never holds any.
void TKlTreeItem::DestroyRenderData(TKlHTMLData* Data) {
  if (Data && owner_) owner_->Renderer()->DestroyData(Data);
}

void TKlTreeItem::ColumnDataDelete(TObject*, void* Item) {
  DestroyRenderData(static_cast<TKlHTMLData*>(Item));
}

TKlHTMLData* TKlTreeItem::ColumnRenderData(int Index) {
  return columnData_ ? static_cast<TKlHTMLData*>(columnData_->Get(Index)) : nullptr;
}

void TKlTreeItem::ReRenderMainText() {
  if (!owner_ || owner_->IsLoading() || !IsHTML()) return;
  ClearHeightCache();  // the caption's size may change with the new data
  TKlHTMLData* old = mainData_;
  mainData_ = nullptr;
  DestroyRenderData(old);
  const WideString text = GetText();
  if (IsHTMLCaption(text)) mainData_ = RenderCaption(text);
}

void TKlTreeItem::ReRenderAllTexts() {
  if (!owner_ || owner_->IsLoading() || !IsHTML() || !columnData_) return;
  columnData_->Clear();
  if (!staticData_ || owner_->VirtualityLevel() != vlNone) return;
  TKlWideStringList* texts = staticData_->ColumnText;
  for (int k = 0; k < texts->GetCount(); ++k) {
    const WideString text = texts->Get(k);
    if (IsHTMLCaption(text)) columnData_->Put(k, RenderCaption(text));
  }
}

void TKlTreeItem::SetIsHTML(bool Value) {
  if (!ChangeFlag(ifIsHTML, Value)) return;
  ClearHeightCache();
  if (Value) {
    mainData_ = nullptr;
    columnData_ = Create<TKlArray>();
    columnData_->OnDelete = TKlListDeleteEvent(this, &TKlTreeItem::ColumnDataDelete);
    ReRenderMainText();
    ReRenderAllTexts();
  } else {
    TKlHTMLData* old = mainData_;
    mainData_ = nullptr;
    DestroyRenderData(old);
    FreeAndNil(columnData_);  // its delete notice destroys the entries
  }
  if (!owner_ || owner_->IsDestroying()) return;
  TUpdateBracket bracket(owner_);
  owner_->SetMultilineCount(owner_->MultilineCount() + (Value ? 1 : -1));
  ContentWidthChanged(true);
  owner_->MarkRecountVisible();
  owner_->MarkRowsStale();
  owner_->MarkRepaintAll();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

void TKlTreeItem::SetMultiline(bool Value) {
  if (!ChangeFlag(ifMultiline, Value)) return;
  ClearHeightCache();
  if (!owner_) return;
  TUpdateBracket bracket(owner_);
  if (owner_->AdjustMultilineHeight())
    owner_->SetMultilineCount(owner_->MultilineCount() + (Value ? 1 : -1));
  ContentWidthChanged(true);
  owner_->MarkRecountVisible();
  owner_->MarkRowsStale();
  owner_->MarkRepaintAll();
  owner_->MarkRepaintRows();
  owner_->MarkUpdateNeeded();
}

// ---------------------------------------------------------------- measuring

bool TKlTreeItem::HasFixedHeight() {
  return OwnerHeight() && !(Multiline() && owner_ && owner_->AdjustMultilineHeight());
}

int TKlTreeItem::GetHeight() {
  const bool measuredMultiline = Multiline() && owner_ && owner_->AdjustMultilineHeight();
  if (OwnerHeight() && !IsHTML() && !measuredMultiline) return owner_ ? owner_->LineHeight() : 0;
  if (HeightCache() != 0 && !Multiline() && !IsHTML()) return Height();
  if (HeightCache() != 0xFFFFu) return static_cast<int16_t>(HeightCache());
  if (!owner_) return 0;
  int height = 0;
  if (owner_->ShowColumns()) {
    for (int k = 0; k < owner_->SectionCount(); ++k)
      height = std::max<int>(height, owner_->MeasureCell(this, k).cy);
  } else {
    height = owner_->MeasureCell(this, -1).cy;
  }
  heightPair_ = (heightPair_ & 0xFFFF0000u) | (static_cast<uint32_t>(height) & 0xFFFFu);
  return height;
}

int TKlTreeItem::GetWidth() { return owner_ ? owner_->MeasureCell(this, -1).cx : 0; }

// ---------------------------------------------------------------- relations

TKlTreeItem* TKlTreeItem::GetParent() const { return parent_ == root_ ? nullptr : parent_; }

int TKlTreeItem::GetLevel() const {
  if (!parent_) return -1;
  if (!root_) {
    int level = 0;
    for (const TKlTreeItem* p = parent_; p->parent_; p = p->parent_) {
      ++AncestorSteps;
      ++level;
    }
    return level;
  }
  if (levelStamp_ != root_->movesCount_) LearnLevel();
  return levelKnown_;
}

namespace {

// From the nearest ancestor whose answer holds (or the top), each item on
// the way down learns its own from its parent's.
template <class FKnown, class FLearn>
void LearnFromAncestors(const TKlTreeItem* Item, FKnown&& Known, FLearn&& Learn) {
  ++TKlTreeItem::AncestorSteps;
  if (Known(Item->RealParent())) {
    Learn(Item);
    return;
  }
  std::vector<const TKlTreeItem*> path{Item};
  for (const TKlTreeItem* p = Item->RealParent(); !Known(p); p = p->RealParent()) {
    ++TKlTreeItem::AncestorSteps;
    path.push_back(p);
  }
  for (auto i = path.rbegin(); i != path.rend(); ++i) Learn(*i);
}

}  // namespace

void TKlTreeItem::LearnLevel() const {
  const uint64_t now = root_->movesCount_;
  LearnFromAncestors(
      this, [&](const TKlTreeItem* P) { return !P->parent_ || P->levelStamp_ == now; },
      [&](const TKlTreeItem* Item) {
        const TKlTreeItem* parent = Item->parent_;
        Item->levelKnown_ = parent->parent_ ? parent->levelKnown_ + 1 : 0;
        Item->levelStamp_ = now;
      });
}

void TKlTreeItem::LearnFullyExpanded() const {
  const uint64_t now = root_->foldsCount_;
  // Below a collapsed ancestor nothing is fully expanded, whatever lies
  // above it: the walk up ends there.
  LearnFromAncestors(
      this,
      [&](const TKlTreeItem* P) {
        return !P->parent_ || P->expandedStamp_ == now || !P->GetExpanded();
      },
      [&](const TKlTreeItem* Item) {
        const TKlTreeItem* parent = Item->parent_;
        // The hidden root is expanded for every item below it.
        Item->fullyExpandedKnown_ =
            parent == root_ ||
            (parent->GetExpanded() && (!parent->parent_ || parent->fullyExpandedKnown_));
        Item->expandedStamp_ = now;
      });
}

int TKlTreeItem::GetIndex() const {
  return parent_ ? parent_->IndexOf(const_cast<TKlTreeItem*>(this)) : -1;
}

int TKlTreeItem::GetAbsIndex() {
  TKlList* flat = FlatList();
  return flat ? flat->IndexOf(this) : -1;
}

TKlTreeItem* TKlTreeItem::GetChildren(int Index) {
  return children_ ? static_cast<TKlTreeItem*>(children_->Get(Index)) : nullptr;
}

int TKlTreeItem::GetAllChildrenCount() const {
  int count = 0;
  KlWalkBranch(const_cast<TKlTreeItem*>(this), [&](TKlTreeItem* Item) {
    ++count;
    return Item->GetChildrenCount() > 0;
  });
  return count;
}

int TKlTreeItem::IndexOf(TKlTreeItem* Child) const {
  if (!children_) return -1;
  if (Child) {
    const int hint = Child->siblingHint_;
    if (hint >= 0 && hint < children_->Count() && children_->FastGet(hint) == Child) return hint;
  }
  const int index = children_->IndexOf(Child);
  if (index >= 0) Child->siblingHint_ = index;
  return index;
}

TKlTreeItem* TKlTreeItem::GetFirstChild() const {
  return children_ ? static_cast<TKlTreeItem*>(children_->First()) : nullptr;
}

TKlTreeItem* TKlTreeItem::GetLastChild() const {
  return children_ ? static_cast<TKlTreeItem*>(children_->Last()) : nullptr;
}

// For an item that is not a child the answer is nil.
TKlTreeItem* TKlTreeItem::GetNextChild(TKlTreeItem* Child) const {
  const int index = IndexOf(Child);
  if (index < 0 || index + 1 >= GetChildrenCount()) return nullptr;
  auto* next = static_cast<TKlTreeItem*>(children_->FastGet(index + 1));
  next->siblingHint_ = index + 1;
  return next;
}

TKlTreeItem* TKlTreeItem::GetPrevChild(TKlTreeItem* Child) const {
  const int index = IndexOf(Child);
  if (index <= 0) return nullptr;
  auto* previous = static_cast<TKlTreeItem*>(children_->FastGet(index - 1));
  previous->siblingHint_ = index - 1;
  return previous;
}

TKlTreeItem* TKlTreeItem::GetNextSibling() const {
  return parent_ ? parent_->GetNextChild(const_cast<TKlTreeItem*>(this)) : nullptr;
}

TKlTreeItem* TKlTreeItem::GetFirstVisibleChild() const {
  if (!owner_ || !owner_->FilteredVisibility()) return GetFirstChild();
  for (int i = 0; i < GetChildrenCount(); ++i) {
    auto* child = static_cast<TKlTreeItem*>(children_->FastGet(i));
    if (!child->Hidden()) return child;
  }
  return nullptr;
}

TKlTreeItem* TKlTreeItem::GetLastSubItem() const {
  const TKlTreeItem* item = this;
  while (item->children_) item = item->GetLastChild();
  return const_cast<TKlTreeItem*>(item);
}

TKlTreeItem* TKlTreeItem::GetTopParent() const {
  const TKlTreeItem* item = this;
  while (item->parent_ && item->parent_ != root_) {
    ++AncestorSteps;
    item = item->parent_;
  }
  return const_cast<TKlTreeItem*>(item);
}

// With the levels known only the links between the two levels are followed.
bool TKlTreeItem::IsUnder(TKlTreeItem* Item) const {
  if (!Item) return false;
  if (Item == this) return true;
  if (Item == root_) return false;
  int steps = -1;
  if (root_ && Item->root_ == root_) {
    steps = GetLevel() - Item->GetLevel();
    if (steps <= 0) return false;
  }
  for (const TKlTreeItem* p = parent_; p && p != root_; p = p->parent_) {
    ++AncestorSteps;
    if (p == Item) return true;
    if (--steps == 0) return false;
  }
  return false;
}

TKlTreeItem* TKlTreeItem::GetPrev() {
  const int index = GetAbsIndex();
  return index > 0 ? static_cast<TKlTreeItem*>(FlatList()->FastGet(index - 1)) : nullptr;
}

TKlTreeItem* TKlTreeItem::GetNext() {
  const int index = GetAbsIndex();
  if (index < 0 || index + 1 >= FlatList()->Count()) return nullptr;
  return static_cast<TKlTreeItem*>(FlatList()->FastGet(index + 1));
}

bool TKlTreeItem::GetFullyVisible() const {
  for (const TKlTreeItem* item = this; item; item = item->GetParent())
    if (item->Hidden()) return false;
  return true;
}

bool TKlTreeItem::GetHasVisibleChildren() const {
  if (!children_) return false;
  if (!owner_ || !owner_->FilteredVisibility()) return true;
  return GetFirstVisibleChild() != nullptr;
}

int TKlTreeItem::GetExpandedHeight() {
  if (!GetExpanded()) return 0;
  int height = 0;
  KlWalkBranch(this, [&](TKlTreeItem* Item) {
    if (Item->Hidden()) return false;
    height += Item->GetHeight();
    return Item->GetExpanded();
  });
  return height;
}

// ---------------------------------------------------------------- placing

int TKlTreeItem::AddLastChild(TKlTreeItem* Child) {
  if (TKlList* flat = FlatList()) {
    // The child goes at the end of this item's block.
    TKlTreeItem* last = GetLastSubItem();
    if (flat->Count() > 0 && last != flat->Last())
      flat->Insert(flat->IndexOf(last) + 1, Child);
    else
      flat->Add(Child);
  }
  if (!children_) children_ = Create<TKlList>();
  const int index = children_->Add(Child);
  Child->siblingHint_ = index;
  Child->parent_ = this;
  Child->root_ = root_;
  if (owner_ && owner_->VirtualityLevel() == vlNone) Child->NewStaticData();
  if (owner_) owner_->MarkUpdateNeeded();
  return index;
}

int TKlTreeItem::InsertChild(int Index, TKlTreeItem* Child) {
  // Checked before the children list is made, so that a refused call leaves
  // no empty list behind.
  if (Index < 0 || Index > GetChildrenCount())
    throw EKlTreeError(LoadResString(&SKlTreeItemIndexError));
  if (TKlList* flat = FlatList()) {
    int position;
    if (!children_) {
      position = flat->IndexOf(this) + 1;  // 0 for the hidden root
    } else if (Index == children_->Count()) {
      TKlTreeItem* last = GetLastChild()->GetLastSubItem();
      position = last == flat->Last() ? flat->Count() : flat->IndexOf(last) + 1;
    } else {
      position = flat->IndexOf(children_->Get(Index));
    }
    if (position == flat->Count())
      flat->Add(Child);
    else
      flat->Insert(position, Child);
  }
  if (!children_) children_ = Create<TKlList>();
  children_->Insert(Index, Child);
  Child->siblingHint_ = Index;
  Child->parent_ = this;
  Child->root_ = root_;
  if (owner_ && owner_->VirtualityLevel() == vlNone) Child->NewStaticData();
  if (owner_) owner_->MarkUpdateNeeded();
  return Index;
}

// ---------------------------------------------------------------- refresh

void TKlTreeItem::RedrawItem(bool DoCheck) {
  if (!owner_ || Flag(ifDeleting)) return;
  const int row = owner_->RowIndexOf(this);
  if (DoCheck && row < 0) return;
  TRect rect = owner_->ViewItemRect(row);
  rect.Bottom += 1;
  if (DoCheck && IsEmptyRect(rect)) return;
  if (!owner_->IsDestroying()) owner_->InvalidateViewRect(rect);
}

void TKlTreeItem::RedrawItemPart(bool DoCheck, int Left, int Right) {
  if (!owner_ || Flag(ifDeleting)) return;
  TRect rect = owner_->ViewItemRect(owner_->RowIndexOf(this));
  rect.Left = Left - owner_->LeftPosition();
  rect.Right = Right - owner_->LeftPosition();
  rect.Bottom += 1;
  if (DoCheck && IsEmptyRect(rect)) return;
  if (!owner_->IsDestroying()) owner_->InvalidateViewRect(rect);
}

void TKlTreeItem::UpdateItem() {
  if (!owner_) return;
  if (!(owner_->FilteredVisibility() && Hidden())) RedrawItem(true);
  if (owner_->UpdateCount() > 0)
    owner_->MarkUpdateNeeded();
  else
    owner_->UpdateView();
}

// ---------------------------------------------------------------- deleting

namespace {

// Runs each step of a deletion; the first exception is kept for the end, so
// that no item is left half deleted.
class TDeletionSteps {
 public:
  template <class F>
  void Run(F&& Step) {
    try {
      Step();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }
  void Finish() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

}  // namespace

// A deletion runs on an explicit stack of steps instead of one native call
// per level: a branch of any depth is deleted in time and memory in
// proportion to its items, and a long chain cannot run out of stack. Each
// step stands alone: an exception of a handler is kept (the first one) and
// raised when the whole deletion has finished.
class TKlTreeDeletion {
 public:
  void Clear(TKlTreeItem* Item) {
    stack_.push_back({Item, nullptr, dsClearStart});
    Run();
  }
  void Delete(TKlTreeItem* Parent, TKlTreeItem* Child) {
    stack_.push_back({Parent, Child, dsStart});
    Run();
  }

 private:
  enum TStage : uint8_t {
    dsStart,       // Child of Item: about to go
    dsCleared,     // its children went: its own steps and its event
    dsLeftovers,   // children a handler added go too; then it is freed
    dsClearStart,  // all children of Item
    dsClearNext,
  };
  struct TFrame {
    TKlTreeItem* Item;   // the parent of Child; for a clear the item cleared
    TKlTreeItem* Child;  // nil for a clear
    TStage Stage;
    bool Bracketed = false;   // a clear that opened an update bracket
    bool Destroying = false;  // the tree is being destroyed
    int Left = 0;             // children a clear still deletes
  };

  template <class F>
  void Step(F&& Work) {
    try {
      Work();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }

  void Run() {
    while (!stack_.empty()) {
      // The frame is worked on as a copy, since pushing a new one may move
      // the others, and stored back below whatever it pushed.
      const size_t at = stack_.size() - 1;
      TFrame f = stack_[at];
      if (f.Child ? DeleteStep(f) : ClearStep(f))
        stack_.pop_back();
      else
        stack_[at] = f;
    }
    if (failure_) std::rethrow_exception(failure_);
  }

  // Answers whether the clear has finished.
  bool ClearStep(TFrame& f) {
    TKlTreeItem* item = f.Item;
    IKlTreeHost* owner = item->owner_;
    if (f.Stage == dsClearStart) {
      if (owner) owner->BeginEventSuppression();
      f.Stage = dsClearNext;
      Step([&] {
        if (!item->children_) return;
        if (owner) owner->SetUpdating(true);
        f.Bracketed = true;
        f.Left = item->children_->Count();
      });
    }
    if (f.Left > 0 && item->children_) {
      --f.Left;
      auto* last = static_cast<TKlTreeItem*>(item->children_->Last());
      stack_.push_back({item, last, dsStart});
      return false;
    }
    if (f.Bracketed) {
      Step([&] {
        // Below a branch being deleted the branch's own clear marks the
        // count; asking every level would walk the ancestors once per level.
        const bool nested =
            item->Flag(ifDeleting) && item->parent_ && item->parent_->Flag(ifDeleting);
        if (owner && !nested && item->GetFullyExpanded()) owner->MarkRecountVisible();
      });
      Step([&] {
        if (owner) owner->SetUpdating(false);
      });
    }
    if (owner) owner->EndEventSuppression();
    return true;
  }

  // Answers whether Child's deletion has finished (or did not start).
  bool DeleteStep(TFrame& f) {
    TKlTreeItem* parent = f.Item;
    TKlTreeItem* child = f.Child;
    IKlTreeHost* owner = parent->owner_;
    switch (f.Stage) {
      case dsStart: {
        TKlList* children = parent->children_;
        if (!children || children->IndexOfBack(children->Count() - 1, child) < 0) return true;
        // An item whose deletion runs already, or whose branch holds one, is
        // left to that deletion: deleting it again would free it twice.
        if (parent->ownerItems_ && parent->ownerItems_->DeletionBusyIn(parent, child)) return true;
        child->SetFlag(ifDeleting, true);
        if (owner) owner->SetUpdating(true);
        if (parent->ownerItems_) parent->ownerItems_->DeletionStarts(parent, child);
        f.Destroying = owner && owner->IsDestroying();
        f.Stage = dsCleared;
        stack_.push_back({child, nullptr, dsClearStart});
        return false;
      }
      case dsCleared:
        if (owner) OwnSteps(parent, child, f.Destroying);
        // From here on the item leaves the tree whatever a handler did.
        if (TKlList* children = parent->children_) {
          const int index = children->IndexOfBack(children->Count() - 1, child);
          if (index >= 0) children->Delete(index);
          if (children->Count() == 0) FreeAndNil(parent->children_);
        }
        if (owner && child->Multiline() && owner->AdjustMultilineHeight())
          Step([&] { owner->SetMultilineCount(owner->MultilineCount() - 1); });
        f.Stage = dsLeftovers;
        [[fallthrough]];
      case dsLeftovers:
        // Children that a deletion handler added go too.
        if (child->children_) {
          stack_.push_back({child, nullptr, dsClearStart});
          return false;
        }
        if (TKlList* flat = parent->FlatList()) {
          const int index = flat->Count() ? flat->IndexOfBack(flat->Count() - 1, child) : -1;
          if (index >= 0) flat->Delete(index);
        }
        if (parent->ownerItems_) parent->ownerItems_->DeletionEnds(child);
        child->DisposeStaticData();
        Step([&] { child->Free(); });
        if (owner) {
          owner->MarkUpdateNeeded();
          owner->MarkRepaintRows();
          Step([&] { owner->SetUpdating(false); });
        }
        return true;
      default:
        return true;
    }
  }

  // What the tree does about Child before it goes: counts, the anchor,
  // selection and focus move on, and the deletion event.
  void OwnSteps(TKlTreeItem* Parent, TKlTreeItem* Child, bool Destroying) {
    IKlTreeHost* owner = Parent->owner_;
    Step([&] {
      if (!Child->Hidden()) return;
      owner->SetHiddenCount(owner->HiddenCount() - 1);
      Child->SetFlag(ifHidden, false);
    });
    Step([&] {
      // The anchor moves to a neighbour: the previous sibling, else the next
      // one, or the parent.
      if (owner->ViewSelected() != Child) return;
      if (Destroying) {
        owner->SetSelected(nullptr);
      } else if (Parent->IsRoot()) {
        owner->SetSelected(Parent->GetPrevChild(Child));
        if (!owner->ViewSelected()) owner->SetSelected(Parent->GetNextChild(Child));
      } else {
        owner->SetSelected(Parent);
      }
    });
    Step([&] { Child->SetSelected(false); });
    Step([&] {
      if (owner->GetItemFocused() != Child) return;
      if (Destroying) {
        owner->DoSetFocused(nullptr, true);
      } else if (Parent->IsRoot()) {
        owner->DoSetFocused(Parent->GetPrevChild(Child), true);
        if (!owner->GetItemFocused()) owner->DoSetFocused(Parent->GetNextChild(Child), true);
      } else {
        owner->DoSetFocused(Parent, true);
      }
    });
    Step([&] {
      if (owner->UpdateCount() == 0 && owner->FilteredVisibility()) owner->ApplyFilterVisibility();
    });
    Step([&] { owner->ViewForgetItem(Child); });
    Step([&] {
      if (!Destroying) owner->RemoveRow(Child);
    });
    Step([&] { owner->DoItemDeletion(Child); });
  }

  std::vector<TFrame> stack_;
  std::exception_ptr failure_;
};

void TKlTreeItem::Delete() {
  if (ownerItems_) ownerItems_->RemoveItem(this);
}

void TKlTreeItem::Clear() { TKlTreeDeletion().Clear(this); }

void TKlTreeItem::DeleteChild(TKlTreeItem* Child) {
  if (!Child || !children_) return;
  TKlTreeDeletion().Delete(this, Child);
}

// ---------------------------------------------------------------- moving

void TKlTreeItem::MoveFlatBlock(TKlList* Flat, int Begin, int End, int Target) {
  const int to = Target + 1;
  if (to == Begin) return;
  if (to < Flat->Count()) {
    Flat->MoveRange(Begin, End, to);
    return;
  }
  // A block cannot be moved behind the last entry: one empty entry stands
  // there for the move.
  Flat->Add(nullptr);
  Flat->MoveRange(Begin, End, to);
  Flat->SetCount(Flat->Count() - 1);
}

void TKlTreeItem::MoveToIns(TKlTreeItem* NewParent, int Index) {
  if (NewParent == this) return;
  TKlTreeItem* target = NewParent ? NewParent : root_;
  // The hidden root holds every item: it can go under none of them.
  if (!parent_ || !target || target->IsUnder(this))
    throw EKlTreeError(LoadResString(&SKlTreeCantMove));
  TKlTreeItem* oldParent = parent_;
  const int oldIndex = oldParent->IndexOf(this);
  const int remaining = target->GetChildrenCount() - (target == oldParent ? 1 : 0);
  const bool toEnd = target == oldParent && Index > oldIndex && Index >= remaining;
  if (!toEnd && (Index < 0 || Index > remaining)) throw EKlListError(SKlListIndexError, {Index});
  TUpdateBracket bracket(owner_);
  TKlList* flat = FlatList();
  int begin = -1;
  int end = -1;
  if (flat && flat->Count()) {
    begin = flat->IndexOf(this);
    if (begin >= 0) end = flat->IndexOfFrom(begin, GetLastSubItem());
  }
  if (owner_) owner_->RemoveRow(this);
  oldParent->children_->Delete(oldIndex);
  if (oldParent->children_->Count() == 0) FreeAndNil(oldParent->children_);
  auto flatIndex = [&](TKlTreeItem* Item) {
    return Item->IsRoot() || !flat ? -1 : flat->IndexOf(Item);
  };
  int after;
  if (toEnd) {
    after = flatIndex(target->GetLastSubItem());
    if (!target->children_) target->children_ = Create<TKlList>();
    target->children_->Add(this);
  } else {
    if (!target->children_) target->children_ = Create<TKlList>();
    target->children_->Insert(Index, this);
    after = Index == 0 ? flatIndex(target)
                       : flatIndex(target->GetChildren(Index - 1)->GetLastSubItem());
  }
  if (begin >= 0 && end >= 0) MoveFlatBlock(flat, begin, end, after);
  parent_ = target;
  BranchMoved();
  if (!owner_) return;
  const TSortModes mode = owner_->SortMode();
  const int section = owner_->SortSection();
  if ((mode == smAdd || mode == smAddClick) && owner_->SortLockCount() == 0 &&
      (section == owner_->MainTreeColumn() || section == -1))
    owner_->SetSortPending();
  owner_->MarkRecountVisible();
  owner_->MarkRowsStale();
  owner_->MarkUpdateNeeded();
  owner_->MarkRepaintAll();
}

void TKlTreeItem::MoveTo(TKlTreeItem* NewParent) {
  if (NewParent == this) return;
  TKlTreeItem* target = NewParent ? NewParent : root_;
  MoveToIns(NewParent, target ? target->GetChildrenCount() : 0);
}

void TKlTreeItem::MoveToInsert(TKlTreeItem* Item, TKlItemMoveMode Mode) {
  switch (Mode) {
    case imAdd:
      if (!Item) throw EKlTreeError(LoadResString(&SKlTreeItemNotSpecified));
      MoveTo(Item->parent_);
      break;
    case imAddFirst:
      MoveToIns(Item ? Item->parent_ : nullptr, 0);
      break;
    case imAddChild:
      MoveTo(Item);
      break;
    case imAddChildFirst:
      MoveToIns(Item, 0);
      break;
    case imInsert: {
      if (!Item) {
        MoveToIns(nullptr, 0);
        break;
      }
      // Item's index counts this item when it stands before Item; without
      // it, Item's place is one lower.
      int index = Item->GetIndex();
      if (Item->parent_ == parent_ && GetIndex() < index) --index;
      MoveToIns(Item->parent_, index);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- copying

void TKlTreeItem::AdjustFlagCounts(uint32_t OldFlags) {
  if (!owner_) return;
  const bool wasHidden = (OldFlags >> ifHidden) & 1u;
  if (wasHidden != Hidden()) owner_->SetHiddenCount(owner_->HiddenCount() + (Hidden() ? 1 : -1));
  const bool wasMultiline = (OldFlags >> ifMultiline) & 1u;
  if (wasMultiline != Multiline() && owner_->AdjustMultilineHeight())
    owner_->SetMultilineCount(owner_->MultilineCount() + (Multiline() ? 1 : -1));
}

void TKlTreeItem::AssignFields(TKlTreeItem* Source) {
  if (staticData_) {
    staticData_->Text = Source->GetText();
    if (TKlWideStringList* texts = Source->ColumnText()) staticData_->ColumnText->Assign(texts);
    staticData_->Hint = Source->GetHint();
  }
  data_ = Source->data_;
  color_ = Source->color_;
  bkColor_ = Source->bkColor_;
  rowBkColor_ = Source->rowBkColor_;
  // Focus and selection stay this item's own, with the selected mark and
  // the tree's lists that go with them.
  const uint16_t own = static_cast<uint16_t>((1u << isFocused) | (1u << isSelected));
  SetStateWord(static_cast<uint16_t>((Source->state_ & ~own) | (state_ & own)));
  // Render data is made only through SetIsHTML; the image-drawn marks are
  // the painter's and the deleting and sorting marks belong to operations
  // running on this item. Hidden and Multiline are counted by the tree.
  const uint32_t kept = (1u << ifIsHTML) | (1u << ifImageDrawn) | (1u << ifImage2Drawn) |
                        (1u << ifDeleting) | (1u << ifSorting);
  const uint32_t oldFlags = flags_;
  flags_ = (Source->flags_ & ~kept) | (flags_ & kept);
  AdjustFlagCounts(oldFlags);
  SetIsHTML(Source->IsHTML());
  imageIndex_ = Source->imageIndex_;
  stateImageIndex_ = Source->stateImageIndex_;
  imageIndex2_ = Source->imageIndex2_;
  stateImageIndex2_ = Source->stateImageIndex2_;
  checkBoxState_ = Source->checkBoxState_;
  checkBoxType_ = Source->checkBoxType_;
  borderStyle_ = Source->borderStyle_;
  indentAdjust_ = Source->indentAdjust_;
  strikedLineColor_ = Source->strikedLineColor_;
  heightPair_ = Source->heightPair_;
  userObject_ = Source->userObject_;
  dataInterface_ = Source->dataInterface_;
  tag_ = Source->tag_;
  if (staticData_ && Source->staticData_) {
    staticData_->MainStyle->Assign(Source->staticData_->MainStyle);
    FreeAndNil(staticData_->Styles);
    for (int i = 0; i < Source->GetStylesCount(); ++i) {
      TKlCellStyle* style = AddStyle();
      if (style) style->Assign(Source->GetStyles(i));
    }
  }
}

namespace {

// The items of a branch in display order, each with its child count, taken
// before copying: the copy then neither follows items it adds itself nor
// depends on the source's children lists while it runs.
struct TKlBranchShape {
  std::vector<TKlTreeItem*> Items;
  std::vector<int> Counts;

  void Take(TKlTreeItem* Item) {
    KlWalkBranch(Item, [&](TKlTreeItem* Child) {
      Items.push_back(Child);
      Counts.push_back(Child->GetChildrenCount());
      return true;
    });
  }
};

}  // namespace

void TKlTreeItem::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TKlTreeItem*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  TUpdateBracket bracket(owner_);
  AssignFields(source);
  // A source inside this item's own branch is copied before the old
  // children go, since it is one of them or below one.
  const bool sourceBelow = source->IsUnder(this);
  const int oldChildren = sourceBelow ? GetChildrenCount() : 0;
  if (!sourceBelow) Clear();
  TKlBranchShape shape;
  shape.Take(source);
  TKlList* flat = FlatList();
  // The copies follow this item's block in display order, one after another.
  // They are appended and then moved there as one block, also when a copy
  // fails: one insertion for each would move everything after the block
  // once per copy.
  int position = 0;
  if (flat && flat->Count()) {
    TKlTreeItem* last = GetLastSubItem();
    position = last == flat->Last() ? flat->Count() : flat->IndexOf(last) + 1;
  }
  const int appended = flat ? flat->Count() : 0;
  auto placeCopies = [&] {
    if (flat && position < appended && flat->Count() > appended)
      flat->MoveRange(appended, flat->Count() - 1, position);
  };
  try {
    // The copies are made in the shape's order; each level remembers how
    // many of its children are still to come.
    struct TLevel {
      TKlTreeItem* into;
      int left;
    };
    std::vector<TLevel> levels{{this, source->GetChildrenCount()}};
    std::size_t next = 0;
    while (!levels.empty()) {
      if (levels.back().left == 0) {
        levels.pop_back();
        continue;
      }
      --levels.back().left;
      TKlTreeItem* into = levels.back().into;
      TKlTreeItem* from = shape.Items[next];
      const int children = shape.Counts[next];
      ++next;
      TKlTreeItem* item =
          ownerItems_ ? ownerItems_->CreateItem(owner_) : TKlTreeItem::StaticClass().Create(owner_);
      item->ownerItems_ = ownerItems_;
      item->parent_ = into;
      item->root_ = root_;
      if (!owner_ || owner_->VirtualityLevel() == vlNone) item->NewStaticData();
      if (flat) flat->Add(item);
      if (!into->children_) into->children_ = Create<TKlList>();
      into->children_->Add(item);
      item->AssignFields(from);
      levels.push_back({item, children});
    }
  } catch (...) {
    placeCopies();
    throw;
  }
  placeCopies();
  if (sourceBelow && oldChildren > 0) {
    // The former children stood first; they go as Clear deletes, the last
    // first, quietly for focus and selection.
    if (owner_) owner_->BeginEventSuppression();
    TDeletionSteps steps;
    for (int i = oldChildren - 1; i >= 0; --i) steps.Run([&] { DeleteChild(GetChildren(i)); });
    if (owner_) owner_->EndEventSuppression();
    steps.Finish();
  }
  if (!owner_) return;
  owner_->MarkUpdateNeeded();
  owner_->MarkRecountVisible();
  owner_->MarkRowsStale();
  owner_->MarkRepaintAll();
}

// ---------------------------------------------------------------- cell texts

WideString TKlTreeItem::GetCellText(int SectionIndex) {
  if (!owner_) return SectionIndex == -1 && staticData_ ? staticData_->Text : WideString();
  if (owner_->VirtualityLevel() != vlNone && !IsRoot())
    return owner_->DoVirtualTextNeeded(this, SectionIndex);
  const int main = owner_->MainTreeColumn();
  if (SectionIndex == -1 || SectionIndex == main) return GetText();
  if (!staticData_ || SectionIndex < -1) return WideString();
  const int k = SectionIndex < main ? SectionIndex : SectionIndex - 1;
  TKlWideStringList* texts = staticData_->ColumnText;
  return k >= 0 && k < texts->GetCount() ? texts->Get(k) : WideString();
}

// ---------------------------------------------------------------- stored data

namespace {

// The stored item data is little-endian; so is every machine this runs on.
template <class T>
T ReadValue(TStream* Stream) {
  T value{};
  Stream->ReadBuffer(&value, sizeof value);
  return value;
}

template <class T>
void WriteValue(TStream* Stream, T Value) {
  Stream->WriteBuffer(&Value, sizeof Value);
}

template <class T>
T At(const uint8_t* Record, int Offset) {
  T value;
  std::memcpy(&value, Record + Offset, sizeof value);
  return value;
}

template <class T>
void Put(uint8_t* Record, int Offset, T Value) {
  std::memcpy(Record + Offset, &Value, sizeof Value);
}

[[noreturn]] void ReadError() { throw EReadError(SReadError); }

int64_t BytesLeft(TStream* Stream) { return Stream->Size() - Stream->Position(); }

// A count or length that the rest of the stream cannot hold is damage; it
// must not decide how long a loop runs or how much memory is asked for.
int32_t ReadCount(TStream* Stream) {
  const int32_t count = ReadValue<int32_t>(Stream);
  if (count < 0 || count > BytesLeft(Stream)) ReadError();
  return count;
}

AnsiString ReadBytes(TStream* Stream, int32_t Length) {
  if (Length < 0 || Length > BytesLeft(Stream)) ReadError();
  AnsiString s(static_cast<std::size_t>(Length), '\0');
  if (Length > 0) Stream->ReadBuffer(s.data(), Length);
  return s;
}

AnsiString ReadCounted(TStream* Stream) {
  AnsiString s;
  if (!kl::ReadStringFromStream(Stream, s)) ReadError();
  return s;
}

void WriteCounted(TStream* Stream, const AnsiString& S) {
  if (!kl::WriteStringToStream(Stream, S)) throw EWriteError(SWriteError);
}

constexpr int32_t kItemVersion = -11;
constexpr int kRecordSize = 128;
constexpr int kStyleBlockSize = 36;
constexpr uint16_t kStoredStateMask =
    static_cast<uint16_t>(~((1u << isFocused) | (1u << isSelected)));

void ReadStyleBlock(TStream* Stream, TKlCellStyle* Style) {
  uint8_t block[kStyleBlockSize];
  Stream->ReadBuffer(block, sizeof block);
  const AnsiString fontName = ReadCounted(Stream);
  Style->CellColor = At<int32_t>(block, 0);
  Style->TextBackColor = At<int32_t>(block, 4);
  Style->TextColor = At<int32_t>(block, 8);
  Style->DrawFlags = At<int32_t>(block, 12);
  Style->CellType = static_cast<TKlFieldType>(block[20]);
  Style->DrawStyle = static_cast<TKlSectionStyle>(block[21]);
  Style->InheritProps = block[22] != 0;
  Style->FontSize = At<int32_t>(block, 24);
  Style->FontStyles = TFontStyles::FromInt(block[28]);
  Style->Tag = At<int32_t>(block, 32);
  Style->FontName = fontName;
}

void WriteStyleBlock(TStream* Stream, TKlCellStyle* Style) {
  uint8_t block[kStyleBlockSize] = {};
  Put<int32_t>(block, 0, Style->CellColor);
  Put<int32_t>(block, 4, Style->TextBackColor);
  Put<int32_t>(block, 8, Style->TextColor);
  Put<int32_t>(block, 12, Style->DrawFlags);
  block[20] = static_cast<uint8_t>(Style->CellType);
  block[21] = static_cast<uint8_t>(Style->DrawStyle);
  block[22] = Style->InheritProps ? 1 : 0;
  Put<int32_t>(block, 24, Style->FontSize);
  block[28] = static_cast<uint8_t>(Style->FontStyles.ToInt());
  Put<int32_t>(block, 32, Style->Tag);
  Stream->WriteBuffer(block, sizeof block);
  WriteCounted(Stream, Style->FontName);
}

}  // namespace

void TKlTreeItem::SetStoredState(uint16_t Value) {
  SetStateWord(static_cast<uint16_t>(Value & kStoredStateMask));
  selectedMark_ = 0;
}

void TKlTreeItem::WriteRecord(TStream* Stream) {
  uint8_t record[kRecordSize] = {};
  Put<uint16_t>(record, 0, state_);
  Put<int32_t>(record, 4, imageIndex_);
  Put<int32_t>(record, 8, stateImageIndex_);
  Put<int32_t>(record, 12, imageIndex2_);
  Put<int32_t>(record, 16, stateImageIndex2_);
  Put<uint32_t>(record, 20, flags_);
  Put<int32_t>(record, 28, color_);
  Put<int32_t>(record, 32, rowBkColor_);
  Put<int32_t>(record, 36, bkColor_);
  record[40] = checkBoxState_;
  record[41] = checkBoxType_;
  Put<int32_t>(record, 44, Height());
  record[48] = borderStyle_;
  Put<int32_t>(record, 52, indentAdjust_);
  Put<int32_t>(record, 56, strikedLineColor_);
  Put<int32_t>(record, 60, tag_);
  Stream->WriteBuffer(record, sizeof record);
}

void TKlTreeItem::ReadRecord(TStream* Stream) {
  uint8_t record[kRecordSize];
  Stream->ReadBuffer(record, sizeof record);
  SetStoredState(At<uint16_t>(record, 0));
  imageIndex_ = At<int32_t>(record, 4);
  stateImageIndex_ = At<int32_t>(record, 8);
  imageIndex2_ = At<int32_t>(record, 12);
  stateImageIndex2_ = At<int32_t>(record, 16);
  const uint32_t flags = At<uint32_t>(record, 20);
  color_ = At<int32_t>(record, 28);
  rowBkColor_ = At<int32_t>(record, 32);
  bkColor_ = At<int32_t>(record, 36);
  checkBoxState_ = record[40];
  checkBoxType_ = static_cast<TKlItemCheckBoxType>(record[41]);
  heightPair_ = (heightPair_ & 0xFFFFu) | (static_cast<uint32_t>(At<int32_t>(record, 44)) << 16);
  borderStyle_ = record[48];
  indentAdjust_ = At<int32_t>(record, 52);
  strikedLineColor_ = At<int32_t>(record, 56);
  tag_ = At<int32_t>(record, 60);
  // Render data is built and given back only through the writer; the
  // deleting and sorting marks belong to operations of this run, not to
  // stored data.
  const uint32_t kept = (1u << ifIsHTML) | (1u << ifDeleting) | (1u << ifSorting);
  flags_ = (flags & ~kept) | (flags_ & kept);
  SetIsHTML((flags >> ifIsHTML) & 1u);
}

// The records of older writers: the 52-byte one (versions -7 to -9) and the
// 60-byte one (-10), each followed by the UseBkColor byte.
void TKlTreeItem::ReadLegacyRecord(TStream* Stream, int Version) {
  const bool v10 = Version == -10;
  uint8_t record[60];
  const int size = v10 ? 60 : 52;
  Stream->ReadBuffer(record, size);
  const uint8_t useBkColor = ReadValue<uint8_t>(Stream);
  SetStoredState(At<uint16_t>(record, 0));
  imageIndex_ = At<int32_t>(record, 4);
  stateImageIndex_ = At<int32_t>(record, 8);
  SetFlag(ifForceButtons, At<int32_t>(record, 12) != 0);
  color_ = At<int32_t>(record, 16);
  int o = 20;  // the offset of BkColor, after RowBkColor in the 60-byte form
  if (v10) {
    rowBkColor_ = At<int32_t>(record, 20);
    o = 24;
  }
  bkColor_ = At<int32_t>(record, o);
  SetFlag(ifParentColors, record[o + 4] != 0);
  SetFlag(ifParentStyle, record[o + 5] != 0);
  SetFlag(ifCheckBoxEnabled, record[o + 6] != 0);
  checkBoxState_ = record[o + 7];
  SetFlag(ifShowCheckBox, record[o + 8] != 0);
  checkBoxType_ = static_cast<TKlItemCheckBoxType>(record[o + 9]);
  bool html;
  int32_t height;
  if (v10) {
    SetFlag(ifEnabled, record[44] != 0);
    SetFlag(ifHidden, record[45] != 0);
    SetFlag(ifMultiline, record[47] != 0);
    SetFlag(ifOwnerHeight, record[48] != 0);
    height = At<int32_t>(record, 52);
    SetFlag(ifSuppressLines, record[56] != 0);
    html = record[57] != 0;
  } else {
    imageIndex2_ = At<int32_t>(record, 32);
    stateImageIndex2_ = At<int32_t>(record, 36);
    SetFlag(ifEnabled, record[40] != 0);
    SetFlag(ifHidden, record[41] != 0);
    SetFlag(ifMultiline, record[42] != 0);
    SetFlag(ifOwnerHeight, record[43] != 0);
    height = At<int32_t>(record, 44);
    SetFlag(ifSuppressLines, record[48] != 0);
    html = record[49] != 0;
  }
  heightPair_ = (heightPair_ & 0xFFFFu) | (static_cast<uint32_t>(height) << 16);
  SetFlag(ifUseBkColor, useBkColor != 0);
  SetIsHTML(html);
}

// An item without static data (virtual mode) stores no styles, so its
// UseStyles byte is written as 0 for the reader to follow.
void TKlTreeItem::WriteStyles(TStream* Stream) {
  const bool styles = UseStyles() && staticData_;
  WriteValue<uint8_t>(Stream, styles ? 1 : 0);
  if (!styles) return;
  const bool handler = owner_ && owner_->HasCellStyleSave();
  WriteValue<uint8_t>(Stream, handler ? 1 : 0);
  auto writeStyle = [&](TKlCellStyle* Style) {
    if (handler)
      owner_->DoCellStyleSave(this, Stream, Style);
    else
      WriteStyleBlock(Stream, Style);
  };
  writeStyle(staticData_->MainStyle);
  WriteValue<int32_t>(Stream, GetStylesCount());
  for (int i = 0; i < GetStylesCount(); ++i) writeStyle(GetStyles(i));
}

void TKlTreeItem::ReadStyles(TStream* Stream, int Version) {
  const uint8_t useStyles = ReadValue<uint8_t>(Stream);
  SetFlag(ifUseStyles, useStyles != 0);
  if (!useStyles) return;
  const bool handler = Version <= -2 && ReadValue<uint8_t>(Stream) != 0;
  // Styles of handler-written data cannot be skipped without the handler.
  if (handler && !(owner_ && owner_->HasCellStyleLoad())) ReadError();
  // Without static data the styles are read and dropped.
  TKlCellStyle* scratch = nullptr;
  auto readStyle = [&](TKlCellStyle* Style) {
    if (!Style) {
      if (!scratch) scratch = NewItemStyle();
      Style = scratch;
    }
    if (handler)
      owner_->DoCellStyleLoad(this, Stream, Style);
    else
      ReadStyleBlock(Stream, Style);
  };
  try {
    readStyle(GetMainStyle());
    const int32_t count = ReadCount(Stream);
    for (int i = 0; i < count; ++i) readStyle(AddStyle());
  } catch (...) {
    FreeObj(scratch);
    throw;
  }
  FreeObj(scratch);
}

// The branch in display order: a tree built in code may nest deeper than the
// stack could follow.
void TKlTreeItem::WriteData(TStream* Stream) {
  WriteOwnData(Stream);
  KlWalkBranch(this, [&](TKlTreeItem* Child) {
    Child->WriteOwnData(Stream);
    return true;
  });
}

void TKlTreeItem::WriteOwnData(TStream* Stream) {
  WriteValue<int32_t>(Stream, kItemVersion);
  WriteCounted(Stream, staticData_ ? WideStringToString(staticData_->Text) : AnsiString());
  WriteRecord(Stream);
  WriteValue<int32_t>(Stream, -1);
  WriteCounted(Stream, staticData_ ? WideStringToString(staticData_->Hint) : AnsiString());
  TKlWideStringList* texts = staticData_ ? staticData_->ColumnText : nullptr;
  const int columns = texts ? texts->GetCount() : 0;
  WriteValue<int32_t>(Stream, columns);
  for (int i = 0; i < columns; ++i) WriteCounted(Stream, WideStringToString(texts->Get(i)));
  WriteStyles(Stream);
  if (owner_) owner_->DoItemSave(this, Stream);
  WriteValue<int32_t>(Stream, GetChildrenCount());
}

// Without recursion, so any depth written reads back. Each level held is an
// item read from the stream, at least a dozen bytes of it: a damaged stream
// nests no deeper than its length allows, and decides nothing of the stack.
void TKlTreeItem::ReadData(TStream* Stream) {
  struct TLevel {
    TKlTreeItem* item;
    int32_t left;
  };
  std::vector<TLevel> levels{{this, ReadOwnData(Stream)}};
  while (!levels.empty()) {
    if (levels.back().left == 0) {
      levels.pop_back();
      continue;
    }
    --levels.back().left;
    TKlTreeItem* child = ownerItems_->AddItem(levels.back().item);
    const int32_t children = child->ReadOwnData(Stream);
    levels.push_back({child, children});
  }
}

// The lists are replaced, not added to: the hidden root keeps its data
// between reads, and reading must give back what was written.
void TKlTreeItem::ResetStoredLists() {
  if (!staticData_) return;
  if (staticData_->ColumnText->GetCount() > 0) staticData_->ColumnText->Clear();
  FreeAndNil(staticData_->Styles);
}

int32_t TKlTreeItem::ReadOwnData(TStream* Stream) {
  ResetStoredLists();
  int32_t version = ReadValue<int32_t>(Stream);
  int32_t length = version;
  if (version < 0)
    length = ReadValue<int32_t>(Stream);
  else
    version = 0;
  const AnsiString text = ReadBytes(Stream, length);
  if (staticData_) staticData_->Text = StringToWideString(text);
  if (version <= -11)
    ReadRecord(Stream);
  else if (version <= -7)
    ReadLegacyRecord(Stream, version);
  int32_t columns = ReadValue<int32_t>(Stream);
  if (columns == -1) {
    const AnsiString hint = ReadCounted(Stream);
    if (staticData_) staticData_->Hint = StringToWideString(hint);
    columns = ReadValue<int32_t>(Stream);
  }
  if (columns < 0 || columns > BytesLeft(Stream)) ReadError();
  for (int i = 0; i < columns; ++i) {
    const AnsiString column = ReadCounted(Stream);
    if (staticData_) staticData_->ColumnText->Add(StringToWideString(column));
  }
  if (version < 0) ReadStyles(Stream, version);
  if (owner_) owner_->DoItemLoad(this, Stream);
  return ReadCount(Stream);
}

KL_CLASS_IMPL(TKlTreeItem)
