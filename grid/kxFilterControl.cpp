/*
 * Keeps a filter in two forms, a criteria tree and a tree of visible rows, and converts between
 * them. BuildRows makes group and condition rows from the criteria, and BuildCriteria writes valid
 * rows back. The row tree hangs from root_, while rowList_ holds the same rows flattened and must
 * be rebuilt whenever the tree changes. Criteria items find their captions and field names by
 * looking themselves up in the control's filter link. TkxFilterControl supplies that link from a
 * component and reloads the rows when the link is set. Changes run between BeginUpdate and
 * EndUpdate, so the layout is computed once, at the end.
 */
#include "kxFilterControl.h"

#include "Menus.h"
#include "kxComboBox.h"
#include "kxDataFilterCriteria.h"
#include "kxEditStyles.h"
#include "kxFilterControlRows.h"
#include "kxFilterControlViewInfo.h"
#include "kxGridConsts.h"
#include "kxInplaceEdit.h"
#include "kxLookAndFeel.h"
#include "kxTextEditProperties.h"

// ---------------------------------------------------------------------------
// The control's criteria

Variant TkxFilterControlCriteriaItem::GetDataValue(int) { return Null(); }

// An item knows only its criteria. If these are not a filter control's criteria the result is
// null, and the callers then work without a control.
TkxCustomFilterControl* TkxFilterControlCriteriaItem::Control() {
  auto* criteria = dynamic_cast<TkxFilterControlCriteria*>(Criteria());
  return criteria ? criteria->Control() : nullptr;
}

// The position is searched afresh on each call, so it follows changes in the link's list. It is -1
// without a control, without a link or when no entry has this item's link object.
int TkxFilterControlCriteriaItem::LinkPosition() {
  TkxCustomFilterControl* control = Control();
  IkxFilterControl* link = control ? control->GetFilterLink() : nullptr;
  if (!link) return -1;
  for (int i = 0; i < link->GetCount(); ++i)
    if (link->GetItemLink(i) == ItemLink()) return i;
  return -1;
}

AnsiString TkxFilterControlCriteriaItem::GetItemDisplayName() {
  AnsiString text;
  const int position = LinkPosition();
  // A position of 0 or more proves that both the control and its link exist, so neither is tested
  // again. Otherwise the text stays empty.
  if (position >= 0) Control()->GetFilterLink()->GetCaption(position, text);
  return text;
}

AnsiString TkxFilterControlCriteriaItem::GetItemFilterName() {
  AnsiString text;
  const int position = LinkPosition();
  if (position >= 0) Control()->GetFilterLink()->GetFieldName(position, text);
  return text;
}

TkxFilterOperatorClass TkxFilterControlCriteriaItem::GetFilterOperatorClass() {
  TkxFilterOperatorClass result = TkxFilterCriteriaItem::GetFilterOperatorClass();
  // The base class decides first, then the control may replace the choice, since the result is
  // passed to it as a variable.
  if (TkxCustomFilterControl* control = Control()) control->AdjustOperatorClass(result);
  return result;
}

TkxFilterControlCriteria* TkxFilterControlCriteriaMeta::Create(TkxCustomFilterControl*) const {
  // The base metaclass has no criteria to make; a usable criteria class must bring its own Create.
  AbstractError(ClassName().c_str());
}

TkxFilterCriteriaItemClass TkxFilterControlCriteria::GetItemClass() {
  return &TkxFilterControlCriteriaItem::StaticClass();
}

// IDs come from the link's own criteria when it has any, so both sides number the items alike.
// Without them the ID is the index in the link's list.
int TkxFilterControlCriteria::GetIDByItemLink(TObject* AItemLink) {
  IkxFilterControl* link = control_ ? control_->GetFilterLink() : nullptr;
  if (!link) return -1;
  TkxFilterCriteria* linkCriteria = link->GetCriteria();
  // The test against this matters: if the link hands back these very criteria, passing the call on
  // would recurse without end.
  if (linkCriteria && linkCriteria != this) return linkCriteria->GetIDByItemLink(AItemLink);
  for (int i = 0; i < link->GetCount(); ++i)
    if (link->GetItemLink(i) == AItemLink) return i;
  return -1;
}

