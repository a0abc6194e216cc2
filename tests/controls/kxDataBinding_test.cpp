/*
 * Exercises a data binding both as a relay of change notifications and as a base with default
 * answers. The first test creates a binding through its class reference, assigns recording
 * handlers and checks the order and sender of the calls that come back. The second creates one
 * with neither owner nor control and checks what it answers and that it keeps no value.
 */
#include "kxDataBinding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  std::vector<std::pair<const char*, TObject*>> calls;
  void DataChange(TObject* Sender) { calls.push_back({"DataChange", Sender}); }
  void DataSetChange(TObject* Sender) { calls.push_back({"DataSetChange", Sender}); }
  void UpdateData(TObject* Sender) { calls.push_back({"UpdateData", Sender}); }
};

TEST(DataBinding, NotificationsReachTheControlsHandlers) {
  TComponent* control = Create<TComponent>(nullptr);
  control->SetName("lbGroups");
  TkxCustomDataBindingClass cls = &TkxDataBinding::StaticClass();
  // Creation goes through the class reference, so the ClassName check below proves the class
  // actually built, not just the static type of the pointer.
  TkxCustomDataBinding* binding = cls->Create(control, control);
  EXPECT_EQ(binding->ClassName(), "TkxDataBinding");
  EXPECT_EQ(binding->Control(), control);
  EXPECT_EQ(binding->GetNamePath(), "lbGroups.TkxDataBinding");

  binding->DataChanged();  // unassigned handlers are skipped
  // A local whose address the binding's events hold; the binding is freed before this goes out of
  // scope.
  THandlers handlers;
  binding->OnDataChange = TNotifyEvent(&handlers, &THandlers::DataChange);
  binding->OnDataSetChange = TNotifyEvent(&handlers, &THandlers::DataSetChange);
  binding->OnUpdateData = TNotifyEvent(&handlers, &THandlers::UpdateData);
  binding->DataChanged();
  binding->UpdateData();
  binding->DataSetChanged();
  ASSERT_EQ(handlers.calls.size(), 3u);
  EXPECT_STREQ(handlers.calls[0].first, "DataChange");
  EXPECT_STREQ(handlers.calls[1].first, "UpdateData");
  EXPECT_STREQ(handlers.calls[2].first, "DataSetChange");
  for (auto& call : handlers.calls) EXPECT_EQ(call.second, binding);
  binding->Free();
  control->Free();
}

TEST(DataBinding, TheBaseAllowsEverythingAndHoldsNoData) {
  TkxDataBinding* binding = Create<TkxDataBinding>(nullptr, nullptr);
  EXPECT_TRUE(binding->Modify());
  EXPECT_TRUE(binding->CanPostValue());
  EXPECT_TRUE(binding->IsDataAvailable());
  EXPECT_FALSE(binding->IsDataLocked());
  EXPECT_FALSE(binding->IsReadOnly());
  EXPECT_FALSE(binding->ExecuteAction(nullptr));
  EXPECT_FALSE(binding->UpdateAction(nullptr));
  EXPECT_EQ(binding->GetDisplayKind(), 0);
  // The write is accepted but dropped: reading back gives Null, not the string.
  binding->StoreValue(Variant("Banking"));
  EXPECT_TRUE(VarIsNull(binding->GetStoredValue()));
  // These four calls have no result to compare; they only have to return with no control behind
  // the binding.
  binding->Reset();
  binding->UpdateDataSource();
  binding->EditingChanged();
  binding->ActiveChanged();
  EXPECT_EQ(binding->GetOwner(), nullptr);
  binding->Free();
}

}  // namespace
