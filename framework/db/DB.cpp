/*
 * Keeps a window of records over a cursor that the Internal methods supply, and reports its
 * changes to data sources and their links. Rows in the buffer carry positions in the view, which
 * differ from the cursor's own record numbers while a filter is on. Edited values gather in a
 * separate buffer until Post hands them to the cursor. Notices go from the dataset through its
 * sources to their links, where a link keeps its own range of rows inside the dataset's buffer.
 * Handlers may free the objects that called them, so a live token is often tested before work
 * continues.
 */
#include "DB.h"

#include <algorithm>
#include <utility>

namespace {

// Groups the types whose values can stand in for one another. Other means no family at all: such a
// type matches only itself.
enum class TTypeFamily { Other, Text, Integer, Float, DateTime, Boolean, Blob };

// Memo types count as Blob here, so a memo field can be bound to another kind of blob column,
// although IsTextType still has memos searched as text.
TTypeFamily FamilyOf(TFieldType Type) {
  switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
      return TTypeFamily::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return TTypeFamily::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return TTypeFamily::Float;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return TTypeFamily::DateTime;
    case ftBoolean:
      return TTypeFamily::Boolean;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
      return TTypeFamily::Blob;
    default:
      return TTypeFamily::Other;
  }
}

// A field may stand for a column of its own type or of a related one (an
// integer field for a counter column, a date-time field for a date column).
bool TypesCompatible(TFieldType FieldType, TFieldType ColumnType) {
  // Equality is tested first so that types of the family Other still match themselves.
  if (FieldType == ColumnType) return true;
  TTypeFamily family = FamilyOf(FieldType);
  return family != TTypeFamily::Other && family == FamilyOf(ColumnType);
}

bool IsTextType(TFieldType Type) {
  return FamilyOf(Type) == TTypeFamily::Text || Type == ftMemo || Type == ftFmtMemo;
}

