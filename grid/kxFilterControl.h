// The filter builder control: a filter criteria shown as rows of groups and
// conditions (kxFilterControlRows.h), taken from and handed back to a filter
// link, the data that answers IkxFilterControl (a grid table view).
#pragma once

#include <vector>

#include "kxControls.h"
#include "kxFilter.h"
#include "kxFilterControlIntf.h"
#include "kxFilterValueContainer.h"
#include "kxFormatController.h"

class TkxCustomEdit;
class TkxCustomEditProperties;
class TPopupMenu;
class TkxComboBox;
class TkxEditStyle;
class TkxFilterControlViewInfo;
class TkxCustomFilterControl;
class TkxConditionViewInfo;
class TkxCustomRowViewInfo;
class TkxGroupViewInfo;
class TkxInplaceEditList;
class TkxTextEditProperties;

enum TkxFilterControlHitKind : uint8_t {
  fhkNone,
  fhkRowButton,
  fhkBoolOperator,
  fhkItem,
  fhkOperator,
  fhkValue,
  fhkAddCondition,
  fhkAddValue
};

// What the control shows over its rows: the row menu, a list, a value editor.
enum TkxFilterControlListState : uint8_t {
  flsNone,
  flsRowMenu,
  flsItems,
  flsBoolOperators,
  flsOperators,
  flsValueEditor
};

// The element fonts, by index.
enum TkxFilterControlFont { fcfBoolOperator, fcfItem, fcfCondition, fcfValue };

// An element of a row: the focused one and the hot one.
struct TkxFilterControlHitInfo {
  TkxFilterControlHitKind Kind = fhkNone;
  int X = 0;
  int Y = 0;
  TShiftState Shift;
  TkxCustomRowViewInfo* Row = nullptr;
  int ValueIndex = -1;
};

// ---------------------------------------------------------------------------
// The control's criteria

// A condition of the control's criteria: it names its item by the link's
// item object and never filters records itself.
class TkxFilterControlCriteriaItem : public TkxFilterCriteriaItem {
  KL_CLASS_EXTERN(TkxFilterControlCriteriaItem, TkxFilterCriteriaItem)
 public:
  using TkxFilterCriteriaItem::TkxFilterCriteriaItem;
  Variant GetDataValue(int ARecordIndex) override;
  // The link's caption and field name of the item; empty without it.
  AnsiString GetItemDisplayName() override;
  AnsiString GetItemFilterName() override;
  // The inherited class as the control adjusts it.
  TkxFilterOperatorClass GetFilterOperatorClass() override;

 private:
  TkxCustomFilterControl* Control();
  // The item's position in the control's link; -1 when it has none.
  int LinkPosition();
};

class TkxFilterControlCriteria;
class TkxFilterControlCriteriaMeta : public TPublishedMeta<TMetaClass> {
 public:
  using TPublishedMeta<TMetaClass>::TPublishedMeta;
  virtual TkxFilterControlCriteria* Create(TkxCustomFilterControl* AControl) const;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TMetaClass>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TMetaClass>::Ctor<Base, C>::Ctor;
    TkxFilterControlCriteria* Create(TkxCustomFilterControl* AControl) const override;
  };
};
using TkxFilterControlCriteriaClass = const TkxFilterControlCriteriaMeta*;

// The criteria the control owns. Its stream names an item by the number the
// link's own criteria gives it, so that the filter files of the builder and
// of the link read alike; without a link criteria by the item's position.
class TkxFilterControlCriteria : public TkxFilterCriteria {
  KL_CLASS_META_EXTERN(TkxFilterControlCriteria, TkxFilterCriteria, TkxFilterControlCriteriaMeta)
 public:
  explicit TkxFilterControlCriteria(TkxCustomFilterControl* AControl) : control_(AControl) {}

  TkxFilterCriteriaItemClass GetItemClass() override;
  int GetIDByItemLink(TObject* AItemLink) override;
  TObject* GetItemLinkByID(int AID) override;
  void AssignEvents(TPersistent*) override {}

