// Data fields and their reference chains, the base data provider and a custom
// data source behind a controller.
#include "kxDataProvider.h"

#include <map>

#include "DataControllerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// A reference makes a field share the value definition of the field it refers to. The chain must
// not close into a ring, and it is shortened to its end when it is set.
TEST_F(DataControllerTest, ReferenceCyclesAreRefused) {
  TkxCustomDataField* a = dc->GetItemField(0);
  TkxCustomDataField* b = dc->GetItemField(2);
  b->SetReferenceField(a);
  EXPECT_EQ(a, b->ReferenceField());
  EXPECT_EQ(a->GetValueDef(), b->GetValueDef());
  // This would close the ring a, b, a. It is refused without an error: a keeps no reference and
  // still has its own value definition.
  a->SetReferenceField(b);
  EXPECT_EQ(nullptr, a->ReferenceField());
  EXPECT_NE(nullptr, a->GetValueDef());
  // A chain is followed to its end: c refers to a, not to b.
  TkxCustomDataField* c = dc->GetItemField(1);
  c->SetReferenceField(b);
  EXPECT_EQ(a, c->ReferenceField());
  EXPECT_EQ(&TkxStringValueType::StaticClass(), c->GetValueTypeClass());
  // A referring field ignores its own type and text settings.
  c->SetValueTypeClass(&TkxIntegerValueType::StaticClass());
  // The type just set has no effect while c refers to a; the string type of a still answers.
  EXPECT_EQ(&TkxStringValueType::StaticClass(), c->GetValueTypeClass());
}

// Both other fields read the name's values when the name field goes. The first of them inherits
// the value definition with its stored values, and the second is pointed at the heir.
TEST_F(DataControllerTest, FreeingAReferencedFieldKeepsTheValues) {
  Fill({{"a", 1}, {"b", 2}});
  TkxCustomDataField* name = dc->GetItemField(0);
  dc->GetItemField(1)->SetReferenceField(name);
  dc->GetItemField(2)->SetReferenceField(name);
  EXPECT_EQ("b", VarToStr(dc->GetValue(1, 2)));
  dc->RemoveItem(columns[0]);
  ASSERT_EQ(2, dc->GetItemCount());
  TkxCustomDataField* heir = dc->GetItemField(0);
  EXPECT_EQ(nullptr, heir->ReferenceField());
  EXPECT_EQ(heir, dc->GetItemField(1)->ReferenceField());
  // The definition's link back to its field has to move to the heir, because code such as the list
  // reader below finds the field through that link.
  EXPECT_EQ(heir, heir->GetValueDef()->LinkObject());
  EXPECT_EQ("a", VarToStr(dc->GetValue(0, 0)));
  EXPECT_EQ("b", VarToStr(dc->GetValue(1, 1)));
}

// The internal field is made first and gets the place after the three items. Adding an item then
// puts that item at 3 and moves the internal field to 4, so item indexes stay a closed range from
// 0.
TEST_F(DataControllerTest, ItemFieldsStayBeforeInternalFields) {
  TkxCustomDataField* internal = dc->CreateInternalField();
  TTestColumn* extra = Create<TTestColumn>(13, "Extra");
  dc->AddItem(extra);
  EXPECT_EQ(4, dc->GetItemCount());
  EXPECT_EQ(1, dc->Fields()->InternalCount());
  EXPECT_EQ(3, dc->Fields()->FieldByItem(extra)->Index());
  EXPECT_EQ(4, internal->Index());
  EXPECT_EQ(extra, dc->GetItem(3));
  // A field with index 4 exists, but it is internal, so asking for it as an item is out of range.
  EXPECT_EQ("ItemIndex out of range",
            MessageOf<EkxInvalidDataControllerOperation>([&] { dc->GetItemField(4); }));
  dc->RemoveItem(extra);
  extra->Free();
}

TEST_F(DataControllerTest, BaseProviderAnswers) {
  TkxCustomDataProvider* p = dc->Provider();
  EXPECT_FALSE(p->IsDataSourceOpen());
  EXPECT_FALSE(p->IsActive());
  EXPECT_FALSE(p->IsGridMode());
  // Being at the beginning and the end at once is how a source without records answers.
  EXPECT_TRUE(p->IsBOF());
  EXPECT_TRUE(p->IsEOF());
  EXPECT_EQ(NoEditingRecord, p->EditingRecordIndex());
  EXPECT_EQ(-1, p->InsertedRecordIndex());
  EXPECT_EQ(-1, p->AppendRecord());
  EXPECT_TRUE(p->GetValue(0, dc->GetItemField(0)).IsNull());
  EXPECT_EQ("", p->GetDisplayText(0, dc->GetItemField(0)));
  EXPECT_TRUE(p->GetRecordId(0).IsNull());
  // Deleting depends on there being records: refused while the controller is empty, allowed after
  // one is filled in.
  EXPECT_FALSE(p->CanDelete());
  Fill({{"a", 1}});
  EXPECT_TRUE(p->CanDelete());
  p->Freeze();
  control->Own.clear();
  p->DataChanged(dckAll, -1, -1);  // frozen: the controller hears nothing
  EXPECT_TRUE(control->Own.empty());
  p->Unfreeze();
  p->DataChanged(dckAll, -1, -1);
  // Exactly one message is expected, so the change reported while frozen is dropped and not
  // replayed by Unfreeze.
  EXPECT_EQ(Lines{"data 4 item -1 record -1"}, control->Lines("data"));
}