bool IsBlank(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Tells whether a Locate key came as text, in which case KeyMatches has to parse it before
// comparing dates.
bool IsTextVariant(const Variant& Value) {
  TVarType t = Value.Deref().Type();
  return t == varString || t == varOleStr;
}

// Whether a record's value (Null when the field is Null) matches a Locate key.
bool KeyMatches(const TField* Field, const Variant& RecordValue, const Variant& Key,
                TLocateOptions Options) {
  // Null matches only a blank key. Past these two lines both values are present, so the
  // conversions below never meet a Null.
  if (IsBlank(RecordValue)) return IsBlank(Key);
  if (IsBlank(Key)) return false;
  TFieldType type = Field->DataType();
  if (IsTextType(type)) {
    AnsiString text = VarToStr(RecordValue);
    AnsiString key = VarToStr(Key);
    if (Options.Contains(loPartialKey)) {
      // A partial key is compared with the start of the text: for the key "Sm" the text "Smith" is
      // cut to "Sm" and matches, while "S" is shorter than the key and fails.
      if (Length(key) > Length(text)) return false;
      SetLength(text, Length(key));
    }
    return Options.Contains(loCaseInsensitive) ? AnsiSameText(text, key) : text == key;
  }
  switch (FamilyOf(type)) {
    case TTypeFamily::DateTime: {
      TDateTime key = IsTextVariant(Key) ? StrToDateTime(Key.AsString()) : Key.AsDateTime();
      // The comparison is exact, time included: a key of 45000.0 does not find a record holding
      // 45000.5.
      return RecordValue.AsDateTime() == key;
    }
    case TTypeFamily::Boolean:
      return RecordValue.AsBoolean() == Key.AsBoolean();
    default:
      return VarCompareValue(RecordValue, Key) == 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The link through which a detail dataset follows its master.

class TDataSet::TMasterDataLink : public TDataLink {
  KL_CLASS(TMasterDataLink, TDataLink)
 public:
  explicit TMasterDataLink(TDataSet* Detail) : detail_(Detail) {}

 protected:
  // Only activation reopens the detail. When the master closes, this link leaves the detail as it
  // is.
  void ActiveChanged() override {
    if (Active()) detail_->MasterChanged();
  }
  // Whole-record changes and moves; a single field being edited in the master
  // does not re-query the detail.
  void RecordChanged(TField* Field) override {
    if (!Field) detail_->MasterChanged();
  }
  // Settles the detail's pending edit before the master moves on. The test is needed because
  // CheckBrowseMode raises on a closed dataset.
  void CheckBrowseMode() override {
    if (detail_->Active()) detail_->CheckBrowseMode();
  }

 private:
  // The detail holds this link in masterLink_ and frees it, so the pointer does not outlive its
  // target.
  TDataSet* detail_;
};

// ---------------------------------------------------------------------------
// TDataSet: life and fields

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner),
      fields_(std::make_unique<TFields>(this)),
      aggFields_(std::make_unique<TFields>(this)),
      fieldDefs_(MakeOwned<TFieldDefs>(this)) {}

// Works on the bare pointers and sends no notices: the derived part of the object is already gone,
// so virtual calls would no longer reach it.
TDataSet::~TDataSet() {
  // Normally BeforeDestruction has done all this while the object was whole.
  for (TDataSource* ds : dataSources_) ds->dataSet_ = nullptr;
  dataSources_.clear();
  if (masterLink_) masterLink_->Free();
}

// Closing comes first, while the derived Internal methods can still be called. The loop over the
// sources ends because SetDataSet(nullptr) removes each source from the list.
void TDataSet::BeforeDestruction() {
  inherited::BeforeDestruction();
  SetActive(false);
  if (masterLink_) {
    // The member is cleared before the link is freed, so DataSource() answers null while the link
    // is being taken apart.
    TDataLink* link = masterLink_;
    masterLink_ = nullptr;
    link->Free();
  }
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  DestroyFields();
}

void TDataSet::Loaded() {
  inherited::Loaded();
  // Carries out the opening that SetActive put off during loading. The flag is cleared first, so
  // an open that raises is not left pending.
  if (streamedActive_) {
    streamedActive_ = false;
    SetActive(true);
  }
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  // Notices if the inherited call ends in this dataset being freed; its members must not be
  // touched after that.
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  if (!alive) return;
  if (Operation == opRemove && AComponent && AComponent == DataSource()) SetDataSource(nullptr);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_->Count(); ++i) {
    TFieldDef* def = fieldDefs_->Items(i);
    if (!def->Attributes().Contains(faHiddenCol)) def->CreateField(this);
  }
}

void TDataSet::DestroyFields() { fields_->Clear(); }

// Field numbers count from 1, and 0 marks a field without a column, which reads as Null. Binding
// false only resets the numbers. When a field fails to bind during opening, the fields before it
// are already numbered; CloseCursor resets them.
void TDataSet::BindFields(bool Binding) {
  for (int i = 0; i < fields_->Count(); ++i) {
    TField* field = fields_->Fields(i);
    field->fieldNo_ = 0;
    if (!Binding || field->FieldKind() != fkData) continue;
    int def = fieldDefs_->IndexOf(field->FieldName());
    if (def < 0) DatabaseErrorFmt(SFieldNotFound, {field->DisplayName()}, this);
    TFieldDef* fieldDef = fieldDefs_->Items(def);
    if (!TypesCompatible(field->DataType(), fieldDef->DataType()))
      DatabaseErrorFmt(SFieldTypeMismatch,
                       {field->DisplayName(), FieldTypeName(field->DataType()),
                        FieldTypeName(fieldDef->DataType())},
                       this);
    field->fieldNo_ = fieldDef->FieldNo();
  }
}

std::vector<TField*> TDataSet::GetFieldList(const AnsiString& FieldNames) const {
  return NamedItems<TField>(FieldNames,
                            [this](const AnsiString& name) { return FieldByName(name); });
}

void TDataSet::GetFieldList(TList* List, const AnsiString& FieldNames) const {
  for (TField* f : GetFieldList(FieldNames)) List->Add(f);
}

void TDataSet::GetFieldNames(TStrings* List) const {
  WithUpdate(List, [&] {
    List->Clear();
    // Default fields exist only while the dataset is open, so without field objects the names come
    // from the column definitions.
    if (fields_->Count() > 0) {
      for (int i = 0; i < fields_->Count(); ++i) List->Add(fields_->Fields(i)->FieldName());
    } else {
      for (int i = 0; i < fieldDefs_->Count(); ++i) List->Add(fieldDefs_->Items(i)->Name());
    }
  });
}

Variant TDataSet::FieldValues(const AnsiString& FieldNames) const {
  return ValuesOf(GetFieldList(FieldNames));
}

void TDataSet::SetFieldValues(const AnsiString& FieldNames, const Variant& Values) {
  AssignValuesTo(GetFieldList(FieldNames), Values);
}

bool TDataSet::GetFieldData(const TField* Field, Variant& Value) const {
  // While BuildView runs the filter handler, filterRecord_ holds the cursor's number of the record
  // under test, and fields must read that record instead of the active row.
  if (filterRecord_ >= 0 && Field && Field->FieldNo() > 0) {
    // Reading a record changes nothing the dataset's users can see.
    if (const_cast<TDataSet*>(this)->InternalGetFieldValue(filterRecord_, Field->FieldNo(), Value))
      return !IsBlank(Value);
    Value = Null();
    return false;
  }
  // An unbound field, an empty buffer or a row out of range reads as Null.
  if (!Field || Field->FieldNo() <= 0 || activeRecord_ < 0 ||
      activeRecord_ >= static_cast<int>(rows_.size())) {
    Value = Null();
    return false;
  }
  return ReadRowValue(activeRecord_, Field->FieldNo(), Value);
}

// Looks for the value in the edit buffer first, then in the values kept with the row, and asks the
// cursor last. FieldNo counts from 1, hence the shifted index.
bool TDataSet::ReadRowValue(int Row, int FieldNo, Variant& Value) const {
  const int i = FieldNo - 1;
  TBufferRow& row = rows_[Row];
  // An inserted row has a negative Record and takes its values from the edit buffer. An edited row
  // takes only the changed columns from there, so the others still show what is stored.
  if (Row == editRow_ && i < static_cast<int>(edit_.Values.size()) &&
      (row.Record < 0 || edit_.Changed[i])) {
    Value = edit_.Values[i];
    return !IsBlank(Value);
  }
  if (row.Record < 0) {
    Value = Null();
    return false;
  }
  // Such a dataset is asked again on each read. Otherwise a column is fetched once for a row and
  // kept until that row leaves the buffer.
  if (!KeepsReadValues()) {
    // Reading a record changes nothing the dataset's users can see.
    if (const_cast<TDataSet*>(this)->InternalGetFieldValue(SourceOf(row.Record), FieldNo, Value))
      return true;
    Value = Null();
    return false;
  }
  if (i >= static_cast<int>(row.Loaded.size())) {
    row.Values.resize(i + 1);
    row.Loaded.resize(i + 1, 0);
  }
  // Loaded tells a column that was fetched and found Null from one not fetched yet; the value
  // alone could not.
  if (!row.Loaded[i]) {
    Variant v;
    // Reading a record changes nothing the dataset's users can see.
    bool notNull =
        const_cast<TDataSet*>(this)->InternalGetFieldValue(SourceOf(row.Record), FieldNo, v);
    row.Values[i] = notNull ? std::move(v) : Null();
    row.Loaded[i] = 1;
  }
  Value = row.Values[i];
  return !IsBlank(Value);
}

void TDataSet::SetFieldData(TField* Field, const Variant& Value) {
  if (!IsEditState(state_) || editRow_ < 0) DatabaseError(SNotEditing, this);
  // In dsSetKey a read-only field may be given a value too, because Post then ends key mode
  // without writing a record.
  if (Field->FieldNo() <= 0 || (Field->ReadOnly() && state_ != dsSetKey))
    DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
  const int i = Field->FieldNo() - 1;
  // The vectors grow on demand: writing field number 5 into a buffer of 3 values makes room for 5,
  // with the new columns unchanged.
  if (i >= static_cast<int>(edit_.Values.size())) {
    edit_.Values.resize(i + 1);
    edit_.Changed.resize(i + 1, false);
  }
  // An empty variant is stored as Null, so a changed column can be told from one never set through
  // its Changed flag alone.
  edit_.Values[i] = Value.IsEmpty() ? Null() : Value;
  edit_.Changed[i] = true;
  // The notice may lead to the field being freed, so its own handler is looked up only if the
  // field is still there.
  TLiveToken alive(Field);
  DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
  if (alive && Field->OnChange) Field->OnChange(Field);
}

// ---------------------------------------------------------------------------
// TDataSet: opening and closing

void TDataSet::SetActive(bool Value) {
  // While the component is loading, the wish is only stored; Loaded acts on it.
  if (ComponentState().Contains(csLoading)) {
    streamedActive_ = Value;
    return;
  }
  if (Active() == Value) return;
  if (Value) {
    Fire(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      // Undoes whatever part of the opening was reached. The state is still dsInactive here, so
      // there is no state change to take back.
      CloseCursor();
      throw;
    }
    SetState(dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) Fire(AfterScroll);
  } else {
    const bool destroying = ComponentState().Contains(csDestroying);
    if (!destroying) Fire(BeforeClose);
    // The state goes first, so that links turn inactive before the rows and field bindings they
    // read disappear.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) Fire(AfterClose);
  }
}

// The order matters. Fields are bound before BuildView because the filter handler reads them by
// number, and the buffer size is settled before FillBuffer, which uses it to choose the rows.
void TDataSet::OpenCursor() {
  defaultFields_ = fields_->Count() == 0;
  InternalOpen();
  if (defaultFields_) CreateFields();
  BindFields(true);
  BuildView();
  UpdateBufferCount();
  FillBuffer(0, 0);
  bof_ = true;
  eof_ = rows_.empty();
}

// Also cleans up after a failed open, so it must cope with a cursor that never opened. Fields made
// by OpenCursor are destroyed; fields that existed beforehand are only unbound.
void TDataSet::CloseCursor() {
  FreeEditBuffer();
  ClearBuffer();
  BindFields(false);
  if (defaultFields_) DestroyFields();
  if (IsCursorOpen()) InternalClose();
  viewFiltered_ = false;
  visible_.clear();
}

// ---------------------------------------------------------------------------
// TDataSet: filtering

void TDataSet::SetFiltered(bool Value) {
  if (Value == filtered_) return;
  // Without a handler the records shown stay the same, and so does the position.
  const bool changesView = Active() && (viewFiltered_ || OnFilterRecord);
  // A pending edit is settled under the old view, because positions held in the buffer change
  // their meaning once the view is rebuilt.
  if (changesView) CheckBrowseMode();
  filtered_ = Value;
  if (!changesView) return;
  BuildView();
  First();
}

// Collects the cursor's numbers of the accepted records in ascending order, which the binary
// searches in ViewNear and VisibleRecord rely on. If records 1 and 3 of five are accepted,
// visible_ is {1, 3} and view position 1 means record 3.
void TDataSet::BuildView() {
  visible_.clear();
  viewFiltered_ = filtered_ && OnFilterRecord && IsCursorOpen();
  if (!viewFiltered_) return;
  const int count = InternalRecordCount();
  // Resets filterRecord_ even if the handler raises; fields would otherwise go on reading the
  // tested record instead of the active row.
  struct Restore {
    int& record;
    ~Restore() { record = -1; }
  } restore{filterRecord_};
  for (int record = 0; record < count; ++record) {
    filterRecord_ = record;
    bool accept = true;
    OnFilterRecord(this, accept);
    if (accept) visible_.push_back(record);
  }
}

int TDataSet::ViewCount() {
  return viewFiltered_ ? static_cast<int>(visible_.size()) : InternalRecordCount();
}

// Finds the view position of the record or of the next visible one, falling back to the last. With
// visible_ {1, 3}, record 2 gives position 1, and record 4 gives 1 as well. An empty filtered view
// gives -1.
int TDataSet::ViewNear(int SourceRecord) const {
  if (!viewFiltered_) return SourceRecord;
  auto at = std::lower_bound(visible_.begin(), visible_.end(), SourceRecord);
  return static_cast<int>(std::min<std::ptrdiff_t>(
      at - visible_.begin(), static_cast<std::ptrdiff_t>(visible_.size()) - 1));
}

// Unlike ViewNear, accepts only the record itself: with visible_ {1, 3}, record 3 gives 1 and
// record 2 gives -1. A negative number passes through, so a failed bookmark search stays a
// failure.
int TDataSet::VisibleRecord(int SourceRecord) const {
  if (!viewFiltered_ || SourceRecord < 0) return SourceRecord;
  auto at = std::lower_bound(visible_.begin(), visible_.end(), SourceRecord);
  return at != visible_.end() && *at == SourceRecord ? static_cast<int>(at - visible_.begin()) : -1;
}

// A change of state also clears modified_, so an edit begins unmodified. Setting the current state
// again sends no notice and keeps the flag.
void TDataSet::SetState(TDataSetState Value) {
  if (state_ == Value) return;
  state_ = Value;
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

// ---------------------------------------------------------------------------
// TDataSet: the record buffer

int TDataSet::CurrentRecord() const {
  // The result is negative both without an active row and on a row being inserted, which has no
  // stored record yet.
  if (activeRecord_ < 0 || activeRecord_ >= static_cast<int>(rows_.size())) return -1;
  return rows_[activeRecord_].Record;
}

void TDataSet::ClearBuffer() {
  rows_.clear();
  activeRecord_ = 0;
  bof_ = eof_ = true;
}

// Refills the buffer so that view position Current lands on row ActiveRow, or as near to it as the
// ends of the view allow. The rows are new, so values kept with the old ones are dropped.
void TDataSet::FillBuffer(int Current, int ActiveRow) {
  rows_.clear();
  activeRecord_ = 0;
  const int count = ViewCount();
  if (count <= 0) return;
  Current = std::clamp(Current, 0, count - 1);
  // The active row cannot lie deeper than Current, or the first row would fall before the start of
  // the view.
  ActiveRow = std::min(std::clamp(ActiveRow, 0, bufferCount_ - 1), Current);
  int first = Current - ActiveRow;
  // Near the end the window slides back to stay full. With 10 records, 4 rows, Current 8 and
  // ActiveRow 1, first goes from 7 to 6, the rows hold 6 to 9 and the active row becomes 2.
  if (first + bufferCount_ > count) first = std::max(0, count - bufferCount_);
  const int rows = std::min(bufferCount_, count - first);
  rows_.resize(rows);
  for (int k = 0; k < rows; ++k) rows_[k].Record = first + k;
  activeRecord_ = Current - first;
}

// Center puts the record in the middle, which is row 2 of 5; otherwise it keeps its row where
// possible. The result is false if a handler freed the dataset, and the caller must then leave at
// once.
bool TDataSet::ResyncTo(int Current, bool Center, bool Moved) {
  FillBuffer(Current, Center ? (bufferCount_ - 1) / 2 : activeRecord_);
  bof_ = eof_ = rows_.empty();
  return Moved ? TellMoved() : Tell(deDataSetChange, 0);
}

void TDataSet::Resync() {
  // A refill would throw away the row being edited or inserted, so other states are left alone.
  if (state_ != dsBrowse) return;
  ResyncTo(std::max(CurrentRecord(), 0), false);
}

// The buffer is made as large as the largest link needs, and never smaller than one row.
void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int count = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->dataLinks_) count = std::max(count, link->bufferCount_);
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int Value) {
  if (Value == bufferCount_) return;
  bufferCount_ = Value;
  // While a record is edited the buffer keeps its rows; posting or
  // cancelling refills it with the new size.
  if (state_ != dsBrowse || rows_.empty()) return;
  FillBuffer(CurrentRecord(), activeRecord_);
  // The active row may have moved: every link's view follows it.
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->dataLinks_) link->UpdateRange();
}