  TkxCustomFilterControl* Control() const { return control_; }

 private:
  TkxCustomFilterControl* control_;
};

template <class Base, class C>
TkxFilterControlCriteria* TkxFilterControlCriteriaMeta::Ctor<Base, C>::Create(
    TkxCustomFilterControl* AControl) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomFilterControl*>) {
    return Base::Create(AControl);
  } else {
    return ::Create<C>(AControl);
  }
}

// ---------------------------------------------------------------------------
// The control

// Listens to the format controller (values are shown in the current date
// and number formats) and to mouse tracking (the hot element goes when the
// pointer leaves).
class TkxCustomFilterControl : public TkxControl,
                               public IkxFormatControllerListener,
                               public IkxMouseTrackingCaller {
  KL_CLASS_EXTERN(TkxCustomFilterControl, TkxControl)
  KL_INTERFACES(TkxControl, IkxMouseTrackingCaller)
 public:
  explicit TkxCustomFilterControl(TComponent* AOwner);
  ~TkxCustomFilterControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // IkxFormatControllerListener
  void FormatChanged() override;
  // IkxMouseTrackingCaller
  void MouseLeave() override;

  // Copies the criteria into the link's criteria and shows what the link
  // took. An incomplete row raises EkxFilterControlError and applies nothing.
  virtual void ApplyFilter();
  virtual void GetFilterCaption(AnsiString& AText);
  virtual void GetFilterText(AnsiString& AText);
  // Filter files: the criteria stream. A load reads into a scratch criteria
  // first, so a damaged file leaves rows and criteria as they were; a save
  // of an incomplete row set raises, as ApplyFilter does. A stream of more
  // than a thousand rows (conditions and groups) or of an in-list of more
  // than a thousand values is damaged: refused as soon as that is seen. A
  // read-only file is not replaced (EFCreateError).
  void LoadFromFile(const AnsiString& AFileName);
  void LoadFromStream(TStream* AStream);
  void SaveToFile(const AnsiString& AFileName);
  void SaveToStream(TStream* AStream);

  // Row operations (only with items).
  void AddCondition(TkxCustomRowViewInfo* ARow);
  void AddGroup();
  void AddValue();
  void Remove();
  void RemoveRow();
  void RemoveValue();

  // Focus moves over the elements; ATab: the move comes from the Tab key.
  void MoveFocusRight(bool ATab);
  void MoveFocusLeft(bool ATab);
  void MoveFocusUp(bool ATab);
  void MoveFocusDown(bool ATab);
  void SetFocusedElement(TkxFilterControlHitKind AKind, int AValueIndex);
  void FocusRow(TkxCustomRowViewInfo* ARow);
  void MakeFocusedVisible();
  // Runs the focused element's action (Enter, Space, a click).
  void DoFocusedAction(bool AByMouse);

  // Enabled, hot-tracking allowed in the focus state, and items.
  bool CanHotTrack();
  // The element fonts, owned; writing assigns.
  TFont* ElementFont(TkxFilterControlFont AIndex) const { return fonts_[AIndex]; }
  void SetElementFont(TkxFilterControlFont AIndex, TFont* Value);
  // The font differs from the control font in name (in any case) or height,
  // or from its own default colour, charset or style.
  bool IsFontStored(TkxFilterControlFont AIndex) const;
  TFont* FontBoolOperator() const { return fonts_[fcfBoolOperator]; }
  TFont* FontItem() const { return fonts_[fcfItem]; }
  TFont* FontCondition() const { return fonts_[fcfCondition]; }
  TFont* FontValue() const { return fonts_[fcfValue]; }
  bool HotTrackOnUnfocused() const { return hotTrackOnUnfocused_; }
  void SetHotTrackOnUnfocused(bool Value) { hotTrackOnUnfocused_ = Value; }
  const AnsiString& NullString() const { return nullString_; }
  void SetNullString(const AnsiString& Value);
  bool ShowLevelLines() const { return showLevelLines_; }
  void SetShowLevelLines(bool Value);
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value);
  TkxFilterControlListState ListState() const { return listState_; }
  TkxFilterControlViewInfo* ViewInfo() const { return viewInfo_; }
  TkxEditStyle* ValueStyle() const { return valueStyle_; }
  // The operators of the focused condition in the operator list.
  void FillOperatorsList(TStrings* AStrings);
  // The items whose editors allow filtering, with their positions as objects.
  void FillItemsList(TStrings* AStrings);
  // The texts that follow the resource strings.
  void UpdateTexts();

  TNotifyEvent OnApplyFilter;

  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseLeave(TControl* AControl) override;
  void FocusChanged() override;
  // The element fonts take the control font's name, height and charset.
  void FontChanged() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void ComputeScrollBarParams() override;

  virtual TkxCustomEditProperties* GetDefaultProperties();
  virtual TkxFilterControlCriteriaClass GetRowsCriteriaClass();
  // Removes like and not like when the criteria does not support them.
  virtual void ValidateOperators(TkxFilterConditionOperators& AOperators);
  virtual void AdjustOperatorClass(TkxFilterOperatorClass& AOperatorClass) { (void)AOperatorClass; }
  // The data to filter; nil without one.
  virtual IkxFilterControl* GetFilterLink() { return nullptr; }
  // No rows and an empty criteria.
  virtual void Clear();
  virtual bool IsValid();
  // Ends the value editor's edit, accepting (or dropping) its value. An
  // accepted value that the editor or the item's type refuses raises, and
  // the editor stays.
  virtual void EndValueEdit(bool AAccept);
  // Opens the focused cell's editor: AKind 1 with the typed AKey, 2 with the
  // focused hit's mouse press, else plainly.
  virtual void EditValue(int AKind, char AKey);
  // The drop-down lists over the focused element.
  virtual void SelectItem();
  virtual void SelectOperator();
  virtual void SelectBoolOperator();
  // Takes the list's choice into the focused element.
  void ListCloseUp();
  // The row menu at the focused row's button: add a condition or a group,
  // remove the row (the root: clear all).
  virtual void ShowRowMenu();
  // The row menu's items as they show for the focused row.
  void UpdateRowMenu();
  TPopupMenu* RowMenu() const { return rowMenu_; }
  TkxComboBox* ListBox() const { return listBox_; }

  // The link is assigned and reports at least one item.
  bool HasItems();
  void BeginUpdate() { ++lockCount_; }
  void EndUpdate();
  bool IsLocked() const { return lockCount_ > 0; }
  void LayoutChanged();

  // Rows from the criteria. A condition on an item the link lacks raises
  // EkxFilterControlError "Can't build filter from source"; the rows made
  // before it stay until the next ClearRows.
  void BuildRows();
  // The criteria from the rows, when every row is valid; otherwise the
  // criteria is left as it was.
  void BuildCriteria();
  // The first row in display order that is not valid; nil when all are.
  TkxCustomRowViewInfo* FirstInvalidRow();
  void ClearRows();
  void RebuildRowList();

  TkxFilterControlCriteria* Criteria() const { return criteria_; }
  TkxGroupViewInfo* Root() const { return root_; }
  const std::vector<TkxCustomRowViewInfo*>& RowList() const { return rowList_; }
  int RowCount() const { return static_cast<int>(rowList_.size()); }
  TkxCustomRowViewInfo* Rows(int AIndex) const { return rowList_.at(AIndex); }
  // The focused and the hot element.
  TkxFilterControlHitInfo& FocusedHit() { return focused_; }
  TkxFilterControlHitInfo& HotHit() { return hot_; }
  TkxConditionViewInfo* FocusedCondition();
  TkxInplaceEditList* EditList() const { return editList_; }
  TkxCustomEdit* ActiveEditor() const { return activeEditor_; }
  void SetActiveEditor(TkxCustomEdit* Value) { activeEditor_ = Value; }
  int TopRow() const { return topRow_; }
  void SetTopRow(int Value) { topRow_ = Value; }
  int LeftOffset() const { return leftOffset_; }
  void SetLeftOffset(int Value) { leftOffset_ = Value; }

 protected:
  // The view info's layout of the rows, TopRow and LeftOffset kept in range.
  virtual void DoLayoutChanged();
  void CreateWnd() override;
  void Paint() override;

 private:
  TkxCustomRowViewInfo* LastRow() const { return rowList_.back(); }
  int RowIndex(TkxCustomRowViewInfo* ARow) const;
  void FocusLastElement(TkxCustomRowViewInfo* ARow);
  void Recalculate();
  void CheckRowsComplete();
  // Raises "Can't build filter from source" for a condition on an item the link lacks.
  void CheckItemsKnown(TkxFilterCriteriaItemList* AList);
  void FontChangedHandler(TObject* Sender);
  void StartValueEdit();
  void ShowList(const TRect& ARect, const AnsiString& AText, TFont* AFont,
                TkxFilterControlListState AState);
  void ListExit(TObject* Sender);
  void ListKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ListKeyPress(TObject* Sender, char& Key);
  void ListPopup(TObject* Sender);
  void ListCloseUpHandler(TObject* Sender);
  void EditorExit(TObject* Sender);
  void EditorKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void EditorAfterKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void FocusSelf();
  void RowMenuClick(TObject* Sender);

  void AddListRows(TkxGroupViewInfo* AGroup, TkxFilterCriteriaItemList* AList);
  void AddGroupEntries(TkxGroupViewInfo* AGroup, TkxFilterCriteriaItemList* AList);
  void AddRowsTo(TkxCustomRowViewInfo* ARow);

  TkxFilterControlCriteria* criteria_ = nullptr;
  TkxFilterControlHitInfo focused_;
  TkxFilterControlHitInfo hot_;
  TkxInplaceEditList* editList_ = nullptr;
  int leftOffset_ = 0;
  int lockCount_ = 0;
  bool inLayoutChanged_ = false;
  TkxGroupViewInfo* root_ = nullptr;
  std::vector<TkxCustomRowViewInfo*> rowList_;
  TkxTextEditProperties* defaultProperties_ = nullptr;
  int topRow_ = 0;
  TkxCustomEdit* activeEditor_ = nullptr;
  TFont* fonts_[4] = {};
  TkxFilterControlViewInfo* viewInfo_ = nullptr;
  TkxEditStyle* valueStyle_ = nullptr;
  TkxFilterControlListState listState_ = flsNone;
  bool hotTrackOnUnfocused_ = true;
  AnsiString nullString_;
  bool nullStringAssigned_ = false;
  bool showLevelLines_ = true;
  bool wantTabs_ = false;
  TkxComboBox* listBox_ = nullptr;
  TPopupMenu* rowMenu_ = nullptr;
};

