// The selection of a dataset-bound controller in grid mode: the controller
// holds only a window of the dataset's records, so the selected records are
// kept as a list of bookmarks in the dataset's order, one per entry of the
// base selection.
#pragma once

#include "DB.h"
#include "kxDataSelection.h"

// What a dataset-bound controller tells its selection.
class IkxDBSelectionSource {
 public:
  virtual TDataSet* GetSelectionDataSet() = 0;
  // The link whose record buffer rows are the controller's rows in grid mode.
  virtual TDataLink* GetSelectionDataLink() = 0;

 protected:
  ~IkxDBSelectionSource() = default;
};

class TkxDBDataSelection : public TkxDataSelection {
  KL_CLASS_EXTERN(TkxDBDataSelection, TkxDataSelection)
 public:
  explicit TkxDBDataSelection(TkxCustomDataController* ADataController);
  ~TkxDBDataSelection() override;

  void ClearAnchor() override;
  void InsertEntry(int AIndex, int ARowIndex, int ALevel, int ARecordIndex) override;
  void ClearEntries() override;
  void DeleteEntry(int AIndex) override;
  // In grid mode by the row's bookmark.
  bool FindByRow(int ARowIndex, int& AIndex) const override;

  // Every record of the dataset.
  void SelectAll();
  // The records from the anchor bookmark to ABookmark; one-record steps
  // change one entry only.
  void SelectFromAnchor(const AnsiString& ABookmark, bool AKeepSelection);
  // Drops the entries whose records are gone; answers whether any was.
  bool RemoveInvalidBookmarks();
  int CompareBookmarks(const AnsiString& A, const AnsiString& B) const;
  // The bookmark of a record buffer row (empty outside grid mode).
  AnsiString GetRowBookmark(int ARowIndex) const;

  bool IsGridMode() const;
  const AnsiString& AnchorBookmark() const { return anchorBookmark_; }
  void SetAnchorBookmark(const AnsiString& Value) { anchorBookmark_ = Value; }
  TStringList* Bookmarks() const { return bookmarks_; }

 private:
  TDataSet* DataSet() const;
  TDataLink* DataLink() const;
  // The entry count follows the bookmark count.
  void SyncCount();
  // Binary search of the sorted bookmarks; when absent AIndex is the insertion point.
  bool FindBookmark(const AnsiString& ABookmark, int& AIndex) const;
  // Whether a one-record step from the current list reaches first..last.
  bool ApplyOneStep(const AnsiString& AFirst, const AnsiString& ALast, const AnsiString& ATarget);
  // Walks first..last and merges the bookmarks into the sorted list.
  void MergeRange(const AnsiString& AFirst, const AnsiString& ALast);

  AnsiString anchorBookmark_;
  TStringList* bookmarks_;
  bool inSelectAll_ = false;
};
