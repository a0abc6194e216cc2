// The lookup editor base: a combo box whose edit value is a key and whose
// text is the text of the matching row of a drop-down list of rows. The base
// knows no concrete list: every list operation is a virtual operation of the
// properties, empty or neutral here, which the editors with a real list fill
// in. The list's rows live in a data controller; a row is its record index, a
// list column its item index.
#pragma once

#include "kxComboBox.h"
#include "kxDataController.h"

class TkxCustomLookupEdit;
class TkxLookAndFeel;

// The list's close-up notification: the row was chosen (AAccept) or not.
using TkxLookupListCloseUpEvent = TEvent<void(TObject* Sender, bool AAccept)>;

// ---------------------------------------------------------------------------
// TkxCustomLookupEditProperties

class TkxCustomLookupEditProperties : public TkxCustomComboBoxProperties {
  KL_CLASS_EXTERN(TkxCustomLookupEditProperties, TkxCustomComboBoxProperties)
 public:
  explicit TkxCustomLookupEditProperties(TPersistent* AOwner);
  ~TkxCustomLookupEditProperties() override;

  static TkxCustomEditClass ClassGetContainerClass();

  void Assign(TPersistent* Source) override;

  // The table of virtual operations this class adds, in order.
  virtual TWinControl* GetLookupList() { return GetListGrid(); }
  virtual bool CanAdjustListHeight() { return true; }
  virtual int GetListColumnCount() { return 0; }
  virtual TWinControl* GetListGrid() { return nullptr; }
  virtual TkxCustomDataController* GetListDataController() { return nullptr; }
  virtual int GetListContentWidth() { return 0; }
  virtual int AdjustListHeight(int AHeight) { return AHeight; }
  virtual int GetListHeightForRows(int ARowCount) {
    (void)ARowCount;
    return 0;
  }
  // APoint in the list's client coordinates.
  virtual bool IsPointOverListRow(const TPoint& APoint) {
    (void)APoint;
    return false;
  }
  virtual void ListClosedUp() {}
  virtual void ListDroppedDown(const AnsiString& AText) { (void)AText; }
  virtual void SetListEventHandlers(TNotifyEvent ASelectHandler, TNotifyEvent ANotifyHandler,
                                    TkxLookupListCloseUpEvent ACloseUpHandler) {
    (void)ASelectHandler, (void)ANotifyHandler, (void)ACloseUpHandler;
  }
  virtual void BeforeListDropDown() {}
  virtual void SetListStyle(TkxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) {
    (void)ALookAndFeel, (void)AColor, (void)AFont;
  }
  virtual void IgnoreListMouseMove() {}
  virtual void MakeListFocusedRowVisible() {}
  virtual void ReleaseListMouse() {}
  virtual void RemoveListDataChangedHandler();
  // From record 0 forward without wrapping; a record index or -1.
  virtual int FindListRecordByText(int AItemIndex, const AnsiString& AText, bool APartial);
  virtual int GetStoredListFieldIndex() { return listFieldIndex_; }
  virtual void GetDisplayTextForKey(const Variant& AKey, AnsiString& AText) {
    (void)AKey;
    AText.clear();
  }
  virtual bool UsesIncrementalFiltering() { return incrementalFiltering_; }
  // The stored index, or the last column when it is beyond them (-1 without
  // columns).
  virtual int GetListFieldItemIndex();
  virtual void GetNullKey(Variant& AKey) { AKey = Null(); }
  // A change of the list's data becomes Changed, unless it comes from the
  // editor's own posting or from the open list.
  virtual void ListDataChanged();
  virtual TkxCustomDataController* AddListDataChangedHandler();
  virtual bool IsLookupDataLocked() { return lookupLockCount_ > 0; }
  virtual bool IsListDataControllerLocked();
  virtual bool IsDefinedByLookup() { return IsDefinedByLookupField(); }
  virtual bool IsListFieldKey() { return false; }
  virtual void LockListDataController();
  // Clamped to the columns (at least 0); a change fires Changed.
  virtual void SetListFieldIndexValue(int AIndex);
  virtual void UnlockListDataController();
  virtual void DetachListGrid();
  virtual bool IsDefinedByLookupField() { return false; }

  // Run after the list's columns change: an index beyond the columns comes
  // down to the last one.
  void CheckListFieldIndex();

  // The operations of the editor properties it answers.
  unsigned GetDisplayFormatOptions() override { return 0; }
  uint16_t GetSupportedOperations() override;
  bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override {
    (void)AEditValue, (void)AEditFocused;
    return true;
  }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                           bool AEditFocused) override;
  int GetEditValueSource(bool AEditFocused) override {
    (void)AEditFocused;
    return IsListFieldKey() ? 1 : 0;
  }
  bool IsLookupItemText(const AnsiString& AText) override;
  TClass GetLookupDataClass() override;
  // Page Up, Page Down, Up and Down without Alt; End and Home with Ctrl.
  bool IsPopupKey(WORD AKey, TShiftState AShift) override;

  // The lookup lock: raised while the editor posts or the lookup data works
  // on the list.
  void LockLookupData() { ++lookupLockCount_; }
  void UnlockLookupData() { --lookupLockCount_; }
  int LookupLockCount() const { return lookupLockCount_; }
  // Set while a list data change is being turned into Changed.
  bool InListDataChanged() const { return inListDataChanged_; }

  // The settings.
  int ListFieldIndex() { return GetStoredListFieldIndex(); }
  void SetListFieldIndex(int Value) { SetListFieldIndexValue(Value); }
  bool IncrementalFiltering() const { return incrementalFiltering_; }
  void SetIncrementalFiltering(bool Value) { incrementalFiltering_ = Value; }
  int DropDownHeight() const { return PopupHeight(); }
  void SetDropDownHeight(int Value) { SetPopupHeight(Value); }
  bool DropDownAutoSize() const { return PopupAutoSize(); }
  void SetDropDownAutoSize(bool Value) { SetPopupAutoSize(Value); }

 private:
  void ListDataChangedHandler(TObject* Sender) {
    (void)Sender;
    ListDataChanged();
  }

  int listFieldIndex_ = 0;
  int lookupLockCount_ = 0;
  bool inListDataChanged_ = false;
  bool incrementalFiltering_ = true;
};