// The control with its link set through a component that answers
// IkxFilterControl.
class TkxFilterControl : public TkxCustomFilterControl, public IkxFilterControlLinkable {
  KL_CLASS_EXTERN(TkxFilterControl, TkxCustomFilterControl)
  KL_INTERFACES(TkxCustomFilterControl, IkxFilterControlLinkable)
  KL_PUBLISHED()
 public:
  using TkxCustomFilterControl::TkxCustomFilterControl;

  IkxFilterControl* GetFilterLink() override;

  TComponent* LinkComponent() const { return linkComponent_; }
  // A component without the interface is ignored; nil clears the rows. The
  // link is watched: freeing it clears the link and the rows.
  void SetLinkComponent(TComponent* Value) override;

  // The element fonts as published properties, by index.
  template <int I>
  TFont* ElementFontAt() const {
    return ElementFont(static_cast<TkxFilterControlFont>(I));
  }
  template <int I>
  void SetElementFontAt(TFont* Value) {
    SetElementFont(static_cast<TkxFilterControlFont>(I), Value);
  }
  template <int I>
  bool IsElementFontStored() const {
    return IsFontStored(static_cast<TkxFilterControlFont>(I));
  }
  bool IsNullStringStored() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The rows from the link's criteria, or none.
  void LinkChanged();

  TComponent* linkComponent_ = nullptr;
};
