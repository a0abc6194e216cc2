// The dataset-bound memo on a small table of the engine: loading, typing into
// a browsed record, Escape, leaving the control, deferred loading, moving
// between records, rejected characters, the data source going away and the
// painted copy.
#include "DBLoomMemo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Bde.h"
#include "DBTables.h"
#include "DibSurface.h"
#include "MemoFixture.h"
#include "ScratchFolder.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "UIService.h"

namespace {

struct AccountRow {
  const char* name;
  const char* notes;
  int qty;
};
// The tests compare with these rows by index, so the order matters: row 0 is the current record
// after SetUp, and row 1 is what Next reaches.
const AccountRow kAccounts[] = {
    {"first", "First notes\r\nline two", 5},
    {"second", "Second notes", 7},
};

// Refuses every change of a field; records the exceptions that reach the
// application.
class TRefusal : public TObject {
  KL_CLASS(TRefusal, TObject)
 public:
  // Hooked to a field's OnChange, this makes writing the field raise.
  void Refuse(TField*) { throw Exception("refused"); }
  void Record(TObject*, Exception* E) { reached.push_back(E->Message()); }
  std::vector<AnsiString> reached;
};

// Each test gets its own database file, reached through an alias in the registry, with a table of
// the kAccounts rows standing on the first one. Memos made by Bind follow that table through src_.
// TearDown undoes this from the memos down to the alias.
class DBLoomMemoTest : public MemoFormTest {
 protected:
  void SetUp() override {
    MemoFormTest::SetUp();
    SetUIService(&ui);
    path_ = folder_ / "accounts.qxdb";
    // The process id keeps test programs running at the same time from overwriting each other's
    // alias.
    alias_ = "qxmemo" + std::to_string(GetCurrentProcessId());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias_).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the + 1.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                   static_cast<DWORD>(path_.size() + 1));
    RegCloseKey(key);
    Session()->Open();
    // The file and its table have to exist before db_ and table_ open them.
    BuildFile();
    db_ = Create<TDatabase>(nullptr);
    db_->SetDatabaseName(alias_);
    db_->SetLoginPrompt(false);
    // Has to match the password that BuildFile gives the file.
    db_->Params()->Add("PWD=memo");
    db_->Open();
    // Owned by db_, so TearDown frees the table along with it and has no line for it.
    table_ = Create<TTable>(db_);
    table_->SetDatabaseName(alias_);
    table_->SetTableName("Accounts");
    table_->Open();
    for (const AccountRow& row : kAccounts) {
      table_->Append();
      table_->FieldByName("Name")->SetAsString(row.name);
      table_->FieldByName("Notes")->SetAsString(row.notes);
      table_->FieldByName("Qty")->SetAsInteger(row.qty);
      table_->Post();
    }
    table_->First();
    src_ = Create<TDataSource>(nullptr);
    src_->SetDataSet(table_);
  }
  void TearDown() override {
    MemoFormTest::TearDown();  // the memos go with the form
    FreeAndNil(src_);
    FreeAndNil(db_);
    RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias_).c_str());
    SetUIService(nullptr);
  }

  // A word-wrapped memo on the field, as the main window's notes editor.
  TDBLoomMemo* Bind(const char* FieldName, bool AutoDisplay = true) {
    TDBLoomMemo* m = SetUpMemo(Create<TDBLoomMemo>(form), "", {}, true);
    m->SetLeftMargin(4);
    m->SetWantTabs(false);
    m->SetAutoDisplay(AutoDisplay);
    m->SetDataField(FieldName);
    m->SetDataSource(src_);
    return m;
  }
  // Gives the focus somewhere to go, so that a test can make the memo lose it. The form is shown
  // because a hidden window cannot take the focus.
  TEdit* ShowWithAnotherControl() {
    TEdit* other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(0, 200, 100, 24);
    form->Show();
    return other;
  }
  // Sends the characters straight to the memo's window, so the memo needs no focus. No WM_KEYDOWN
  // goes with them, not even for Enter or Escape. The cast to BYTE keeps characters above 127 from
  // being sign-extended.
  static void Type(TLoomMemo* M, const std::string& Chars) {
    for (char c : Chars) SendMessageA(M->Handle(), WM_CHAR, static_cast<BYTE>(c), 1);
  }
  // The shift state holds for this one message and is cleared after it. No WM_CHAR follows, as the
  // message does not pass through a message loop; a test that needs both sends both.
  static void Press(TLoomMemo* M, WORD Vk, TShiftState Shift = {}) {
    SetKeys(Shift);
    SendMessageA(M->Handle(), WM_KEYDOWN, Vk, 1);
    SetKeys({});
  }
  static std::string Text(TLoomMemo* M) { return M->GetText(); }
  // Asks through the base type. This flag follows the editing state, true while the record is
  // browsed, and is separate from the data link's flag that SetReadOnly sets on the bound memo.
  static bool InheritedReadOnly(TLoomMemo* M) { return M->ReadOnly(); }
  std::string Notes() { return table_->FieldByName("Notes")->AsString(); }

  static inline const std::string kAliases =
      "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";
  ScratchFolder folder_;
  std::string path_, alias_;
  TDatabase* db_ = nullptr;
  TTable* table_ = nullptr;
  TDataSource* src_ = nullptr;
  TScriptedUIService ui;
  TRefusal refusal;

 private:
  // Creates the file through the engine's own calls and closes it again before SetUp opens it
  // through TDatabase. The 3 passed to OdaCreateTable is the length of fields and changes with it.
  void BuildFile() {
    ASSERT_EQ(Bde::OdaCreateDatabase(path_.c_str(), "memo"), 0);
    hOdaDb db = nullptr;
    ASSERT_EQ(Bde::OdaOpenDatabase(path_.c_str(), "memo", &db), 0);
    const OdaFieldDef fields[] = {
        {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
        {"Notes", ODA_MEMO, ODA_FF_ALLOWZEROLENGTH, 0, 0},
        {"Qty", ODA_LONG, 0, 0, 0},
    };
    ASSERT_EQ(Bde::OdaCreateTable(db, "Accounts", 3, fields), 0);
    ASSERT_EQ(Bde::OdaCloseDatabase(db), 0);
  }
};

}  // namespace