// ---------------------------------------------------------------------------
// TkxCustomLookupEditLookupData

// The lookup data the text editor talks to. Its properties are always the
// owner editor's active properties, its list controller theirs.
class TkxCustomLookupEditLookupData : public TkxCustomTextEditLookupData {
  KL_CLASS_EXTERN(TkxCustomLookupEditLookupData, TkxCustomTextEditLookupData)
 public:
  explicit TkxCustomLookupEditLookupData(TPersistent* AOwner);

  TkxCustomLookupEdit* LookupEdit() const;
  TkxCustomLookupEditProperties* ActiveProperties() const;
  TkxCustomDataController* ListDataController() const;
  // The list controller's focused record; -1 without a controller.
  int FocusedRecordIndex() const;
  bool ListShown() const { return listShown_; }
  const Variant& CurrentKey() const { return currentKey_; }

  // The table of virtual operations this class adds, in order. Those the
  // interface names answer it.
  bool SetListSize(TSize& ASize) override;
  void CloseUp() override;
  void DetachList() override;
  void DropDown() override;
  void DroppedDown(const AnsiString& AText) override;
  bool HasItemText(const AnsiString& AText) override;
  void GetDisplayText(const Variant& AKey, AnsiString& AText) override;
  void Go(TkxEditLookupDirection ADirection, bool ACircular) override;
  bool IsEmpty() override;
  bool Locate(AnsiString& AText, AnsiString& ATail, bool ANext) override;
  void ItemsChanged() override {}
  void SelectItem() override;
  void SetCurrentKey(const Variant& AKey) override;
  void SynchronizeItemIndex() override;
  virtual void DoCurrentKeyChanged();
  virtual void DoSelectItem();
  virtual void SetCurrentKeyFromRecord(int ARecordIndex);
  virtual void LocateCurrentKey();
  virtual void HandleListSelectItem(TObject* Sender);
  virtual void HandleListCloseUp(TObject* Sender, bool AAccept);
  virtual void HandleListNotify(TObject* Sender) { (void)Sender; }
  virtual bool IsFocusedRowSelected();
  virtual bool LocateText(const AnsiString& AText);
  virtual void ResetIncrementalFilter();
  virtual void SynchronizeList();
  virtual void SynchronizeWithText();
  virtual void UpdateDropDownHeight();

  // The rest of the interface.
  TWinControl* GetList() override;
  Variant GetCurrentKey() override { return currentKey_; }
  TNotifyEvent GetOnCurrentKeyChanged() override { return onCurrentKeyChanged_; }
  TNotifyEvent GetOnSelectItem() override { return onSelectItem_; }
  // Width of the columns, height of the rows to show (at least one).
  void CalculateListSize(int AMaxHeight, int AWidth, TSize& ASize) override;
  void CreateList(TWinControl* AParent) override;
  bool IsMouseOverList(const TPoint& APoint) override;
  void SetListBounds(const TRect& ARect) override;
  void SetOnCurrentKeyChanged(TNotifyEvent AValue) override { onCurrentKeyChanged_ = AValue; }
  void SetOnSelectItem(TNotifyEvent AValue) override { onSelectItem_ = AValue; }

 protected:
  // Only stores the key: the list is not moved to it.
  void StoreCurrentKey(const Variant& AKey) { currentKey_ = AKey; }

 private:
  // Marks the focused row selected or not, when there is a list controller.
  void MarkFocusedRowSelected(bool ASelected);
  AnsiString EditorText() const;

  bool listShown_ = false;
  TNotifyEvent onCurrentKeyChanged_;
  TNotifyEvent onSelectItem_;
  Variant currentKey_;
};

// ---------------------------------------------------------------------------
// TkxCustomLookupEdit

class TkxCustomLookupEdit : public TkxCustomComboBox {
  KL_CLASS_EXTERN(TkxCustomLookupEdit, TkxCustomComboBox)
 public:
  explicit TkxCustomLookupEdit(TComponent* AOwner, bool AIsInplace = false);

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
  void AfterConstruction() override;

  TkxCustomLookupEditProperties* ActiveProperties() {
    return static_cast<TkxCustomLookupEditProperties*>(GetActiveProperties());
  }
  TkxCustomLookupEditProperties* Properties() const {
    return static_cast<TkxCustomLookupEditProperties*>(TkxCustomEdit::Properties());
  }
  TkxCustomLookupEditLookupData* LookupEditData() const {
    return static_cast<TkxCustomLookupEditLookupData*>(LookupData());
  }

  // The editor operations it answers.
  void BeginPostEditValue() override;
  void EndPostEditValue() override;
  void PropertiesChanged(TObject* Sender) override;
  void RepositoryItemChanging() override;
  void SynchronizeDisplayValue() override;
  // Values are always converted as for a focused editor.
  bool IsEditFocused() override { return true; }
  // Text to key: the current key when its text is the text, else the row
  // with that text, else the null key.
  void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                        bool AEditFocused) override;
  void DropDown() override;
};
