// Datasets: TDataSet (records of a record source with a state machine,
// navigation, editing, bookmarks and notifications), TDataSource (connects a
// dataset to data-aware objects) and TDataLink (what a data-aware object
// derives to hear a dataset). "DB.h" brings the whole set: field types and
// the database exception (DBTypes.h), fields and field definitions
// (DBFields.h) and query parameters (DBParams.h).
//
// Notifications. Every change goes through TDataSet::DataEvent, which hands
// it to each data source of the dataset (in the order they were connected),
// which hands it to each of its links (those with one record buffer first,
// then the others; within each group the last connected first). While
// DisableControls is in force nothing is passed on except the requests to
// write pending edits (deUpdateRecord), so that no control loses what was
// typed; the last EnableControls then sends deUpdateState when the state
// differs from the state at the first DisableControls, and one
// deDataSetChange (deLayoutChange when the dataset was closed meanwhile).
//
// The order of events and notifications of each operation. Each operation
// that may leave the current record (navigation, Edit, Insert, Append,
// Locate, bookmarks, Refresh) first sends CheckBrowseMode to the links and
// posts a modified pending edit or cancels an unmodified one.
//   Open     BeforeOpen; cursor opened, fields made and bound; state browse
//            (links: ActiveChanged); AfterOpen; AfterScroll unless empty.
//   Close    BeforeClose; state inactive (ActiveChanged, EditingChanged);
//            cursor closed, default fields freed; AfterClose.
//   Scroll   First, Last, Locate, GotoBookmark, RecNo: BeforeScroll;
//            DataSetChanged (a move's notice, MoveNotice); AfterScroll. Next, Prior, MoveBy:
//            BeforeScroll; then, unless already at Eof (forwards) or Bof (backwards),
//            DataSetScrolled(rows the link's view moved) and AfterScroll.
//   Refresh  BeforeRefresh; a pending edit posted; DataSetChanged; AfterRefresh.
//   Edit     BeforeEdit; state edit (EditingChanged); RecordChanged(nil); AfterEdit.
//   Insert   BeforeInsert; BeforeScroll; state insert (EditingChanged);
//            OnNewRecord; Modified cleared; DataSetChanged; AfterInsert; AfterScroll.
//   Post     UpdateData to every link; CheckBrowseMode to every link;
//            BeforePost; record written; state browse (EditingChanged);
//            DataSetChanged; AfterPost.
//   Cancel   CheckBrowseMode to links; BeforeCancel; (BeforeScroll for an
//            insert); state browse; DataSetChanged; AfterCancel; (AfterScroll).
//   Delete   CheckBrowseMode to links; BeforeDelete; BeforeScroll; record
//            deleted; state browse; DataSetChanged; AfterDelete; AfterScroll.
//   Field    a written field: RecordChanged(field) to every link except one
//            that is writing its own pending edit; OnDataChange(field).
#pragma once

#include "BasicActions.h"
#include "DBFields.h"
#include "DBParams.h"

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;
// Accept false leaves the record out while the dataset is filtered.
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;

// The values of one record as a dataset hands them to its record source.
struct TRecordValues {
  std::vector<Variant> Values;  // one per field definition, by FieldNo - 1; Null for none
  std::vector<bool> Changed;    // the values written since the edit or insert began
};

// A dataset over a record source: a concrete dataset implements the protected
// record-source operations (Internal...), which see the records of the open
// cursor as positions 0 .. count - 1, and the dataset does the rest.
//
// Records are held in a buffer of BufferCount rows (the largest BufferCount
// of the data links, at least 1) around the current record, the active row
// being ActiveRecord; a data link with several rows reads the others by
// setting its ActiveRecord for a moment. Bookmarks are strings made by the
// record source from a record's identity, so they survive refreshes and tell
// a deleted record (BookmarkValid false).
class TDataSet : public TComponent {
  KL_CLASS_EXTERN(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- Opening and closing. Writing Active while the dataset is being loaded
  // takes effect in Loaded. Closing drops a pending edit.
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }

