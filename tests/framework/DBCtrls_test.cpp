/*
 * Checks field data links against an in-memory people dataset by comparing the events a link
 * raises with an expected sequence. Event handlers append strings to one shared log. A test brings
 * the dataset into a state, empties the log, performs one operation and compares what was logged,
 * the dataset state and the bound field. A master-detail test looks at the link in the middle of a
 * reopening. The focus tests use real forms and edits, and need the data made before any link is
 * added.
 */
#include "DBCtrls.h"

#include <gtest/gtest.h>

#include <functional>

#include "FormsFixture.h"
#include "MemDataSet.h"
#include "StdCtrls.h"

using namespace dbtest;

namespace {

// Writes the events of a field data link into a log. OnUpdateData writes
// pendingText into the link's field, as a control writes what was typed.
class TLinkEvents : public TObject {
  KL_CLASS(TLinkEvents, TObject)
 public:
  explicit TLinkEvents(TLog* Log) : log_(Log) {}
  // Leaves log_ null, so an object made this way must not have its handlers called.
  TLinkEvents() = default;

  // The link keeps pointers to this object in its events, so this object must outlive the link.
  void Attach(TFieldDataLink* Link) {
    Link->OnDataChange = TNotifyEvent(this, &TLinkEvents::DataChange);
    Link->OnEditingChange = TNotifyEvent(this, &TLinkEvents::EditingChange);
    Link->OnUpdateData = TNotifyEvent(this, &TLinkEvents::UpdateData);
    Link->OnActiveChange = TNotifyEvent(this, &TLinkEvents::ActiveChange);
  }
  void DataChange(TObject*) { log_->push_back("DataChange"); }
  void EditingChange(TObject* Sender) {
    // Editing() goes through std::to_string, so the log reads EditingChange(1) or
    // EditingChange(0). The sender is cast unchecked: attach this handler to field data links
    // alone.
    log_->push_back("EditingChange(" +
                    std::to_string(static_cast<TFieldDataLink*>(Sender)->Editing()) + ")");
  }
  void UpdateData(TObject* Sender) {
    log_->push_back("UpdateData");
    // Needs a bound field. If the field refuses the text, the exception passes through the link to
    // whoever asked for the write, such as Post.
    static_cast<TFieldDataLink*>(Sender)->Field()->SetAsString(pendingText);
  }
  void ActiveChange(TObject*) { log_->push_back("ActiveChange"); }
  // A dataset event, not one of the link's. Sharing the log shows whether the control's value was
  // written before or after the post began.
  void BeforePost(TDataSet*) { log_->push_back("BeforePost"); }

  AnsiString pendingText = "typed";

 private:
  // Not owned; in the fixture it points to the fixture's log, which outlives the object.
  TLog* log_ = nullptr;
};

// The table of cases reaches the fixture from its lambdas, hence public.
class FieldDataLinkTest : public ::testing::Test {
 public:
  // Also called by hand to give each table case fresh objects, so it must set every pointer again.
  void SetUp() override {
    owner = Create<TComponent>(nullptr);
    ds = MakePeople(owner);
    src = Create<TDataSource>(owner);
    src->SetDataSet(ds);
    link = Create<TFieldDataLink>();
    events = Create<TLinkEvents>(&log);
    events->Attach(link);
    ds->BeforePost = TDataSetNotifyEvent(events, &TLinkEvents::BeforePost);
    // The dataset is still closed here, so the link has a name but no field until a test opens it.
    link->SetFieldName("Name");
    link->SetDataSource(src);
  }
  void TearDown() override {
    // The link goes first, while its source and dataset still exist. The events object goes last
    // because the dataset's BeforePost points to it until the owner is freed.
    link->Free();
    owner->Free();
    events->Free();
  }
  TField* Name() { return ds->FieldByName("Name"); }
  // Returns what was logged since the last call and leaves the log empty, so successive checks do
  // not see each other's events.
  TLog Take() {
    TLog result;
    result.swap(log);
    return result;
  }

