// The dataset-bound column control: binding, node loading, editing hooks,
// selection storage, summaries and the dataset search.
#include "ktDBTreeListControl.h"

#include <algorithm>
#include <typeinfo>

#include "DateUtils.h"
#include "FloatFormat.h"
#include "SysUtils.h"
#include "ktInplaceMaskEdit.h"
#include "ktMaskUtils.h"
#include "ktTreeListSearch.h"

namespace kt {

namespace {

// The process-wide list of dataset-bound tree lists; made with the first
// member and freed when the last one leaves.
std::vector<TCustomktDBTreeListControl*>* gDBTreeLists = nullptr;

// dsSetKey counts as editing next to dsEdit and dsInsert, so SelectNodes, DoStartDrag and
// FindNodeByText treat a dataset taking search keys like one with an open record. A null dataset
// reads as not editing, which lets callers pass DataSet() unchecked.
bool InEditState(TDataSet* DataSet) {
  if (!DataSet) return false;
  const TDataSetState s = DataSet->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}

bool IsDateKind(TFieldType Type) { return Type == ftDate || Type == ftTime || Type == ftDateTime; }

// Field types whose values a node keeps beside the text.
bool KeepsValue(TFieldType Type) {
  // Strings, memos and other BLOBs fall to the default: their text is normally enough, and
  // LoadNodeValue adds the value for them when it finds one of its other reasons. A type added
  // here costs each node one stored variant per such column.
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

// The test covers both the byte string and the wide string variants, since text can arrive as
// either. IsValueEqual uses it to tell text taken from an editor from a typed field value.
bool VarIsStr(const Variant& V) { return VarType(V) == varString || VarType(V) == varOleStr; }

// Gives null for a null node as well as for a node of another class, so one test of the result
// covers both cases.
TktDBTreeListControlNode* DBNode(TktTreeListNode* Node) {
  return dynamic_cast<TktDBTreeListControlNode*>(Node);
}

}  // namespace

// --- data link ------------------------------------------------------------------------------

TktDBTreeListControlDataLink::TktDBTreeListControlDataLink(TCustomktDBTreeListControl* Control)
    : control_(Control) {
  SetVisualControl(true);
}

TktDBTreeListControlDataLink::~TktDBTreeListControlDataLink() { ClearFieldMap(); }

// An entry is added even when the dataset has no such field, as -1, because positions in the map
// stand for column positions. Three names of which the second is unknown, the others being fields
// 0 and 2, give 0, -1, 2; skipping the unknown one would shift the third column onto the wrong
// entry.
void TktDBTreeListControlDataLink::AddFieldToMap(const AnsiString& Name) {
  // The map never grows beyond what an index can address.
  if (fieldMap_.size() >= 0xFFFFFFFu) return;
  if (fieldMap_.capacity() == 0) fieldMap_.reserve(8);
  TDataSet* ds = DataSet();
  TField* f = ds ? ds->FindField(Name) : nullptr;
  fieldMap_.push_back(f ? f->Index() : -1);
}

// The map stores indexes, not pointers, so a freed field cannot be reached through it. The index
// is checked against the current field count as well, because the dataset may have lost fields
// since the map was built; -1 entries and positions outside the map give null.
TField* TktDBTreeListControlDataLink::GetMappedField(int I) const {
  if (I < 0 || I >= FieldMapCount()) return nullptr;
  const int index = fieldMap_[static_cast<size_t>(I)];
  TDataSet* ds = DataSet();
  if (index < 0 || !ds || index >= ds->Fields()->Count()) return nullptr;
  return ds->Fields()->Fields(index);
}

// Undo goes in two stages. With typed changes pending, the control is told that the whole record
// changed, so that it shows the field values again, and RecordChanged clears modified_; the
// dataset stays in its edit state. A second call then finds modified_ false and cancels the record
// itself.
void TktDBTreeListControlDataLink::Reset() {
  if (modified_)
    RecordChanged(nullptr);
  else if (TDataSet* ds = DataSet())
    ds->Cancel();
}

// modified_ follows the dataset's state after Edit(), not Edit()'s result, so a record that was
// already being edited or inserted is marked as well. The flag is what later makes UpdateData ask
// the control for its pending text.
bool TktDBTreeListControlDataLink::EditRecord() {
  const bool editing = Edit();
  if (TDataSet* ds = DataSet(); ds && ds->State() == dsEdit) modified_ = true;
  if (TDataSet* ds = DataSet(); ds && ds->State() == dsInsert) modified_ = true;
  return editing;
}

// The notifications run through here because the control's handlers may free the tree.
// EktTreeListGone is swallowed as the normal end of such a run, while other exceptions pass to the
// dataset. The result tells whether the tree still exists; callers touch modified_ after a true
// result and leave it alone otherwise.
bool TktDBTreeListControlDataLink::Heard(const std::function<void()>& Work) {
  const TktTreeListBracket alive(control_);
  try {
    Work();
  } catch (const EktTreeListGone&) {
  }
  return alive.TreeAlive();
}

void TktDBTreeListControlDataLink::ActiveChanged() {
  // The data closed or went: the nodes and the record a path holds go with
  // it, and the path stops.
  if (!Active()) control_->NoteLost();
  // NoteLost has to come first: work still under way must learn that its nodes are gone before
  // DataActiveChanged starts to replace them.
  Heard([&] { control_->DataActiveChanged(Active()); });
}

void TktDBTreeListControlDataLink::DataSetChanged() {
  if (Heard([&] { control_->DataSetChanged(); })) modified_ = false;
}

// The sign is turned round on the way: a scroll reported as 3 reaches the control as -3. The
// control's DataSetScrolled must be read with that convention.
void TktDBTreeListControlDataLink::DataSetScrolled(int Distance) {
  Heard([&] { control_->DataSetScrolled(-Distance); });
}

void TktDBTreeListControlDataLink::RecordChanged(TField* Field) {
  if (Heard([&] { control_->DataRecordChanged(Field); })) modified_ = false;
}

// The control is asked for its pending text only when something was typed. If writing that text
// throws, the exception leaves before modified_ is cleared, so the change still counts as pending
// and can be corrected or undone.
void TktDBTreeListControlDataLink::UpdateData() {
  if (modified_ && !Heard([&] { control_->DataUpdateRequest(); })) return;
  modified_ = false;
}

// --- node values ------------------------------------------------------------------------------

namespace {

// The node's entry of the column, the list made and grown as needed.
TNodeVariantData& NodeValueAt(TktDBTreeListControlNode* Node, int Index) {
  // The list is made on first use and grown to Index + 1, with empty entries in the gap. Index
  // must not be negative; both callers check that first. The reference points into the vector, so
  // it must not be held across another call that may grow the same list.
  if (!Node->Values) Node->Values = std::make_unique<std::vector<TNodeVariantData>>();
  if (Index >= static_cast<int>(Node->Values->size()))
    Node->Values->resize(static_cast<size_t>(Index) + 1);
  return (*Node->Values)[static_cast<size_t>(Index)];
}

// A value a node may sort by changed: its list's order is no longer known.
void NoteValueChange(TktTreeListNode* Node, const TNodeVariantData& Old,
                     const TNodeVariantData& New) {
  // The assigned flags and the variant type are compared before the value, so a change from
  // unassigned to assigned counts even where the values compare equal. A change in the lookup key
  // alone does not count, and an unchanged reload keeps the known order and saves a sort.
  if (Old.AssignedValues != New.AssignedValues ||
      VarType(Old.FieldValue) != VarType(New.FieldValue) ||
      TktTreeListVariantCompare(Old.FieldValue, New.FieldValue) != 0)
    Node->Owner()->SortedOrderLost();
}

}  // namespace

// Returns a copy, and an empty entry for a foreign node or an index outside the list. Lists may
// therefore be shorter than the column count: a missing entry and an empty one mean the same to
// the reader.
TNodeVariantData GetNodeVariantData(TktTreeListNode* Node, int Index) {
  TktDBTreeListControlNode* n = DBNode(Node);
  if (!n || !n->Values || Index < 0 || Index >= static_cast<int>(n->Values->size()))
    return TNodeVariantData();
  return (*n->Values)[static_cast<size_t>(Index)];
}

// This overload makes room for the entry even when Data is empty, unlike the moving one below,
// which leaves a short list short.
void SetNodeVariantData(TktTreeListNode* Node, int Index, const TNodeVariantData& Data) {
  TktDBTreeListControlNode* n = DBNode(Node);
  if (!n || Index < 0) return;
  TNodeVariantData& at = NodeValueAt(n, Index);
  NoteValueChange(Node, at, Data);
  at = Data;
}

void SetNodeVariantData(TktTreeListNode* Node, int Index, TNodeVariantData&& Data) {
  TktDBTreeListControlNode* n = DBNode(Node);
  if (!n || Index < 0) return;
  // Past the stored entries every entry reads as empty: an empty one needs
  // no room.
  if (Index >= (n->Values ? static_cast<int>(n->Values->size()) : 0) && Data.AssignedValues == 0 &&
      VarIsNull(Data.FieldValue) && VarIsNull(Data.LookupKeyValue))
    return;
  TNodeVariantData& at = NodeValueAt(n, Index);
  // The comparison has to run before the move, since afterwards Data no longer holds the new value
  // to compare with.
  NoteValueChange(Node, at, Data);
  at = std::move(Data);
}

// --- column ---------------------------------------------------------------------------------

TCustomktDBTreeListControl* TktDBTreeListColumn::DBTreeList() const {
  return dynamic_cast<TCustomktDBTreeListControl*>(TreeList());
}

// The field name goes through its setter because the source's field pointer may belong to another
// dataset; the setter looks the name up in this column's own one. The update bracket holds back
// the layout work of the separate steps, and the catch block ends it on failure, as an unmatched
// BeginUpdate would leave the tree frozen.
void TktDBTreeListColumn::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TktDBTreeListColumn*>(Source);
  TCustomktDBTreeListControl* tl = DBTreeList();
  if (s && tl) tl->BeginUpdate();
  try {
    TktTreeListColumn::Assign(Source);
    if (s) {
      disableGrouping_ = s->disableGrouping_;
      SetFieldName(s->fieldName_);
    }
  } catch (...) {
    if (s && tl) tl->EndUpdate();
    throw;
  }
  if (s && tl) tl->EndUpdate();
}

// A column that goes alone must leave the grouping and have its name dropped; the empty new name
// tells ColumnRenamed that nothing replaces the old one. When the whole tree is being destroyed
// both steps are skipped, since its state is going as well.
void TktDBTreeListColumn::BeforeDestruction() {
  if (TCustomktDBTreeListControl* tl = DBTreeList(); tl && !tl->IsDestroying()) {
    if (groupIndex_ >= 0) tl->SetColumnGroupIndex(this, -1);
    tl->ColumnRenamed(Name(), AnsiString());
  }
  TktTreeListColumn::BeforeDestruction();
}

// The old name is compared with the one in force after the base call, so nothing is reported if
// the name did not change. While the column or its tree is loading, names come from the stream and
// are no renaming, so the control is not told.
void TktDBTreeListColumn::SetName(const AnsiString& NewName) {
  const AnsiString old = Name();
  TktTreeListColumn::SetName(NewName);
  TCustomktDBTreeListControl* tl = DBTreeList();
  if (!tl || old == Name()) return;
  const bool loading = ComponentState().Contains(csLoading) ||
                       ComponentState().Contains(csReading) ||
                       tl->ComponentState().Contains(csLoading);
  if (!loading) tl->ColumnRenamed(old, Name());
}

// Turning the option on takes a grouped column out of the grouping at once. Turning it off again
// does not restore the former group position.
void TktDBTreeListColumn::SetDisableGrouping(bool Value) {
  disableGrouping_ = Value;
  if (Value && groupIndex_ >= 0)
    if (TCustomktDBTreeListControl* tl = DBTreeList()) tl->SetColumnGroupIndex(this, -1);
}

void TktDBTreeListColumn::SetSummaryFooterType(TktSummaryType Value) {
  if (summaryType_ == Value) return;
  summaryType_ = Value;
  Changed(false);
}

const TPropTable& TktDBTreeListColumn::PublishedProperties() {
  using C = TktDBTreeListColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::FieldName, &C::SetFieldName>("FieldName"),
      Published<&C::DisableGrouping, &C::SetDisableGrouping>("DisableGrouping").Default(false),
      Published<&C::SummaryFooterType, &C::SetSummaryFooterType>("SummaryFooterType")
          .Default(cstNone),
      Published<&C::SummaryFooterField, &C::SetSummaryFooterField>("SummaryFooterField"),
      Published<&C::SummaryFooterFormat, &C::SetSummaryFooterFormat>("SummaryFooterFormat"),
      Published<&C::OnGetText>("OnGetText"),
      Published<&C::OnSummaryFooter>("OnSummaryFooter"),
      Published<&C::OnCustomDraw>("OnCustomDraw"),
      Published<&C::OnCustomDrawHeader>("OnCustomDrawHeader"),
      Published<&C::OnDrawSummaryFooter>("OnDrawSummaryFooter"),
  };
  // The table is built once, at the first call, and extends the inherited properties through
  // MakePropTable. The array it is made from must outlive it, hence static as well.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The class comes from GetFilterEditClass and the set-up from InitFilterEdit, so a column can swap
// either step without repeating this one. AOwner becomes the editor's owner.
TCustomktFilterEdit* TktDBTreeListColumn::CreateFilterEdit(TComponent* AOwner) {
  auto* editor = As<TCustomktFilterEdit>(GetFilterEditClass()->Create(AOwner));
  InitFilterEdit(editor);
  return editor;
}

void TktDBTreeListColumn::GetFilterValue(TCustomktFilterEdit* Editor, Variant& Value,
                                         AnsiString& Text) {
  Text = Editor->GetText();
  Value = Variant(Text);
}

// A null or empty variant stands for no filter value and is shown as blank text.
void TktDBTreeListColumn::SetFilterValue(TCustomktFilterEdit* Editor, const Variant& Value) {
  Editor->SetText(VarIsNull(Value) || VarIsEmpty(Value) ? AnsiString() : VarToStr(Value));
}

void TktDBTreeListColumn::GetColumnNodeValue(TktTreeListNode* Node, Variant& Value) {
  Value = TreeList() ? TreeList()->GetNodeValue(Node, GetIndex()) : Variant();
}

// Value is the node's own value while Text is its shown string after FormatFilterText, so the two
// may differ: a date column can give a date value along with the text the user sees. Outside a
// tree the value is empty and the string blank.
void TktDBTreeListColumn::GetNodeValueAndText(TktTreeListNode* Node, Variant& Value,
                                              AnsiString& Text) {
  GetColumnNodeValue(Node, Value);
  FormatFilterText(TreeList() ? TreeList()->GetNodeString(Node, GetIndex()) : AnsiString(), Text);
}

// SetReadOnly(false) must follow InitEditor, so that a read-only setting applied there does not
// stick: a filter has to accept typing even over a column whose data may not be changed.
void TktDBTreeListColumn::InitFilterEdit(TCustomktFilterEdit* Editor) {
  InitEditor(Editor);
  Editor->SetReadOnly(false);
}

void TktDBTreeListColumn::DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect,
                                           TktTreeListNode* ANode, bool ASelected, bool AFocused,
                                           bool ANewItemRow, AnsiString& AText, TColor& AColor,
                                           TFont* AFont, TAlignment& AAlignment, bool& ADone) {
  // The handler may free the column or the tree, so the bracket watches both. The inherited
  // drawing follows only if the handler did not set ADone and the column is still there; going on
  // without that check would call into a freed object.
  const TktTreeListBracket alive(DBTreeList(), TktTreeListBracket::bkNone, this);
  if (OnCustomDraw)
    OnCustomDraw(this, ACanvas, ARect, ANode, this, ASelected, AFocused, ANewItemRow, AText, AColor,
                 AFont, AAlignment, ADone);
  if (ADone || !alive.ItemAlive()) return;
  TktTreeListColumn::DoCustomDrawCell(ACanvas, ARect, ANode, ASelected, AFocused, ANewItemRow,
                                      AText, AColor, AFont, AAlignment, ADone);
}