// Sized by the highest field number and not by the number of definitions, because a column's index
// is its number less one. The columns start as Null and unchanged.
void TDataSet::StartEditBuffer(int Row) {
  int size = 0;
  for (int i = 0; i < fieldDefs_->Count(); ++i)
    size = std::max(size, fieldDefs_->Items(i)->FieldNo());
  edit_.Values.assign(size, Null());
  edit_.Changed.assign(size, false);
  editRow_ = Row;
}

// This also forgets insertPosition_, so a caller that needs the place of an insert must read it
// beforehand, as Cancel and Post do.
void TDataSet::FreeEditBuffer() {
  edit_.Values.clear();
  edit_.Changed.clear();
  editRow_ = -1;
  insertPosition_ = -1;
}

// ---------------------------------------------------------------------------
// TDataSet: navigation

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  FillBuffer(0, 0);
  bof_ = true;
  eof_ = rows_.empty();
  // A false result means a handler freed the dataset, and its events can no longer be reached.
  if (!TellMoved()) return;
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  // The last record goes on the last row. For an empty view the position is -1, but FillBuffer
  // returns before using it.
  FillBuffer(ViewCount() - 1, bufferCount_ - 1);
  eof_ = true;
  bof_ = rows_.empty();
  if (!TellMoved()) return;
  Fire(AfterScroll);
}

