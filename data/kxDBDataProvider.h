// The provider of a dataset-bound data controller and its data link: every
// dataset call of the controller goes through the provider, and the link
// turns the dataset's notifications into provider calls. Several controllers
// may share one dataset (a grid and lookup lists); a process-wide list of the
// providers lets each see what the others are doing, so that one provider's
// own movements (while frozen or locating) do not reload its siblings, whose
// refreshes are replayed afterwards instead.
#pragma once

#include <vector>

#include "DB.h"
#include "kxDataProvider.h"

class TkxDBDataProvider;
class TkxDBDataController;

class TkxDBDataLink : public TDataLink {
  KL_CLASS_EXTERN(TkxDBDataLink, TDataLink)
 public:
  explicit TkxDBDataLink(TkxDBDataProvider* AProvider) : provider_(AProvider) {}
  TkxDBDataProvider* Provider() const { return provider_; }
  // The provider is going: the link's last notifications reach nothing.
  void Detach() { provider_ = nullptr; }
  // The link's pending-edit request, reachable by the provider.
  void WritePendingEdit() { UpdateRecord(); }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void EditingChanged() override;
  void FocusControl(TField*& Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TkxDBDataProvider* provider_;
};

class TkxDBDataProvider : public TkxCustomDataProvider {
  KL_CLASS_META_EXTERN(TkxDBDataProvider, TkxCustomDataProvider, TkxCustomDataProviderMeta)
 public:
  explicit TkxDBDataProvider(TkxCustomDataController* ADataController);
  ~TkxDBDataProvider() override;

  bool IsCustomDataSourceSupported() override { return false; }
  bool IsGridMode() override;
  bool IsDataSourceOpen() override;
  bool IsDataSourceBusy() override;
  bool IsSyncMode() override;
  bool IsActive() override;
  bool IsStructureAvailable() override;
  bool IsBOF() override;
  bool IsEditing() override;
  bool IsEOF() override;
  bool IsGridModeInserting() override { return IsGridMode() && inGridRefresh_; }
  bool IsInserting() override;
  bool IsModified() override;
  void RecordAppended(int ARecordIndex) override;
  void First() override;
  void Prior() override;
  void Next() override;
  void Last() override;
  void MoveBy(int ADistance) override;
  void Scroll(int ADistance) override;
  void SavePosition() override;
  void RestorePosition() override;
  bool CanDelete() override;
  bool CanInitEditing(int ARecordIndex) override;
  bool CanModify() override;
  void Append() override;
  void Cancel() override;
  void Delete() override;
  void DeleteRecords(const std::vector<int>& AList) override;
  void DeleteSelection() override;
  void Edit() override;
  Variant GetEditValue(int ARecordIndex, TkxCustomDataField* AField, int AValueSource) override;
  void Insert() override;
  void Post() override;
  void UpdateData() override;
  bool SetEditValue(int ARecordIndex, TkxCustomDataField* AField, const Variant& AValue,
                    int AValueSource) override;
  void AssignItemValue(int ARecordIndex, TkxCustomDataField* AField,
                       const Variant& AValue) override;
  void InitNewRecord(int ARecordIndex, const std::vector<Variant>& AGroupingValues) override;
  void BeginLocate() override;
  void Freeze() override;
  void Unfreeze() override;
  bool HasDetailChildren(int ARecordIndex, int ARelationIndex) override;
  AnsiString GetGridModeDisplayText(int ARecordIndex, TkxCustomDataField* AField) override;
  Variant GetGridModeValue(int ARecordIndex, TkxCustomDataField* AField) override;
  int GetCurrentRecordIndex() override;
  TkxValueDefReaderClass GetValueDefReaderClass() override;
  void LoadGridModeBuffer() override;
  void ActiveChanged(bool AActive) override;
  void DataScrolled(int ADistance) override;
  void LayoutChanged(int AKind) override;

  virtual bool BookmarkValid(const AnsiString& ABookmark);
  // -1 while the link is inactive.
  virtual int CompareBookmarks(const AnsiString& ABookmark1, const AnsiString& ABookmark2);
  virtual void RecordChanged(TField* AField);