// Binds the column by name. LayoutChanged calls this with the unchanged name to find the field
// again, so there is deliberately no early return for an equal name; only the ColumnFieldChanged
// notice depends on a real change. While the tree is being read from a stream just the name is
// kept, and binding waits for a later layout pass.
void TktDBTreeListColumn::SetFieldName(const AnsiString& Name) {
  TCustomktDBTreeListControl* tl = DBTreeList();
  const bool loading = tl && tl->ComponentState().Contains(csReading);
  TDataSet* ds = tl ? tl->DataSet() : nullptr;
  // A grouped column whose new name has no field in the active dataset would group by nothing, so
  // it leaves the grouping before the old binding is dropped.
  if (tl && groupIndex_ >= 0 && tl->GetDataLink() && tl->GetDataLink()->Active() && ds &&
      !ds->FindField(Name))
    tl->SetColumnGroupIndex(this, -1);
  // Cleared before the lookup, so that a closed dataset, an empty name or a missing field leaves
  // the column unbound and not tied to its former field.
  field_ = nullptr;
  // A closed dataset with fields of its own still answers by name.
  if (tl && !loading && !Name.empty() && ds && (ds->Active() || !ds->DefaultFields()))
    field_ = ds->FindField(Name);
  // Asks the field to report its own end to the control, whose Notification then clears field_.
  // Without this the pointer would dangle once the dataset drops its fields.
  if (field_) field_->FreeNotification(tl);
  const bool changed = fieldName_ != Name;
  fieldName_ = Name;
  if (tl && !loading) {
    // The control's own re-binding runs inside a layout pass already.
    if (!tl->IsRebindingColumns()) Changed(true);
    if (changed) tl->ColumnFieldChanged(this);
  }
}

void TktDBTreeListColumn::ValueToText(const Variant& Value, AnsiString& Text) {
  Text = VarIsNull(Value) || VarIsEmpty(Value) ? AnsiString() : VarToStr(Value);
}

// Copies the current record's field into the node, so the dataset must stand on that node's record
// when this runs. The text is stored for each bound column; the typed value and the lookup key are
// added only where the text alone would lose something.
void TktDBTreeListColumn::LoadNodeValue(TktTreeListNode* Node) {
  TCustomktDBTreeListControl* tl = DBTreeList();
  if (!tl || !Node || !field_) return;
  AnsiString text;
  // The column's own conversion gives a text back unchanged: the detour
  // through a variant is left to classes that convert otherwise.
  if (typeid(*this) == typeid(TktDBTreeListColumn))
    text = field_->DisplayText();
  else
    ValueToText(Variant(field_->DisplayText()), text);
  const int index = GetIndex();
  tl->SetNodeString(Node, index, text);
  TNodeVariantData data;
  // Plain strings keep no value, because GetNodeValue can fall back to the node's text. A string
  // with an OnGetText handler or an edit mask shows something other than what it stores, and a
  // null must stay apart from an empty text, so these keep the value too. A plain "abc" stores
  // only text; a null string stores an empty text and the field's value.
  const bool isString = field_->DataType() == ftString || field_->DataType() == ftWideString ||
                        field_->DataType() == ftFixedChar;
  if (KeepsValue(field_->DataType()) || field_->IsNull() ||
      (isString && (static_cast<bool>(field_->OnGetText) || !field_->EditMask().empty())) ||
      StoresTextValues()) {
    data.AssignedValues |= TNodeVariantData::HasFieldValue;
    data.FieldValue = field_->Value();
  }
  // The lookup key is read from the record's key fields, as the shown text of a lookup field does
  // not identify the row it came from.
  if (field_->Lookup()) {
    data.AssignedValues |= TNodeVariantData::HasLookupKey;
    if (TDataSet* ds = field_->DataSet()) {
      // One key field gives its value, several an array of theirs.
      try {
        data.LookupKeyValue = ds->FieldValues(field_->KeyFields());
      } catch (const Exception&) {
        data.LookupKeyValue = Null();  // a key field the dataset lacks
      }
    }
  }
  // Moving lets the setter skip an entry that is empty and lies past the node's list, so a tree of
  // plain string columns needs no value lists at all.
  SetNodeVariantData(Node, index, std::move(data));
}

void TktDBTreeListColumn::GetDisplayText(TktTreeListNode* Node, AnsiString& Text) {
  (void)Node;
  // The text is that of the dataset's current record, whatever node is passed; callers have to be
  // on the right record.
  Text = field_ ? field_->DisplayText() : AnsiString();
}

// The typed text goes to the field, which does its own conversion and may throw on bad input.
// Value is then read back from the node and not from the editor. Without a field nothing is
// written and Value is an empty text; without an editor the field receives an empty text.
void TktDBTreeListColumn::AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor,
                                          Variant& Value) {
  TCustomktDBTreeListControl* tl = DBTreeList();
  if (!field_ || !tl) {
    Value = Variant(AnsiString());
    return;
  }
  field_->SetText(Editor ? Editor->GetText() : AnsiString());
  Value = tl->GetNodeValue(Node, GetIndex());
}

// The field's Text, its form for editing, is loaded and not the display text. Value is read back
// from the editor because an editor may alter the text it is given, and IsValueEqual later
// compares against what was really shown.
void TktDBTreeListColumn::LoadEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor,
                                          Variant& Value) {
  if (!field_) {
    TktTreeListColumn::LoadEditorValue(Node, Editor, Value);
    return;
  }
  if (Editor) Editor->SetText(field_->Text());
  Value = Variant(Editor ? Editor->GetText() : field_->Text());
}

// ftWord is reported as varInteger because a word reaches 65535 while varSmallint ends at 32767.
// Types without a case of their own, ftLargeint among them, count as text, and a column without a
// field has no known type.
TVarType TktDBTreeListColumn::GetValueVarType() {
  if (!field_) return varUnknown;
  switch (field_->DataType()) {
    case ftSmallint:
      return varSmallint;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return varInteger;
    case ftBoolean:
      return varBoolean;
    case ftFloat:
    case ftBCD:
      return varDouble;
    case ftCurrency:
      return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return varDate;
    default:
      return varString;
  }
}