// The reverse of GetIDByItemLink, with the same choice of numbering. With plain indexes and three
// entries, ID 2 gives the last entry and ID 3 gives null.
TObject* TkxFilterControlCriteria::GetItemLinkByID(int AID) {
  IkxFilterControl* link = control_ ? control_->GetFilterLink() : nullptr;
  if (!link) return nullptr;
  TkxFilterCriteria* linkCriteria = link->GetCriteria();
  if (!linkCriteria || linkCriteria == this)
    return AID >= 0 && AID < link->GetCount() ? link->GetItemLink(AID) : nullptr;
  for (int i = 0; i < link->GetCount(); ++i) {
    TObject* item = link->GetItemLink(i);
    // The criteria are asked for the ID of each link entry in turn, so an item that the link no
    // longer lists is not found.
    if (linkCriteria->GetIDByItemLink(item) == AID) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The control

namespace {

// The element fonts' own colours and styles, by index.
const TColor kFontColors[4] = {clRed, clGreen, clMaroon, clBlue};

TFontStyles DefaultFontStyle(TkxFilterControlFont AIndex) {
  // The value text is the one element drawn without an underline by default. IsFontStored compares
  // with this same default.
  return AIndex == fcfValue ? TFontStyles{} : TFontStyles{fsUnderline};
}

}  // namespace

// The parts are made in AfterConstruction because GetRowsCriteriaClass is virtual: called from
// this constructor it would not reach a derived class's override.
TkxCustomFilterControl::TkxCustomFilterControl(TComponent* AOwner) : TkxControl(AOwner) {}

void TkxCustomFilterControl::AfterConstruction() {
  TkxControl::AfterConstruction();
  // The criteria come first, since the root row is built on their root entry.
  criteria_ = GetRowsCriteriaClass()->Create(this);
  root_ = Create<TkxGroupViewInfo>(this, criteria_->Root(), nullptr);
  rowList_ = {root_};
  editList_ = Create<TkxInplaceEditList>();
  defaultProperties_ = Create<TkxTextEditProperties>(nullptr);
  // The focus starts on the root row, which exists as long as the control does. ClearRows returns
  // to the same state.
  focused_.Row = root_;
  focused_.Kind = fhkBoolOperator;
  for (int i = 0; i < 4; ++i) {
    fonts_[i] = new TFont();
    fonts_[i]->SetColor(kFontColors[i]);
    fonts_[i]->SetStyle(DefaultFontStyle(static_cast<TkxFilterControlFont>(i)));
    // The handler is attached after colour and style are set, so these first changes do not reach
    // it while the view info is still missing.
    fonts_[i]->OnChange = TNotifyEvent(this, &TkxCustomFilterControl::FontChangedHandler);
  }
  valueStyle_ = Create<TkxEditStyle>(nullptr, true);
  valueStyle_->SetFont(fonts_[fcfValue]);
  valueStyle_->LookAndFeel()->SetMasterLookAndFeel(LookAndFeel());
  valueStyle_->SetButtonTransparency(ebtHideUnselected);
  viewInfo_ = Create<TkxFilterControlViewInfo>(this);
  rowMenu_ = new TPopupMenu(nullptr);
  for (int tag = 0; tag < 4; ++tag) {
    auto* item = new TMenuItem(rowMenu_);
    item->SetTag(tag);
    // The item with tag 2 gets no image; the others use their tag as the image index.
    if (tag != 2) item->SetImageIndex(tag);
    item->OnClick = TNotifyEvent(this, &TkxCustomFilterControl::RowMenuClick);
    rowMenu_->Items()->Add(item);
  }
  // The hidden list over items, operators and Boolean operators.
  listBox_ = static_cast<TkxComboBox*>(TkxComboBox::StaticClass().CreateInplace(nullptr));
  listBox_->Style()->LookAndFeel()->SetMasterLookAndFeel(LookAndFeel());
  listBox_->SetVisible(false);
  listBox_->SetParentColor(true);
  auto* listProperties = static_cast<TkxComboBoxProperties*>(listBox_->Properties());
  listProperties->SetDropDownListStyle(lsFixedList);
  // The button count is checked because the properties may have no button to hide.
  if (listProperties->Buttons()->Count() > 0)
    listProperties->Buttons()->Items(0)->SetVisible(false);
  listBox_->OnExit = TNotifyEvent(this, &TkxCustomFilterControl::ListExit);
  listBox_->OnKeyDown = TKeyEvent(this, &TkxCustomFilterControl::ListKeyDown);
  listBox_->OnKeyPress = TKeyPressEvent(this, &TkxCustomFilterControl::ListKeyPress);
  listProperties->OnPopup = TNotifyEvent(this, &TkxCustomFilterControl::ListPopup);
  listProperties->OnCloseUp = TNotifyEvent(this, &TkxCustomFilterControl::ListCloseUpHandler);
  viewInfo_->AddConditionCaption = LoadResourceStringText(&SkxFilterControlAddCondition);
  nullString_ = LoadResourceStringText(&SkxFilterControlNullString);
  SetWantTabs(false);
  SetBounds(0, 0, 300, 200);
  // The control is now known to a shared object that outlives it, so the listener has to be
  // removed again before the control goes.
  GetFormatController()->AddListener(this);
  SetParentColor(false);
  SetColor(clBtnFace);
}

void TkxCustomFilterControl::BeforeDestruction() {
  GetFormatController()->RemoveListener(this);
  StopMouseTracking(this);
  TkxControl::BeforeDestruction();
}

TkxCustomFilterControl::~TkxCustomFilterControl() {
  // What BeforeDestruction did, for a control deleted without Free.
  GetFormatController()->RemoveListener(this);
  StopMouseTracking(this);
  // The event is detached before the editors are freed with editList_, otherwise an exit during
  // the teardown would call into a half-destroyed control.
  if (activeEditor_) activeEditor_->OnExit = nullptr;
  activeEditor_ = nullptr;
  if (listBox_) listBox_->Free();
  listBox_ = nullptr;
  delete rowMenu_;
  rowMenu_ = nullptr;
  if (viewInfo_) viewInfo_->Free();
  viewInfo_ = nullptr;
  // The style was given one of the element fonts, so it goes before the fonts.
  if (valueStyle_) valueStyle_->Free();
  for (TFont*& font : fonts_) {
    delete font;
    font = nullptr;
  }
  if (editList_) editList_->Free();
  // The pointers to rows are dropped before the tree that holds the rows is freed.
  hot_.Row = nullptr;
  focused_.Row = nullptr;
  rowList_.clear();
  // The rows go before the criteria, because they were built on the criteria's entries.
  if (root_) root_->Free();
  if (defaultProperties_) defaultProperties_->Free();
  if (criteria_) criteria_->Free();
}

bool TkxCustomFilterControl::IsFontStored(TkxFilterControlFont AIndex) const {
  TFont* font = fonts_[AIndex];
  TFont* controlFont = Font();
  // Name, height and character set are compared with the control's font, colour and style with the
  // element's own defaults. A value font that matches in all five is not stored; made bold, it is.
  return !SameText(font->Name(), controlFont->Name()) ||
         font->Height() != controlFont->Height() || font->Color() != kFontColors[AIndex] ||
         font->Charset() != controlFont->Charset() || font->Style() != DefaultFontStyle(AIndex);
}

TkxCustomEditProperties* TkxCustomFilterControl::GetDefaultProperties() {
  return defaultProperties_;
}

TkxFilterControlCriteriaClass TkxCustomFilterControl::GetRowsCriteriaClass() {
  return &TkxFilterControlCriteria::StaticClass();
}

void TkxCustomFilterControl::ValidateOperators(TkxFilterConditionOperators& AOperators) {
  // Without criteria the set is left as it came.
  if (criteria_ && !criteria_->SupportedLike()) {
    AOperators.Exclude(copLike);
    AOperators.Exclude(copNotLike);
  }
}

bool TkxCustomFilterControl::HasItems() {
  IkxFilterControl* link = GetFilterLink();
  return link && link->GetCount() > 0;
}

void TkxCustomFilterControl::EndUpdate() {
  --lockCount_;
  // LayoutChanged looks at the reduced count itself: going from 2 to 1 does nothing, and only the
  // step from 1 to 0 lays out.
  LayoutChanged();
}

void TkxCustomFilterControl::LayoutChanged() {
  // A request made while locked is dropped, not queued; the outermost EndUpdate makes up for it. A
  // request from within a running layout is dropped as well, which stops recursion.
  if (lockCount_ > 0 || inLayoutChanged_) return;
  inLayoutChanged_ = true;
  // With the count raised, a BeginUpdate and EndUpdate pair inside the layout ends at 1 and not at
  // 0, so it starts no second layout.
  ++lockCount_;
  try {
    DoLayoutChanged();
  } catch (...) {
    // Both guards are put back before the exception goes on, otherwise the control would not lay
    // out again.
    --lockCount_;
    inLayoutChanged_ = false;
    throw;
  }
  --lockCount_;
  inLayoutChanged_ = false;
}

// Empties the tree but keeps root_, then resets whatever could still point at a removed row. The
// criteria are not touched, so BuildRows can call this and read them afterwards.
void TkxCustomFilterControl::ClearRows() {
  root_->ClearRows();
  // The flat list is cut down at once, because its other entries belonged to the rows just
  // cleared.
  rowList_ = {root_};
  focused_ = TkxFilterControlHitInfo{};
  focused_.Row = root_;
  focused_.Kind = fhkBoolOperator;
  // The hot row may be gone.
  hot_.Row = nullptr;
  root_->BoolOperator = fboAnd;
  topRow_ = 0;
  leftOffset_ = 0;
}

void TkxCustomFilterControl::Clear() {
  BeginUpdate();
  try {
    // The rows go first, as they were made from entries that the next call removes.
    ClearRows();
    criteria_->Clear();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Walks the criteria depth first. Each new row is told its group; rowList_ is not updated here, so
// the caller has to rebuild it.
void TkxCustomFilterControl::AddGroupEntries(TkxGroupViewInfo* AGroup,
                                             TkxFilterCriteriaItemList* AList) {
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* entry = AList->Items(i);
    if (entry->IsItemList()) {
      auto* group = Create<TkxGroupViewInfo>(this, entry, AGroup);
      // IsItemList has just vouched for the type, which is what makes the static cast valid.
      AddGroupEntries(group, static_cast<TkxFilterCriteriaItemList*>(entry));
    } else {
      Create<TkxConditionViewInfo>(this, entry, AGroup);
    }
  }
}

void TkxCustomFilterControl::BuildRows() {
  BeginUpdate();
  try {
    ClearRows();
    // Has to follow ClearRows, which sets the operator back to fboAnd.
    root_->BoolOperator = criteria_->Root()->BoolOperatorKind();
    AddGroupEntries(root_, criteria_->Root());
  } catch (...) {
    // The list is rebuilt before EndUpdate, since that call may lay out. After a failure it then
    // holds the rows made so far.
    RebuildRowList();
    EndUpdate();
    throw;
  }
  RebuildRowList();
  EndUpdate();
}

// A group comes directly before its content. A root with a condition and then a group of two
// conditions gives five entries: root, condition, group and the group's two conditions.
void TkxCustomFilterControl::AddRowsTo(TkxCustomRowViewInfo* ARow) {
  rowList_.push_back(ARow);
  if (ARow->IsGroup())
    for (TkxCustomRowViewInfo* row : static_cast<TkxGroupViewInfo*>(ARow)->Rows) AddRowsTo(row);
}

void TkxCustomFilterControl::RebuildRowList() {
  // Only pointers are dropped here; the rows themselves stay in the tree under root_.
  rowList_.clear();
  AddRowsTo(root_);
}

TkxCustomRowViewInfo* TkxCustomFilterControl::FirstInvalidRow() {
  // The search follows the flat order, so with several invalid rows the uppermost one is returned.
  for (TkxCustomRowViewInfo* row : rowList_)
    if (!row->IsValid()) return row;
  return nullptr;
}

bool TkxCustomFilterControl::IsValid() { return FirstInvalidRow() == nullptr; }

// The counterpart of AddGroupEntries: it turns rows back into entries. A group without rows still
// adds its list, which then stays empty.
void TkxCustomFilterControl::AddListRows(TkxGroupViewInfo* AGroup,
                                         TkxFilterCriteriaItemList* AList) {
  for (TkxCustomRowViewInfo* row : AGroup->Rows) {
    if (row->IsGroup()) {
      auto* group = static_cast<TkxGroupViewInfo*>(row);
      // The operator is converted by its number, so the row's and the criteria's enumerations must
      // keep the same order.
      AddListRows(group,
                  AList->AddItemList(static_cast<TkxFilterBoolOperatorKind>(group->BoolOperator)));
    } else {
      static_cast<TkxConditionViewInfo*>(row)->AddToCriteria(criteria_, AList);
    }
  }
}

void TkxCustomFilterControl::BuildCriteria() {
  // An open value edit is ended before the check, so that validity is judged on the rows as they
  // stand afterwards.
  EndValueEdit(true);
  // One invalid row leaves the criteria exactly as they were, because nothing has been cleared
  // yet.
  if (!IsValid()) return;
  criteria_->BeginUpdate();
  try {
    criteria_->Clear();
    // The root's operator is set after Clear and before the entries, as AddListRows sets operators
    // only for the groups below the root.
    criteria_->Root()->SetBoolOperatorKind(
        static_cast<TkxFilterBoolOperatorKind>(root_->BoolOperator));
    AddListRows(root_, criteria_->Root());
  } catch (...) {
    criteria_->EndUpdate();
    throw;
  }
  criteria_->EndUpdate();
}

// ---------------------------------------------------------------------------
// TkxFilterControl

const TPropTable& TkxFilterControl::PublishedProperties() {
  using P = TkxFilterControl;
  // Built once, on the first call, and shared by all controls of the class.
  static const TPropInfo props[] = {
      // Before the element fonts: reading it copies its name, height and
      // character set into them, which must not undo their stored values.
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&P::ElementFontAt<fcfBoolOperator>, &P::SetElementFontAt<fcfBoolOperator>>(
          "FontBoolOperator")
          .StoredIf<&P::IsElementFontStored<fcfBoolOperator>>(),
      Published<&P::ElementFontAt<fcfItem>, &P::SetElementFontAt<fcfItem>>("FontItem")
          .StoredIf<&P::IsElementFontStored<fcfItem>>(),
      Published<&P::ElementFontAt<fcfCondition>, &P::SetElementFontAt<fcfCondition>>(
          "FontCondition")
          .StoredIf<&P::IsElementFontStored<fcfCondition>>(),
      Published<&P::ElementFontAt<fcfValue>, &P::SetElementFontAt<fcfValue>>("FontValue")
          .StoredIf<&P::IsElementFontStored<fcfValue>>(),
      Published<&P::HotTrackOnUnfocused, &P::SetHotTrackOnUnfocused>("HotTrackOnUnfocused")
          .Default(true),
      Published<&P::LinkComponent, &P::SetLinkComponent>("LinkComponent"),
      Published<&P::NullString, &P::SetNullString>("NullString").StoredIf<&P::IsNullStringStored>(),
      Published<&P::ShowLevelLines, &P::SetShowLevelLines>("ShowLevelLines").Default(true),
      Published<&P::WantTabs, &P::SetWantTabs>("WantTabs").Default(false),
      Published<&P::OnApplyFilter, &P::OnApplyFilter>("OnApplyFilter"),
      // The framework's members it publishes.
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&TControl::Anchors, &TControl::SetAnchors>("Anchors").Default(
          TAnchors{akLeft, akTop}),
      Published<&TControl::Color, &TControl::SetColor>("Color"),
      Published<&TControl::DragCursor, &TControl::SetDragCursor>("DragCursor").Default(crDrag),
      Published<&TControl::DragKind, &TControl::SetDragKind>("DragKind").Default(dkDrag),
      Published<&TControl::DragMode, &TControl::SetDragMode>("DragMode").Default(dmManual),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::HelpContext, &TControl::SetHelpContext>("HelpContext").Default(0),
      Published<&TControl::Hint, &TControl::SetHint>("Hint"),
      Published<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor").Default(false),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Default(-1),
      Published<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(false),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::OnClick, &TControl::OnClick>("OnClick"),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
      Published<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop"),
      Published<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver"),
      Published<&TControl::OnEndDock, &TControl::OnEndDock>("OnEndDock"),
      Published<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
      Published<&TWinControl::OnKeyDown, &TWinControl::OnKeyDown>("OnKeyDown"),
      Published<&TWinControl::OnKeyPress, &TWinControl::OnKeyPress>("OnKeyPress"),
      Published<&TWinControl::OnKeyUp, &TWinControl::OnKeyUp>("OnKeyUp"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TControl::OnStartDock, &TControl::OnStartDock>("OnStartDock"),
      Published<&TControl::OnStartDrag, &TControl::OnStartDrag>("OnStartDrag"),
  };
  // Joins these entries to the table of the inherited class.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

bool TkxFilterControl::IsNullStringStored() const {
  // Only a text that differs from the resource is stored, so an unchanged one follows the resource
  // of the running program.
  return NullString() != LoadResourceStringText(&SkxFilterControlNullString);
}

IkxFilterControl* TkxFilterControl::GetFilterLink() {
  void* link = nullptr;
  // The component is asked on every call and the interface is not kept. No component and a
  // component without the interface both give null.
  if (!linkComponent_ || !linkComponent_->GetInterface(IIDOf<IkxFilterControl>(), &link))
    return nullptr;
  return static_cast<IkxFilterControl*>(link);
}

void TkxFilterControl::SetLinkComponent(TComponent* Value) {
  // A component that cannot act as a filter link is ignored, and the present link stays.
  if (Value && !Supports<IkxFilterControl>(Value)) return;
  // Setting the same component again keeps its notification but still reloads the rows below, so
  // it serves as a refresh.
  if (linkComponent_ && linkComponent_ != Value) linkComponent_->RemoveFreeNotification(this);
  if (!Value) {
    linkComponent_ = nullptr;
    Clear();
    return;
  }
  linkComponent_ = Value;
  // Asks to be told when the component is freed, as linkComponent_ is a plain pointer that does
  // not keep it alive.
  linkComponent_->FreeNotification(this);
  LinkChanged();
}

void TkxFilterControl::LinkChanged() {
  IkxFilterControl* link = GetFilterLink();
  TkxFilterCriteria* linkCriteria = link ? link->GetCriteria() : nullptr;
  if (!linkCriteria) {
    Clear();
    return;
  }
  // The control works on its own copy, so editing rows leaves the link's criteria alone. The copy
  // is skipped when both are the same object.
  if (linkCriteria != Criteria()) Criteria()->Assign(linkCriteria);
  // Runs even when nothing was copied, because the rows may still show an older state of the
  // criteria.
  BuildRows();
}

KL_CLASS_IMPL(TkxFilterControlCriteriaItem)
KL_CLASS_IMPL(TkxFilterControlCriteria)
KL_CLASS_IMPL(TkxCustomFilterControl)
KL_CLASS_IMPL(TkxFilterControl)