// Steps record by record, first inside the buffer and then by sliding it. The result is the
// distance really covered, negative when moving back: asked for 5 with 2 records left, it returns
// 2 and sets eof_.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int result = 0;
  Fire(BeforeScroll);
  if ((Distance > 0 && !eof_) || (Distance < 0 && !bof_)) {
    // The flags come back only when a step is refused, so merely arriving at the last record does
    // not set eof_.
    bof_ = eof_ = false;
    int scrolled = 0;  // rows the buffer moved: negative towards the end
    try {
      const int count = ViewCount();
      while (Distance > 0) {
        if (activeRecord_ < static_cast<int>(rows_.size()) - 1) {
          ++activeRecord_;
        } else {
          int next = rows_.empty() ? count : rows_.back().Record + 1;
          if (next >= count) {
            eof_ = true;
            break;
          }
          TBufferRow row;
          row.Record = next;
          rows_.push_back(std::move(row));
          // A full buffer of records 4, 5, 6 becomes 5, 6, 7, and the rows move up by one, counted
          // as -1. A buffer that still has room keeps its rows in place, so nothing is counted.
          if (static_cast<int>(rows_.size()) > bufferCount_) {
            rows_.erase(rows_.begin());
            --scrolled;
          }
          activeRecord_ = static_cast<int>(rows_.size()) - 1;
        }
        --Distance;
        ++result;
      }
      while (Distance < 0) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else {
          int prior = rows_.empty() ? -1 : rows_.front().Record - 1;
          if (prior < 0) {
            bof_ = true;
            break;
          }
          TBufferRow row;
          row.Record = prior;
          rows_.insert(rows_.begin(), std::move(row));
          if (static_cast<int>(rows_.size()) > bufferCount_) rows_.pop_back();
          // A row put in front pushes the others down whether or not the buffer was full, so each
          // such step counts.
          ++scrolled;
          activeRecord_ = 0;
        }
        ++Distance;
        --result;
      }
    } catch (...) {
      // The rows may have moved before the failure, so links still need the notice to keep their
      // ranges in step with the buffer.
      DataEvent(deDataSetScroll, scrolled);
      throw;
    }
    if (!Tell(deDataSetScroll, scrolled)) return result;
    Fire(AfterScroll);
  }
  return result;
}

int TDataSet::RecNo() const {
  CheckActive();
  // Numbers shown to callers count from 1, while the buffer counts from 0. The result is -1 for an
  // empty dataset or a row being inserted.
  int record = CurrentRecord();
  return record < 0 ? -1 : record + 1;
}

void TDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  if (Value == RecNo()) return;
  Fire(BeforeScroll);
  // A number outside the view leaves the position as it was.
  if (Value < 1 || Value > RecordCount()) return;
  if (!ResyncTo(Value - 1, true, true)) return;
  Fire(AfterScroll);
}

int TDataSet::RecordCount() const {
  CheckActive();
  // Counts the view, so records rejected by the filter are left out.
  return const_cast<TDataSet*>(this)->ViewCount();
}

// ---------------------------------------------------------------------------
// TDataSet: editing

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  // With no record to edit, editing starts a new one.
  if (rows_.empty()) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  // The edit buffer must stand before the state changes, because the notice reaches links that may
  // read or set values at once.
  StartEditBuffer(activeRecord_);
  TLiveToken alive(this);
  SetState(dsEdit);
  if (!alive || !Tell(deRecordChange, 0)) return;
  Fire(AfterEdit);
}

// An earlier edit is settled and the right to modify is checked before the events fire, so a
// refused insert does not announce itself.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
}