// Decides whether the editor still shows what the field holds. Text is compared with the field's
// editing text, so "5" matches a field whose Text is "5" even if it displays as "5.00". Other
// values, and columns that edit the field value itself, compare as variants, where a null equals
// only a null. An empty variant means that nothing was recorded and never matches.
bool TktDBTreeListColumn::IsValueEqual(const Variant& Value) {
  if (!field_ || VarIsEmpty(Value)) return false;
  if (!VarIsStr(Value) || EditsFieldValue()) {
    if (field_->IsNull() || VarIsNull(Value)) return field_->IsNull() && VarIsNull(Value);
    return TktTreeListVariantCompare(field_->Value(), Value) == 0;
  }
  return field_->Text() == VarToStr(Value);
}

bool TktDBTreeListColumn::IsValidFieldChar(char Ch) {
  TCustomktDBTreeListControl* tl = DBTreeList();
  return tl && tl->GetDataLink() && tl->GetDataLink()->Active() && field_ &&
         field_->IsValidChar(Ch);
}

// This and the getters after it take the field's own setting while the column is bound and a
// neutral value otherwise, so an unbound column still has a usable caption, alignment and width.
TAlignment TktDBTreeListColumn::GetDefaultAlignment() const {
  return field_ ? field_->Alignment() : taLeftJustify;
}

AnsiString TktDBTreeListColumn::GetDefaultCaption() const {
  return field_ ? field_->DisplayName() : fieldName_;
}

// Only string and wide string fields give a length limit; for other types Size is not a count of
// characters to type, so they report 0.
int TktDBTreeListColumn::GetDefaultMaxLength() const {
  if (field_ && (field_->DataType() == ftString || field_->DataType() == ftWideString))
    return field_->Size();
  return 0;
}

bool TktDBTreeListColumn::GetDefaultReadOnly() const { return field_ && field_->ReadOnly(); }

// The width is the larger of the caption's and the field's. With a digit 7 wide, no overhang and a
// display width of 10 the field needs 7 * 10 + 4 = 74; a caption 50 wide needs 50 + 6 = 56, so the
// result is 74. An overhang is taken off each digit and added back once. If neither gives a width,
// 64 is used.
int TktDBTreeListColumn::GetDefaultWidth() const {
  TCustomktDBTreeListControl* tl = DBTreeList();
  if (!tl) return 64;
  // Measured on the screen, so that the width does not depend on whether
  // the control's window exists yet.
  HDC dc = GetDC(nullptr);
  // A destructor does the clean-up so that each way out, an exception included, selects the
  // original font again before the device context is released. A font must not stay selected in a
  // context that is given back.
  struct Release {
    HDC dc;
    HGDIOBJ old = nullptr;
    ~Release() {
      if (old) SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
    }
  } release{dc};
  int width = 0;
  const AnsiString caption = Caption();
  if (!caption.empty()) {
    release.old = SelectObject(dc, tl->HeaderFont()->Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    width = static_cast<int>(size.cx) + 6;
  }
  if (field_) {
    // Font() is the control's font unless the column has its own.
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    // If the caption was measured, the object returned here is the header font and not the
    // context's original one, which release.old holds already. Only when the caption step was
    // skipped is this the object to restore.
    if (!release.old) release.old = old;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE digit{};
    GetTextExtentPoint32A(dc, "0", 1, &digit);
    const int overhang = static_cast<int>(metrics.tmOverhang);
    const int digitWidth = static_cast<int>(digit.cx);
    width = std::max(width, (digitWidth - overhang) * field_->DisplayWidth() + overhang + 4);
  }
  return width > 0 ? width : 64;
}

// With default fields the columns mirror the dataset's field order, so the field has to move
// along; otherwise ColumnsFollowFields would find a mismatch at the next layout and rebuild the
// columns. For fields A, B, C, moving C to 0 finds A there and gives C its index 0. The map is
// needed because hidden fields make column positions differ from field indexes.
void TktDBTreeListColumn::SetIndex(int NewIndex) {
  TCustomktDBTreeListControl* tl = DBTreeList();
  TktDBTreeListControlDataLink* link = tl ? tl->GetDataLink() : nullptr;
  if (tl && field_ && link && link->Active() && tl->GetDefaultFields()) {
    // The field takes the place of the field shown at that position, or
    // goes to the end.
    TField* there = link->GetMappedField(NewIndex);
    TDataSet* ds = field_->DataSet();
    if (there)
      field_->SetIndex(there->Index());
    else if (ds)
      field_->SetIndex(ds->Fields()->Count() - 1);
  }
  TktTreeListColumn::SetIndex(NewIndex);
}

void TktDBTreeListColumn::RestoreDefaults() {
  TktTreeListColumn::RestoreDefaults();
  disableGrouping_ = false;
}

// Prepares the column for a new pass over the records. Without a summary field of its own it sums
// its bound field's name. Clearing hasSummaryValue_ makes the next record the starting value, and
// the free notification lets the control clear the pointer should the field go before the footer
// is drawn.
void TktDBTreeListColumn::ResetSummary(TDataSet* DataSet) {
  summaryFieldObject_ = nullptr;
  if (DataSet)
    summaryFieldObject_ = DataSet->FindField(summaryField_.empty() ? fieldName_ : summaryField_);
  if (summaryFieldObject_)
    if (TCustomktDBTreeListControl* tl = DBTreeList()) summaryFieldObject_->FreeNotification(tl);
  summaryValue_ = 0;
  hasSummaryValue_ = false;
}

// Called once per record. The record's value starts as the summary field's number, or 0 for a
// count, a missing field or a null, and the OnSummaryFooter handler may replace it before it is
// added. The handler may also free the column, hence the check before any member is touched again.
void TktDBTreeListColumn::AccumulateSummary(TDataSet* DataSet) {
  if (summaryType_ == cstNone) return;
  long double v = 0;
  if (summaryType_ != cstCount && summaryFieldObject_ && !summaryFieldObject_->IsNull())
    v = summaryFieldObject_->AsFloat();
  if (OnSummaryFooter && DataSet) {
    const TktTreeListBracket alive(DBTreeList(), TktTreeListBracket::bkNone, this);
    OnSummaryFooter(this, DataSet, v);
    if (!alive.ItemAlive()) return;
  }
  // The first record sets the value instead of being combined with the initial 0, which would win
  // each minimum over positive numbers. For 5, 3, 8 the minimum runs 5, 3, 3; starting from 0 it
  // would stay 0.
  if (!hasSummaryValue_) {
    summaryValue_ = v;
    hasSummaryValue_ = true;
    return;
  }
  switch (summaryType_) {
    case cstSum:
    case cstAvg:
      summaryValue_ += v;
      break;
    case cstMin:
      summaryValue_ = std::min(summaryValue_, v);
      break;
    case cstMax:
      summaryValue_ = std::max(summaryValue_, v);
      break;
    default:
      break;
  }
}

// Runs once after the last record. The average was gathered as a sum and is divided here: 4, 6, 8
// give 18 / 3 = 6. A second call would divide again, so a new pass must begin with ResetSummary.
// With no records the division is skipped and the value stays 0.
void TktDBTreeListColumn::FinishSummary(int RecordCount) {
  if (summaryType_ == cstCount) {
    summaryValue_ = RecordCount;
  } else if (summaryType_ == cstAvg && RecordCount > 0) {
    summaryValue_ /= RecordCount;
  }
}

void TktDBTreeListColumn::GetSummaryText(AnsiString& Text) {
  Text.clear();
  if (summaryType_ == cstNone) return;
  // Both tables are indexed directly by summaryType_, so their entries must keep the order and
  // number of the enumeration's values; a new summary type needs an entry in each.
  static const char* const kFormats[] = {
      "", "0.00;-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "0", "AVG=0.00;AVG=-0.00"};
  const AnsiString format =
      summaryFormat_.empty() ? AnsiString(kFormats[summaryType_]) : summaryFormat_;
  const double value = static_cast<double>(summaryValue_);
  // A number format cannot show a date, so for date and time fields the column's format serves as
  // a plain prefix. An unformatted minimum over a date field gives "MIN=" followed by the date. A
  // count stays a number even over a date field: three records give "3".
  if (summaryType_ == cstCount || !summaryFieldObject_ ||
      !IsDateKind(summaryFieldObject_->DataType())) {
    Text = FormatFloat(format, value);
    return;
  }
  AnsiString prefix = summaryFormat_;
  if (summaryFormat_.empty()) {
    static const char* const kPrefixes[] = {"", "", "MIN=", "MAX=", "", "AVG="};
    prefix = kPrefixes[summaryType_];
  }
  switch (summaryFieldObject_->DataType()) {
    case ftDate:
      Text = prefix + DateToStr(value);
      break;
    case ftTime:
      Text = prefix + TimeToStr(value);
      break;
    default:
      Text = prefix + DateTimeToStr(value);
      break;
  }
}

// --- mask column ----------------------------------------------------------------------------

void TktDBTreeListMaskColumn::Assign(TPersistent* Source) {
  // The mask and its assigned flag are copied together. A source that takes its mask from the
  // field thus yields a column that also follows its own field, instead of fixing the source's
  // mask here.
  TktDBTreeListColumn::Assign(Source);
  if (auto* s = dynamic_cast<TktDBTreeListMaskColumn*>(Source)) {
    editMask_ = s->editMask_;
    editMaskAssigned_ = s->editMaskAssigned_;
    ignoreMaskBlank_ = s->ignoreMaskBlank_;
  }
}

// An assigned mask wins even when it is empty, which is how a column can switch off the mask its
// field carries. Only an unassigned one falls back to the field.
AnsiString TktDBTreeListMaskColumn::EditMask() const {
  if (editMaskAssigned_) return editMask_;
  return Field() ? Field()->EditMask() : AnsiString();
}

const TPropTable& TktDBTreeListMaskColumn::PublishedProperties() {
  using C = TktDBTreeListMaskColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::EditMask, &C::SetEditMask>("EditMask").StoredIf<&C::IsEditMaskStored>(),
      Published<&C::IgnoreMaskBlank, &C::SetIgnoreMaskBlank>("IgnoreMaskBlank").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// An assigned mask that equals the field's is not worth storing, since the column gets the same
// one from the field after loading.
bool TktDBTreeListMaskColumn::IsEditMaskStored() const {
  return editMaskAssigned_ && editMask_ != (Field() ? Field()->EditMask() : AnsiString());
}

TktInplaceEditClass TktDBTreeListMaskColumn::GetInplaceEditClass() {
  return &TktInplaceDBTreeListMaskEdit::StaticClass();
}

void TktDBTreeListMaskColumn::InitEditor(TktInplaceEdit* Editor) {
  TktDBTreeListColumn::InitEditor(Editor);
  if (auto* mask = dynamic_cast<TktInplaceMaskEdit*>(Editor)) {
    mask->SetEditMask(EditMask());
    mask->SetIgnoreMaskBlank(ignoreMaskBlank_);
  }
}

// A mask editor hands over its masked text, any other editor its plain one, and no editor an empty
// text. Value comes straight from the field after the write, unlike the base column, which reads
// it from the node.
void TktDBTreeListMaskColumn::AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor,
                                              Variant& Value) {
  if (!Field()) {
    TktDBTreeListColumn::AssignEditValue(Node, Editor, Value);
    return;
  }
  auto* mask = dynamic_cast<TktInplaceMaskEdit*>(Editor);
  Field()->SetText(mask ? mask->MaskedText() : (Editor ? Editor->GetText() : AnsiString()));
  Value = Field()->Value();
}

// Mask editors pad with blanks, so trailing spaces are ignored on both sides: a field holding "AB"
// equals an editor text of "AB  ". Leading spaces still count. Anything that is not text, or a
// column without a field, is left to the base comparison.
bool TktDBTreeListMaskColumn::IsValueEqual(const Variant& Value) {
  if (!Field() || VarIsEmpty(Value) || !VarIsStr(Value))
    return TktDBTreeListColumn::IsValueEqual(Value);
  const AnsiString text = VarToStr(Value);
  auto trim = [](AnsiString s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // An editor showing nothing but the mask's blanks stands for an empty field.
  const AnsiString mask = EditMask();
  const bool blank = text.empty() || (!mask.empty() &&
                                      text == EmptyMaskedText(mask, GetMaskFields(mask).BlankChar));
  // Without this an untouched mask over a null field would seem different from it, as the field's
  // text is empty while the editor shows the mask's fixed characters, and the editor would be
  // reset again and again.
  if (blank && (Field()->IsNull() || Field()->Text().empty())) return true;
  return trim(Field()->Text()) == trim(text);
}

void TktDBTreeListMaskColumn::RestoreDefaults() {
  TktDBTreeListColumn::RestoreDefaults();
  editMask_.clear();
  editMaskAssigned_ = false;
  ignoreMaskBlank_ = false;
}

// --- control: life ---------------------------------------------------------------------------

TCustomktDBTreeListControl::TCustomktDBTreeListControl(TComponent* AOwner)
    : TCustomktTreeListControl(AOwner) {
  // The list holds the selection. Its change event drops the result cached by
  // FindSelectedBookmark, so the handler must stay attached for as long as the list is in use.
  selectedList_ = Create<TStringList>();
  selectedList_->OnChange = TNotifyEvent(this, &TCustomktDBTreeListControl::SelectedListChanged);
  if (!gDBTreeLists) gDBTreeLists = new std::vector<TCustomktDBTreeListControl*>();
  gDBTreeLists->push_back(this);
}

// The control leaves the process-wide list before its own teardown starts, so IsDataSetBusy can no
// longer reach it half destroyed. The last one out also frees the list and resets the pointer, so
// a later tree list can begin anew.
void TCustomktDBTreeListControl::BeforeDestruction() {
  if (gDBTreeLists) {
    auto& list = *gDBTreeLists;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
      delete gDBTreeLists;
      gDBTreeLists = nullptr;
    }
  }
  TCustomktTreeListControl::BeforeDestruction();
}

TCustomktDBTreeListControl::~TCustomktDBTreeListControl() {
  liveNodes_.clear();
  // The event is detached first, because freeing the list may still change it and would then call
  // into a control that is already being destroyed.
  selectedList_->OnChange = nullptr;
  FreeAndNil(selectedList_);
}

int TCustomktDBTreeListControl::RegisteredCount() {
  return gDBTreeLists ? static_cast<int>(gDBTreeLists->size()) : 0;
}

// Looks at the trees bound to this dataset, not just one: two controls can share a dataset, and a
// load by either moves its current record under the other.
bool TCustomktDBTreeListControl::IsDataSetBusy(TDataSet* DataSet) {
  if (!gDBTreeLists) return false;
  for (TCustomktDBTreeListControl* c : *gDBTreeLists)
    if (c->DataSet() == DataSet && c->IsDataSyncing()) return true;
  return false;
}

TDataSet* TCustomktDBTreeListControl::DataSet() {
  TDataSource* src = GetDataSource();
  return src ? src->DataSet() : nullptr;
}

// Null for an index out of range and for a column of another class. Callers can therefore pass a
// focused column index without checking it, and mixed column sets are simply passed over.
TktDBTreeListColumn* TCustomktDBTreeListControl::DBColumn(int Index) const {
  return Index >= 0 && Index < ColumnCount() ? dynamic_cast<TktDBTreeListColumn*>(Columns(Index))
                                             : nullptr;
}

// Nodes carry the key value of the old field, so a new layout would not be enough: the control
// goes through the same step as when the data link opens or closes. The preview field's setter
// does the same for the preview texts.
void TCustomktDBTreeListControl::SetKeyField(const AnsiString& Value) {
  if (keyField_ == Value) return;
  keyField_ = Value;
  TktDBTreeListControlDataLink* link = GetDataLink();
  DataActiveChanged(link && link->Active());
}

void TCustomktDBTreeListControl::SetPreviewFieldName(const AnsiString& Value) {
  if (previewFieldName_ == Value) return;
  previewFieldName_ = Value;
  TktDBTreeListControlDataLink* link = GetDataLink();
  DataActiveChanged(link && link->Active());
}

// Negative lengths become 0, and 0 means no limit in CutPreviewText.
void TCustomktDBTreeListControl::SetPreviewMaxLength(int Value) {
  Value = std::max(Value, 0);
  if (previewMaxLength_ == Value) return;
  previewMaxLength_ = Value;
  RecalcLayout();
}

// The base control's width is the lower bound, so a smaller value is raised to it before the
// comparison and causes no layout if that width is already set.
void TCustomktDBTreeListControl::SetGrIndicatorWidth(int Value) {
  Value = std::max(Value, TCustomktTreeListControl::GetGrIndicatorWidth());
  if (dbIndicatorWidth_ == Value) return;
  dbIndicatorWidth_ = Value;
  RecalcLayout();
}

TComponentClass TCustomktDBTreeListControl::GetDefaultColumnClass() {
  return &TktDBTreeListColumn::StaticClass();
}

// DBNode looks for this class. A descendant that makes nodes of an unrelated one would get no key,
// no typed values and no preview text, since those functions pass such nodes over silently.
TktTreeListNode* TCustomktDBTreeListControl::CreateNode() {
  return Create<TktDBTreeListControlNode>(this);
}

void TCustomktDBTreeListControl::SetKeyFieldObject(TField* Value) {
  keyFieldObject_ = Value;
  if (Value) Value->FreeNotification(this);
}

// The other half of the FreeNotification calls: when a field dies, each plain pointer the control
// or its columns hold to it is cleared. A new member that stores a field must be cleared here too.
// The bracket stops the work if the inherited call ended the tree.
void TCustomktDBTreeListControl::Notification(TComponent* AComponent, TOperation Operation) {
  const TktTreeListBracket alive(this);
  TCustomktTreeListControl::Notification(AComponent, Operation);
  if (!alive || Operation != opRemove) return;
  auto* field = dynamic_cast<TField*>(AComponent);
  if (!field) return;
  if (keyFieldObject_ == field) keyFieldObject_ = nullptr;
  if (previewFieldObject_ == field) previewFieldObject_ = nullptr;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktDBTreeListColumn* c = DBColumn(i);
    if (!c) continue;
    if (c->field_ == field) c->field_ = nullptr;
    if (c->summaryFieldObject_ == field) c->summaryFieldObject_ = nullptr;
  }
}

// At design time the columns named after the control follow its new name: renaming Tree1 to Grid
// turns Tree1Name into GridName. Columns whose names do not begin with the old one are left alone,
// and at run time none are touched.
void TCustomktDBTreeListControl::SetName(const AnsiString& NewName) {
  const AnsiString old = Name();
  TCustomktTreeListControl::SetName(NewName);
  if (!ComponentState().Contains(csDesigning) || old.empty() || old == Name()) return;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktTreeListColumn* c = Columns(i);
    const AnsiString name = c->Name();
    if (name.compare(0, old.size(), old) != 0) continue;
    try {
      c->SetName(Name() + name.substr(old.size()));
    } catch (const EComponentError&) {
      // A name another component holds: the column keeps its old one.
    }
  }
}