TEST_F(DataControllerTest, InsertEditCancelRestoresValues) {
  Fill({{"a", 1}, {"b", 2}});
  dc->ChangeFocusedRowIndex(1);
  dc->Edit();
  dc->SetEditValue(0, "changed", 0);
  dc->SetValue(1, 1, 99);
  dc->Cancel();
  EXPECT_FALSE(dc->IsEditing());
  EXPECT_EQ("b", VarToStr(dc->GetValue(1, 0)));
  EXPECT_EQ(2, dc->GetValue(1, 1).AsInteger());
  // A new record nobody changed goes again on post.
  dc->Append();
  EXPECT_EQ(3, dc->GetRecordCount());
  // The state holds the insert flag without the modified one, and that is why Post removes the
  // record instead of keeping it.
  EXPECT_EQ(dceInsert, dc->GetEditState());
  dc->Post();
  EXPECT_EQ(2, dc->GetRecordCount());
  EXPECT_FALSE(dc->IsEditing());
}

// Records kept by the source under stable handles.
class TTestSource : public TkxCustomDataSource {
  KL_CLASS(TTestSource, TkxCustomDataSource)
 public:
  // Handles are counted up from 101 and not used again after a delete. The row gets three Nulls,
  // one for each item of the fixture.
  TRecordHandle AppendRecord() override {
    rows[++last] = std::vector<Variant>(3, Null());
    return last;
  }
  void DeleteRecord(TRecordHandle AHandle) override { rows.erase(AHandle); }
  // The item handle is used as the index into the row. An unknown record handle or item index
  // raises out_of_range from at().
  Variant GetValue(TRecordHandle AHandle, TItemHandle AItemHandle) override {
    return rows.at(AHandle).at(AItemHandle);
  }
  void SetValue(TRecordHandle AHandle, TItemHandle AItemHandle, const Variant& AValue) override {
    rows.at(AHandle).at(AItemHandle) = AValue;
  }
  // The map runs in ascending handle order, so record 0 has handle 101 and record 1 has 102. The
  // test relies on this order.
  void LoadRecordHandles() override {
    for (auto& [handle, row] : rows) AddRecordHandle(handle);
  }
  std::map<TRecordHandle, std::vector<Variant>> rows;
  TRecordHandle last = 100;
};

TEST_F(DataControllerTest, CustomDataSourceSuppliesTheRecords) {
  TTestSource* source = Create<TTestSource>();
  // The rows are put in before the source is attached, so no controller hears of them; attaching
  // the source loads them.
  source->SetValue(source->AppendRecord(), 0, "first");
  source->SetValue(source->AppendRecord(), 0, "second");
  dc->Provider()->SetCustomDataSource(source);
  EXPECT_EQ(dc->Provider(), source->OwnerProvider());
  EXPECT_TRUE(dc->IsProviderMode());
  ASSERT_NE(nullptr, dc->KeyDataField());
  // The key field holds the record handles' place among the fields but is internal, so the item
  // count stays at 3.
  EXPECT_TRUE(dc->KeyDataField()->IsInternal());
  EXPECT_EQ(3, dc->GetItemCount());
  ASSERT_EQ(2, dc->GetRecordCount());
  EXPECT_EQ("second", VarToStr(dc->GetValue(1, 0)));
  EXPECT_EQ(102, source->GetRecordHandle(1));

  control->Own.clear();
  dc->SetValue(0, 0, "changed");
  // In provider mode a value set on the controller is written through to the source, here to the
  // row under handle 101.
  EXPECT_EQ("changed", VarToStr(source->rows[101][0]));
  EXPECT_EQ(Lines{"data 0 item 0 record 0"}, control->Lines("data"));

  // A record the source appends is the controller's once the source reports it.
  EXPECT_EQ(-1, dc->AppendRecord());
  // The append above already added a row to the source, but the controller still counts two
  // records. This report makes it load the handles again and find three.
  dc->Provider()->DataChanged(dckAll, -1, -1);
  EXPECT_EQ(3, dc->GetRecordCount());

  dc->DeleteRecord(0);
  EXPECT_EQ(0u, source->rows.count(101));

  // Freeing the source detaches it from the provider. The controller leaves provider mode and
  // loses the key field and its records.
  source->Free();
  EXPECT_FALSE(dc->IsProviderMode());
  EXPECT_EQ(nullptr, dc->KeyDataField());
  EXPECT_EQ(0, dc->GetRecordCount());
}

