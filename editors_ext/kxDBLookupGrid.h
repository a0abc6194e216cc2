// The lookup grid whose rows are the records of a dataset: its data
// controller is bound to a data source, each column names a dataset field,
// and in grid mode the vertical scroll bar follows the dataset's record
// number instead of the loaded rows.
#pragma once

#include "DB.h"
#include "kxDBEditDataBinding.h"
#include "kxLookupGrid.h"

class TkxCustomLookupDBGrid;
class TkxLookupDBGridColumn;

// A dataset default values provider whose display-format answer is the
// column's text-stored flag.
class TkxLookupDBGridDefaultValuesProvider : public TkxCustomDBEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxLookupDBGridDefaultValuesProvider, TkxCustomDBEditDefaultValuesProvider)
 public:
  TkxLookupDBGridDefaultValuesProvider(TPersistent* AOwner, TkxLookupDBGridColumn* AColumn)
      : TkxCustomDBEditDefaultValuesProvider(AOwner), column_(AColumn) {}
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override;

 private:
  TkxLookupDBGridColumn* column_;
};

class TkxLookupDBGridColumn : public TkxLookupGridColumn {
  KL_CLASS_META_EXTERN(TkxLookupDBGridColumn, TkxLookupGridColumn, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxLookupDBGridColumn(TCollection* Collection);
  ~TkxLookupDBGridColumn() override;
  void Assign(TPersistent* Source) override;

  // Kept by the data controller's item of the column.
  AnsiString FieldName();
  void SetFieldName(const AnsiString& Value);
  // Nil while the dataset has no field of that name.
  TField* Field();
  TkxLookupDBGridDefaultValuesProvider* DBDefaultValuesProvider() const { return dbProvider_; }

  AnsiString GetDefaultCaption() override;
  // The field registry's item for the column's field.
  TkxEditRepositoryItem* GetDefaultRepositoryItem() override;
  int GetDefaultWidth() override;
  virtual TClass GetDefaultValuesProviderClass() {
    return &TkxLookupDBGridDefaultValuesProvider::StaticClass();
  }

 private:
  TkxDBDataController* DBDataController() const;
  TkxLookupDBGridDefaultValuesProvider* dbProvider_ = nullptr;
};

class TkxLookupDBGridColumns : public TkxLookupGridColumns {
  KL_CLASS_EXTERN(TkxLookupDBGridColumns, TkxLookupGridColumns)
 public:
  using TkxLookupGridColumns::TkxLookupGridColumns;
  TkxLookupDBGridColumn* Add() { return static_cast<TkxLookupDBGridColumn*>(TCollection::Add()); }
  TkxLookupDBGridColumn* Items(int Index) const {
    return static_cast<TkxLookupDBGridColumn*>(TCollection::Items(Index));
  }
  // The first column of that field name, ignoring case; nil when none.
  TkxLookupDBGridColumn* ColumnByFieldName(const AnsiString& AFieldName) const;
};

// Item N is column N of the owning grid. It does not follow the dataset's
// current record on its own: the list moves the dataset only when asked.
class TkxLookupGridDBDataController : public TkxDBDataController {
  KL_CLASS_META_EXTERN(TkxLookupGridDBDataController, TkxDBDataController, TkxCustomDataControllerMeta)
 public:
  explicit TkxLookupGridDBDataController(TComponent* AOwner) : TkxDBDataController(AOwner) {}
  void AfterConstruction() override;
  TObject* GetItem(int AItemIndex) override;
  void SequencedPositionChanged() override;
  TkxCustomLookupDBGrid* Grid() const;
  int FindRecordIndexByText(int AStartIndex, int AItemIndex, const AnsiString& AText, bool APartial,
                            bool AWrap, bool AForward) override;
  bool IsRecordInIncrementalFilter(int ARecordIndex) override;
  void UpdateControl(TkxUpdateControlInfo* AInfo) override;
  const TkxLookupTextIndex& TextIndex() const { return textIndex_; }

 private:
  TkxLookupTextIndex textIndex_;
};

class TkxCustomLookupDBGrid : public TkxCustomLookupGrid {
  KL_CLASS_EXTERN(TkxCustomLookupDBGrid, TkxCustomLookupGrid)
 public:
  using TkxCustomLookupGrid::TkxCustomLookupGrid;

  TkxLookupDBGridColumns* Columns() const {
    return static_cast<TkxLookupDBGridColumns*>(TkxCustomLookupGrid::Columns());
  }
  TkxLookupGridDBDataController* DataController() const {
    return static_cast<TkxLookupGridDBDataController*>(TkxCustomLookupGrid::DataController());
  }
  TDataSource* DataSource() const { return DataController()->DataSource(); }
  void SetDataSource(TDataSource* Value) { DataController()->SetDataSource(Value); }
  AnsiString KeyFieldNames() const { return DataController()->KeyFieldNames(); }
  void SetKeyFieldNames(const AnsiString& Value) { DataController()->SetKeyFieldNames(Value); }

  // One new column per name, in order.
  virtual void AddColumnsForFields(TStrings* ANames);
  // The columns become one per ';'-separated name.
  void CreateColumnsForFieldNames(const AnsiString& AFieldNames);

  TCollectionItemClass GetColumnClass() override { return &TkxLookupDBGridColumn::StaticClass(); }
  TkxLookupGridColumns* CreateColumns() override;
  TkxCustomDataController* NewDataController() override;
  void DataChanged() override;
  // Without a window the laid-out rows are those of the last layout and may
  // name records the data no longer has: nothing to repaint then.
  void SelectionChanged(TkxSelectionChangedInfo* AInfo) override;
  void ComputeScrollBarParams() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;

 private:
  // Grid mode over a dataset whose record numbers are meaningful.
  bool IsRecNoScrolling();
};

class TkxLookupDBGrid : public TkxCustomLookupDBGrid {
  KL_CLASS_EXTERN(TkxLookupDBGrid, TkxCustomLookupDBGrid)
 public:
  using TkxCustomLookupDBGrid::TkxCustomLookupDBGrid;
  void SetColumns(TkxLookupDBGridColumns* Value) { Columns()->Assign(Value); }
  void SetOptions(TkxLookupGridOptions* Value) { Options()->Assign(Value); }
};