// The handler changes only the returned copy; the text stored in the node stays as it was loaded.
AnsiString TCustomktDBTreeListControl::GetNodeString(TktTreeListNode* Node, int Column) {
  AnsiString text = TCustomktTreeListControl::GetNodeString(Node, Column);
  if (TktDBTreeListColumn* c = DBColumn(Column); c && c->OnGetText) c->OnGetText(c, Node, text);
  return text;
}

// --- binding ---------------------------------------------------------------------------------

void TCustomktDBTreeListControl::BuildFieldMap() {
  TktDBTreeListControlDataLink* link = GetDataLink();
  TDataSet* ds = DataSet();
  if (!link || !ds) return;
  // Default fields put the visible fields into the map in dataset order. Otherwise the entries
  // follow the columns, and a column of another class still takes one, so that a map position
  // always equals a column index.
  if (GetDefaultFields()) {
    for (int i = 0; i < ds->Fields()->Count(); ++i)
      if (ds->Fields()->Fields(i)->Visible())
        link->AddFieldToMap(ds->Fields()->Fields(i)->FieldName());
    return;
  }
  for (int i = 0; i < ColumnCount(); ++i) {
    TktDBTreeListColumn* c = DBColumn(i);
    link->AddFieldToMap(c ? c->FieldName() : AnsiString());
  }
}

// Order matters here: the editor closes while the old columns are still bound, then the field map
// is built, and only then are the columns made or bound, since ColumnsFollowFields and SetIndex
// read the map. The flag stops the nested call that arises when the columns themselves change the
// layout, and the guard clears it on each way out.
void TCustomktDBTreeListControl::LayoutChanged() {
  TCustomktTreeListControl::LayoutChanged();
  // Making the default columns anew changes the layout again.
  if (layoutChanging_) return;
  layoutChanging_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{layoutChanging_};
  CloseEditor();
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (link) {
    link->ClearFieldMap();
    if (link->Active()) BuildFieldMap();
  }
  ResolvePreviewField();
  if (GetDefaultFields()) {
    RebuildDefaultColumns();
    return;
  }
  // Tells SetFieldName not to call Changed(true) for each column, which would ask for another
  // layout in the middle of this one.
  rebindingColumns_ = true;
  struct Rebinding {
    bool& flag;
    ~Rebinding() { flag = false; }
  } rebinding{rebindingColumns_};
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) c->SetFieldName(c->FieldName());
}

// Lets RebuildDefaultColumns keep the existing columns, with their widths and other settings,
// while they still match the field map one to one. Without active data the only matching set is
// the empty one.
bool TCustomktDBTreeListControl::ColumnsFollowFields() {
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (!link || !link->Active()) return ColumnCount() == 0;
  if (ColumnCount() != link->FieldMapCount()) return false;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktDBTreeListColumn* c = DBColumn(i);
    if (!c || !c->Field() || c->Field() != link->GetMappedField(i)) return false;
  }
  return true;
}

