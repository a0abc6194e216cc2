// The editors' settings object: defaults, read-only and editing permission
// against the provider, alignment from the provider, change batching,
// copying, the registry, and the provider's own rules.
#include <gtest/gtest.h>

#include "EditTestClasses.h"
#include "EditTestEnvironment.h"
#include "kxEditConsts.h"

namespace edit_properties_tests {

using namespace edit_test_classes;

// Exercises a properties object on its own, without an editor around it. The fixture hands out
// objects whose OnPropertiesChanged leads to one shared counter, so a test compares the count
// before and after an action to see how many notifications it caused. A provider from NewProvider
// supplies the answers the properties fall back on while a value is unassigned. Whatever the
// fixture hands out is listed in objects_ and freed in TearDown, so a test that frees such an
// object itself has to take it off the list first.
class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  void Changed(TObject* Sender) {
    ++count;
    last = Sender;
  }
  int count = 0;
  TObject* last = nullptr;
};

// A component that writes a setting of its properties while it is freed.
class TDyingOwner : public TComponent {
  KL_CLASS(TDyingOwner, TComponent)
 public:
  using TComponent::TComponent;
  // The inherited call marks the component as being destroyed, so the write after it reaches the
  // properties while their owner is already going away. The value is toggled because writing an
  // equal value notifies nobody and would prove nothing.
  void BeforeDestruction() override {
    TComponent::BeforeDestruction();
    properties->SetBeepOnError(!properties->BeepOnError());
  }
  // Not owned. It must be set before the component is freed, since BeforeDestruction uses it
  // without a null check.
  TkxCustomEditProperties* properties = nullptr;
};

class EditPropertiesTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so counter is still there if freeing an
  // object raises a change.
  void TearDown() override {
    for (TObject* o : objects_) o->Free();
  }
  TkxCustomEditProperties* NewProperties() {
    auto* p = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
    // Connected after construction, so the counter sees just what happens from here on.
    p->OnPropertiesChanged = TNotifyEvent(&counter, &TChangeCounter::Changed);
    objects_.push_back(p);
    return p;
  }
  TTestProvider* NewProvider() {
    auto* p = Create<TTestProvider>(static_cast<TPersistent*>(nullptr));
    objects_.push_back(p);
    return p;
  }
  TChangeCounter counter;
  std::vector<TObject*> objects_;
};

TEST_F(EditPropertiesTest, Defaults) {
  TkxCustomEditProperties* p = NewProperties();
  EXPECT_EQ(p->ClickKey(), 16397);
  EXPECT_EQ(p->ClearKey(), 0);
  EXPECT_TRUE(p->AutoSelect());
  EXPECT_FALSE(p->ImmediatePost());
  EXPECT_FALSE(p->BeepOnError());
  EXPECT_FALSE(p->ValidateOnEnter());
  EXPECT_TRUE(p->UseLeftAlignmentOnEditing());
  EXPECT_TRUE(p->UseMouseWheel());
  // The flag tells whether a value was ever written, GetReadOnly the value in effect. Both are
  // false here, but the next test shows them apart.
  EXPECT_FALSE(p->AssignedValues()->ReadOnly);
  EXPECT_FALSE(p->GetReadOnly());
  EXPECT_TRUE(p->CanModify());
  EXPECT_FALSE(p->IsReadOnlyStored());
  EXPECT_FALSE(p->IsAlignmentStored());
  EXPECT_EQ(p->GetSupportedOperations(), 0);
  EXPECT_EQ(counter.count, 0);
}

