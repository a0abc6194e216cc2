// A data controller over a few columns, and a bound control that records
// every message and event it receives, in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestHelpers.h"
#include "kxDataController.h"

// A column of the bound control: an identifier and a caption.
class TTestColumn : public TObject {
  KL_CLASS(TTestColumn, TObject)
 public:
  TTestColumn(int AID, const AnsiString& ACaption) : ID(AID), Caption(ACaption) {}
  int ID;
  AnsiString Caption;
};

class TTestDataController : public TkxCustomDataController {
  KL_CLASS(TTestDataController, TkxCustomDataController)
 public:
  using TkxCustomDataController::TkxCustomDataController;
  TObject* GetItem(int AItemIndex) override {
    // The range check runs first, so the field list is indexed only after CheckItemRange has
    // accepted the index.
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
  int GetItemID(TObject* AItem) override {
    // The class is tested before the cast; any other object gives -1, an ID none of the fixture's
    // columns (10 to 12) uses.
    return Is<TTestColumn>(AItem) ? static_cast<TTestColumn*>(AItem)->ID : -1;
  }
  AnsiString GetItemDisplayName(int AItemIndex) override {
    // This cast is unchecked, so every item added to this controller must be a TTestColumn.
    // GetItem supplies the range check.
    return static_cast<TTestColumn*>(GetItem(AItemIndex))->Caption;
  }
};

// The bound control's side: messages and events as lines of text.
class TRecordingControl : public TObject {
  KL_CLASS(TRecordingControl, TObject)
 public:
  explicit TRecordingControl(const std::string& AName = "control") : Name(AName) {}

  // The handlers point at this control, so it must outlive the controller or be unbound from it
  // first.
  void Bind(TkxCustomDataController* dc) {
    dc->OnUpdateControl = TkxUpdateControlEvent(this, &TRecordingControl::UpdateControl);
    dc->OnDataChanged = TNotifyEvent(this, &TRecordingControl::DataChanged);
    dc->OnRecordChanged = TkxDataRecordChangedEvent(this, &TRecordingControl::RecordChanged);
    dc->OnGroupingChanged = TNotifyEvent(this, &TRecordingControl::GroupingChanged);
    dc->OnSortingChanged = TNotifyEvent(this, &TRecordingControl::SortingChanged);
  }
  // Each message adds exactly one line, chosen by the first class that matches; a move of the
  // focused row from 0 to 2 reads "focused row 0>2". An unknown class still adds "?", so an
  // unexpected message shows up in a comparison.
  void UpdateControl(TkxUpdateControlInfo* AInfo) {
    if (auto* i = Is<TkxDataChangedInfo>(AInfo) ? static_cast<TkxDataChangedInfo*>(AInfo) : nullptr)
      Add("data " + std::to_string(i->Kind) + " item " + std::to_string(i->ItemIndex) + " record " +
          std::to_string(i->RecordIndex));
    else if (Is<TkxLayoutChangedInfo>(AInfo))
      Add("layout");
    else if (auto* r = Is<TkxUpdateRecordInfo>(AInfo) ? static_cast<TkxUpdateRecordInfo*>(AInfo)
                                                      : nullptr)
      Add("update record " + std::to_string(r->RecordIndex));
    else if (auto* f = Is<TkxFocusedRowChangedInfo>(AInfo)
                           ? static_cast<TkxFocusedRowChangedInfo*>(AInfo)
                           : nullptr)
      Add("focused row " + std::to_string(f->PrevFocusedRowIndex) + ">" +
          std::to_string(f->FocusedRowIndex));
    else if (auto* g = Is<TkxFocusedRecordChangedInfo>(AInfo)
                           ? static_cast<TkxFocusedRecordChangedInfo*>(AInfo)
                           : nullptr)
      Add("focused record " + std::to_string(g->PrevFocusedRecordIndex) + ">" +
          std::to_string(g->FocusedRecordIndex));
    else if (Is<TkxSelectionChangedInfo>(AInfo))
      Add("selection");
    else if (Is<TkxSearchChangedInfo>(AInfo))
      Add("search");
    else if (Is<TkxBookmarkChangedInfo>(AInfo))
      Add("bookmark");
    else
      Add("?");
  }
  void DataChanged(TObject*) { Add("OnDataChanged"); }
  void RecordChanged(TkxCustomDataController*, int ARecordIndex, int AItemIndex) {
    Add("OnRecordChanged record " + std::to_string(ARecordIndex) + " item " +
        std::to_string(AItemIndex));
  }
  void GroupingChanged(TObject*) { Add("OnGroupingChanged"); }
  void SortingChanged(TObject*) { Add("OnSortingChanged"); }
  // Bind does not attach this one. The line carries Name, so controls that share a Log can be told
  // apart.
  void Listener(TObject*) { Add("listener " + Name); }