// Finishes both Insert and Append. The caller must already have placed the blank row, started the
// edit buffer on it and set insertPosition_.
void TDataSet::EndInsertAppend() {
  InternalInitRecord(edit_);
  TLiveToken alive(this);
  SetState(dsInsert);
  if (!alive) return;
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // When OnNewRecord raises, the insert is taken back. The position is worked out first because
    // FreeEditBuffer resets insertPosition_.
    int current = insertPosition_ >= 0 ? insertPosition_ : ViewCount() - 1;
    FreeEditBuffer();
    FillBuffer(current, activeRecord_);
    SetState(dsBrowse);
    bof_ = eof_ = rows_.empty();
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // What OnNewRecord filled in are defaults, not changes.
  modified_ = false;
  if (!Tell(deDataSetChange, 0)) return;
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the blank row goes in, since that row becomes the active one. In an empty dataset
  // it is -1, which Post treats as adding at the end.
  const int current = CurrentRecord();
  TBufferRow row;
  if (rows_.empty()) {
    rows_.push_back(std::move(row));
    activeRecord_ = 0;
  } else {
    // The blank row takes the active place and pushes the current record down; in a full buffer
    // the last row drops out.
    rows_.insert(rows_.begin() + activeRecord_, std::move(row));
    if (static_cast<int>(rows_.size()) > bufferCount_) rows_.pop_back();
  }
  StartEditBuffer(activeRecord_);
  insertPosition_ = current;
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  const int count = ViewCount();
  // Leaves one row for the new record: with 4 rows and 10 records the buffer holds records 7, 8
  // and 9 followed by the blank row.
  const int above = std::min(bufferCount_ - 1, count);
  rows_.clear();
  for (int k = 0; k < above; ++k) {
    TBufferRow row;
    row.Record = count - above + k;
    rows_.push_back(std::move(row));
  }
  rows_.emplace_back();
  activeRecord_ = static_cast<int>(rows_.size()) - 1;
  bof_ = false;
  eof_ = true;
  StartEditBuffer(activeRecord_);
  // A negative position marks an append, and Post then asks for the record count at that moment.
  insertPosition_ = -1;
  EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_->Count(); ++i) {
    TField* field = fields_->Fields(i);
    // Read-only fields are exempt, since the user could not fill them in. The first missing value
    // stops the post, with the focus moved to its control before the error is raised.
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {field->DisplayName()});
    }
  }
}