TEST_F(EditPropertiesTest, ReadOnlyAndCanModifyAgainstTheProvider) {
  // Three states, because leaving ReadOnly unassigned is not the same as writing false: with a
  // read-only provider the first gives true, the second false.
  enum TAssign { aNone, aTrue, aFalse };
  struct TCase {
    bool providerReadOnly;
    TAssign assign;
    bool readOnly, canModify;            // as written
    bool readOnlyReset, canModifyReset;  // after RestoreDefaults
  };
  // A written value beats the provider, and RestoreDefaults hands the decision back. In the last
  // row the provider is read-only and false is written: GetReadOnly is false and CanModify true,
  // then after the reset true and false.
  const TCase cases[] = {
      {false, aNone, false, true, false, true},  {false, aTrue, true, false, false, true},
      {false, aFalse, false, true, false, true}, {true, aNone, true, false, true, false},
      {true, aTrue, true, false, true, false},   {true, aFalse, false, true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "provider " << c.providerReadOnly << " assign " << c.assign);
    TkxCustomEditProperties* p = NewProperties();
    TTestProvider* provider = NewProvider();
    provider->readOnly = c.providerReadOnly;
    p->SetDefaultValuesProvider(provider);
    if (c.assign != aNone) p->SetReadOnly(c.assign == aTrue);
    EXPECT_EQ(p->GetReadOnly(), c.readOnly);
    EXPECT_EQ(p->CanModify(), c.canModify);
    // Being stored depends on the assignment, not on a difference from the provider: writing true
    // over a read-only provider is stored too.
    EXPECT_EQ(p->IsReadOnlyStored(), c.assign != aNone);
    p->RestoreDefaults();
    EXPECT_EQ(p->GetReadOnly(), c.readOnlyReset);
    EXPECT_EQ(p->CanModify(), c.canModifyReset);
    EXPECT_FALSE(p->IsReadOnlyStored());
  }
}

TEST_F(EditPropertiesTest, CanModifyAsksTheProviderOnlyWhenReadOnlyIsUnassigned) {
  TkxCustomEditProperties* p = NewProperties();
  TTestProvider* provider = NewProvider();
  provider->canModify = false;
  p->SetDefaultValuesProvider(provider);
  EXPECT_FALSE(p->CanModify());
  // The provider still refuses, yet an explicit false makes the properties modifiable.
  p->SetReadOnly(false);
  EXPECT_TRUE(p->CanModify());
}

TEST_F(EditPropertiesTest, AlignmentComesFromTheProviderUntilHorzIsWritten) {
  TkxCustomEditProperties* p = NewProperties();
  TTestProvider* provider = NewProvider();
  provider->alignment = taRightJustify;
  p->SetDefaultValuesProvider(provider);
  EXPECT_EQ(p->Alignment()->Horz(), taRightJustify);
  EXPECT_FALSE(p->Alignment()->IsHorzAssigned());
  EXPECT_FALSE(p->IsAlignmentStored());
  // Neither setting the provider nor reading through it counts as a change.
  EXPECT_EQ(counter.count, 0);

  // The write goes to the alignment object, which passes it on as a change of the properties.
  p->Alignment()->SetHorz(taCenter);
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(p->IsAlignmentStored());
  EXPECT_EQ(p->Alignment()->Horz(), taCenter);
  p->RestoreDefaults();
  EXPECT_EQ(p->Alignment()->Horz(), taRightJustify);
  EXPECT_FALSE(p->IsAlignmentStored());
}

TEST_F(EditPropertiesTest, UpdateLockBatchesChanges) {
  TkxCustomEditProperties* p = NewProperties();
  p->BeginUpdate();
  // The values 100 to 109 all differ from each other and from the default 0, so each write is a
  // real change that the lock has to hold back.
  for (int i = 0; i < 10; ++i) p->SetClearKey(static_cast<TShortCut>(100 + i));
  EXPECT_EQ(counter.count, 0);
  p->EndUpdate(true);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(counter.last, p);

  p->BeginUpdate();
  p->SetBeepOnError(true);
  // Passing false drops the notification but keeps the value: BeepOnError stays true, which is why
  // writing false further down counts as a change.
  p->EndUpdate(false);
  EXPECT_EQ(counter.count, 1);
  p->EndUpdate(true);  // no lock left: ignored
  EXPECT_EQ(counter.count, 1);
  EXPECT_FALSE(p->IsChangedLocked());
  p->SetBeepOnError(false);
  EXPECT_EQ(counter.count, 2);
  p->SetBeepOnError(false);  // equal: no change
  EXPECT_EQ(counter.count, 2);
}

