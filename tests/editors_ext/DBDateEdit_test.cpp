// The date editor bound to the store's date columns: a Null date shows empty,
// a date shows in the editor, and Clear followed by the dataset's post
// stores Null.
#include "../editors/DBEditFixture.h"
#include "DateUtils.h"
#include "TimeCurrencyFixture.h"
#include "kxDBDateEdit.h"
#include "kxVariants.h"

using namespace time_currency_fixture;

namespace {

// Binds a date editor to a query on the store and follows a value both ways: from the field into
// the editor's date and text, and from Clear through Post back to the table. The environment class
// keeps the editor's unit initialized from the first test that needs it until the test program
// ends. The fixture opens the store after the base set-up, and NewBound joins a new editor to a
// field of one of its queries. Text is compared with the focus inside and outside the editor, as
// the two can differ.
class DBDateEditUnits : public ::testing::Environment {
 public:
  static void Ensure() {
    static bool started = false;
    // Each test's SetUp comes through here, so the flag keeps the unit from being initialized, and
    // the environment from being registered, a second time.
    if (started) return;
    started = true;
    auto* env = new DBDateEditUnits;
    // GoogleTest sets up its environments before the first test, and this runs inside one, so the
    // unit is initialized by hand. The framework owns env once it is added and calls its TearDown
    // at the end.
    env->units_.Initialize();
    ::testing::AddGlobalTestEnvironment(env);
  }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxDateEditUnit}};
};

class DBDateEditTest : public TimeCurrencyTest {
 protected:
  void SetUp() override {
    TimeCurrencyTest::SetUp();
    DBDateEditUnits::Ensure();
    store.Open();
  }
  void TearDown() override {
    // The base goes first, while the store is still open, so whatever it releases can still reach
    // its dataset.
    TimeCurrencyTest::TearDown();
    store.Close();
  }
  TkxDBDateEdit* NewBound(TDataSet* ADataSet, const AnsiString& AField) {
    auto* e = NewEdit<TkxDBDateEdit>();
    e->DataBinding()->SetDataSource(store.SourceOf(ADataSet));
    e->DataBinding()->SetDataField(AField);
    return e;
  }

  db_edit_fixture::StoreCopy store;
};

TEST_F(DBDateEditTest, ANullDateShowsEmpty) {
  // The third account has no assignment date.
  TQuery* q = store.Query("select AssignDate from Passwords where PasswordID = 3");
  ASSERT_TRUE(q->FieldByName("AssignDate")->IsNull());
  auto* edit = NewBound(q, "AssignDate");
  EXPECT_TRUE(edit->EditValue().IsNull());
  EXPECT_EQ(edit->Date(), NullDate);
  EXPECT_EQ(Text(edit), "");
  Enter(edit);
  EXPECT_EQ(Text(edit), "");
}

TEST_F(DBDateEditTest, ClearThenPostStoresNull) {
  TQuery* q =
      store.Query("select PasswordID, GroupID, AssignDate from Passwords where PasswordID = 2");
  auto* edit = NewBound(q, "AssignDate");
  EXPECT_EQ(edit->Date(), EncodeDate(2023, 6, 1));
  EXPECT_NE(Text(edit), "");
  Enter(edit);
  edit->Clear();
  // Clear alone has put the dataset into edit state; without that the Post below would have
  // nothing to store.
  EXPECT_EQ(q->State(), dsEdit);
  q->Post();
  EXPECT_TRUE(q->FieldByName("AssignDate")->IsNull());
  EXPECT_EQ(Text(edit), "");

  // A second query reads the stored row, where q could answer from its own record buffer.
  TQuery* check = store.Query("select AssignDate from Passwords where PasswordID = 2", false);
  EXPECT_TRUE(check->FieldByName("AssignDate")->IsNull());
  // Another record's date is untouched.
  TQuery* other = store.Query("select AssignDate from Passwords where PasswordID = 1", false);
  EXPECT_FALSE(other->FieldByName("AssignDate")->IsNull());
}

TEST_F(DBDateEditTest, UnfocusedShowsTheFieldsDisplayFormatOverItsDate) {
  TFormatSettings settings = SettingsWith("PM");
  // The locale's format is made to differ from the field's, so the text shows which one was used:
  // June 1, 2023 is 6/1/2023 by the locale and 2023-06-01 by the field.
  settings.ShortDateFormat = "M/d/yyyy";
  settings.DateSeparator = '/';
  ScopedLocale locale(settings);
  TQuery* q = store.Query("select AssignDate from Passwords where PasswordID = 2", false);
  static_cast<TDateTimeField*>(q->FieldByName("AssignDate"))->SetDisplayFormat("yyyy-mm-dd");
  auto* edit = NewBound(q, "AssignDate");
  Pump();
  EXPECT_TRUE(VarIsDate(edit->EditValue()));
  EXPECT_EQ(edit->Date(), EncodeDate(2023, 6, 1));
  EXPECT_EQ(Text(edit), "2023-06-01");
  Enter(edit);
  EXPECT_EQ(Text(edit), "6/1/2023");
  Leave();
  EXPECT_EQ(Text(edit), "2023-06-01");
}

TEST_F(DBDateEditTest, AnswersItsFieldDataLink) {
  TQuery* q = store.Query("select ExpireDate from Passwords where PasswordID = 1", false);
  auto* edit = NewBound(q, "ExpireDate");
  // The message result carries the link's pointer as an integer, hence the cast.
  EXPECT_EQ(edit->Perform(CM_GETDATALINK, 0, 0),
            reinterpret_cast<LRESULT>(edit->DataBinding()->DataLink()));
  EXPECT_FALSE(edit->EditValue().IsNull());
}

}  // namespace