void TCustomktDBTreeListControl::RebuildDefaultColumns() {
  if (ColumnsFollowFields()) return;
  // DestroyColumns refuses to run under default fields unless this flag is set; it marks the
  // control's own rebuilding apart from a caller's attempt to remove columns.
  rebuildingColumns_ = true;
  struct Rebuilding {
    bool& flag;
    ~Rebuilding() { flag = false; }
  } rebuilding{rebuildingColumns_};
  // The old fields may be gone with a closed dataset: no column measures
  // or draws through them while the columns go.
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) c->field_ = nullptr;
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  DestroyColumns();
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (link && link->Active()) CreateDefaultColumns(DataSet(), this);
}

TktTreeListColumn* TCustomktDBTreeListControl::CreateDataColumn(TComponentClass ColumnClass) {
  return AttachNewColumn(ColumnClass, this);
}

// The class reference could name any component, so the object is checked after creation and freed
// if it is no column, before the exception leaves; otherwise it would stay behind with its owner.
TktTreeListColumn* TCustomktDBTreeListControl::AttachNewColumn(TComponentClass ColumnClass,
                                                               TComponent* AOwner) {
  TComponent* made = ColumnClass->Create(AOwner);
  auto* column = dynamic_cast<TktTreeListColumn*>(made);
  if (!column) {
    FreeObj(made);
    throw EInvalidktTreeListOperation("Not a tree list column class");
  }
  AddColumn(column);
  return column;
}

void TCustomktDBTreeListControl::CreateDefaultColumns(TDataSet* DataSet, TComponent* AOwner) {
  if (!DataSet) return;
  // The field map holds the visible fields: column i shows map entry i.
  for (int i = 0; i < DataSet->Fields()->Count(); ++i) {
    TField* f = DataSet->Fields()->Fields(i);
    if (!f->Visible()) continue;
    TComponentClass cls = GetColumnClassForField(f);
    if (!cls) continue;
    TktTreeListColumn* c = AOwner == this ? CreateDataColumn(cls) : AttachNewColumn(cls, AOwner);
    // Binding comes after the column has joined the tree, because SetFieldName finds the dataset
    // through the tree. A column of another class stays without a field.
    if (auto* data = dynamic_cast<TktDBTreeListColumn*>(c)) data->SetFieldName(f->FieldName());
  }
}

// Null means that no column is made for the field, which CreateDefaultColumns takes as a reason to
// skip it.
TComponentClass TCustomktDBTreeListControl::GetColumnClassForField(TField* Field) {
  if (!Field || Field->DataType() == ftUnknown) return nullptr;
  return &TktDBTreeListColumn::StaticClass();
}

void TCustomktDBTreeListControl::ResolvePreviewField() {
  // Cleared before any check, so closed data or an empty name leaves no pointer to a field of the
  // former dataset.
  previewFieldObject_ = nullptr;
  TktDBTreeListControlDataLink* link = GetDataLink();
  TDataSet* ds = DataSet();
  if (!link || !link->Active() || !ds || previewFieldName_.empty()) return;
  TField* f = ds->FindField(previewFieldName_);
  // A binary value shown as text would be bytes: only text BLOBs preview.
  if (f && f->IsBlob() && f->DataType() != ftMemo && f->DataType() != ftFmtMemo) f = nullptr;
  previewFieldObject_ = f;
  if (f) f->FreeNotification(this);
}

// The three dots come on top of the limit: with a length of 5, "abcdefgh" becomes "abcde...",
// eight characters. A text of exactly five is returned whole.
AnsiString TCustomktDBTreeListControl::CutPreviewText(const AnsiString& Text) const {
  if (previewMaxLength_ <= 0 || static_cast<int>(Text.size()) <= previewMaxLength_) return Text;
  return Text.substr(0, static_cast<size_t>(previewMaxLength_)) + "...";
}

// Fills the node from the dataset's current record: first the key, then each bound column, then
// the preview. The dataset must already stand on the node's record.
void TCustomktDBTreeListControl::LoadNodeData(TktTreeListNode* Node) {
  TktDBTreeListControlNode* n = DBNode(Node);
  if (!n) return;
  // Nodes of equal texts sort by their keys.
  const Variant key = recordKeyValue_   ? *recordKeyValue_
                      : keyFieldObject_ ? keyFieldObject_->Value()
                                        : Null();
  // A changed key affects the order as well as whatever finds nodes by key, so both are reported
  // before the new key is stored. A reload with the same key costs neither a sort nor a rebuild. A
  // change of variant type alone counts as a change.
  if (VarType(key) != VarType(n->KeyValue) || TktTreeListVariantCompare(key, n->KeyValue) != 0) {
    SortedOrderLost();
    NodeKeyChanged();
  }
  n->KeyValue = key;
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i); c && c->Field()) LoadNodeColumnValue(Node, c);
  if (previewFieldObject_) {
    try {
      // With a handler the text is taken as the handler gives it, uncut; the length limit applies
      // only to the field's raw text.
      if (previewFieldObject_->OnGetText)
        n->PreviewText.SetText(previewFieldObject_->DisplayText());
      else
        n->PreviewText.SetText(CutPreviewText(previewFieldObject_->AsString()));
    } catch (const Exception&) {
      // A preview that cannot be read leaves the rest of the node loaded.
    }
  }
}

AnsiString TCustomktDBTreeListControl::GetPreviewText(TktTreeListNode* Node) {
  TktDBTreeListControlNode* n = DBNode(Node);
  AnsiString text = n ? AnsiString(n->PreviewText.Text()) : AnsiString();
  if (OnGetPreviewText) OnGetPreviewText(this, Node, text);
  return text;
}

// The typed value wins if one was stored. Plain strings store none, as LoadNodeValue decides, and
// are answered by the base class.
Variant TCustomktDBTreeListControl::GetNodeValue(TktTreeListNode* Node, int Column) {
  TNodeVariantData data = GetNodeVariantData(Node, Column);
  if (data.AssignedValues & TNodeVariantData::HasFieldValue) return data.FieldValue;
  return TCustomktTreeListControl::GetNodeValue(Node, Column);
}

// The values must shift together with the columns: when column 1 goes, the entry of column 2
// becomes entry 1. The loop covers the node and all its descendants with a stack of its own, so a
// deep tree does not use up the call stack. Lists too short to hold the column need no change.
void TCustomktDBTreeListControl::DeleteNodeColumnData(TktTreeListNode* Node, int Column) {
  TCustomktTreeListControl::DeleteNodeColumnData(Node, Column);
  if (!Node || Column < 0) return;
  std::vector<TktTreeListNode*> stack{Node};
  while (!stack.empty()) {
    TktTreeListNode* node = stack.back();
    stack.pop_back();
    if (TktDBTreeListControlNode* n = DBNode(node))
      if (n->Values && Column < static_cast<int>(n->Values->size()))
        n->Values->erase(n->Values->begin() + Column);
    for (int i = 0; i < node->Count(); ++i) stack.push_back(node->Items(i));
  }
}

// Under default fields the columns mirror the dataset, and one added by hand would be lost at the
// next rebuild, so the request is refused.
TktTreeListColumn* TCustomktDBTreeListControl::CreateNamedColumn(TComponentClass ColumnClass,
                                                                 TComponent* AOwner) {
  if (GetDefaultFields()) throw EInvalidktTreeListOperation(kDefaultFieldsRefused);
  return CreateColumnEx(ColumnClass, AOwner);
}

// Callers may not remove columns that the dataset dictates. The control's own rebuild, its
// destruction and loading are exempt, since they have to clear the columns.
void TCustomktDBTreeListControl::DestroyColumns() {
  if (GetDefaultFields() && !rebuildingColumns_ && !IsDestroying() &&
      !ComponentState().Contains(csLoading))
    throw EInvalidktTreeListOperation(kDefaultFieldsRefused);
  TCustomktTreeListControl::DestroyColumns();
}

TField* TCustomktDBTreeListControl::GetFocusedField() {
  TktDBTreeListColumn* c = DBColumn(GetFocusedAbsoluteColumn());
  return c ? c->Field() : nullptr;
}

// Several columns may show one field; the first visible one is taken and hidden ones are passed
// over. A column without a visible position leaves the focus where it is, and the search still
// ends there.
void TCustomktDBTreeListControl::FocusFieldColumn(TField* Field) {
  if (!Field) return;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktDBTreeListColumn* c = DBColumn(i);
    if (!c || c->Field() != Field || !c->Visible()) continue;
    const int position = GetColumnVisibleIndex(i);
    if (position >= 0) SetFocusedColumnPosition(position);
    return;
  }
}

void TCustomktDBTreeListControl::ClearSortedColumns() {
  TCustomktTreeListControl::ClearSortedColumns();
  // The marks on the columns go too, because GetSortedColumn falls back to reading them when the
  // list of sorted columns is empty.
  for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetSorted(csNone);
}

// Grouping by columns is not part of this control, so every column counts
// as ungrouped below.
void TCustomktDBTreeListControl::BeforeColumnSorted(TktTreeListColumn* Column) {
  if (!Column || !IsAutoSort() || IsSortLocked()) return;
  // Shift keeps the other sorted columns when several may sort together.
  if (IsMultiSort() && AsyncKeyStateFunction()(VK_SHIFT) < 0) return;
  ClearSortedColumns();
}

// More than a getter under multi-sort: if the list of sorted columns is empty but a column carries
// a sort mark, that column is entered in the list. The list's first entry otherwise decides, which
// need not be the leftmost sorted column.
TktTreeListColumn* TCustomktDBTreeListControl::GetSortedColumn() {
  TktTreeListColumn* first = nullptr;
  for (int i = 0; i < ColumnCount() && !first; ++i)
    if (Columns(i)->Sorted() != csNone) first = Columns(i);
  if (IsMultiSort()) {
    if (GetSortedColumnCount() > 0) return SortedColumns(0);
    if (first) AddSortedColumn(first);
  }
  return first;
}

bool TCustomktDBTreeListControl::ExecuteAction(TBasicAction* Action) {
  if (TCustomktTreeListControl::ExecuteAction(Action)) return true;
  TktDBTreeListControlDataLink* link = GetDataLink();
  return link && link->ExecuteAction(Action);
}

bool TCustomktDBTreeListControl::UpdateAction(TBasicAction* Action) {
  if (TCustomktTreeListControl::UpdateAction(Action)) return true;
  TktDBTreeListControlDataLink* link = GetDataLink();
  return link && link->UpdateAction(Action);
}

// --- editing ---------------------------------------------------------------------------------

bool TCustomktDBTreeListControl::IsDataSetEmpty() {
  // Empty here means that there is no record and none may be added, which makes the container
  // read-only. Where inserting is allowed the answer is false even without records, as typing can
  // begin a new one. Bof and Eof together tell that there are no records.
  TktDBTreeListControlDataLink* link = GetDataLink();
  TDataSet* ds = DataSet();
  return link && link->Active() && ds && ds->Active() && !CanInsert() && ds->Bof() && ds->Eof() &&
         ds->State() == dsBrowse;
}