  // A line goes to Log when it is set and to Own otherwise, not to both. Lines reads Own alone, so
  // it misses whatever went to a shared Log.
  void Add(const std::string& s) { (Log ? Log : &Own)->push_back(s); }
  // Only the lines that start with Prefix.
  std::vector<std::string> Lines(const std::string& Prefix) const {
    std::vector<std::string> r;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; an empty Prefix keeps every line.
    for (const auto& s : Own)
      if (s.rfind(Prefix, 0) == 0) r.push_back(s);
    return r;
  }

  std::string Name;
  std::vector<std::string> Own;
  // Not owned. Pointing several controls at one vector records the order of events between them.
  std::vector<std::string>* Log = nullptr;
};

// Sets ADC's records to the names and counts of ARows, in one update.
inline void FillNamesAndCounts(TkxCustomDataController* ADC,
                               const std::vector<std::pair<const char*, int>>& ARows) {
  ADC->BeginUpdate();
  // The records must exist before SetValue can address them by index. Column 2 is left unset.
  ADC->SetRecordCount(static_cast<int>(ARows.size()));
  for (int i = 0; i < static_cast<int>(ARows.size()); ++i) {
    ADC->SetValue(i, 0, ARows[i].first);
    ADC->SetValue(i, 1, ARows[i].second);
  }
  ADC->EndUpdate();
}

// Three columns: Name (string), Count (integer), Note (string); records
// filled from a table of names and counts.
class DataControllerTest : public ::testing::Test {
 protected:
  DataControllerTest() {
    owner = Create<TComponent>(nullptr);
    dc = Create<TTestDataController>(owner);
    // The columns already exist here, because member initialisers run before the constructor body.
    // They are added before the type changes, which address them by index.
    for (TTestColumn* c : columns) dc->AddItem(c);
    dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
    dc->ChangeValueTypeClass(1, &TkxIntegerValueType::StaticClass());
    dc->ChangeValueTypeClass(2, &TkxStringValueType::StaticClass());
    control = Create<TRecordingControl>();
    // Binding comes last, so adding the items and setting their types leaves no lines in the log.
    control->Bind(dc);
  }
  ~DataControllerTest() override {
    // The controller goes first, since it refers to its owner, to the bound control and to the
    // columns.
    dc->Free();
    owner->Free();
    control->Free();
    for (TTestColumn* c : columns) c->Free();
  }

  void Fill(const std::vector<std::pair<const char*, int>>& rows) {
    FillNamesAndCounts(dc, rows);
    // Drops the lines caused by filling, so a test sees only what its own steps produce.
    control->Own.clear();
  }

  // The IDs 10 to 12 differ from the item indexes 0 to 2, so a test can notice when one is used
  // for the other.
  std::vector<TTestColumn*> columns = {Create<TTestColumn>(10, "Name"),
                                       Create<TTestColumn>(11, "Count"),
                                       Create<TTestColumn>(12, "Note")};
  TComponent* owner;
  TTestDataController* dc;
  TRecordingControl* control;
};