  // --- Navigation. Bof is set by First and by a Prior that could not move,
  // Eof by Last and by a Next that could not move; both on an empty dataset.
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance records (negative: backwards); answers how many it moved.
  int MoveBy(int Distance);
  // The current record's number from 1; -1 when there is none (empty, or a
  // record being inserted). Writing a number outside 1 .. RecordCount does nothing.
  int RecNo() const;
  void SetRecNo(int Value);
  int RecordCount() const;
  bool IsEmpty() const { return rows_.empty(); }
  // Record numbers are meaningful (RecNo may be used for positioning).
  virtual bool IsSequenced() const { return true; }

  // --- Editing. Edit on an empty dataset inserts. Post refuses to run while
  // BeforePost of the same dataset runs; a BeforePost handler may Cancel
  // (nothing is posted) or Cancel and Edit again (the unchanged record is
  // posted), and may raise (the record stays unposted in its edit state).
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }
  bool CanModify() const { return Active() && GetCanModify(); }
  // Posts a pending edit, re-reads the records and keeps the current one.
  void Refresh();
  // Posts a modified pending edit or cancels an unmodified one.
  void CheckBrowseMode();
  // Asks every link to write its pending edit (deUpdateRecord).
  void UpdateRecord();
  // Rebuilds the record buffer from the record source around the current
  // record and tells the links (DataSetChanged).
  void Resync();

  // --- Fields
  TFields* Fields() const { return fields_.get(); }
  int FieldCount() const { return fields_->Count(); }
  TFieldDefs* FieldDefs() const { return fieldDefs_.get(); }
  TFields* AggFields() const { return aggFields_.get(); }
  TField* FieldByName(const AnsiString& FieldName) const { return fields_->FieldByName(FieldName); }
  TField* FindField(const AnsiString& FieldName) const { return fields_->FindField(FieldName); }
  // The fields of a ';'-separated list, each of which must exist.
  std::vector<TField*> GetFieldList(const AnsiString& FieldNames) const;
  void GetFieldList(TList* List, const AnsiString& FieldNames) const;
  // The field names (the definitions' names while no field exists).
  void GetFieldNames(TStrings* List) const;
  // One name: that field's Value; several: a variant array of their values.
  Variant FieldValues(const AnsiString& FieldNames) const;
  void SetFieldValues(const AnsiString& FieldNames, const Variant& Values);
  // The dataset made its fields itself when it opened (it had none).
  bool DefaultFields() const { return defaultFields_; }
  // The field's value in the active record: false for Null.
  virtual bool GetFieldData(const TField* Field, Variant& Value) const;
  // Writes the field's value (Null clears) into the record being edited.
  virtual void SetFieldData(TField* Field, const Variant& Value);
  virtual bool GetIsIndexField(const TField* Field) const {
    (void)Field;
    return false;
  }

  // --- Search. The first record (from the start) whose fields equal the
  // values: one value for one field, a variant array for several; a Null
  // value matches a Null field. loCaseInsensitive and loPartialKey (text
  // begins with the value) apply to text fields. A success that lands on a
  // record sends exactly one DataSetChanged; a failure does not move.
  bool Locate(const AnsiString& KeyFields, const Variant& KeyValues, TLocateOptions Options);

  // --- Bookmarks: strings identifying a record, empty for none.
  AnsiString Bookmark() const;
  // Goes to the bookmark's record; an empty bookmark does nothing.
  void SetBookmark(const AnsiString& Value);
  bool BookmarkAvailable() const;
  bool BookmarkValid(const AnsiString& Value) const;
  // EDatabaseError "Record not found" for a bookmark whose record is gone.
  void GotoBookmark(const AnsiString& Value);
  // -1, 0 or 1 in the order of the records; -1 while the dataset is closed.
  // Empty bookmarks come first, bookmarks of deleted records last.
  int CompareBookmarks(const AnsiString& Bookmark1, const AnsiString& Bookmark2) const;

  // --- Data-aware controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ != 0; }
  // True while the deDataSetChange being handed out is the one a move sends
  // (First, Last, Locate, GotoBookmark, RecNo): the records are those of the
  // notifications before, only the position changed. Any notification sent
  // from inside it (the records may change there) makes it false.
  bool MoveNotice() const { return moveNotice_; }
  // The active row of the record buffer and the buffer's size.
  int ActiveRecord() const { return activeRecord_; }
  int BufferCount() const { return bufferCount_; }

  // --- Master dataset: while a data source is set, the dataset is reopened
  // (MasterChanged) whenever the master's record changes.
  TDataSource* DataSource() const;
  // EDatabaseError "Circular datalinks are not allowed" for a source that leads back here.
  void SetDataSource(TDataSource* Value);
  TDataSetField* DataSetField() const { return nullptr; }
  // Whether following masters from DataSource reaches this dataset.
  bool IsLinkedTo(TDataSource* ADataSource) const;

  // --- Filtering. While Filtered, the records OnFilterRecord refuses are
  // left out of navigation, record numbers, counts, searches and bookmarks
  // (the event reads the fields of the record it is asked about). The
  // records are asked when the dataset opens, when Filtered changes with a
  // handler assigned (the dataset then goes to its first record) and after
  // each post, delete and refresh; assign the event before setting Filtered. Filter and
  // FilterOptions are kept for the dataset's users; no text filters here.
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& Value) { filter_ = Value; }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions Value) { filterOptions_ = Value; }
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool Value);
  TFilterRecordEvent OnFilterRecord;

  TDataSetNotifyEvent BeforeOpen;
  TDataSetNotifyEvent AfterOpen;
  TDataSetNotifyEvent BeforeClose;
  TDataSetNotifyEvent AfterClose;
  TDataSetNotifyEvent BeforeInsert;
  TDataSetNotifyEvent AfterInsert;
  TDataSetNotifyEvent BeforeEdit;
  TDataSetNotifyEvent AfterEdit;
  TDataSetNotifyEvent BeforePost;
  TDataSetNotifyEvent AfterPost;
  TDataSetNotifyEvent BeforeCancel;
  TDataSetNotifyEvent AfterCancel;
  TDataSetNotifyEvent BeforeDelete;
  TDataSetNotifyEvent AfterDelete;
  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;
  TDataSetNotifyEvent BeforeRefresh;
  TDataSetNotifyEvent AfterRefresh;
  TDataSetNotifyEvent OnNewRecord;

 protected:
  friend class TField;
  friend class TFields;
  friend class TDataSource;
  friend class TDataLink;

  // --- The record source. Positions count from 0 within the open cursor.
  // Opens the cursor and fills FieldDefs afresh (FieldNo of a definition is
  // the number InternalGetFieldValue and TRecordValues use).
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual int InternalRecordCount() = 0;
  // A field's value of a record, in the field type's variant type (text and
  // the contents of blobs as byte strings); false for Null.
  virtual bool InternalGetFieldValue(int Record, int FieldNo, Variant& Value) = 0;
  // Whether values read from the record source are kept with the buffered
  // records; a source that holds its records in memory answers false, and is
  // read each time (a value is then copied once, not twice).
  virtual bool KeepsReadValues() const { return true; }
  // The identity of a record as a bookmark, and back to its position (-1: gone).
  virtual AnsiString InternalGetBookmark(int Record) = 0;
  virtual int InternalFindBookmark(const AnsiString& Bookmark) = 0;
  // The starting values of a new record (the base: all Null); they show, but
  // only what is written afterwards counts as Changed.
  virtual void InternalInitRecord(TRecordValues& Record) { (void)Record; }
  // Writes the changed values of an edited record; answers its position afterwards.
  virtual int InternalPostRecord(int Record, const TRecordValues& Values);
  // Adds a record before Position (Position = record count: at the end);
  // answers its position.
  virtual int InternalInsertRecord(int Position, const TRecordValues& Values);
  virtual void InternalDeleteRecord(int Record);
  // Re-reads the records of the open cursor.
  virtual void InternalRefresh() {}
  // Whether the records can be changed (asked only while open).
  virtual bool GetCanModify() const { return false; }
  // Position of the first record matching Locate's values, or -1. The base
  // reads the records one after the other.
  virtual int LocateRecord(const std::vector<TField*>& Fields, const std::vector<Variant>& Values,
                           TLocateOptions Options);
  // The master's record changed: the base closes and opens the dataset again
  // (with controls disabled) when it is open.
  virtual void MasterChanged();

  // Tells the data sources (see the notes at the top).
  virtual void DataEvent(TDataEvent Event, intptr_t Info);
  // DataEvent, answering false when a listener freed this dataset: the
  // caller then returns at once and touches nothing of it.
  bool Tell(TDataEvent Event, intptr_t Info);
  void CheckActive() const;
  void CheckInactive() const;
  // For key modes of descendants (dsSetKey and back to dsBrowse).
  void SetState(TDataSetState Value);
  // The position of the current record among the records shown (-1 when none).
  int CurrentRecord() const;
  // The position among the records shown of a record of the source (as the
  // Internal* members number them); -1 when the filter leaves it out.
  int VisibleRecord(int SourceRecord) const;

 private:
  struct TBufferRow {
    int Record = -1;                  // position in the cursor; -1: the record being inserted
    std::vector<Variant> Values;      // values read so far, by FieldNo - 1
    std::vector<signed char> Loaded;  // 0 not read, 1 read
  };
  class TMasterDataLink;

  void OpenCursor();
  void CloseCursor();
  void CreateFields();
  void DestroyFields();
  void BindFields(bool Binding);
  void CheckCanModify() const;
  void CheckRequiredFields();
  // Fills the buffer with the records around Current, the current one on
  // buffer row ActiveRow as far as the records allow.
  void FillBuffer(int Current, int ActiveRow);
  void ClearBuffer();
  // FillBuffer around Current (center: in the middle), Bof and Eof cleared,
  // DataSetChanged (a move's, see MoveNotice, when Moved); false when a
  // listener freed this dataset.
  bool ResyncTo(int Current, bool Center, bool Moved = false);
  // Tell(deDataSetChange) as a move's notice.
  bool TellMoved();
  void UpdateBufferCount();
  void SetBufferCount(int Value);
  void AddDataSource(TDataSource* ADataSource);
  void RemoveDataSource(TDataSource* ADataSource);
  void BeginInsertAppend();
  void EndInsertAppend();
  void StartEditBuffer(int Row);
  void FreeEditBuffer();
  bool ReadRowValue(int Row, int FieldNo, Variant& Value) const;
  // The records shown: all of the source's, or while filtering those the
  // filter accepts (visible_ holds their source numbers in order).
  void BuildView();
  int ViewCount();
  int SourceOf(int Record) const { return viewFiltered_ ? visible_[Record] : Record; }
  // The shown record at or after a source record (the last one past the end).
  int ViewNear(int SourceRecord) const;
  bool RecordMatches(int Record, const std::vector<TField*>& Fields,
                     const std::vector<Variant>& Values, TLocateOptions Options);
  void Fire(const TDataSetNotifyEvent& Event) {
    if (Event) Event(this);
  }

  std::unique_ptr<TFields> fields_;
  std::unique_ptr<TFields> aggFields_;
  TOwnedPtr<TFieldDefs> fieldDefs_;
  std::vector<TDataSource*> dataSources_;
  TDataLink* masterLink_ = nullptr;
  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  int disableCount_ = 0;
  bool moveNoticeNext_ = false;
  bool moveNotice_ = false;
  bool defaultFields_ = false;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool streamedActive_ = false;
  bool posting_ = false;

  mutable std::vector<TBufferRow> rows_;
  int activeRecord_ = 0;
  int bufferCount_ = 1;
  TRecordValues edit_;
  int editRow_ = -1;         // the buffer row being edited or inserted
  int insertPosition_ = -1;  // where an inserted record goes; -1: at the end

  AnsiString filter_;
  TFilterOptions filterOptions_;
  bool filtered_ = false;
  bool viewFiltered_ = false;
  std::vector<int> visible_;
  int filterRecord_ = -1;  // the source record OnFilterRecord is asked about
};