// A lookup field is changed through its key fields, so each of them must exist and be modifiable.
// "CustId;OrderNo" is split at the semicolon and both names are checked; empty pieces are skipped.
// A list that names no field at all gives false, which is what any is for.
bool TCustomktDBTreeListControl::CanModifyLookupKeys(TField* Field) {
  if (!Field || !Field->DataSet()) return false;
  TDataSet* ds = Field->DataSet();
  AnsiString keys = Field->KeyFields();
  bool any = false;
  size_t start = 0;
  while (start <= keys.size()) {
    size_t end = keys.find(';', start);
    if (end == AnsiString::npos) end = keys.size();
    AnsiString name = keys.substr(start, end - start);
    if (!name.empty()) {
      TField* f = ds->FindField(name);
      if (!f || !f->CanModify()) return false;
      any = true;
    }
    start = end + 1;
  }
  return any;
}

// Not a mere question: once all refusals are passed it puts the record into edit state and marks
// the link as modified. The tests must therefore stay in front of EditRecord, or a refused key
// stroke would leave an open record behind.
bool TCustomktDBTreeListControl::CanEditModify() {
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (!CanNavigation() || IsDataBindingIncomplete() || !link || !link->Active() || link->ReadOnly())
    return false;
  TktDBTreeListColumn* c = DBColumn(GetFocusedAbsoluteColumn());
  if (!c || c->ReadOnly() || !c->Field()) return false;
  TField* f = c->Field();
  // Lookup fields may not be modifiable themselves; they are still accepted when their keys can be
  // written.
  if (!f->CanModify() && !(f->Lookup() && CanModifyLookupKeys(f))) return false;
  // A BLOB takes typed text only through a text handler of its own.
  if (f->IsBlob() && !f->OnSetText && !c->EditsFieldValue()) return false;
  if (IsDataSetEmpty()) return false;
  link->EditRecord();
  return true;
}

bool TCustomktDBTreeListControl::IsEditValidChar(char Ch) {
  TktDBTreeListColumn* c = DBColumn(GetFocusedAbsoluteColumn());
  return !c || c->IsValidFieldChar(Ch);
}

// Together with DoDeletion this tells whether a node outlived a call that may reload the tree. A
// deleted node drops out of the list, so being found there means being alive. Only addresses are
// compared; the node itself is not read, so a stale pointer may be asked about.
void TCustomktDBTreeListControl::WatchNode(TktTreeListNode* Node) {
  if (!IsNodeWatched(Node)) liveNodes_.push_back(Node);
}

bool TCustomktDBTreeListControl::IsNodeWatched(TktTreeListNode* Node) const {
  return std::find(liveNodes_.begin(), liveNodes_.end(), Node) != liveNodes_.end();
}

void TCustomktDBTreeListControl::DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior,
                                            bool WasDisplayed, bool IsLast,
                                            TktTreeListNode* NextDisplayed) {
  liveNodes_.erase(std::remove(liveNodes_.begin(), liveNodes_.end(), Node), liveNodes_.end());
  TCustomktTreeListControl::DoDeletion(Node, Prior, WasDisplayed, IsLast, NextDisplayed);
}

// Moves the editor's text into the field. It writes only if the link has typed changes and the
// dataset is in an edit state; without typed changes an empty text is passed on. The inherited
// call comes last, with the value that resulted.
void TCustomktDBTreeListControl::PostEditorValue(TktTreeListNode* Node, int Column,
                                                 const Variant& Value, TktInplaceEdit* Editor) {
  Variant value = Value;
  TktDBTreeListControlDataLink* link = GetDataLink();
  TktDBTreeListColumn* c = DBColumn(Column);
  TDataSet* ds = DataSet();
  if (link && link->Modified()) {
    if (c && c->Field() && InEditState(ds)) {
      c->handedBackNode_ = Node;
      // Writing the field runs dataset handlers that may reload the tree and free the node, so it
      // is watched during the write. The catch block takes it off the list again and clears
      // handedBackNode_, which must not outlast this call.
      WatchNode(Node);
      try {
        c->AssignEditValue(Node, Editor, value);
      } catch (...) {
        c->handedBackNode_ = nullptr;
        liveNodes_.erase(std::remove(liveNodes_.begin(), liveNodes_.end(), Node), liveNodes_.end());
        throw;
      }
      if (IsNodeWatched(Node)) {
        AnsiString text;
        // The node gets the field's display text and not what was typed, since the field may have
        // formatted or changed it.
        c->ValueToText(Variant(c->Field()->DisplayText()), text);
        SetNodeString(Node, Column, text);
        liveNodes_.erase(std::remove(liveNodes_.begin(), liveNodes_.end(), Node), liveNodes_.end());
      }
      c->handedBackNode_ = nullptr;
    }
  } else {
    value = Variant(AnsiString());
  }
  // Remembered so that RefreshRecordNode and SyncEditorValue can tell a change made elsewhere from
  // the editor's own.
  lastEditorValue_ = value;
  TCustomktTreeListControl::PostEditorValue(Node, Column, value, Editor);
}

Variant TCustomktDBTreeListControl::GetEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor) {
  lastEditorValue_ = TCustomktTreeListControl::GetEditorValue(Node, Editor);
  return lastEditorValue_;
}

// Repaints the node and, if an editor is visible, brings it up to date. A null Field means that
// the whole record may have changed. The refresh may free the node or the tree, so the bracket is
// asked before going on.
void TCustomktDBTreeListControl::RefreshRecordNode(TField* Field, TktTreeListNode* Node) {
  if (!HandleAllocated()) return;
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, Node);
  RefreshNode(Node);
  if (!alive.ItemAlive()) return;
  TktInplaceEdit* editor = InplaceEditor();
  if (ColumnCount() == 0 || !editor || !editor->HandleAllocated() ||
      !IsWindowVisible(editor->WindowHandle()))
    return;
  TktDBTreeListColumn* c = DBColumn(GetFocusedAbsoluteColumn());
  if (!c) return;
  c->handedBackNode_ = Node;
  try {
    TField* f = c->Field();
    // The editor is reset only if the field differs from the last value taken from or given to it.
    // Resetting on its own write would throw the caret to the end while the user is still typing.
    if ((!Field || Field == f) && f && !c->IsValueEqual(lastEditorValue_)) {
      ResetEditorCell();
      // The editor is fetched again because the reset may have closed or replaced the one held
      // above.
      if (InplaceEditor()) InplaceEditor()->CaretToEnd();
    }
  } catch (...) {
    c->handedBackNode_ = nullptr;
    throw;
  }
  c->handedBackNode_ = nullptr;
}

void TCustomktDBTreeListControl::SyncEditorValue() {
  if (State() != tsEditing) return;
  TktDBTreeListColumn* c = DBColumn(GetFocusedAbsoluteColumn());
  if (c && !c->IsValueEqual(lastEditorValue_)) ResetEditorCell();
}

// Posting can show messages and move the focus, which would bring the control here again; exiting_
// turns such a nested call away, and it is cleared on failure as well.
void TCustomktDBTreeListControl::ExitFromControl() {
  if (exiting_) return;
  exiting_ = true;
  try {
    TktDBTreeListControlDataLink* link = GetDataLink();
    TDataSet* ds = DataSet();
    if (link && link->Active() && ds) {
      // A new record in which nothing was entered is dropped instead of stored blank. The link's
      // flag is checked too, as typed text may not have reached the dataset yet.
      if (IsCancelOnExit() && ds->State() == dsInsert && !ds->Modified() && !link->Modified()) {
        ds->Cancel();
      } else {
        try {
          // UpdateRecord first brings the editor's text into the fields, so that Modified() below
          // takes it into account. If this or the post fails, the focus returns to the control,
          // where the user can correct the record, and the exception goes on to the caller.
          link->UpdateRecord();
          // A typed record is kept: it is posted before the focus goes.
          if ((ds->State() == dsInsert || ds->State() == dsEdit) && ds->Modified()) ds->Post();
        } catch (...) {
          if (HandleAllocated() && CanFocus()) SetFocus();
          throw;
        }
      }
    }
  } catch (...) {
    exiting_ = false;
    throw;
  }
  exiting_ = false;
}

void TCustomktDBTreeListControl::CMExit(TMessage& Message) {
  ExitFromControl();
  if (HideSelection() && IsMultiSelect() && IsEditorActive() && GetSelectedCount() > 0)
    InvalidateSelection();
  TCustomktTreeListControl::CMExit(Message);
}

void TCustomktDBTreeListControl::DoEditing(TktTreeListNode* Node, bool& Allow) {
  const TktTreeListBracket alive(this);
  TCustomktTreeListControl::DoEditing(Node, Allow);
  // The dataset's condition can only narrow the answer: a refusal by the inherited call or its
  // handler stands. Allow is left alone if a handler freed the tree.
  if (alive) Allow = Allow && CanNavigation();
}

bool TCustomktDBTreeListControl::IsEditorActive() {
  TktDBTreeListControlDataLink* link = GetDataLink();
  return TCustomktTreeListControl::IsEditorActive() && FocusedNode() && link && link->Active();
}

bool TCustomktDBTreeListControl::IsContainerReadOnly() {
  return TCustomktTreeListControl::IsContainerReadOnly() || IsDataSetEmpty() ||
         IsDataBindingIncomplete();
}

TColor TCustomktDBTreeListControl::GetEditColor() {
  TColor color = TCustomktTreeListControl::GetEditColor();
  if (OnGetEditColor)
    OnGetEditColor(this, FocusedNode(), color, Columns(GetFocusedAbsoluteColumn()));
  return color;
}

// True also when the control cannot take the focus or is being designed, so callers go on as if
// nothing stood in the way. False means that another control kept the focus or that the tree is
// gone.
bool TCustomktDBTreeListControl::AcquireFocus() {
  if (!CanFocus() || ComponentState().Contains(csDesigning)) return true;
  const TktTreeListBracket alive(this);
  SetFocus();
  // Freed by a focus event: the caller, which checks too, stops.
  return alive && HasFocusInside();
}

// Focusing a node may move the dataset, and the handlers of that move may delete the node or the
// whole tree. The result is true only if both survived, and the caller must not use the node
// otherwise.
bool TCustomktDBTreeListControl::FocusCollapsingNode(TktTreeListNode* Node) {
  // An outer operation watching the node keeps watching it.
  const bool watched = IsNodeWatched(Node);
  auto unwatch = [&] {
    if (!watched)
      liveNodes_.erase(std::remove(liveNodes_.begin(), liveNodes_.end(), Node), liveNodes_.end());
  };
  WatchNode(Node);
  const TktTreeListBracket living(this);
  try {
    Node->SetFocused(true);
  } catch (...) {
    // With the tree gone its watch list is gone too, so cleaning up is allowed only while it
    // lives.
    if (living.TreeAlive()) unwatch();
    throw;
  }
  if (!living) return false;
  // The answer must be read before unwatch, which removes the node from the very list that holds
  // it.
  const bool alive = IsNodeWatched(Node);
  unwatch();
  return alive;
}

void TCustomktDBTreeListControl::DoStartDrag(TDragObject*& DragObject) {
  // The editor's pending text belongs to the record that is posted.
  const TktTreeListBracket alive(this);
  CloseEditor();
  if (!alive) return;
  TDataSet* ds = DataSet();
  if (InEditState(ds)) ds->Post();
  TCustomktTreeListControl::DoStartDrag(DragObject);
}

bool TCustomktDBTreeListControl::IsDragScroll() {
  return TCustomktTreeListControl::IsDragScroll() && !InEditState(DataSet());
}