  // The link's notifications.
  void DataSetChangedNotify();
  void EditingChangedNotify();
  // Re-reads the grid-mode buffer (also after a reload request).
  void ReloadGridModeBuffer();
  // Replays the whole-dataset changes that others skipped while this one was busy.
  void UpdateGridMode();
  // The re-read of one record by key after a post (smart refresh).
  void SmartRefreshUpdate();
  void ClearPostingMarks();
  // Searches the dataset itself for an incremental search text (grid mode).
  bool SearchInGridMode(const AnsiString& AText, bool AForward, bool AFindNext);

  TkxDBDataController* DBDataController() const;
  TkxDBDataLink* DataLink() const { return dataLink_; }
  TDataSet* DataSet() const { return dataLink_->DataSet(); }
  TDataSource* DataSource() const { return dataLink_->DataSource(); }
  void SetDataSource(TDataSource* Value);
  // The registered providers whose link reaches the same dataset (self included).
  std::vector<TkxDBDataProvider*> DataSetProviders() const;
  int CurrentRecordIndex() const { return currentRecordIndex_; }
  void SetCurrentRecordIndex(int Value) { currentRecordIndex_ = Value; }
  bool EditInterrupted() const { return editInterrupted_; }
  void SetEditInterrupted(bool Value) { editInterrupted_ = Value; }
  bool InFirst() const { return inFirst_; }
  bool InControllerInsert() const { return inControllerInsert_; }
  bool InEditCheck() const { return inEditCheck_; }
  bool InUpdateGridMode() const { return inUpdateGridMode_; }
  bool AssigningFields() const { return assigningFields_; }
  bool ReadingCurrent() const { return readingCurrent_; }
  int PendingDeleteRecordIndex() const { return pendingDeleteRecordIndex_; }
  void SetPendingDeleteRecordIndex(int Value) { pendingDeleteRecordIndex_ = Value; }
  int PostingRecordIndex() const { return postingRecordIndex_; }
  const std::vector<TkxDBDataProvider*>& RefreshLaterList() const { return refreshLater_; }
  const AnsiString& SavedBookmark() const { return savedBookmark_; }
  // This detail's rows are the ones the shared detail dataset shows now.
  bool CurrentDetail() const { return currentDetail_; }
  // Taking the mark takes it from every other detail of the same relation.
  void SetCurrentDetail(bool Value);
  // Whether the dataset's current record belongs to this detail.
  bool IsDetailCurrent();

 private:
  friend class TkxDBDataLink;
  bool IsSmartRefresh();
  bool IsDatasetEditing();
  void MarkEditInterrupted();
  void RereadEditingRecord();
  void DoAppendOrInsert(bool AAppend);
  void InsertRowForDataSetRecord();
  void LoseCurrentDetail();
  void ReadGridModeRow(int ARecordIndex, const std::function<void()>& ARead);

  bool assigningFields_ = false;
  TkxDBDataLink* dataLink_ = nullptr;
  // The dataset's controls this provider holds disabled while frozen.
  int disabledControls_ = 0;
  bool inEditCheck_ = false;
  bool readingCurrent_ = false;
  bool inFirst_ = false;
  bool inControllerInsert_ = false;
  // The dataset's state was dsInsert when the provider last followed it.
  bool insertOperation_ = false;
  bool inGridRefresh_ = false;
  bool inInserting_ = false;
  bool inUpdateGridMode_ = false;
  bool currentDetail_ = false;
  std::vector<TkxDBDataProvider*> refreshLater_;
  bool editInterrupted_ = false;
  int currentRecordIndex_ = -1;
  AnsiString savedBookmark_;
  bool savedBof_ = false;
  bool savedEof_ = false;
  int savedActiveRecord_ = 0;
  int pendingDeleteRecordIndex_ = -1;
  int postingRecordIndex_ = NoEditingRecord;
  bool postingInsert_ = false;
  int newPostedRecordIndex_ = -1;
};