// Connects a dataset to data links. While Enabled is false its links see an
// inactive dataset. AutoEdit lets a link's Edit put the dataset into edit state.
class TDataSource : public TComponent {
  KL_CLASS_EXTERN(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TDataSet* DataSet() const { return dataSet_; }
  // EDatabaseError "Circular datalinks are not allowed" for a dataset whose
  // masters lead back to this source.
  void SetDataSet(TDataSet* ADataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool Value) { autoEdit_ = Value; }
  TDataSetState State() const { return state_; }
  // Puts the dataset into edit state when AutoEdit is set and it is browsing.
  void Edit();
  bool IsLinkedTo(TDataSet* ADataSet) const;
  int DataLinkCount() const { return static_cast<int>(dataLinks_.size()); }

  // A field changed (Field) or the record or position changed (nil).
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  // The dataset asks for pending edits (before posting).
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent Event, intptr_t Info);
  void NotifyDataLinks(TDataEvent Event, intptr_t Info);
  void UpdateState();
  void SetState(TDataSetState Value);
  void AddDataLink(TDataLink* DataLink);
  void RemoveDataLink(TDataLink* DataLink);

  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> dataLinks_;
  TDataSetState state_ = dsInactive;
  bool enabled_ = true;
  bool autoEdit_ = true;
};

