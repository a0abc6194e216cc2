// An in-memory dataset and recorders for the dataset tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DB.h"

namespace dbtest {

// Runs Action and checks that it raises E (by default the database
// exception) with exactly Message.
template <class E = EDatabaseError, class F>
void ExpectRaises(F Action, const char* Message) {
  // An exception that is not an E, or derived from it, is not caught here and leaves the helper.
  // The whole of what() is compared, so a message that only contains the expected text fails.
  try {
    Action();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const E& e) {
    EXPECT_STREQ(e.what(), Message);
  }
}

// A column's position in Columns ties everything together: it indexes Row::Values directly, and
// the field number is that position plus one. Reordering the columns after rows exist would make
// stored values show up under the wrong fields.
struct Column {
  AnsiString Name;
  TFieldType Type;
  int Size = 0;
  bool Required = false;
  bool ReadOnly = false;
};

// A table held in memory, seen through a cursor (View) of row identities.
// Each row's identity is its bookmark. With DetailField set and a master
// data source, only the rows whose DetailField equals the master's field of
// that name are in the cursor. SortColumn (>= 0) orders the cursor on open
// and refresh.
class TMemDataSet : public TDataSet {
  KL_CLASS(TMemDataSet, TDataSet)
 public:
  // Values runs parallel to Columns. Id stays with the row when its place in Table or in the
  // cursor changes, so the cursor stores ids and not positions.
  struct Row {
    int64_t Id;
    std::vector<Variant> Values;
  };

  explicit TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

  std::vector<Column> Columns;
  std::vector<Row> Table;
  // Returned by GetCanModify, so false makes the dataset read-only.
  bool Live = true;
  AnsiString DetailField;
  int SortColumn = -1;
  int OpenCount = 0;
  // Shared by AddRow and InternalInsertRecord and never moved back, so the id of a deleted row is
  // not given out again and an old bookmark cannot land on a new row.
  int64_t NextId = 1;

  // Columns must be filled first, because the row is cut or padded to their number. An open cursor
  // does not show the new row until the next refresh rebuilds the view.
  void AddRow(std::vector<Variant> values) {
    values.resize(Columns.size());
    Table.push_back({NextId++, std::move(values)});
  }
  // The result points into Table, so adding or deleting a row can leave it dangling; use it at
  // once and do not keep it.
  Row* FindRow(int64_t id) {
    for (Row& r : Table)
      if (r.Id == id) return &r;
    return nullptr;
  }
  // The stored value of a column of the row with that identity.
  Variant Stored(int64_t id, int column) { return FindRow(id)->Values[column]; }
  // Zero-based and blind to letter case; -1 when no column has the name.
  int ColumnIndex(const AnsiString& name) const {
    for (std::size_t i = 0; i < Columns.size(); ++i)
      if (AnsiSameText(Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
  }

 protected:
  void InternalOpen() override {
    ++OpenCount;
    // Without the clear, a second open would add every definition again.
    FieldDefs()->Clear();
    for (const Column& c : Columns) {
      TFieldDef* def = FieldDefs()->Add(c.Name, c.Type, c.Size, c.Required);
      if (c.ReadOnly) def->SetAttributes(def->Attributes() + faReadonly);
    }
    // The view is built before the cursor counts as open, so IsCursorOpen never answers true for a
    // half-built view, even if building it raises.
    BuildView();
    open_ = true;
  }
  void InternalClose() override {
    open_ = false;
    view_.clear();
  }
  bool IsCursorOpen() const override { return open_; }
  int InternalRecordCount() override { return static_cast<int>(view_.size()); }
  // Record counts from 0 within the cursor and FieldNo from 1. In an unsorted, unfiltered People,
  // record 1 with field 2 goes through id 2 to Values[1], "bob". The result is false for a null or
  // empty value, though Value is assigned either way; an index out of range raises from at().
  bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) override {
    Value = FindRow(view_.at(Record))->Values.at(FieldNo - 1);
    return !Value.IsNull() && !Value.IsEmpty();
  }
  AnsiString InternalGetBookmark(int Record) override { return IntToStr(view_.at(Record)); }
  int InternalFindBookmark(const AnsiString& Bookmark) override {
    // Text that is no number becomes -1, which matches no row because ids start at 1. The search
    // covers only the view, so a bookmark of a row that the master filter leaves out is also
    // answered with -1.
    int64_t id = StrToInt64Def(Bookmark, -1);
    auto it = std::find(view_.begin(), view_.end(), id);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
  }
  // The record keeps its place even if the new values change its sort key or its detail key; only
  // a refresh sorts and filters again.
  int InternalPostRecord(int Record, const TRecordValues& Values) override {
    Row* row = FindRow(view_.at(Record));
    Apply(*row, Values);
    return Record;
  }
  // The new row goes to the end of Table but to Position in the view. Inserting at 1 in a fresh
  // People gives the view 1, 6, 2, 3, 4, 5; a refresh without a sort column turns it into 1, 2, 3,
  // 4, 5, 6. Columns that were not set hold Null.
  int InternalInsertRecord(int Position, const TRecordValues& Values) override {
    Row row{NextId++, std::vector<Variant>(Columns.size(), Null())};
    Apply(row, Values);
    Table.push_back(row);
    view_.insert(view_.begin() + Position, row.Id);
    return Position;
  }
  void InternalDeleteRecord(int Record) override {
    // The id has to be read before the view entry goes, since it is what finds the row in Table,
    // where the position may differ.
    int64_t id = view_.at(Record);
    view_.erase(view_.begin() + Record);
    Table.erase(
        std::remove_if(Table.begin(), Table.end(), [&](const Row& r) { return r.Id == id; }),
        Table.end());
  }
  void InternalRefresh() override { BuildView(); }
  bool GetCanModify() const override { return Live; }

 private:
  // Only values flagged in Changed are copied, so the other columns keep what they had. The
  // shorter of the two lists sets the limit.
  void Apply(Row& row, const TRecordValues& Values) {
    for (std::size_t i = 0; i < Values.Values.size() && i < row.Values.size(); ++i)
      if (Values.Changed[i]) row.Values[i] = Values.Values[i];
  }
  void BuildView() {
    view_.clear();
    // An empty or unknown DetailField gives -1, which turns filtering off instead of hiding every
    // row.
    int detail = DetailField.empty() ? -1 : ColumnIndex(DetailField);
    Variant key;
    TDataSource* master = DataSource();
    // Without an open master dataset there is no key to compare with, and all rows are shown.
    bool filter = detail >= 0 && master && master->DataSet() && master->DataSet()->Active();
    if (filter) key = master->DataSet()->FieldByName(DetailField)->Value();
    for (const Row& r : Table) {
      // Null matches nothing, not even another Null: a master with a Null key gets an empty detail
      // cursor.
      if (filter && (key.IsNull() || r.Values[detail].IsNull() ||
                     VarCompareValue(r.Values[detail], key) != 0))
        continue;
      view_.push_back(r.Id);
    }
    if (SortColumn >= 0) {
      // A stable sort leaves rows with equal keys in their Table order, so the tests can rely on
      // one exact sequence.
      std::stable_sort(view_.begin(), view_.end(), [&](int64_t a, int64_t b) {
        return VarCompareValue(FindRow(a)->Values[SortColumn], FindRow(b)->Values[SortColumn]) < 0;
      });
    }
  }

  bool open_ = false;
  std::vector<int64_t> view_;
};

using TLog = std::vector<std::string>;

inline std::string FieldTag(TField* Field) { return Field ? Field->FieldName() : "nil"; }

// A data link that writes every notification into a log, with a prefix.
class TRecordingLink : public TDataLink {
  KL_CLASS(TRecordingLink, TDataLink)
 public:
  TRecordingLink(TLog* Log, std::string Prefix) : log_(Log), prefix_(std::move(Prefix)) {}
  TRecordingLink() = default;