void TDataSet::Post() {
  // UpdateRecord and BeforePost run handlers that might call Post again; the flag refuses such a
  // nested call.
  if (posting_) DatabaseError(SPostInProgress, this);
  posting_ = true;
  TLiveToken alive(this);
  try {
    // Collects what controls still hold before BeforePost fires, so the handler sees the final
    // values.
    UpdateRecord();
    if (alive && (state_ == dsEdit || state_ == dsInsert) && Tell(deCheckBrowseMode, 0))
      Fire(BeforePost);
  } catch (...) {
    if (alive) posting_ = false;
    throw;
  }
  if (!alive) return;
  posting_ = false;
  if (state_ == dsSetKey) {
    // Posting a key ends key mode; the record stays.
    SetState(dsBrowse);
    if (alive) DataEvent(deDataSetChange, 0);
    return;
  }
  // BeforePost may have cancelled the edit.
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Checked after BeforePost, which may still fill in required values. If this or the write below
  // raises, the edit buffer and state stay, so the user can correct the record and post again.
  CheckRequiredFields();
  int record;
  if (state_ == dsInsert) {
    // insertPosition_ is a position in the view and must be turned into the cursor's own number. A
    // negative one means the end of the cursor's records.
    int position = insertPosition_ >= 0 ? SourceOf(insertPosition_) : InternalRecordCount();
    record = InternalInsertRecord(position, edit_);
  } else {
    record = InternalPostRecord(SourceOf(rows_[editRow_].Record), edit_);
  }
  // The new values may change what the filter accepts. If the posted record is now hidden,
  // ViewNear moves to a visible neighbour.
  BuildView();
  record = ViewNear(record);
  FreeEditBuffer();
  FillBuffer(record, activeRecord_);
  SetState(dsBrowse);
  if (!alive) return;
  bof_ = eof_ = rows_.empty();
  if (!Tell(deDataSetChange, 0)) return;
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  TLiveToken alive(this);
  if (state_ == dsSetKey) {
    SetState(dsBrowse);
    if (alive) DataEvent(deDataSetChange, 0);
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (!Tell(deCheckBrowseMode, 0)) return;
  Fire(BeforeCancel);
  // Remembered now, because the state is already dsBrowse when the scroll events at the end are
  // decided.
  const bool inserting = state_ == dsInsert;
  if (inserting) Fire(BeforeScroll);
  int current;
  if (inserting) {
    // The record the insert stood before, or the last one after an append.
    current = insertPosition_ >= 0 ? insertPosition_ : ViewCount() - 1;
  } else {
    // Read before FreeEditBuffer, which sets editRow_ to -1.
    current = rows_[editRow_].Record;
  }
  FreeEditBuffer();
  FillBuffer(current, activeRecord_);
  SetState(dsBrowse);
  if (!alive) return;
  bof_ = eof_ = rows_.empty();
  if (!Tell(deDataSetChange, 0)) return;
  Fire(AfterCancel);
  if (inserting) Fire(AfterScroll);
}

void TDataSet::Delete() {
  CheckActive();
  // A record being inserted is not stored yet, so deleting it means no more than cancelling.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (rows_.empty()) DatabaseError(SDataSetEmpty, this);
  CheckCanModify();
  TLiveToken alive(this);
  if (!Tell(deCheckBrowseMode, 0)) return;
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  const int record = CurrentRecord();
  // The cursor's number is taken before the deletion and the rebuilt view, after which the old
  // view position may mean another record.
  const int source = SourceOf(record);
  InternalDeleteRecord(source);
  BuildView();
  FreeEditBuffer();
  // The position stays where the record was. After the last of ten records goes, ViewNear gives 9
  // without a filter and the minimum makes it 8, the new last one.
  FillBuffer(std::min(ViewNear(source), ViewCount() - 1), activeRecord_);
  SetState(dsBrowse);
  if (!alive) return;
  bof_ = eof_ = rows_.empty();
  if (!Tell(deDataSetChange, 0)) return;
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::Refresh() {
  Fire(BeforeRefresh);
  CheckBrowseMode();
  // The place is remembered by bookmark because a refresh may renumber the records. The old number
  // serves when the record is gone or filtered out.
  const AnsiString bookmark = Bookmark();
  const int old = CurrentRecord();
  try {
    InternalRefresh();
    BuildView();
  } catch (...) {
    // Refills the buffer and tells the links even after a failure, so they do not keep showing
    // rows from before the attempt.
    ResyncTo(old, false);
    throw;
  }
  int current = bookmark.empty() ? -1 : VisibleRecord(InternalFindBookmark(bookmark));
  if (!ResyncTo(current >= 0 ? current : old, false)) return;
  Fire(AfterRefresh);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Sent before the dataset settles its own edit, so that detail datasets following it can settle
  // theirs first.
  DataEvent(deCheckBrowseMode, 0);
  if (state_ == dsEdit || state_ == dsInsert) {
    // Text still held by controls has to reach the fields before modified_ is tested. An untouched
    // edit or insert is then cancelled, which keeps blank records from being stored.
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  } else if (state_ == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(state_)) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// A dataset is read-only unless a descendant overrides these methods. The number an override
// returns must be the record's place in the cursor, since Post looks it up in the view.
int TDataSet::InternalPostRecord(int, const TRecordValues&) {
  DatabaseError(SDataSetReadOnly, this);
}

int TDataSet::InternalInsertRecord(int, const TRecordValues&) {
  DatabaseError(SDataSetReadOnly, this);
}

void TDataSet::InternalDeleteRecord(int) { DatabaseError(SDataSetReadOnly, this); }

// ---------------------------------------------------------------------------
// TDataSet: search and bookmarks

bool TDataSet::RecordMatches(int Record, const std::vector<TField*>& Fields,
                             const std::vector<Variant>& Values, TLocateOptions Options) {
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    TField* field = Fields[i];
    // A field without a column has no stored value to compare, so no record matches.
    if (field->FieldNo() <= 0) return false;
    Variant value;
    // Reads straight from the cursor, so the search disturbs neither the buffer nor the current
    // position.
    if (!InternalGetFieldValue(SourceOf(Record), field->FieldNo(), value)) value = Null();
    if (!KeyMatches(field, value, Values[i], Options)) return false;
  }
  return true;
}

// Searches from the start of the view, not from the current record, and returns the first match as
// a view position, or -1.
int TDataSet::LocateRecord(const std::vector<TField*>& Fields, const std::vector<Variant>& Values,
                           TLocateOptions Options) {
  const int count = ViewCount();
  for (int record = 0; record < count; ++record)
    if (RecordMatches(record, Fields, Values, Options)) return record;
  return -1;
}

bool TDataSet::Locate(const AnsiString& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options) {
  Fire(BeforeScroll);
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(KeyFields);
  std::vector<Variant> values;
  // A single field may be given its key as a plain value; several fields need an array with one
  // value for each.
  if (fields.size() == 1 && !KeyValues.IsArray()) {
    values.push_back(KeyValues);
  } else {
    // Counts from the array's own lower bound, so keys stored at 1 and 2 work as well as keys at 0
    // and 1.
    const int low = VarArrayLowBound(KeyValues, 1);
    for (std::size_t i = 0; i < fields.size(); ++i)
      values.push_back(KeyValues.GetElement({low + static_cast<int>(i)}));
  }
  const int record = LocateRecord(fields, values, Options);
  if (record < 0) return false;
  // The record was found even if a handler then freed the dataset, so the result is true either
  // way; only AfterScroll is skipped.
  if (ResyncTo(record, true, true)) Fire(AfterScroll);
  return true;
}

bool TDataSet::BookmarkAvailable() const {
  // A row being inserted has no stored record to mark, and in dsSetKey the dataset gives no
  // bookmark at all.
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && CurrentRecord() >= 0;
}

AnsiString TDataSet::Bookmark() const {
  if (!BookmarkAvailable()) return AnsiString();
  return const_cast<TDataSet*>(this)->InternalGetBookmark(SourceOf(CurrentRecord()));
}

void TDataSet::SetBookmark(const AnsiString& Value) { GotoBookmark(Value); }

// A bookmark to a record that the filter hides counts as not valid.
bool TDataSet::BookmarkValid(const AnsiString& Value) const {
  return Active() && !Value.empty() &&
         VisibleRecord(const_cast<TDataSet*>(this)->InternalFindBookmark(Value)) >= 0;
}

void TDataSet::GotoBookmark(const AnsiString& Value) {
  if (Value.empty()) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int record = VisibleRecord(InternalFindBookmark(Value));
  // An empty bookmark is ignored above, but one whose record is gone or hidden raises an error.
  if (record < 0) DatabaseError(SRecordNotFound, this);
  if (!ResyncTo(record, true, true)) return;
  Fire(AfterScroll);
}

// Orders bookmarks by the place of their records. Empty ones come first, then those still found,
// then those whose record is lost, which are compared as text to give them a fixed order. A closed
// dataset answers -1.
int TDataSet::CompareBookmarks(const AnsiString& Bookmark1, const AnsiString& Bookmark2) const {
  if (!Active()) return -1;
  if (Bookmark1 == Bookmark2) return 0;
  if (Bookmark1.empty()) return -1;
  if (Bookmark2.empty()) return 1;
  auto* self = const_cast<TDataSet*>(this);
  const int r1 = self->InternalFindBookmark(Bookmark1);
  const int r2 = self->InternalFindBookmark(Bookmark2);
  if (r1 >= 0 && r2 >= 0) return r1 < r2 ? -1 : (r1 > r2 ? 1 : 0);
  if (r1 >= 0) return -1;
  if (r2 >= 0) return 1;
  return Sign(CompareStr(Bookmark1, Bookmark2));
}

// ---------------------------------------------------------------------------
// TDataSet: notifications and the master link

bool TDataSet::Tell(TDataEvent Event, intptr_t Info) {
  // The caller learns from the result whether the dataset outlived the notice. After false it must
  // return without touching a member.
  TLiveToken alive(this);
  DataEvent(Event, Info);
  return static_cast<bool>(alive);
}

// The next DataEvent takes this flag over and marks its notice as a mere move, in which the
// records themselves did not change.
bool TDataSet::TellMoved() {
  moveNoticeNext_ = true;
  return Tell(deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  // Only the move's own notice is one: whatever is told from inside it may
  // follow a change of the records, and so may what is told after it.
  moveNotice_ = std::exchange(moveNoticeNext_, false) && Event == deDataSetChange;
  // Clears the mark on each way out, by return or by exception, but only if the dataset still
  // exists.
  struct TEndNotice {
    TDataSet* dataSet;
    TLiveToken alive;
    ~TEndNotice() {
      if (alive) dataSet->moveNotice_ = false;
    }
  } endNotice{this, TLiveToken(this)};
  if (Event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(Info);
    // Only values kept with the record count as a modification. A change to another kind of field
    // does not make CheckBrowseMode post.
    if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
      modified_ = true;
  }
  // Pending edits are collected even from disabled controls: they would be lost otherwise.
  if (disableCount_ == 0 || Event == deUpdateRecord) {
    TLiveToken alive(this);
    // Handlers may connect or disconnect sources, so the loop runs over a copy and skips those
    // that have since left the list.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
      if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
        continue;
      source->DataEvent(Event, Info);
      if (!alive) return;
    }
  } else if ((Event == deUpdateState && state_ == dsInactive) || Event == deLayoutChange) {
    // Other notices are dropped while controls are disabled. A close or a new layout is
    // remembered, so that EnableControls announces a layout change and not just changed data.
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Calls nest, and only the outermost one records the state to compare with later.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  // A changed state is told first, so that links become active or inactive before any notice about
  // data.
  if (disableState_ != state_ && !Tell(deUpdateState, 0)) return;
  // If the dataset was closed at either end of the pause, the change of state has already told the
  // links enough.
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::AddDataSource(TDataSource* ADataSource) {
  dataSources_.push_back(ADataSource);
  ADataSource->dataSet_ = this;
  // The buffer grows to the size the new links need before UpdateState makes them active and they
  // begin to read rows.
  UpdateBufferCount();
  ADataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* ADataSource) {
  auto it = std::find(dataSources_.begin(), dataSources_.end(), ADataSource);
  if (it == dataSources_.end()) return;
  // Taken off the list first, so that the later UpdateBufferCount no longer counts this source's
  // links.
  dataSources_.erase(it);
  ADataSource->dataSet_ = nullptr;
  ADataSource->UpdateState();
  UpdateBufferCount();
}

TDataSource* TDataSet::DataSource() const {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TDataSet::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  // A dataset cannot follow itself, not even through a chain of masters: each reopening would set
  // off the next.
  if (Value && IsLinkedTo(Value)) DatabaseError(SCircularDataLink, this);
  if (!masterLink_) masterLink_ = Create<TMasterDataLink>(this);
  masterLink_->SetDataSource(Value);
}

bool TDataSet::IsLinkedTo(TDataSource* ADataSource) const {
  // The walk is bounded: a chain of masters longer than this must be a loop.
  for (int steps = 0; ADataSource && steps < 1000; ++steps) {
    TDataSet* dataSet = ADataSource->DataSet();
    if (!dataSet) return false;
    if (dataSet == this) return true;
    ADataSource = dataSet->DataSource();
  }
  // A source still in hand after the last step means the walk ran into a loop, which counts as
  // linked.
  return ADataSource != nullptr;
}

void TDataSet::MasterChanged() {
  if (!Active()) return;
  TDataSource* source = DataSource();
  TDataSet* master = source ? source->DataSet() : nullptr;
  // In dsSetKey the master's fields hold a search key and not a record to follow.
  if (!master || !master->Active() || master->State() == dsSetKey) return;
  // Links do not see the detail closed in between. If it was browsing and reopens, its state
  // compares equal afterwards, and EnableControls sends a single layout change.
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    // The pause must be ended on failure too, or the controls would stay disabled for good.
    EnableControls();
    throw;
  }
  EnableControls();
}

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  for (TDataLink* link : dataLinks_) link->dataSource_ = nullptr;
  dataLinks_.clear();
  if (dataSet_) {
    auto& list = dataSet_->dataSources_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TDataSource::BeforeDestruction() {
  inherited::BeforeDestruction();
  // Leaving the dataset first turns the links inactive while they are still connected. The loop
  // then ends because RemoveDataLink shortens the list.
  SetDataSet(nullptr);
  while (!dataLinks_.empty()) RemoveDataLink(dataLinks_.back());
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TLiveToken alive(this);
  inherited::Notification(AComponent, Operation);
  if (!alive) return;
  if (Operation == opRemove && AComponent && AComponent == dataSet_) SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == dataSet_) return;
  if (ADataSet && IsLinkedTo(ADataSet)) DatabaseError(SCircularDataLink, this);
  // Leaving the old dataset makes the source inactive before it joins the new one, so links start
  // afresh instead of carrying their range over.
  if (dataSet_) dataSet_->RemoveDataSource(this);
  if (ADataSet) ADataSet->AddDataSource(this);
}

void TDataSource::SetEnabled(bool Value) {
  // To its links a disabled source looks like a closed dataset, whatever the real state is.
  enabled_ = Value;
  UpdateState();
}

void TDataSource::Edit() {
  if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

// Walks up the chain of masters from ADataSet to see whether it already depends on this source. As
// in the dataset's own test, a chain cut off by the step limit counts as linked.
bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
  for (int steps = 0; ADataSet && steps < 1000; ++steps) {
    TDataSource* source = ADataSet->DataSource();
    if (!source) return false;
    if (source == this) return true;
    ADataSet = source->DataSet();
  }
  return ADataSet != nullptr;
}

void TDataSource::UpdateState() { SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive); }

void TDataSource::SetState(TDataSetState Value) {
  if (state_ == Value) return;
  // Kept because the last line must still know whether the source has just been opened.
  const TDataSetState prior = state_;
  state_ = Value;
  TLiveToken alive(this);
  NotifyDataLinks(deUpdateState, 0);
  if (!alive || ComponentState().Contains(csDestroying)) return;
  if (OnStateChange) OnStateChange(this);
  if (!alive) return;
  // Opening also counts as a change of data, since there was no record to show before.
  if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    // The state is read from the dataset again instead of being passed in Info, so a disabled
    // source stays inactive.
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  TLiveToken alive(this);
  NotifyDataLinks(Event, Info);
  if (!alive) return;
  switch (Event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
  TLiveToken alive(this);
  // A link's handler may remove other links, so the loop walks a copy and calls only those still
  // connected.
  const std::vector<TDataLink*> links = dataLinks_;
  // Single-row links first, then those with a buffer of rows; last connected first.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      TDataLink* link = *it;
      if (std::find(dataLinks_.begin(), dataLinks_.end(), link) == dataLinks_.end()) continue;
      if ((link->bufferCount_ > 1) != (pass == 1)) continue;
      link->DataEvent(Event, Info);
      if (!alive) return;
    }
  }
}

void TDataSource::AddDataLink(TDataLink* DataLink) {
  dataLinks_.push_back(DataLink);
  DataLink->dataSource_ = this;
  // The buffer is enlarged before the link becomes active, so its first reading finds enough rows.
  if (dataSet_) dataSet_->UpdateBufferCount();
  DataLink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* DataLink) {
  auto it = std::find(dataLinks_.begin(), dataLinks_.end(), DataLink);
  if (it == dataLinks_.end()) return;
  dataLinks_.erase(it);
  DataLink->dataSource_ = nullptr;
  DataLink->UpdateState();
  if (dataSet_) dataSet_->UpdateBufferCount();
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
  if (dataSource_) {
    auto& list = dataSource_->dataLinks_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    dataSource_ = nullptr;
  }
}

void TDataLink::Unlink() {
  // The fixed mark must go first, or SetDataSource would refuse to let go of the source.
  dataSourceFixed_ = false;
  SetDataSource(nullptr);
  inherited::Unlink();
}

void TDataLink::SetDataSource(TDataSource* ADataSource) {
  if (ADataSource == dataSource_) return;
  if (dataSourceFixed_) DatabaseError(SDataSourceChange, dataSource_);
  if (dataSource_) dataSource_->RemoveDataLink(this);
  if (ADataSource) ADataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
  if (Value == readOnly_) return;
  readOnly_ = Value;
  UpdateState();
}

void TDataLink::UpdateState() {
  // The link's owner hears of the change and may free this link.
  TLiveToken alive(this);
  SetActive(dataSource_ && dataSource_->State() != dsInactive);
  if (!alive) return;
  // A read-only link never counts as editing, even while its dataset is being edited.
  SetEditing(dataSource_ && IsEditState(dataSource_->State()) && !readOnly_);
}

void TDataLink::SetActive(bool Value) {
  if (Value == active_) return;
  active_ = Value;
  // The range is set before ActiveChanged, so that its handler already gets a valid active row.
  if (Value)
    UpdateRange();
  else
    firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (Value == editing_) return;
  editing_ = Value;
  EditingChanged();
}

// Shifts the link's first row as little as possible to keep the active row in view. With 3 rows in
// a buffer of 10 and row 7 active, low is 5 and high is 7, so a first row of 0 becomes 5.
void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  const int active = dataSet->activeRecord_;
  const int low = std::max(0, active - bufferCount_ + 1);
  const int high = std::max(low, std::min(active, dataSet->bufferCount_ - bufferCount_));
  firstRecord_ = std::clamp(firstRecord_, low, high);
}