// What a data-aware object derives to follow a dataset through a data
// source. The notifications are virtual; the base DataSetScrolled calls
// DataSetChanged, DataSetChanged and LayoutChanged call RecordChanged(nil).
// Free a link with Free(); it leaves its data source then.
class TDataLink : public TPersistent {
  KL_CLASS_EXTERN(TDataLink, TPersistent)
 public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return dataSource_; }
  // EDatabaseError "DataSource cannot be changed" while DataSourceFixed.
  void SetDataSource(TDataSource* ADataSource);
  bool DataSourceFixed() const { return dataSourceFixed_; }
  void SetDataSourceFixed(bool Value) { dataSourceFixed_ = Value; }
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  // The data source is enabled and its dataset open.
  bool Active() const { return active_; }
  // Active, in edit or insert state, and not ReadOnly.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  bool VisualControl() const { return visualControl_; }
  void SetVisualControl(bool Value) { visualControl_ = Value; }

  // The link's row of the dataset's record buffer (0 .. BufferCount - 1).
  // Writing it makes the fields read that row until it is set back.
  int ActiveRecord() const;
  void SetActiveRecord(int Value);
  // Rows this link wants buffered (at least 1).
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int Value);
  // Rows of the buffer this link sees.
  int RecordCount() const;

  // Asks the data source to put the dataset into edit state; answers Editing.
  bool Edit();
  // Writes this link's pending edit (UpdateData), without hearing of the
  // field changes it makes itself.
  void UpdateRecord();

  // The link's data source as the target of an action (a dataset navigation
  // action, say) that a data-aware control passes on; true when the action
  // handles the data source.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

 protected:
  friend class TDataSet;
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int Distance) {
    (void)Distance;
    DataSetChanged();
  }
  // Field is the field to focus; a link that focused its control sets it to nil.
  virtual void FocusControl(TField*& Field) { (void)Field; }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) { (void)Field; }
  virtual void UpdateData() {}
  // Every event of the data source reaches a link here; the base turns it into
  // the notifications above. A link that must act before or after them
  // overrides this and calls the base in between.
  virtual void DataEvent(TDataEvent Event, intptr_t Info);

  void Unlink() override;

 private:
  void UpdateState();
  void UpdateRange();
  void SetActive(bool Value);
  void SetEditing(bool Value);

  TDataSource* dataSource_ = nullptr;
  int firstRecord_ = 0;
  int bufferCount_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
  bool visualControl_ = false;
  bool dataSourceFixed_ = false;
};