TEST_F(DBLoomMemoTest, TheFirstTypedCharacterEditsTheRecordEscapeRestoresLeavingWrites) {
  TDBLoomMemo* m = Bind("Notes");
  TEdit* other = ShowWithAnotherControl();
  EXPECT_EQ(Text(m), kAccounts[0].notes);
  EXPECT_TRUE(m->TextLoaded());
  EXPECT_TRUE(InheritedReadOnly(m)) << "nothing is typed into a browsed record";
  EXPECT_EQ(reinterpret_cast<TFieldDataLink*>(m->Perform(CM_GETDATALINK, 0, 0)), m->DataLink());
  m->SetFocus();

  Type(m, "X");
  EXPECT_EQ(table_->State(), dsEdit);
  EXPECT_FALSE(InheritedReadOnly(m));
  EXPECT_EQ(Text(m), std::string("X") + kAccounts[0].notes);
  EXPECT_EQ(Notes(), kAccounts[0].notes) << "the field is written only later";

  // Escape brings back the field's text but does not cancel the edit: the table stays in dsEdit,
  // and the "!" below is typed in that same edit.
  Type(m, "\x1b");
  EXPECT_EQ(Text(m), kAccounts[0].notes);
  EXPECT_EQ(table_->State(), dsEdit);

  Press(m, VK_END, TShiftState{ssCtrl});
  Type(m, "!");
  // Losing the focus writes the text into the field. The record itself is stored by the Post that
  // follows, and Refresh then shows that the change lasted.
  other->SetFocus();
  EXPECT_EQ(Notes(), std::string(kAccounts[0].notes) + "!");
  table_->Post();
  table_->Refresh();
  EXPECT_EQ(Notes(), std::string(kAccounts[0].notes) + "!");
}

TEST_F(DBLoomMemoTest, AWriteThatRaisesKeepsTheFocusAndReachesTheCaller) {
  TDBLoomMemo* m = Bind("Notes");
  TEdit* other = ShowWithAnotherControl();
  m->SetFocus();
  Type(m, "X");
  // Hooked up after the typing, so that what is refused is the write on leaving the memo.
  table_->FieldByName("Notes")->OnChange = TFieldNotifyEvent(&refusal, &TRefusal::Refuse);
  Application->OnException = TExceptionEvent(&refusal, &TRefusal::Record);
  // The focus moves inside the window's focus message: the exception goes
  // on to the application's handler.
  other->SetFocus();
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(refusal.reached, std::vector<AnsiString>{"refused"});
  EXPECT_TRUE(m->Focused());
  EXPECT_EQ(Text(m), std::string("X") + kAccounts[0].notes) << "what was typed stays";
  // With the refusal gone, the same move of focus succeeds and writes the text that was kept.
  table_->FieldByName("Notes")->OnChange = TFieldNotifyEvent();
  other->SetFocus();
  EXPECT_EQ(Notes(), std::string("X") + kAccounts[0].notes);
  table_->Cancel();
}

TEST_F(DBLoomMemoTest, WithoutAutoDisplayTheLabelShowsUntilEnterOrADoubleClickLoads) {
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*load)(TDBLoomMemo*);
  } cases[] = {
      {"Enter", [](TDBLoomMemo* M) { Type(M, "\r"); }},
      {"a double click",
       [](TDBLoomMemo* M) { SendMessageA(M->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, 0); }},
      {"AutoDisplay turned on", [](TDBLoomMemo* M) { M->SetAutoDisplay(true); }},
  };
  for (const Case& c : cases) {
    // The pass before ended on the second record.
    table_->First();
    TDBLoomMemo* m = Bind("Notes", false);
    EXPECT_EQ(Text(m), "(Notes)") << c.name;
    EXPECT_FALSE(m->TextLoaded());
    Type(m, "ab");
    Press(m, VK_DELETE);
    EXPECT_EQ(Text(m), "(Notes)") << c.name << ": keys are swallowed";
    c.load(m);
    EXPECT_TRUE(m->TextLoaded()) << c.name;
    EXPECT_EQ(Text(m), kAccounts[0].notes) << c.name;
    // Loading the text is not an edit: the record stays browsed and there is nothing to undo.
    EXPECT_EQ(table_->State(), dsBrowse) << c.name;
    EXPECT_FALSE(m->CanUndo()) << c.name;
    // The next record shows its label again, unless AutoDisplay is now on.
    table_->Next();
    EXPECT_EQ(Text(m), m->AutoDisplay() ? kAccounts[1].notes : "(Notes)") << c.name;
    m->Free();
  }
}