// Opens a new record as part of answering. An insert already under way is used as it is, so a
// second click does not start another record. OnEditing has the last word on Allow, but the
// inserted record stays even if it refuses.
void TCustomktDBTreeListControl::DoNewItemRowEditing(bool& Allow) {
  Allow = false;
  TktTreeListColumn* c = Columns(GetFocusedAbsoluteColumn());
  TDataSet* ds = DataSet();
  if (!c || !c->IsEditorEnabled() || !ds || !ds->Active() || !CanInsert() || !CanNavigation())
    return;
  if (ds->State() != dsInsert) ds->Insert();
  Allow = true;
  if (OnEditing) OnEditing(this, FocusedNode(), Allow);
}

// Only the side effect is wanted here, the opened record; the answer is dropped.
void TCustomktDBTreeListControl::DoNewItemRowClick() {
  bool allow = false;
  DoNewItemRowEditing(allow);
}

bool TCustomktDBTreeListControl::IsNewItemRowEditing() {
  TDataSet* ds = DataSet();
  return TCustomktTreeListControl::IsNewItemRowEditing() && FocusedNode() && ds &&
         ds->State() == dsInsert;
}

AnsiString TCustomktDBTreeListControl::GetNewItemRowText(int Column) {
  if (IsNewItemRowActive() && IsNewItemRowEditing() && FocusedNode())
    return GetCellText(FocusedNode(), Column);
  return AnsiString();
}

// --- row indicator, sorting ------------------------------------------------------------------

int TCustomktDBTreeListControl::GetRowIndicatorKind(TktTreeListNode* Node, bool Selected) {
  // The focused row gets 1, or 5 when it is selected in multi-select mode; other rows get 4 if
  // selected and 0 if not. An edited record turns the focused row's code into 2 and an inserted
  // one into 3, whatever the selection. The dataset state is used for the focused row alone
  // because it describes the current record.
  if (Node != FocusedNode()) return Selected ? 4 : 0;
  int kind = Selected && IsMultiSelect() ? 5 : 1;
  if (TDataSet* ds = DataSet()) {
    if (ds->State() == dsEdit) kind = 2;
    if (ds->State() == dsInsert) kind = 3;
  }
  return kind;
}

int TCustomktDBTreeListControl::CompareNodes(TktTreeListNode* Node1, TktTreeListNode* Node2) {
  TktDBTreeListControlNode* a = DBNode(Node1);
  TktDBTreeListControlNode* b = DBNode(Node2);
  // An Empty key equal to every other would leave the order without a total
  // order; the variant order places it before the others.
  const int c = a && b ? TktTreeListVariantCompare(a->KeyValue, b->KeyValue) : 0;
  // Equal keys, and nodes of another class, are left to the base order. The result is brought to
  // -1, 0 or 1 only for the key comparison.
  if (c == 0) return TCustomktTreeListControl::CompareNodes(Node1, Node2);
  return c < 0 ? -1 : 1;
}

// --- selection storage -----------------------------------------------------------------------

void TCustomktDBTreeListControl::SelectedListChanged(TObject*) { bookmarkCached_ = false; }

// The list refers to its nodes without owning them, so a deleted node has to be taken off it
// elsewhere. An index out of range gives null.
TktTreeListNode* TCustomktDBTreeListControl::GetSelectedItem(int Index) {
  if (Index < 0 || Index >= selectedList_->Count()) return nullptr;
  return static_cast<TktTreeListNode*>(static_cast<TObject*>(selectedList_->Objects(Index)));
}

// A binary search that relies on the entries being ordered by node address; SelectNodes keeps that
// order. On a miss Index is the place to insert: for addresses 10, 20, 40 a search for 30 tests
// 20, then 40, and ends with Index 2.
bool TCustomktDBTreeListControl::FindSelectedNode(TktTreeListNode* Node, int& Index) {
  int lo = 0, hi = selectedList_->Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = TktTreeListNodeAddressCompare(GetSelectedItem(mid), Node);
    if (c == 0) {
      Index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  Index = lo;
  return false;
}

int TCustomktDBTreeListControl::CompareBookmarks(const AnsiString& A, const AnsiString& B) {
  TktDBTreeListControlDataLink* link = GetDataLink();
  TDataSet* ds = DataSet();
  // Without active data no bookmark equals another. The answer -1 sends the search in
  // FindSelectedBookmark to the end of the list, which it leaves with nothing found.
  if (!link || !link->Active() || !ds) return -1;
  return ds->CompareBookmarks(A, B);
}

// Like FindSelectedNode, but ordered by bookmark, which needs the dataset for each comparison. The
// last answer, a miss included, is therefore kept until the list changes or another bookmark is
// asked for. bookmarkSearches_ counts the searches that were really made.
bool TCustomktDBTreeListControl::FindSelectedBookmark(const AnsiString& Bookmark, int& Index) {
  if (bookmarkCached_ && lastBookmark_ == Bookmark) {
    Index = lastBookmarkIndex_;
    return lastBookmarkFound_;
  }
  ++bookmarkSearches_;
  int lo = 0, hi = selectedList_->Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareBookmarks(selectedList_->Strings(mid), Bookmark);
    if (c == 0) {
      lo = mid;
      found = true;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  Index = lo;
  lastBookmark_ = Bookmark;
  lastBookmarkIndex_ = lo;
  lastBookmarkFound_ = found;
  bookmarkCached_ = true;
  return found;
}

void TCustomktDBTreeListControl::ClearSelection() {
  if (selectedList_->Count() > 0) {
    // The selected rows are marked for repainting before the list is cleared, while it still tells
    // which they are. A control being destroyed or cleared has no need of it.
    if (!IsDestroying() && !IsClearing()) InvalidateSelection();
    selectedList_->Clear();
  }
  TCustomktTreeListControl::ClearSelection();
}

// Extends the selection over a range, whichever end comes first, in one of three ways: by the base
// class for node selection, by walking the dataset for bookmarks, or by merging nodes into the
// list. Nothing happens while a record is being edited, because moving through the data would
// disturb it.
void TCustomktDBTreeListControl::SelectNodes(TktTreeListNode* FromNode, TktTreeListNode* ToNode) {
  if (InEditState(DataSet()) || !IsMultiSelect() || !FromNode || !ToNode) return;
  const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (UsesNodeSelection()) {
    TCustomktTreeListControl::SelectNodes(FromNode, ToNode);
    return;
  }
  if (IsUseBookmarks() && link && link->Active()) {
    // Each node is focused (moving the dataset) and selected, so that it
    // records its own bookmark.
    TktTreeListNode* focused = FocusedNode();
    TDataSet* ds = DataSet();
    const int a = GetNodeNumber(FromNode), b = GetNodeNumber(ToNode);
    if (a < 0 || b < 0) return;
    // The walk runs downwards from the upper end. For rows 7 and 4 it starts at row 4 and takes |7
    // - 4| + 1 = 4 steps: 4, 5, 6, 7.
    TktTreeListNode* node = a <= b ? FromNode : ToNode;
    const int steps = std::abs(a - b) + 1;
    // Keeps the other controls on this dataset from following each step of the walk.
    ds->DisableControls();
    // After the update bracket, on every path: the dataset's controls come
    // back as a load of the control's own (unless a handler freed it).
    struct Enable {
      TCustomktDBTreeListControl* tree;
      TDataSet* ds;
      TktTreeListBracket alive;
      TLiveToken dataAlive;
      ~Enable() {
        // A handler may have freed the dataset during the walk, and then there is nothing left to
        // enable. The tree is checked separately, before and after EnableControls, because that
        // call runs handlers again.
        if (!dataAlive) return;
        if (alive.TreeAlive()) tree->SetDataLoading(true);
        ds->EnableControls();
        if (alive.TreeAlive()) tree->SetDataLoading(false);
      }
    } enable{this, ds, TktTreeListBracket(this), TLiveToken(ds)};
    const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
    for (int i = 0; i < steps && node; ++i, node = node->GetNextVisible()) {
      SetFocusedNode(node, FocusedColumn(), false);
      if (!update) return;
      SetNodeSelected(node, true);
      if (!update) return;
    }
    // The walk left the dataset on the last selected row; this brings the focus back to where the
    // user had it.
    SetFocusedNode(focused, FocusedColumn(), false);
    return;
  }
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  // GetNextVisible has to follow the current expansion state, so the lists are brought up to date
  // before the walk.
  RebuildVisibleNodeLists();
  const bool forward = TktTreeListNodeCompare(FromNode, ToNode) <= 0;
  TktTreeListNode* node = forward ? FromNode : ToNode;
  TktTreeListNode* last = forward ? ToNode : FromNode;
  std::vector<TktTreeListNode*> run;
  TktTreeListNode* first = nullptr;
  for (; node; node = node->GetNextVisible()) {
    if (!first) first = node;
    // While nothing is selected the first collected node keeps the range
    // on its level.
    const bool sameLevel =
        CanSelectAcrossLevels() || GetSelectedCount() > 0 || node->Parent() == first->Parent();
    const bool allowed = sameLevel && DoCanNodeSelected(node);
    if (!update) return;
    if (allowed) run.push_back(node);
    if (node == last) break;
  }
  // The run was collected in display order, while the list is searched by address; std::merge also
  // requires both inputs in the same order.
  std::sort(run.begin(), run.end(), [](TktTreeListNode* A, TktTreeListNode* B) {
    return TktTreeListNodeAddressCompare(A, B) < 0;
  });
  std::vector<TktTreeListNode*> present;
  for (int i = 0; i < selectedList_->Count(); ++i) present.push_back(GetSelectedItem(i));
  std::vector<TktTreeListNode*> merged;
  // The existing selection is kept and the new nodes join it. If A and C are selected and the run
  // holds B and C, the merge gives A, B, C, C and unique drops the second C, provided the
  // addresses rise in that order.
  std::merge(present.begin(), present.end(), run.begin(), run.end(), std::back_inserter(merged),
             [](TktTreeListNode* A, TktTreeListNode* B) {
               return TktTreeListNodeAddressCompare(A, B) < 0;
             });
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  // The bracket around clearing and refilling makes this one change for the list's listeners.
  selectedList_->BeginUpdate();
  selectedList_->Clear();
  for (TktTreeListNode* n : merged) selectedList_->AddObject(AnsiString(), n);
  selectedList_->EndUpdate();
}

// While neither the control nor its editor has the focus, the selection follows the focused node,
// for example when the dataset is moved from outside. With the focus inside, a selection of
// several rows belongs to the user and is kept. If the focused node is already the only one
// selected, nothing is repainted.
void TCustomktDBTreeListControl::SyncSelectionWithFocus() {
  if (!IsMultiSelect() || Focused() || (InplaceEditor() && InplaceEditor()->Focused())) return;
  TktTreeListNode* focused = FocusedNode();
  if (Count() == 0 || !focused) return;
  if (GetSelectedCount() == 1 && GetSelectedItem(0) == focused) return;
  const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
  ClearSelection();
  SetNodeSelected(focused, true);
}

// --- horizontal scrolling --------------------------------------------------------------------

int TCustomktDBTreeListControl::ColumnStart(int Position) {
  // Gives the left edge of a column counted across the first header rows of the bands that are not
  // fixed. With a band 100 wide holding columns of 40 and 60, and a second band after it,
  // positions 0, 1, 2 give 0, 40, 100. A position past the last column gives the whole scrolling
  // width, which WMHScroll uses as its end mark.
  int bandStart = 0, index = 0;
  for (int v = 0; v < GetVisibleBandCount(); ++v) {
    TktTreeListBand* band = Bands()->GetVisibleItem(v);
    if (!band || band->Fixed() != bfNone) continue;
    const auto& rows = HeaderRows();
    int left = bandStart;
    if (v < static_cast<int>(rows.size()) && !rows[static_cast<size_t>(v)].empty())
      for (int column : rows[static_cast<size_t>(v)][0]) {
        if (index++ == Position) return left;
        left += GetColumnDisplayWidth(column);
      }
    bandStart += GetVisibleBandWidth(v);
  }
  return GetScrollingWidth();
}

// Line and thumb scrolling go by whole columns, so the view comes to rest on a column's left edge;
// the remaining codes keep the inherited behaviour. Taking the focus first can run handlers that
// free the tree, hence the check.
void TCustomktDBTreeListControl::WMHScroll(TWMHScroll& Message) {
  const int code = Message.ScrollCode();
  if (code != SB_LINEUP && code != SB_LINEDOWN && code != SB_THUMBPOSITION &&
      code != SB_THUMBTRACK) {
    TCustomktTreeListControl::WMHScroll(Message);
    return;
  }
  const TktTreeListBracket alive(this);
  if (!AcquireFocus() || !alive || GetVisibleColumnCount() == 0) return;
  const int width = GetScrollingWidth();
  const int area = GetScrollingRect().Width();
  int coord = LeftCoord();
  int direction = code == SB_LINEUP ? -1 : 1;
  if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
    const int track = Message.Pos();
    if (track < 1) {
      SetLeftCoord(0);
      return;
    }
    if (track >= width) {
      SetLeftCoord(width);
      return;
    }
    if (track == LeftCoord()) return;
    coord = track;
    // A thumb position moves on to a neighbouring column, and the side depends on where the view
    // lies. With a width of 1000 and an area of 300, a track of 150 gives 450, below 500, and goes
    // left; a track of 250 gives 550 and goes right.
    direction = track + area < width / 2 ? -1 : 1;
  }
  // The column under the coordinate among the scrolling bands' first rows.
  int count = 0, under = -1;
  // The loop ends because ColumnStart answers with the full width once the columns run out. under
  // is the last column that starts at or before the coordinate.
  for (int i = 0;; ++i) {
    const int start = ColumnStart(i);
    if (start >= width) break;
    ++count;
    if (start <= coord) under = i;
  }
  if (count == 0) return;
  // With starts at 0, 40, 100 and the view at 40, under is 1: a line down goes to 100 and a line
  // up to 0. The clamp keeps the first and last column from being passed.
  const int target = std::clamp(under + direction, 0, count - 1);
  SetLeftCoord(ColumnStart(target));
}

// --- summaries -------------------------------------------------------------------------------

void TCustomktDBTreeListControl::ResetSummaries() {
  // Begins a summary pass: this call, then AccumulateSummaries once for each record with the
  // dataset standing on it, then FinishSummaries once. The record count kept here serves counts
  // and averages for all columns.
  TDataSet* ds = DataSet();
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) c->ResetSummary(ds);
  summaryRecordCount_ = 0;
}