// A provider over a table of rows, read record by record through its reader.
class TListProvider : public TkxCustomDataProvider {
  KL_CLASS(TListProvider, TkxCustomDataProvider)
 public:
  using TkxCustomDataProvider::TkxCustomDataProvider;
  // IsEOF reads through Rows without a check, so the provider must not be walked while it is
  // inactive.
  bool IsActive() override { return Rows != nullptr; }
  bool IsEOF() override { return Position >= Rows->size(); }
  void First() override {
    TkxCustomDataProvider::First();
    Position = 0;
  }
  void Next() override { ++Position; }
  TkxValueDefReaderClass GetValueDefReaderClass() override;

  const std::vector<std::vector<Variant>>* Rows = nullptr;
  std::size_t Position = 0;
};

class TListReader : public TkxValueDefReader {
  KL_CLASS(TListReader, TkxValueDefReader)
 public:
  // The reader keeps no state: it goes from the value definition to its field, then to the
  // controller's provider, and reads the row at the current position. The field's index is the
  // column, so the rows must be laid out in item order.
  Variant GetValue(TkxValueDef* AValueDef) override {
    auto* field = static_cast<TkxCustomDataField*>(AValueDef->LinkObject());
    auto* provider = static_cast<TListProvider*>(field->DataController()->Provider());
    return (*provider->Rows)[provider->Position][field->Index()];
  }
};

// Defined after the reader because it needs that class complete, while the reader in turn needs
// the complete provider.
TkxValueDefReaderClass TListProvider::GetValueDefReaderClass() {
  return &TListReader::StaticClass();
}

class TListController : public TTestDataController {
  KL_CLASS(TListController, TTestDataController)
 public:
  using TTestDataController::TTestDataController;
  // The controller creates its provider from this class, which makes the casts to TListProvider
  // valid.
  TkxCustomDataProviderClass GetDataProviderClass() override {
    return &TListProvider::StaticClass();
  }
};

TEST(DataControllerLoading, StructureUpdateLoadsFromTheProvider) {
  TComponent* owner = Create<TComponent>(nullptr);
  TListController* dc = Create<TListController>(owner);
  TTestColumn* name = Create<TTestColumn>(1, "Name");
  TTestColumn* count = Create<TTestColumn>(2, "Count");
  dc->AddItem(name);
  dc->AddItem(count);
  dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
  dc->ChangeValueTypeClass(1, &TkxIntegerValueType::StaticClass());
  TRecordingControl* control = Create<TRecordingControl>();
  control->Bind(dc);
  auto* provider = static_cast<TListProvider*>(dc->Provider());
  std::vector<std::vector<Variant>> rows = {{"a", 1}, {"b", 2}, {"c", 3}};
  // The provider keeps a pointer, not a copy, so the rows must outlive its use, and a change to
  // them shows at the next structure update.
  provider->Rows = &rows;
  dc->UpdateStructure();
  ASSERT_EQ(3, dc->GetRecordCount());
  EXPECT_EQ("c", VarToStr(dc->GetValue(2, 0)));
  EXPECT_EQ(2, dc->GetValue(1, 1).AsInteger());
  EXPECT_EQ(Lines{"data 4 item -1 record -1"}, control->Lines("data"));
  EXPECT_EQ(Lines{"OnDataChanged"}, control->Lines("OnDataChanged"));
  EXPECT_FALSE(dc->StructureReady());
  // The freezes made during the load have to be balanced, otherwise later changes from the
  // provider would go unheard.
  EXPECT_EQ(0, provider->FreezeCount());

  // While the owner loads, the reload's data change waits for Loaded.
  rows.pop_back();
  control->Own.clear();
  owner->IncludeState(csLoading);
  dc->UpdateStructure();
  // The records are reloaded at once even while the owner loads; it is the OnDataChanged event
  // that is held back.
  EXPECT_EQ(2, dc->GetRecordCount());
  EXPECT_TRUE(control->Lines("OnDataChanged").empty());
  owner->ExcludeState(csLoading);
  dc->Loaded();
  EXPECT_EQ(Lines{"OnDataChanged"}, control->Lines("OnDataChanged"));

  // The controller goes first, while its owner, the control that listens to it and the columns it
  // refers to still exist.
  dc->Free();
  owner->Free();
  control->Free();
  name->Free();
  count->Free();
}

}  // namespace