TEST_F(DBLoomMemoTest, MovingToAnotherRecordLeavesNothingToUndo) {
  TDBLoomMemo* m = Bind("Notes");
  Type(m, "X");
  table_->Post();
  table_->Next();
  EXPECT_EQ(Text(m), kAccounts[1].notes);
  EXPECT_EQ(m->SelStart(), 0);
  EXPECT_FALSE(m->CanUndo());
  // Ctrl+Z is tried both as a key press and as the control character 0x1A it produces. Either one
  // could bring the first record's text into the second.
  Press(m, 'Z', TShiftState{ssCtrl});
  Type(m, "\x1a");
  EXPECT_EQ(Text(m), kAccounts[1].notes);
  EXPECT_EQ(table_->State(), dsBrowse);
  table_->First();
  EXPECT_EQ(Text(m), std::string("X") + kAccounts[0].notes);
}

TEST_F(DBLoomMemoTest, ACharacterTheFieldRejectsBeepsAndIsDropped) {
  TDBLoomMemo* m = Bind("Qty");
  EXPECT_EQ(Text(m), "5");
  // The caret goes behind the 5, so that an accepted 2 gives "52".
  Press(m, VK_END);
  Type(m, "a");
  EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukBeep).size(), 1u);
  EXPECT_EQ(Text(m), "5");
  EXPECT_EQ(table_->State(), dsBrowse);
  Type(m, "2");
  EXPECT_EQ(Text(m), "52");
  EXPECT_EQ(table_->State(), dsEdit);
  // Still the one beep from the a: the accepted digit added none.
  EXPECT_EQ(ui.RequestsOf(TScriptedUIService::ukBeep).size(), 1u);
  table_->Cancel();
  EXPECT_EQ(Text(m), "5");
}

TEST_F(DBLoomMemoTest, TheReadOnlyPropertyIsTheLinksAndRemovingTheSourceClearsIt) {
  TDBLoomMemo* m = Bind("Notes");
  m->SetReadOnly(true);
  EXPECT_TRUE(m->DataLink()->ReadOnly());
  // With the link read-only, typing does not start an edit, so the table stays in dsBrowse.
  Type(m, "X");
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(Text(m), kAccounts[0].notes);
  m->SetReadOnly(false);
  // Reads the properties by name through the type information, as streaming does, and not through
  // the methods.
  EXPECT_EQ(GetOrdProp(m, "ReadOnly"), 0);
  EXPECT_EQ(GetStrProp(m, "DataField"), "Notes");

  // Also sets src_ to null, so TearDown does not free it a second time.
  FreeAndNil(src_);
  EXPECT_EQ(m->DataSource(), nullptr);
  EXPECT_EQ(Text(m), "");
}

TEST_F(DBLoomMemoTest, APaintedCopyDrawsTheFieldsTextThroughThePaintMemo) {
  TDBLoomMemo* m = Bind("Notes");
  // The word occurs in the first record's text, so the copy has something to draw in red.
  m->Keywords()->AddKeyword("notes", 0, clNone, clRed, 0, 1, 0);
  Type(m, "typed ");  // not yet in the field: the copy shows the field
  DibSurface surface(m->Width(), m->Height());
  m->PaintTo(surface.DC(), 0, 0);
  TLoomMemo* paint = m->PaintMemo();
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(Text(paint), kAccounts[0].notes);
  EXPECT_EQ(paint->Keywords(), m->Keywords()) << "shared, not copied";
  EXPECT_EQ(paint->Parent(), nullptr);
  EXPECT_EQ(paint->Highlighter(), nullptr);
  EXPECT_EQ(paint->LeftMargin(), 4);
  // Counts pixels of exactly these colours. The bounds are low because the number depends on the
  // font; they just show that both kinds of text were drawn.
  int red = 0, dark = 0;
  for (int y = 0; y < m->Height(); ++y)
    for (int x = 0; x < m->Width(); ++x) {
      const COLORREF c = surface.At(x, y);
      red += c == RGB(255, 0, 0);
      dark += c == RGB(0, 0, 0);
    }
  EXPECT_GT(red, 20) << "the keyword in the keyword colour";
  EXPECT_GT(dark, 20) << "the rest of the text";
  // Drops the "typed " that was not posted, before the memo goes.
  table_->Cancel();
  m->Free();  // the shared lists stay the memo's own to free
}