void TCustomktDBTreeListControl::AccumulateSummaries() {
  TDataSet* ds = DataSet();
  const TktTreeListBracket alive(this);
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) {
      c->AccumulateSummary(ds);
      // A column's summary handler may free the tree; neither the loop nor the counter may be
      // touched after that.
      if (!alive) return;
    }
  ++summaryRecordCount_;
}

void TCustomktDBTreeListControl::FinishSummaries() {
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) c->FinishSummary(summaryRecordCount_);
  // Called after each column has its final value, so the handler sees finished counts and
  // averages.
  if (OnCalcSummary) OnCalcSummary(this);
}

bool TCustomktDBTreeListControl::IsExistFooterCell(int Column) {
  if (TktDBTreeListColumn* c = DBColumn(Column); c && c->SummaryFooterType() != cstNone)
    return true;
  return TCustomktTreeListControl::IsExistFooterCell(Column);
}

// --- custom drawing of headers and the footer ------------------------------------------------

bool TCustomktDBTreeListControl::HasCustomDrawFooter(TktTreeListNode* Node) {
  if (TCustomktTreeListControl::HasCustomDrawFooter(Node)) return true;
  if (Node) return false;  // the columns draw only the whole tree's footer
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i); c && c->OnDrawSummaryFooter) return true;
  return false;
}

void TCustomktDBTreeListControl::DoCustomDrawFooter(TCanvas* Canvas, const TRect& Rect,
                                                    TktTreeListNode* Node, int Column,
                                                    int FooterIndex, AnsiString& Text,
                                                    TColor& Color, TFont* Font,
                                                    TAlignment& Alignment, bool& Done) {
  // Column handlers serve only the footer of the whole tree, which has no node; the footer of a
  // single node goes straight to the inherited drawing.
  TktDBTreeListColumn* c = Node ? nullptr : DBColumn(Column);
  const TktTreeListBracket alive(this);
  if (c && c->OnDrawSummaryFooter)
    c->OnDrawSummaryFooter(this, Canvas, Rect, Node, c, FooterIndex, Text, Color, Font, Alignment,
                           Done);
  if (Done || !alive) return;
  TCustomktTreeListControl::DoCustomDrawFooter(Canvas, Rect, Node, Column, FooterIndex, Text, Color,
                                               Font, Alignment, Done);
}

bool TCustomktDBTreeListControl::HasCustomDrawColumnHeader(int Column) {
  if (TktDBTreeListColumn* c = DBColumn(Column); c && c->OnCustomDrawHeader) return true;
  return TCustomktTreeListControl::HasCustomDrawColumnHeader(Column);
}

void TCustomktDBTreeListControl::DoCustomDrawColumnHeader(
    int Column, TCanvas* Canvas, const TRect& Rect, AnsiString& Text, TColor& Color, TFont* Font,
    TAlignment& Alignment, TktTreeListColumnSort& Sorted, bool& Done) {
  const TktTreeListBracket alive(this);
  if (TktDBTreeListColumn* c = DBColumn(Column); c && c->OnCustomDrawHeader)
    c->OnCustomDrawHeader(c, c, Canvas, Rect, Text, Color, Font, Alignment, Sorted, Done);
  if (Done || !alive) return;
  TCustomktTreeListControl::DoCustomDrawColumnHeader(Column, Canvas, Rect, Text, Color, Font,
                                                     Alignment, Sorted, Done);
}

// --- search ---------------------------------------------------------------------------------

void TCustomktDBTreeListControl::DoChangeNodeEx() {
  if (IsSelectionLocked()) return;
  // A move of the user's own ends the search; the search's moves keep it.
  if (!IsSearchFocusing()) EndSearch();
  TktDBTreeListControlDataLink* link = GetDataLink();
  if (link && link->Active() && OnChangeNodeEx) OnChangeNodeEx(this);
}

// If not all records are loaded, the nodes cannot answer and the dataset itself is searched. A
// match is then told by the result and by the dataset's position; Node stays null even on success.
// Direction 0 looks from the current record to the end, 1 goes backwards and other values go
// forwards, the last two continuing past the end of the data.
bool TCustomktDBTreeListControl::FindNodeByText(int Column, const AnsiString& Text,
                                                TktTreeListNode*& Node, int Direction) {
  if (IsLoadAllRecords())
    return TCustomktTreeListControl::FindNodeByText(Column, Text, Node, Direction);
  Node = nullptr;
  TDataSet* ds = DataSet();
  TktDBTreeListColumn* c = DBColumn(Column);
  if (!ds || !ds->Active() || ds->IsEmpty() || InEditState(ds) || Text.empty() || !c) return false;
  TField* f = ds->FindField(c->FieldName());
  if (!f) return false;
  // Compares the beginning of the field's editing text without regard to case: "an" matches "Anna"
  // because its first two characters are "An".
  auto matches = [&] { return SameTextIgnoreCase(f->Text().substr(0, Text.size()), Text); };
  if (Direction == 0 && matches()) return true;
  const AnsiString start = ds->Bookmark();
  bool found = false;
  bool wrapped = false;
  // The search moves the current record many times, and bound controls must not follow it. Each
  // way out below has to enable them again.
  ds->DisableControls();
  try {
    auto step = [&] {
      // Reaching an end jumps to the other one and notes it. With Adam, Bert, Anna, a backward
      // search for "b" from Adam meets Bof, goes to Anna and then steps to Bert.
      if (Direction == 1) {
        ds->Prior();
        if (ds->Bof()) {
          ds->Last();
          wrapped = true;
        }
      } else {
        ds->Next();
        if (ds->Eof() && Direction != 0) {
          ds->First();
          wrapped = true;
        }
      }
    };
    if (Direction != 0)
      step();
    else
      ds->Next();
    for (;;) {
      if (Direction == 0 && ds->Eof()) break;
      if (matches()) {
        found = true;
        break;
      }
      // Being on the starting bookmark after a wrap means the circle is complete. The test stands
      // both before and after the step, as the first step may already have led back to the start
      // in a very small dataset.
      if (wrapped && ds->Bookmark() == start) break;
      step();
      if (wrapped && ds->Bookmark() == start) break;
    }
    // A failed search puts the user back on the record where it began, provided the bookmark still
    // holds; a successful one leaves the dataset on the match.
    if (!found && ds->BookmarkValid(start)) ds->SetBookmark(start);
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return found;
}

namespace {
int gDBUnitStarts = 0;  // calls nest
}  // namespace

void ktDBTreeListInitialize() {
  // Only the first of several nested starts registers the classes, so that columns can be created
  // by class name when a form is loaded. Two starts need two calls of ktDBTreeListFinalize before
  // the classes are taken off again.
  if (gDBUnitStarts++ > 0) return;
  RegisterClass(&TktDBTreeListColumn::StaticClass());
  RegisterClass(&TktDBTreeListMaskColumn::StaticClass());
}

void ktDBTreeListFinalize() {
  // A call without a matching start is ignored, which keeps the counter from going below zero. The
  // classes leave in the reverse order of their registration, the derived one first.
  if (gDBUnitStarts == 0 || --gDBUnitStarts > 0) return;
  UnRegisterClass(&TktDBTreeListMaskColumn::StaticClass());
  UnRegisterClass(&TktDBTreeListColumn::StaticClass());
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktDBTreeListControlDataLink)
KL_CLASS_IMPL(kt::TktDBTreeListControlNode)
KL_CLASS_IMPL(kt::TCustomktFilterEdit)
KL_CLASS_IMPL(kt::TktInplaceDBTreeListMaskEdit)
KL_CLASS_IMPL(kt::TktDBTreeListColumn)
KL_CLASS_IMPL(kt::TktDBTreeListMaskColumn)
KL_CLASS_IMPL(kt::TCustomktDBTreeListControl)