  // Called from UpdateData: writes a pending value into a field.
  TField* pendingField = nullptr;
  AnsiString pendingText;
  // Called from FocusControl: takes the focus for this field.
  TField* focusField = nullptr;

 protected:
  // The flag is written as 1 or 0, giving "ActiveChanged(1)" on opening.
  void ActiveChanged() override { Write("ActiveChanged(" + std::to_string(Active()) + ")"); }
  void CheckBrowseMode() override { Write("CheckBrowseMode"); }
  void DataSetChanged() override { Write("DataSetChanged"); }
  void DataSetScrolled(int Distance) override {
    Write("DataSetScrolled(" + std::to_string(Distance) + ")");
  }
  void FocusControl(TField*& Field) override {
    Write("FocusControl(" + FieldTag(Field) + ")");
    // Field is passed by reference; setting it to null is how the link reports that it took the
    // focus. Other fields are logged and left alone.
    if (Field && Field == focusField) Field = nullptr;
  }
  void EditingChanged() override { Write("EditingChanged(" + std::to_string(Editing()) + ")"); }
  void LayoutChanged() override { Write("LayoutChanged"); }
  void RecordChanged(TField* Field) override { Write("RecordChanged(" + FieldTag(Field) + ")"); }
  void UpdateData() override {
    Write("UpdateData");
    if (pendingField) {
      TField* f = pendingField;
      // Cleared before the write, so the value is written once even if setting the field leads
      // back into UpdateData.
      pendingField = nullptr;
      f->SetAsString(pendingText);
    }
  }

 private:
  // A link made without a log stays silent and can still be used for its other effects.
  void Write(const std::string& line) {
    if (log_) log_->push_back(prefix_ + line);
  }
  TLog* log_ = nullptr;
  std::string prefix_;
};

// Writes the dataset's events and the data source's events into a log.
class TEventRecorder : public TObject {
  KL_CLASS(TEventRecorder, TObject)
 public:
  explicit TEventRecorder(TLog* Log) : log_(Log) {}
  TEventRecorder() = default;