  TLog log;
  TComponent* owner;
  TMemDataSet* ds;
  TDataSource* src;
  TFieldDataLink* link;
  TLinkEvents* events;
};

// Setup events are dropped before the act. In the case of Modified and then Post, the
// EditingChange(1) of the link's Edit is therefore missing from the list, which starts with
// UpdateData.
TEST_F(FieldDataLinkTest, EachOperationGivesTheLinksEvents) {
  using Step = std::function<void(FieldDataLinkTest&)>;
  auto open = [](FieldDataLinkTest& t) { t.ds->Open(); };
  auto edit = [](FieldDataLinkTest& t) {
    t.ds->Open();
    t.ds->Edit();
  };
  auto linkEdit = [](FieldDataLinkTest& t) {
    t.ds->Open();
    t.link->Edit();
  };
  auto modified = [](FieldDataLinkTest& t) {
    t.ds->Open();
    t.link->Edit();
    t.link->Modified();
  };
  struct Case {
    const char* name;
    Step setup;
    Step act;
    // Compared as a whole: an extra, missing or reordered event fails the case.
    TLog events;
    TDataSetState state;
    const char* field;  // the bound field afterwards; nullptr: none
  } cases[] = {
      {"open: the new field is shown",
       nullptr,
       open,
       {"DataChange", "ActiveChange"},
       dsBrowse,
       "Name"},
      {"scroll", open, [](auto& t) { t.ds->Next(); }, {"DataChange"}, dsBrowse, "Name"},
      {"write to its field",
       edit,
       [](auto& t) { t.Name()->SetAsString("Anna"); },
       {"DataChange"},
       dsEdit,
       "Name"},
      {"write to another field",
       edit,
       [](auto& t) { t.ds->FieldByName("Id")->SetAsInteger(9); },
       {},
       dsEdit,
       "Name"},
      {"layout change: shown again once",
       open,
       [](auto& t) { t.Name()->SetDisplayLabel("Person"); },
       {"DataChange"},
       dsBrowse,
       "Name"},
      {"a read-only field while the dataset is edited",
       edit,
       [](auto& t) {
         // The dataset was put into edit directly, yet the link had followed it: losing the right
         // to edit gives EditingChange(0) while the dataset stays in dsEdit.
         t.Name()->SetReadOnly(true);
         EXPECT_FALSE(t.link->Editing());
       },
       {"EditingChange(0)", "DataChange"},
       dsEdit,
       "Name"},
      {"another field name",
       open,
       [](auto& t) { t.link->SetFieldName("Born"); },
       {"DataChange"},
       dsBrowse,
       "Born"},
      {"Edit without AutoEdit",
       [](auto& t) {
         t.src->SetAutoEdit(false);
         t.ds->Open();
       },
       [](auto& t) { EXPECT_FALSE(t.link->Edit()); },
       {},
       dsBrowse,
       "Name"},
      {"Edit with AutoEdit",
       open,
       [](auto& t) { EXPECT_TRUE(t.link->Edit()); },
       {"EditingChange(1)", "DataChange"},
       dsEdit,
       "Name"},
      {"Edit of a read-only link",
       [](auto& t) {
         t.link->SetReadOnly(true);
         t.ds->Open();
       },
       [](auto& t) { EXPECT_FALSE(t.link->Edit()); },
       {},
       dsBrowse,
       "Name"},
      {"Edit of a read-only field",
       [](auto& t) {
         t.ds->Open();
         // Set after Open, since the field is looked up in the open dataset. The events this
         // causes are dropped with the rest of the setup.
         t.Name()->SetReadOnly(true);
       },
       [](auto& t) { EXPECT_FALSE(t.link->Edit()); },
       {},
       dsBrowse,
       "Name"},
      {"Edit of a read-only dataset",
       [](auto& t) {
         t.ds->Live = false;
         t.ds->Open();
       },
       [](auto& t) { EXPECT_FALSE(t.link->Edit()); },
       {},
       dsBrowse,
       "Name"},
      {"read-only link while the dataset is edited",
       edit,
       [](auto& t) {
         // Unlike a field turned read-only, this gives no DataChange. Edit must then refuse
         // although the dataset is already in dsEdit.
         t.link->SetReadOnly(true);
         EXPECT_FALSE(t.link->Edit());
       },
       {"EditingChange(0)"},
       dsEdit,
       "Name"},
      {"Modified, then Post: the control writes first",
       modified,
       [](auto& t) { t.ds->Post(); },
       {"UpdateData", "BeforePost", "EditingChange(0)", "DataChange"},
       dsBrowse,
       "Name"},
      {"Post without Modified",
       linkEdit,
       [](auto& t) { t.ds->Post(); },
       {"BeforePost", "EditingChange(0)", "DataChange"},
       dsBrowse,
       "Name"},
      {"UpdateRecord without Modified",
       linkEdit,
       [](auto& t) { t.link->UpdateRecord(); },
       {},
       dsEdit,
       "Name"},
      {"Reset drops the mark",
       modified,
       [](auto& t) {
         // Reset itself reports the DataChange. The UpdateRecord after it must add no UpdateData,
         // which shows that the mark is gone.
         t.link->Reset();
         t.link->UpdateRecord();
       },
       {"DataChange"},
       dsEdit,
       "Name"},
      {"close",
       open,
       [](auto& t) { t.ds->Close(); },
       {"DataChange", "ActiveChange"},
       dsInactive,
       nullptr},
      {"close while editing",
       linkEdit,
       [](auto& t) { t.ds->Close(); },
       {"EditingChange(0)", "DataChange", "ActiveChange"},
       dsInactive,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once, so the objects are freed before new ones are
    // made. The last case's objects are left to the framework's own TearDown.
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    Take();
    c.act(*this);
    EXPECT_EQ(Take(), c.events);
    EXPECT_EQ(ds->State(), c.state);
    // The lookup is skipped for cases that end closed, where the link must hold no field.
    EXPECT_EQ(link->Field(), c.field ? ds->FieldByName(c.field) : nullptr);
  }
}

TEST_F(FieldDataLinkTest, TheControlsValueIsWrittenOnceAndAFailedWriteKeepsTheMark) {
  // Fixes the date order for the test, so that 3/4/2001 below reads as 4 March whatever the
  // machine's settings.
  TScopedFormatSettings us{TFormatSettings()};
  ds->Open();
  link->Edit();
  link->Modified();
  events->pendingText = "Annie";
  Take();
  link->UpdateRecord();
  EXPECT_EQ(Take(), TLog{"UpdateData"});  // its own write is not reported back
  EXPECT_EQ(Name()->AsString(), "Annie");
  link->UpdateRecord();  // the mark went with the write
  EXPECT_TRUE(Take().empty());

  // A value the field refuses: the mark stays, so the value is asked for again.
  link->SetFieldName("Born");
  Take();
  link->Modified();
  events->pendingText = "not a date";
  // The exception from the field leaves through Post before BeforePost is raised, and the dataset
  // stays in edit.
  EXPECT_THROW(ds->Post(), Exception);
  EXPECT_EQ(ds->State(), dsEdit);
  events->pendingText = "3/4/2001";
  ds->Post();
  // The log was not emptied between the two posts: the first UpdateData belongs to the refused
  // value, the second to the accepted one.
  EXPECT_EQ(Take(),
            (TLog{"UpdateData", "UpdateData", "BeforePost", "EditingChange(0)", "DataChange"}));
  EXPECT_EQ(ds->FieldByName("Born")->AsDateTime(), EncodeDate(2001, 3, 4));
}

TEST_F(FieldDataLinkTest, AMissingFieldRaisesNamingTheControl) {
  auto* memo = Create<TComponent>(owner);
  memo->SetName("Memo1");
  struct Case {
    const char* name;
    TComponent* control;
    bool openFirst;
    const char* message;
  } cases[] = {
      {"set on an open dataset", memo, true, "Memo1: Field 'Missing' not found"},
      {"a closed dataset opens", memo, false, "Memo1: Field 'Missing' not found"},
      {"no control: the dataset is named", nullptr, true, "People: Field 'Missing' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing first lets the valid name be set without a lookup, and undoes what the previous case
    // left behind.
    ds->Close();
    link->SetFieldName("Name");
    link->SetControl(c.control);
    if (c.openFirst) {
      ds->Open();
      // Proves a field was bound before, so that the null check below means it was let go.
      ASSERT_EQ(link->Field(), Name());
      ExpectRaises([&] { link->SetFieldName("Missing"); }, c.message);
    } else {
      // On a closed dataset a wrong name is accepted silently; the error comes with Open.
      link->SetFieldName("Missing");
      ExpectRaises([&] { ds->Open(); }, c.message);
    }
    // Nothing of the old name stays bound.
    EXPECT_EQ(link->Field(), nullptr);
    // The rejected name is kept even though the call raised.
    EXPECT_EQ(link->FieldName(), "Missing");
  }
}

TEST_F(FieldDataLinkTest, GetFieldPropertyAndRightToLeftAlignment) {
  auto* memo = Create<TComponent>(owner);
  memo->SetName("Memo1");
  ds->Open();
  // The lookup ignores case: "name" finds the field Name.
  EXPECT_EQ(GetFieldProperty(ds, memo, "name"), Name());
  ExpectRaises([&] { GetFieldProperty(ds, memo, "Missing"); }, "Memo1: Field 'Missing' not found");
  // A null dataset gives the same error as an unknown field.
  ExpectRaises([&] { GetFieldProperty(nullptr, memo, "Name"); }, "Memo1: Field 'Name' not found");
  auto* edit = Create<TEdit>(owner);
  EXPECT_FALSE(DBUseRightToLeftAlignment(edit, Name()));
  EXPECT_FALSE(DBUseRightToLeftAlignment(nullptr, nullptr));
}

// A detail dataset reopened by its master with the controls disabled frees
// the fields its links were bound to; the links hear of it only at the end.
TEST(FieldDataLinkMasterDetail, AFieldFreedUnheardIsNotHandedOut) {
  TComponent* owner = Create<TComponent>(nullptr);
  TMemDataSet* master = MakePeople(owner);
  auto* masterSource = Create<TDataSource>(owner);
  masterSource->SetDataSet(master);
  auto* detail = Create<TMemDataSet>(owner);
  detail->Columns = {{"PetId", ftInteger}, {"Id", ftInteger}, {"Pet", ftString, 10}};
  detail->AddRow({Variant(1), Variant(1), Variant("cat")});
  detail->AddRow({Variant(2), Variant(2), Variant("dog")});
  // Ties the detail rows to the master's current record: cat (Id 1) shows first, dog (Id 2) after
  // the master moves on.
  detail->DetailField = "Id";
  detail->SetDataSource(masterSource);
  auto* detailSource = Create<TDataSource>(owner);
  detailSource->SetDataSet(detail);
  TLog log;
  auto* events = Create<TLinkEvents>(&log);
  auto* link = Create<TFieldDataLink>();
  events->Attach(link);
  link->SetFieldName("Pet");
  link->SetDataSource(detailSource);
  master->Open();
  detail->Open();
  EXPECT_EQ(link->Field()->AsString(), "cat");

  struct TSeen : TObject {
    TFieldDataLink* link;
    std::vector<TField*> fields;
    // Asks the link for its field during the reopening, when the old field is gone and the link
    // has not yet heard of the new one.
    void AfterOpen(TDataSet*) { fields.push_back(link->Field()); }
  } seen;
  seen.link = link;
  // Set after the first opening, so the list holds what the reopening alone produced.
  detail->AfterOpen = TDataSetNotifyEvent(&seen, &TSeen::AfterOpen);
  log.clear();
  master->Next();
  // One entry, and it is null: the detail was reopened once and the link did not return the freed
  // field.
  EXPECT_EQ(seen.fields, std::vector<TField*>{nullptr});
  EXPECT_EQ(link->Field(), detail->FieldByName("Pet"));
  EXPECT_EQ(link->Field()->AsString(), "dog");
  EXPECT_EQ(log, TLog{"DataChange"});

  // Here the events object is attached to the link alone, so it may go before the owner.
  link->Free();
  events->Free();
  owner->Free();
}

// ---------------------------------------------------------------------------
// Focus requests

class FieldDataLinkFocus : public FormsTest {
 protected:
  // Links go before the controls and the data source they refer to. The owner is null if a test
  // made no data.
  void TearDown() override {
    for (TFieldDataLink* l : links) l->Free();
    for (TForm* f : forms) f->Free();
    if (owner) owner->Free();
    FormsTest::TearDown();
  }
  TEdit* AddEdit(TForm* form) {
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    return edit;
  }
  TFieldDataLink* AddLink(TComponent* control, const char* field) {
    auto* l = Create<TFieldDataLink>();
    l->SetControl(control);
    l->SetFieldName(field);
    // Connected last, when control and name are already set, because the dataset is open and the
    // field is bound at once. MakeData must have run before.
    l->SetDataSource(src);
    links.push_back(l);
    return l;
  }
  void MakeData() {
    owner = Create<TComponent>(nullptr);
    ds = MakePeople(owner);
    src = Create<TDataSource>(owner);
    src->SetDataSet(ds);
    ds->Open();
  }

  TComponent* owner = nullptr;
  TMemDataSet* ds = nullptr;
  TDataSource* src = nullptr;
  std::vector<TFieldDataLink*> links;
  std::vector<TForm*> forms;
};

TEST_F(FieldDataLinkFocus, TheFirstLinkThatCanFocusTakesTheRequest) {
  MakeData();
  auto* shown = Create<TForm>(nullptr);
  forms.push_back(shown);
  auto* hidden = Create<TForm>(nullptr);
  forms.push_back(hidden);
  TEdit* other = AddEdit(shown);
  TEdit* second = AddEdit(shown);
  TEdit* first = AddEdit(shown);
  TEdit* unseen = AddEdit(hidden);
  shown->Show();
  // The focus starts on an edit that must not win, here and before each later request, so finding
  // it on first proves that it moved.
  other->SetFocus();
  Pump();

  // Links hear the request last connected first: first, then second.
  AddLink(second, "Name");
  AddLink(first, "Name");
  // Connected last and so asked first, but bound to Born: it must let a request for Name pass.
  AddLink(other, "Born");
  TField* name = ds->FieldByName("Name");
  name->FocusControl();
  Pump();
  EXPECT_EQ(shown->ActiveControl(), first);
  EXPECT_EQ(GetFocus(), first->WindowHandle());

  // A link whose control cannot take the focus leaves the request to the others.
  other->SetFocus();
  // This link is now asked before the others, but its form was never shown.
  AddLink(unseen, "Name");
  name->FocusControl();
  Pump();
  EXPECT_EQ(shown->ActiveControl(), first);

  // A control that is no window control cannot take it either.
  other->SetFocus();
  AddLink(owner, "Name");
  name->FocusControl();
  // Checked without pumping messages: the active control changes within the call.
  EXPECT_EQ(shown->ActiveControl(), first);

  // A required field left empty is focused when the record is posted.
  other->SetFocus();
  name->SetRequired(true);
  ds->Edit();
  // Post must raise for the empty required field and still move the focus from other to first.
  name->Clear();
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(shown->ActiveControl(), first);
  // Ends the edit that the refused post left open.
  ds->Cancel();
}

}  // namespace