TEST_F(EditPropertiesTest, ChangedIsDroppedWhileTheOwnerIsDestroyed) {
  auto* owner = Create<TDyingOwner>(nullptr);
  // Built directly because the owner has to be given to the constructor. It is not in objects_, so
  // the test frees it at the end.
  auto* p = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(owner));
  p->OnPropertiesChanged = TNotifyEvent(&counter, &TChangeCounter::Changed);
  owner->properties = p;
  p->SetBeepOnError(true);
  EXPECT_EQ(counter.count, 1);
  owner->Free();
  EXPECT_EQ(counter.count, 1);
  // The toggle from true to false did take place; just its notification was dropped.
  EXPECT_FALSE(p->BeepOnError());
  p->Free();
}

TEST_F(EditPropertiesTest, AssignCopiesReadOnlyOnlyWhenAssignedInTheSource) {
  TkxCustomEditProperties* source = NewProperties();
  source->SetBeepOnError(true);
  source->SetClearKey(scCtrl | 'D');
  source->SetValidateOnEnter(true);
  source->Alignment()->SetHorz(taCenter);
  source->OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);

  TkxCustomEditProperties* target = NewProperties();
  target->SetReadOnly(true);
  // Read after SetReadOnly, which notifies as well and must not be counted as part of the copy.
  const int before = counter.count;
  target->Assign(source);
  EXPECT_EQ(counter.count, before + 1);  // one change for the whole copy
  EXPECT_TRUE(target->BeepOnError());
  EXPECT_EQ(target->ClearKey(), scCtrl | 'D');
  EXPECT_TRUE(target->ValidateOnEnter());
  EXPECT_EQ(target->Alignment()->Horz(), taCenter);
  EXPECT_TRUE(target->OnChange == source->OnChange);
  // An unassigned ReadOnly in the source clears the target's own assignment instead of leaving the
  // earlier true in force.
  EXPECT_FALSE(target->IsReadOnlyStored());
  EXPECT_FALSE(target->GetReadOnly());

  // Now false is assigned in the source, so both the value and the fact that it is assigned are
  // copied.
  source->SetReadOnly(false);
  target->SetReadOnly(true);
  target->Assign(source);
  EXPECT_TRUE(target->IsReadOnlyStored());
  EXPECT_FALSE(target->GetReadOnly());
}

TEST_F(EditPropertiesTest, AssignFromAnUnrelatedClassRaisesAndChangesNothing) {
  TkxCustomEditProperties* p = NewProperties();
  p->SetBeepOnError(true);
  p->SetReadOnly(true);
  const int before = counter.count;
  auto* alignment = Create<TkxEditAlignment>(static_cast<TkxCustomEditProperties*>(nullptr));
  objects_.push_back(alignment);
  EXPECT_THROW(p->Assign(alignment), EConvertError);
  EXPECT_EQ(counter.count, before);
  EXPECT_TRUE(p->BeepOnError());
  EXPECT_TRUE(p->GetReadOnly());
  // The exception must not leave an update lock behind, or later changes would go unreported.
  EXPECT_FALSE(p->IsChangedLocked());
}

TEST_F(EditPropertiesTest, DefaultValidationTextIsReadWhenUsedAndCanBeReplaced) {
  TkxCustomEditProperties* p = NewProperties();
  AnsiString text;
  p->GetDefaultValidationErrorText(0, text);
  EXPECT_EQ(text, "Invalid input value. Use escape key to abandon changes");
  SetResStringReplacement(&SkxEditValidateErrorText, "Wrong");
  p->GetDefaultValidationErrorText(0, text);
  // The replacement applies beyond this object, so it is removed before the result is checked and
  // later tests get the original text.
  RemoveResStringReplacement(&SkxEditValidateErrorText);
  EXPECT_EQ(text, "Wrong");
}