  // Assigning replaces any handler already set on the dataset. The handlers call into this
  // recorder, so it must live as long as the dataset can still fire them.
  void Attach(TDataSet* ds) {
    ds->BeforeOpen = TDataSetNotifyEvent(this, &TEventRecorder::BeforeOpen);
    ds->AfterOpen = TDataSetNotifyEvent(this, &TEventRecorder::AfterOpen);
    ds->BeforeClose = TDataSetNotifyEvent(this, &TEventRecorder::BeforeClose);
    ds->AfterClose = TDataSetNotifyEvent(this, &TEventRecorder::AfterClose);
    ds->BeforeInsert = TDataSetNotifyEvent(this, &TEventRecorder::BeforeInsert);
    ds->AfterInsert = TDataSetNotifyEvent(this, &TEventRecorder::AfterInsert);
    ds->BeforeEdit = TDataSetNotifyEvent(this, &TEventRecorder::BeforeEdit);
    ds->AfterEdit = TDataSetNotifyEvent(this, &TEventRecorder::AfterEdit);
    ds->BeforePost = TDataSetNotifyEvent(this, &TEventRecorder::BeforePost);
    ds->AfterPost = TDataSetNotifyEvent(this, &TEventRecorder::AfterPost);
    ds->BeforeCancel = TDataSetNotifyEvent(this, &TEventRecorder::BeforeCancel);
    ds->AfterCancel = TDataSetNotifyEvent(this, &TEventRecorder::AfterCancel);
    ds->BeforeDelete = TDataSetNotifyEvent(this, &TEventRecorder::BeforeDelete);
    ds->AfterDelete = TDataSetNotifyEvent(this, &TEventRecorder::AfterDelete);
    ds->BeforeScroll = TDataSetNotifyEvent(this, &TEventRecorder::BeforeScroll);
    ds->AfterScroll = TDataSetNotifyEvent(this, &TEventRecorder::AfterScroll);
    ds->BeforeRefresh = TDataSetNotifyEvent(this, &TEventRecorder::BeforeRefresh);
    ds->AfterRefresh = TDataSetNotifyEvent(this, &TEventRecorder::AfterRefresh);
    ds->OnNewRecord = TDataSetNotifyEvent(this, &TEventRecorder::OnNewRecord);
  }
  void Attach(TDataSource* src) {
    src->OnDataChange = TDataChangeEvent(this, &TEventRecorder::DataChange);
    src->OnStateChange = TNotifyEvent(this, &TEventRecorder::StateChange);
    src->OnUpdateData = TNotifyEvent(this, &TEventRecorder::UpdateData);
  }

// The handler's name is also the logged text, so a line in the log matches the event's name
// exactly.
#define KL_RECORD(Name) \
  void Name(TDataSet*) { log_->push_back(#Name); }
  KL_RECORD(BeforeOpen)
  KL_RECORD(AfterOpen)
  KL_RECORD(BeforeClose)
  KL_RECORD(AfterClose)
  KL_RECORD(BeforeInsert)
  KL_RECORD(AfterInsert)
  KL_RECORD(BeforeEdit)
  KL_RECORD(AfterEdit)
  KL_RECORD(BeforePost)
  KL_RECORD(AfterPost)
  KL_RECORD(BeforeCancel)
  KL_RECORD(AfterCancel)
  KL_RECORD(BeforeDelete)
  KL_RECORD(AfterDelete)
  KL_RECORD(BeforeScroll)
  KL_RECORD(AfterScroll)
  KL_RECORD(BeforeRefresh)
  KL_RECORD(AfterRefresh)
  KL_RECORD(OnNewRecord)
#undef KL_RECORD
  void DataChange(TObject*, TField* Field) {
    log_->push_back("OnDataChange(" + FieldTag(Field) + ")");
  }
  void StateChange(TObject*) { log_->push_back("OnStateChange"); }
  void UpdateData(TObject*) { log_->push_back("OnUpdateData"); }

 private:
  TLog* log_ = nullptr;
};

// A dataset "People" with Id (integer), Name (text 20), Born (date-time),
// Active (boolean), Notes (memo), rows: 1 Ann, 2 bob, 3 Carl, 4 Dora, 5 ann.
inline TMemDataSet* MakePeople(TComponent* Owner) {
  auto* ds = Create<TMemDataSet>(Owner);
  ds->SetName("People");
  // Must come before AddRow, which sizes each row by the number of columns.
  ds->Columns = {{"Id", ftInteger},
                 {"Name", ftString, 20},
                 {"Born", ftDateTime},
                 {"Active", ftBoolean},
                 {"Notes", ftMemo}};
  const char* names[] = {"Ann", "bob", "Carl", "Dora", "ann"};
  // For i = 1 the row is 2, "bob", 2 January 1991, False and a Null note. The row ids also run
  // from 1 to 5, so here the Id field and the row's identity agree.
  for (int i = 0; i < 5; ++i)
    ds->AddRow({Variant(i + 1), Variant(names[i]), VarFromDateTime(EncodeDate(1990 + i, 1, 2)),
                Variant(i % 2 == 0), Null()});
  return ds;
}

}  // namespace dbtest