int TDataLink::ActiveRecord() const {
  TDataSet* dataSet = DataSet();
  if (!active_ || !dataSet || dataSource_->State() == dsSetKey) return 0;
  // Counts from the link's own first row: dataset row 7 with a first row of 5 is row 2 here.
  return dataSet->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(int Value) {
  TDataSet* dataSet = DataSet();
  if (!active_ || !dataSet || dataSource_->State() == dsSetKey) return;
  // Moves the dataset's active row without any notice. A caller that only wants to read another
  // row must put the old value back.
  dataSet->activeRecord_ = Value + firstRecord_;
}

void TDataLink::SetBufferCount(int Value) {
  Value = std::max(1, Value);
  if (Value == bufferCount_) return;
  bufferCount_ = Value;
  if (!active_) return;
  UpdateRange();
  DataSet()->UpdateBufferCount();
  // The upper bound depends on the size of the dataset's buffer, which may just have changed, so
  // the range is worked out again.
  UpdateRange();
}

int TDataLink::RecordCount() const {
  TDataSet* dataSet = DataSet();
  if (!active_ || !dataSet) return 0;
  // Near the end fewer rows may be filled than the link can show: 2 rows in the buffer give 2,
  // even for a link of 5.
  const int rows = static_cast<int>(dataSet->rows_.size()) - firstRecord_;
  return std::clamp(rows, 0, bufferCount_);
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  // A successful edit has already come back through the state notice and set editing_, so the
  // answer shows whether editing really began.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // Writing the data changes fields, and that notice comes back to this link; the flag keeps it
  // from reloading what it is just storing. The earlier value is restored, so a nested call does
  // not end the outer one's protection.
  const bool outer = updating_;
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = outer;
    throw;
  }
  updating_ = outer;
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // The state notice above is handled even by an inactive link, since it is what makes the link
  // active.
  if (!active_) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      // A whole-record change carries 0, which arrives as a null field.
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int distance = 0;
      if (dataSource_->State() != dsSetKey) {
        const int active = DataSet()->activeRecord_;
        // Info shifts the range along with the rows. With 3 rows, a full buffer of 3 and a step
        // past the end, Info is -1: the range becomes -1 to 1, active row 2 lies one beyond it,
        // and the link reports a scroll of 1 with its first row back at 0.
        const int first = firstRecord_ + static_cast<int>(Info);
        const int last = first + bufferCount_ - 1;
        if (active > last)
          distance = active - last;
        else if (active < first)
          distance = active - first;
        firstRecord_ = first + distance;
        // After a refill the rows start anew; keep as many of them in view as fit.
        if (Event != deDataSetScroll) UpdateRange();
      }
      if (Event == deDataSetChange)
        DataSetChanged();
      else if (Event == deDataSetScroll)
        DataSetScrolled(distance);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(*reinterpret_cast<TField**>(Info));
      break;
    default:
      break;
  }
}

bool TDataLink::ExecuteAction(TBasicAction* Action) {
  // The data source is offered as the action's target; false tells the caller that the action was
  // not handled here.
  if (!dataSource_ || !Action->HandlesTarget(dataSource_)) return false;
  Action->ExecuteTarget(dataSource_);
  return true;
}

bool TDataLink::UpdateAction(TBasicAction* Action) {
  if (!dataSource_ || !Action->HandlesTarget(dataSource_)) return false;
  Action->UpdateTarget(dataSource_);
  return true;
}

KL_CLASS_IMPL(TDataSet)
KL_CLASS_IMPL(TDataSource)
KL_CLASS_IMPL(TDataLink)