TEST_F(EditPropertiesTest, RegistryFindsARegisteredKindByName) {
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  ASSERT_EQ(registry, GetRegisteredEditProperties());
  registry->Register(&TTestProperties::StaticClass(), "TestEdit|Represents a test editor");
  EXPECT_EQ(registry->FindByClassName("TTestProperties"), &TTestProperties::StaticClass());
  const int index = registry->GetIndexByClass(&TTestProperties::StaticClass());
  ASSERT_GE(index, 0);
  EXPECT_EQ(registry->Descriptions(index), "TestEdit|Represents a test editor");
  // The registry is shared by all callers, so the class is taken out again.
  registry->Unregister(&TTestProperties::StaticClass());
}

TEST_F(EditPropertiesTest, ThePropertiesListHoldsExactlyTheLiveObjects) {
  // Compared as a difference, since properties objects made elsewhere may be alive too.
  const std::size_t before = TkxCustomEditProperties::Instances().size();
  TkxCustomEditProperties* p = NewProperties();
  EXPECT_EQ(TkxCustomEditProperties::Instances().size(), before + 1);
  EXPECT_EQ(TkxCustomEditProperties::Instances().back(), p);
  // p was the last object added, so this takes it off the list; otherwise TearDown would free it a
  // second time.
  objects_.pop_back();
  p->Free();
  EXPECT_EQ(TkxCustomEditProperties::Instances().size(), before);
}

// ---------------------------------------------------------------------------
// The provider

TEST_F(EditPropertiesTest, ProviderDoChangedFiresOnlyAnAssignedEvent) {
  TTestProvider* provider = NewProvider();
  provider->DoChanged();  // nothing assigned: nothing happens
  EXPECT_EQ(counter.count, 0);
  provider->SetOnChanged(TNotifyEvent(&counter, &TChangeCounter::Changed));
  provider->DoChanged();
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(counter.last, provider);
}

TEST_F(EditPropertiesTest, BaseProviderAnswers) {
  auto* provider = Create<TkxCustomEditDefaultValuesProvider>(static_cast<TPersistent*>(nullptr));
  objects_.push_back(provider);
  // The answers are asked through the interface, the way properties reach a provider.
  IkxEditDefaultValuesProvider* p = provider;
  EXPECT_EQ(p->DefaultAlignment(), taLeftJustify);
  EXPECT_EQ(p->DefaultBlobKind(), 3);
  EXPECT_TRUE(p->DefaultCanModify());
  EXPECT_EQ(p->DefaultMaxLength(), 0);
  EXPECT_EQ(p->DefaultPrecision(), 15);
  EXPECT_FALSE(p->DefaultReadOnly());
  EXPECT_FALSE(p->DefaultRequired());
  EXPECT_FALSE(p->IsDisplayFormatDefined(true));
  EXPECT_TRUE(p->IsValidChar('x'));
  EXPECT_EQ(p->GetInstance(), provider);
}

TEST_F(EditPropertiesTest, FreeingAProviderClearsEveryReferenceToIt) {
  TkxCustomEditProperties* a = NewProperties();
  TkxCustomEditProperties* b = NewProperties();
  TTestProvider* provider = NewProvider();
  provider->readOnly = true;
  a->SetDefaultValuesProvider(provider);
  // b never gets the provider directly. Assign copies the reference, and this second reference has
  // to be cleared as well.
  b->Assign(a);
  EXPECT_TRUE(b->GetReadOnly());
  objects_.pop_back();
  provider->Free();
  EXPECT_EQ(a->GetDefaultValuesProvider(), nullptr);
  EXPECT_EQ(b->GetDefaultValuesProvider(), nullptr);
  // Without a provider the unassigned ReadOnly falls back to false.
  EXPECT_FALSE(b->GetReadOnly());
}

}  // namespace edit_properties_tests
