// The export wizard on the fixture database with a third level of groups:
// the group tree and its ticks, the refusals of Next, the preview with its
// masked passwords and count, the proposed path, and the files Finish writes
// with the settings it keeps; and the main window's Export command.
#include "ExportWizard.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DibSurface.h"
#include "ImportText.h"
#include "KeyTyping.h"
#include "KlTreeView.h"
#include "ModalHideWatch.h"
#include "ModalScript.h"
#include "Settings.h"
#include "TreeCheckClick.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableRowViewInfo.h"

namespace {

// The statement is compared as one whole string, spacing included, and the group numbers go into
// the In (...) list just as they are handed over. The preview test compares the open query with
// this same function, so a change of the wording has to pass here first.
TEST(ExportWizardTextTest, TheStatementForTwoGroups) {
  EXPECT_EQ(ExportStatement("3,7"),
            "SELECT Groups.Name, Groups.GroupID,Passwords.PasswordID, Passwords.Description,  "
            "Passwords.Password, Passwords.ID, Passwords.ID2, Passwords.ExpireDate, "
            "Passwords.AssignDate, Passwords.URL, Passwords.URL2, Passwords.Email,Passwords.Notes "
            "FROM Groups INNER JOIN Passwords ON Groups.GroupID = Passwords.GroupID  WHERE "
            "(((Groups.GroupID) In (3,7)))ORDER BY Groups.Name, Passwords.Description");
}

// The singular ends in a space, which makes " 1 record " as long as " 2 records". The tests that
// read the status bar expect exactly these strings, blanks included.
TEST(ExportWizardTextTest, TheRecordCount) {
  EXPECT_EQ(ExportRecordCountText(0), " 0 records");
  EXPECT_EQ(ExportRecordCountText(1), " 1 record ");
  EXPECT_EQ(ExportRecordCountText(2), " 2 records");
  EXPECT_EQ(ExportRecordCountText(1234), " 1234 records");
}

TEST(ExportWizardTextTest, ThePathTakesTheFormatsExtension) {
  struct Case {
    const char* Path;
    TExportFormat Format;
    const char* Expected;
  };
  // An empty path stays empty and a name without an extension gets one added. Otherwise what
  // follows the last dot is replaced: "list.old.txt" becomes "list.old.xml", with its first dot
  // and the one in the folder "x.y" untouched. "a.XLS" shows that an extension differing in case
  // alone is rewritten as well.
  const Case cases[] = {
      {"", efExcel, ""},
      {"C:\\x\\passwords.xls", efExcel, "C:\\x\\passwords.xls"},
      {"C:\\x\\passwords.xls", efXML, "C:\\x\\passwords.xml"},
      {"C:\\x\\passwords.xml", efText, "C:\\x\\passwords.txt"},
      {"a.XLS", efExcel, "a.xls"},
      {"C:\\x\\list", efText, "C:\\x\\list.txt"},
      {"C:\\x.y\\list.old.txt", efXML, "C:\\x.y\\list.old.xml"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExportPathForFormat(c.Path, c.Format), c.Expected) << c.Path << " " << c.Format;
}

// Drives the real wizard through its own controls and reads the results back from the tree, the
// status bar, the settings file and the exported files. A wizard made here belongs to Application,
// so it lives until it is closed, freed by the test or cleared away in TearDown.
class ExportWizardTest : public AppWindowTest {
 protected:
  // Frees the wizards a test left behind before the base class takes down its own part. The loop
  // counts down because a freed form drops out of Screen's list and the later ones move up;
  // counting up would skip a form.
  void TearDown() override {
    for (int i = Screen->CustomFormCount() - 1; i >= 0; --i)
      if (auto* form = dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i))) form->Free();
    AppWindowTest::TearDown();
  }
  // The name is placed between single quotes as it stands, so it must not hold one itself, and it
  // should belong to one group alone.
  static int GroupID(const std::string& Name) {
    return Number("select GroupID from Groups where Name = '" + Name + "'");
  }
  // An empty Parent makes a top-level group, stored with parent 0. A named parent must already be
  // in the table, as its number is looked up first.
  static void AddGroup(const std::string& Name, const std::string& Parent) {
    const int parent = Parent.empty() ? 0 : GroupID(Parent);
    Exec("insert into Groups (Name, Parent) values ('" + Name + "', " + std::to_string(parent) +
         ")");
  }
  // The fixture with Archive (top level, made last), Audit (in Work, before
  // Bank by name) and Cards (in Bank): three levels.
  void OpenThreeLevels() {
    OpenFixture();
    // Archive gets its number after the fixture's groups yet must come first in the tree, and
    // Audit likewise before Bank. A tree ordered by number instead of by name would therefore fail
    // the tests.
    AddGroup("Archive", "");
    AddGroup("Audit", "Work");
    AddGroup("Cards", "Bank");
  }
  // The wizard is shown without a modal loop, so the test keeps control and can work the pages
  // step by step. Waiting messages are handled before it returns, so the window has settled when
  // the test looks at it.
  TfrmExportCx* ShowWizard() {
    TfrmExportCx* w = Create<TfrmExportCx>(Application);
    w->Show();
    Application->ProcessMessages();
    return w;
  }
  // Gives the first item with that text. ADD_FAILURE is used because a fatal assertion cannot
  // stand in a function that returns a value; the caller then gets null.
  static TKlTreeItem* Item(TfrmExportCx* W, const char* Name) {
    TKlTreeItems* items = W->Tree->Items();
    for (int i = 0; i < items->GetCount(); ++i)
      if (WideStringToString(items->GetItem(i)->GetText()) == Name) return items->GetItem(i);
    ADD_FAILURE() << "no item " << Name;
    return nullptr;
  }
  // The names of the ticked items, in the tree's order.
  static std::string Ticked(TfrmExportCx* W) {
    // The names are joined by single spaces with none at the ends, so a tree without ticks gives
    // an empty string.
    std::string r;
    TKlTreeItems* items = W->Tree->Items();
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetItem(i)->GetChecked())
        r += (r.empty() ? "" : " ") + WideStringToString(items->GetItem(i)->GetText());
    return r;
  }
  // A user's click on the item's check box, with real mouse messages.
  static void ClickBox(TfrmExportCx* W, TKlTreeItem* Item) { ClickTreeCheckBox(W->Tree, Item); }
  static std::string Status(TfrmExportCx* W) { return W->SB->Panels()->Items(0)->Text().c_str(); }
  // Click() runs the button's handler directly, without mouse or focus. Posted messages are
  // handled before the caller checks the page, or it could see a half-finished change.
  static void Next(TfrmExportCx* W) {
    W->cmdNext->Click();
    Application->ProcessMessages();
  }
  static void Back(TfrmExportCx* W) {
    W->cmdBack->Click();
    Application->ProcessMessages();
  }
  static std::string IniValue(const char* Key) {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Export", Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // Empty parts are kept: "a,,b" split by "," gives "a", "" and "b", and a text without the
  // separator comes back as one part. By must not be empty, since an empty text is found at once
  // and the position would not move on.
  static std::vector<std::string> Split(const std::string& Text, const std::string& By) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
      size_t end = Text.find(By, at);
      // Without a further separator, npos as the length takes the rest of the text.
      parts.push_back(Text.substr(at, end == std::string::npos ? end : end - at));
      if (end == std::string::npos) return parts;
      at = end + By.size();
    }
  }
  // The lines of a file without the empty last one.
  static std::vector<std::string> Lines(const std::string& Path) {
    std::vector<std::string> lines = Split(ReadFileText(Path), "\r\n");
    // A file ending in a line break splits into one empty part too many. That one alone is
    // dropped, so an empty line inside the file still shows up in the checks.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // From a new wizard through both Next to the last page, with Setup done
  // on the first page; the path then goes into its edit.
  TfrmExportCx* ToTheLastPage(const std::function<void(TfrmExportCx*)>& Setup) {
    // Setup has to run on the first page, where groups, fields and format are chosen. If a Next is
    // refused, the page check below records it, but the wizard is still returned and the test goes
    // on.
    TfrmExportCx* w = ShowWizard();
    Setup(w);
    Next(w);
    Next(w);
    EXPECT_EQ(w->PC->ActivePage(), w->TSFinal);
    return w;
  }
  // Looks for the wizard object itself, visible or not. False therefore means that the form has
  // been destroyed, not merely hidden.
  static bool IsOpen() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i))) return true;
    return false;
  }
};

TEST_F(ExportWizardTest, TheTreeHoldsEveryGroupByNameAtEachLevel) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Select Accounts");
  TKlTreeItems* items = w->Tree->Items();
  struct Row {
    const char* Name;
    int Level;
    const char* Parent;
  };
  // The names within a level run alphabetically, and each child comes after its parent. The test
  // walks both lists by index, so the count is asserted first to keep rows[i] within bounds.
  const Row rows[] = {{"Archive", 0, nullptr}, {"Home", 0, nullptr}, {"Work", 0, nullptr},
                      {"Audit", 1, "Work"},    {"Bank", 1, "Work"},  {"Cards", 2, "Bank"}};
  ASSERT_EQ(items->GetCount(), int(std::size(rows)));
  for (int i = 0; i < items->GetCount(); ++i) {
    TKlTreeItem* item = items->GetItem(i);
    const Row& r = rows[i];
    EXPECT_EQ(WideStringToString(item->GetText()), r.Name) << i;
    EXPECT_EQ(item->GetLevel(), r.Level) << r.Name;
    // The item's data pointer holds the group's number itself, not the address of an object, hence
    // the cast to intptr_t.
    EXPECT_EQ(intptr_t(item->Data()), GroupID(r.Name)) << r.Name;
    if (r.Parent) {
      ASSERT_NE(item->GetParent(), nullptr) << r.Name;
      EXPECT_EQ(intptr_t(item->GetParent()->Data()), GroupID(r.Parent)) << r.Name;
    }
    EXPECT_TRUE(item->GetChecked()) << r.Name;
    EXPECT_TRUE(item->ShowCheckBox()) << r.Name;
    EXPECT_EQ(item->ImageIndex(), 0) << r.Name;
    EXPECT_EQ(item->StateImageIndex(), 1) << r.Name;
  }
  EXPECT_EQ(w->Tree->GetSelected(), items->GetItem(0));
  // The tree's queries are not left open.
  EXPECT_FALSE(DM->qryTemp->Active());
}

TEST_F(ExportWizardTest, AnEmptyDatabaseGivesAnEmptyTree) {
  OpenFixture();
  // With no groups there is no first item to select, so the wizard must open without touching item
  // 0.
  DeleteAllGroups();
  TfrmExportCx* w = ShowWizard();
  EXPECT_EQ(w->Tree->Items()->GetCount(), 0);
  EXPECT_EQ(w->Tree->GetSelected(), nullptr);
}

TEST_F(ExportWizardTest, ClicksOnTheBoxesTickBranchesAndParents) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  // The clicks below are real mouse messages and need a box on the screen to hit. An item under a
  // collapsed parent has none, so the whole tree is opened first.
  for (int i = 0; i < w->Tree->Items()->GetCount(); ++i) w->Tree->Items()->GetItem(i)->Expand(true);
  Application->ProcessMessages();
  // Setting a tick from code changes that item only.
  Item(w, "Work")->SetChecked(false);
  Application->ProcessMessages();
  EXPECT_EQ(Ticked(w), "Archive Home Audit Bank Cards");
  Item(w, "Work")->SetChecked(true);

  struct Step {
    const char* Click;
    const char* Ticked;
  };
  // Each step starts from the ticks the one before it left. Clicking Cards while Work and Bank are
  // unticked passes the tick up through Bank to Work, and from there down again to Audit. Clicking
  // Bank later, with Work already ticked, brings back just Bank and Cards.
  const Step steps[] = {
      // Unticking a group unticks everything below it.
      {"Work", "Archive Home"},
      // A child of an unticked parent ticks the parent and all its children.
      {"Cards", "Archive Home Work Audit Bank Cards"},
      // Unticking leaves the parent as it was.
      {"Bank", "Archive Home Work Audit"},
      {"Home", "Archive Work Audit"},
      {"Bank", "Archive Work Audit Bank Cards"},
      {"Audit", "Archive Work Bank Cards"},
      {"Audit", "Archive Work Audit Bank Cards"},
  };
  for (const Step& s : steps) {
    ClickBox(w, Item(w, s.Click));
    EXPECT_EQ(Ticked(w), s.Ticked) << "after " << s.Click;
  }
  // The buttons tick and clear the whole tree.
  w->cmdClearAllFields->Click();
  EXPECT_EQ(Ticked(w), "");
  w->cmdSelectAllFields->Click();
  EXPECT_EQ(Ticked(w), "Archive Home Work Audit Bank Cards");
}

// A tick at the foot of a chain of 100,000 groups under Home ticks Home's
// whole branch, as the ticks passed up one level at a time would; an untick
// half-way down unticks the chain below it only.
TEST_F(ExportWizardTest, ATickDeepDownAChainReachesItsTopLevelGroup) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  constexpr int kDepth = 100000;
  std::vector<TKlTreeItem*> chain;
  // Updating is held off while the 100,000 items go in, so the tree does not refresh itself after
  // every one of them.
  w->Tree->SetUpdating(true);
  // Each new item becomes the parent of the next, so chain[0] sits right below Home and chain[i]
  // is at level i + 1.
  for (TKlTreeItem* item = Item(w, "Home"); chain.size() < kDepth;) {
    item = w->Tree->Items()->AddChild(item, L"Level");
    item->SetShowCheckBox(true);
    chain.push_back(item);
  }
  w->Tree->SetUpdating(false);
  // Starts from a tree without ticks, so that whatever is ticked afterwards came from the one
  // change at the foot of the chain.
  w->cmdClearAllFields->Click();
  auto tickedInChain = [&] {
    int ticked = 0;
    for (TKlTreeItem* item : chain) ticked += item->GetChecked() ? 1 : 0;
    return ticked;
  };
  // Setting a tick from code leaves the other items alone, so the tree's change handler is called
  // by hand, as a click on the box would cause it. That also spares opening and scrolling to an
  // item 100,000 levels down.
  auto change = [&](TKlTreeItem* Item, bool Ticked) {
    Item->SetChecked(Ticked);
    w->Tree->OnItemChange(w->Tree, Item, icmCheckState);
  };

  // The tick travels up the full depth to Home and from there covers the branch. Work and Archive
  // are top-level groups of their own and must stay clear.
  change(chain.back(), true);
  EXPECT_EQ(tickedInChain(), kDepth);
  EXPECT_TRUE(Item(w, "Home")->GetChecked());
  for (const char* other : {"Archive", "Work", "Audit", "Bank", "Cards"})
    EXPECT_FALSE(Item(w, other)->GetChecked()) << other;

  // Clearing index 50,000 clears 50,000 to 99,999 and leaves 0 to 49,999, which is 50,000 ticked
  // items. The item just above the cut keeps its tick, as does Home.
  change(chain[kDepth / 2], false);
  EXPECT_EQ(tickedInChain(), kDepth / 2);
  EXPECT_TRUE(chain[kDepth / 2 - 1]->GetChecked());
  EXPECT_FALSE(chain.back()->GetChecked());
  EXPECT_TRUE(Item(w, "Home")->GetChecked());
}

TEST_F(ExportWizardTest, NextRefusesWhatCannotBeExported) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  struct Case {
    std::function<void()> Setup;
    const char* Message;
  };
  // The cases run on one wizard, and each Setup first undoes what the case before it broke. That
  // way Next meets a single reason to refuse, and the message shows which check spoke.
  const Case cases[] = {
      {[&] { w->cmdClearAllFields->Click(); }, "Please select at least one group for export"},
      {[&] {
         // Ticks the groups again, so that the emptied field list is the one thing left to refuse.
         w->cmdSelectAllFields->Click();
         w->kxButton1->Click();
       },
       "Please select at least one field for export"},
      {[&] {
         // Brings the fields back before choosing the text format with an empty "other" delimiter.
         w->kxButton2->Click();
         w->imgTextClick(w->imgText);
         w->RBOther->SetChecked(true);
         w->txtOther->SetText("");
       },
       "Please specify a delmiter for \"other\""},
  };
  for (const Case& c : cases) {
    c.Setup();
    // Forgets boxes recorded up to here, so the list compared below holds just what Next showed.
    ui_.Clear();
    Next(w);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.Message});
    EXPECT_EQ(w->PC->ActivePage(), w->TSSelect) << c.Message;
    EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Select Accounts");
    EXPECT_FALSE(w->cmdBack->Enabled());
    // A refusal has to come before the export query is opened.
    EXPECT_FALSE(DM->qryExport->Active());
  }
}

// An "Other" delimiter typed that a reader could not tell from the quotes
// around the values is refused at Next; one that reads back is taken.
TEST_F(ExportWizardTest, NextRefusesAnOtherDelimiterThatCannotBeReadBack) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  w->imgTextClick(w->imgText);
  // The click goes to the radio button's own window, so the choice is made by the control's normal
  // handling rather than by setting a property.
  SendMessageA(w->RBOther->Handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(w->RBOther->Checked());
  // A double quote is refused under all three qualifiers, even "none", because values that need it
  // are still put between double quotes there. A single quote is refused only when it is the
  // qualifier. Two characters are refused whatever they are: the edit takes them, and Next turns
  // them down.
  const struct {
    const char* typed;
    int qualifier;  // 0 double quote, 1 single quote, 2 none
    bool taken;
  } cases[] = {
      {"\"", 0, false}, {"\"", 1, false}, {"\"", 2, false}, {"'", 1, false}, {";;", 2, false},
      {"ab", 0, false}, {"'", 0, true},   {"'", 2, true},   {";", 1, true},  {"x", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.qualifier));
    w->cboQualifier->SetItemIndex(c.qualifier);
    HWND other = w->txtOther->Handle();
    // Selects the old text so that the typed keys replace it; otherwise the second case would
    // already hold two characters.
    SendMessageA(other, EM_SETSEL, 0, -1);
    TypeKeys(other, c.typed);
    ASSERT_EQ(std::string(w->txtOther->Text().c_str()), c.typed);
    ui_.Clear();
    SendMessageA(w->cmdNext->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(Boxes(), c.taken ? std::vector<std::string>{}
                               : std::vector<std::string>{kOtherDelimiterMessage});
    EXPECT_EQ(w->PC->ActivePage(), c.taken ? w->TSCustomize : w->TSSelect);
    if (!c.taken) {
      // After the refusal the focus is in the delimiter's edit, ready for a correction.
      EXPECT_EQ(w->ActiveControl(), w->txtOther);
    }
    // A delimiter that is taken leads on to the preview, so the wizard is brought back to the
    // first page for the next case. A refused one never left it.
    if (c.taken) Back(w);
  }
}

TEST_F(ExportWizardTest, ThePreviewShowsTheTickedGroupsAndFields) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  // Only Home and Bank: Work's own account stays out.
  w->cmdClearAllFields->Click();
  Item(w, "Home")->SetChecked(true);
  Item(w, "Bank")->SetChecked(true);
  // The numbers are positions in the field list, and FieldColumn counts the same way: 4 is the
  // password and 10 the notes. An unticked field hides its column, while the statement still
  // fetches it.
  const int hidden[] = {3, 4, 10};
  for (int i : hidden) w->LBFields->SetChecked(i, false);
  Next(w);
  ASSERT_EQ(w->PC->ActivePage(), w->TSCustomize);
  EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Preview and Customize");
  EXPECT_TRUE(w->cmdBack->Enabled());
  EXPECT_FALSE(w->cmdFinish->Enabled());
  // The numbers stand in the tree's order, Home before Bank. The query's text is trimmed for the
  // comparison because a string list ends its text with a line break.
  const std::string ids = std::to_string(GroupID("Home")) + "," + std::to_string(GroupID("Bank"));
  EXPECT_EQ(std::string(Trim(DM->qryExport->SQL()->Text()).c_str()),
            std::string(ExportStatement(ids.c_str()).c_str()));
  for (int i = 0; i < 11; ++i) {
    const bool shown = i != 3 && i != 4 && i != 10;
    EXPECT_EQ(w->FieldColumn(i)->Visible(), shown) << i;
  }
  // Home and Bank hold four of the five accounts and Work itself the fifth. The groups added by
  // the test have none, so the counts below are 4, then 1 for Work alone, then 5 for all.
  EXPECT_EQ(w->tvExport->DataController()->GetRowCount(), 4);
  EXPECT_EQ(Status(w), " 4 records");

  // Back: page 1 as it was; a field shown again appears.
  Back(w);
  EXPECT_EQ(w->PC->ActivePage(), w->TSSelect);
  EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Select Accounts");
  EXPECT_FALSE(w->cmdBack->Enabled());
  // Field and group choices are both changed on the way back, to show that a second Next applies
  // them afresh instead of keeping the first preview.
  w->LBFields->SetChecked(4, true);
  Item(w, "Home")->SetChecked(false);
  Item(w, "Bank")->SetChecked(false);
  Item(w, "Work")->SetChecked(true);
  Next(w);
  EXPECT_TRUE(w->tvExportPassword->Visible());
  EXPECT_EQ(Status(w), " 1 record ");
  // A filter changes the count.
  TkxDataFilterCriteria* filter = w->tvExport->DataController()->Filter();
  w->cmdBack->Click();
  w->cmdSelectAllFields->Click();
  Next(w);
  EXPECT_EQ(Status(w), " 5 records");
  // The filter is set on the grid while the preview is open, with no Next in between. The status
  // text must follow the rows shown, from 5 to 1, and not the records the query fetched.
  filter->AddItem(nullptr, w->tvExportDescription, foLike, Variant(AnsiString("*BANK*")), "*BANK*");
  filter->SetActive(true);
  Application->ProcessMessages();
  EXPECT_EQ(w->tvExport->DataController()->GetRowCount(), 1);
  EXPECT_EQ(Status(w), " 1 record ");
}

TEST_F(ExportWizardTest, PasswordCellsAreDrawnMasked) {
  OpenThreeLevels();
  TfrmExportCx* w = ShowWizard();
  Next(w);
  // Has the grid painted now, so that its rows and cells are laid out before they are looked up.
  w->GridExport->Update();
  auto* rows = static_cast<TkxCustomGridTableViewInfo*>(w->tvExport->ViewInfo())->RecordsViewInfo();
  ASSERT_GT(rows->ItemCount(), 0);
  auto* row = static_cast<TkxGridDataRowViewInfo*>(rows->Items(0));
  TkxGridTableDataCellViewInfo* cell = nullptr;
  // Hidden columns have no cell, so the password cell is found by its column and not by a fixed
  // index.
  for (int i = 0; i < w->tvExport->GetVisibleColumnCount(); ++i)
    if (row->Cells(i)->Item() == w->tvExportPassword) cell = row->Cells(i);
  ASSERT_NE(cell, nullptr);
  Variant value;
  cell->GetRecordValue(value);
  const AnsiString password = VarToStr(value);
  ASSERT_FALSE(password.empty());
  const TRect r = cell->Bounds;
  // Copies the cell's pixels row by row from left to right, so pixel i lies in column i modulo the
  // cell's width. The measurement of the left edge below depends on this order.
  auto pixels = [&r](DibSurface& s) {
    std::vector<COLORREF> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.push_back(s.At(x, y));
    return out;
  };
  auto surface = [&](const std::function<void(TkxCanvas&)>& Draw) {
    // The surface reaches past the cell's right and bottom edges, so the drawing can use the
    // cell's own grid coordinates without shifting them.
    DibSurface s(r.Right + 2, r.Bottom + 2);
    TkxCanvas canvas(&s.canvas);
    canvas.Brush()->SetColor(clYellow);
    canvas.Font()->SetColor(clNavy);
    Draw(canvas);
    return pixels(s);
  };
  // The picture to compare with: the text on the same fill and in the same font, set in by 2
  // pixels at both sides. The clear brush keeps the text from painting a background of its own.
  auto plain = [&](const AnsiString& Text) {
    return surface([&](TkxCanvas& c) {
      c.FillRect(r);
      c.Brush()->SetStyle(bsClear);
      c.DrawText(Text, TRect(r.Left + 2, r.Top, r.Right - 2, r.Bottom),
                 kxAlignLeft | kxAlignVertCenter | kxSingleLine);
    });
  };
  bool done = false;
  const auto drawn = surface(
      [&](TkxCanvas& c) { w->tvExportPasswordCustomDrawCell(w->tvExport, &c, cell, done); });
  // The flag tells the grid that the cell is finished. If it stayed false, the grid would go on to
  // draw the cell's real value.
  EXPECT_TRUE(done);
  // Five stars whatever the password, so the picture gives away neither its text nor its length.
  EXPECT_EQ(drawn, plain("*****"));
  // The mask starts at the cell's left.
  const int width = r.Right - r.Left;
  // Starts at the full width, so a cell without any text fails the check instead of passing it.
  // The top left pixel, drawn[0], serves as the background colour.
  int left = width;
  for (size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i] != drawn[0]) left = std::min(left, int(i % width));
  EXPECT_LE(left, 4);
  // These two keep the comparison meaningful: if the stars looked like the password or like an
  // empty cell, the equality above would prove nothing.
  EXPECT_NE(plain("*****"), plain(password));
  EXPECT_NE(plain("*****"), plain(""));
}

TEST_F(ExportWizardTest, TheProposedPathAndItsExtension) {
  OpenThreeLevels();
  const std::string program = folder_.Path() + "\\";
  CreateDirectoryA((folder_ / "out").c_str(), nullptr);
  // Both paths are stored before any wizard exists, as a new wizard takes its proposal from the
  // settings. One folder is there and the other is not, which gives the two outcomes below.
  WriteExportExcelPath((folder_ / "out\\mine.xls").c_str());
  WriteExportTextPath((folder_ / "gone\\mine.txt").c_str());

  // A stored path in an existing folder is proposed.
  TfrmExportCx* w = ToTheLastPage([](TfrmExportCx*) {});
  EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Save");
  EXPECT_FALSE(w->cmdNext->Enabled());
  EXPECT_TRUE(w->cmdFinish->Enabled());
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), folder_ / "out\\mine.xls");
  w->Free();

  // One whose folder is gone gives the program folder's file.
  w = ToTheLastPage([](TfrmExportCx* W) { W->imgTextClick(W->imgText); });
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), program + "passwords.txt");
  // Switching to XML and coming back changes only the extension.
  Back(w);
  EXPECT_EQ(std::string(w->Caption().c_str()), "Export - Preview and Customize");
  EXPECT_TRUE(w->cmdNext->Enabled());
  EXPECT_FALSE(w->cmdFinish->Enabled());
  // The format is chosen on the first page, two steps back from the last one, so a second Back is
  // needed before XML can be picked.
  Back(w);
  w->imgXMLClick(w->imgXML);
  Next(w);
  Next(w);
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), program + "passwords.xml");
  // A path typed afterwards keeps its name; its extension follows exactly.
  w->txtPath->SetText("a.XLS");
  Back(w);
  Back(w);
  w->imgExcelClick(w->imgExcel);
  Next(w);
  Next(w);
  // The name typed by hand survives the change of format, and the program folder is not put in
  // front of it.
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), "a.xls");
  // An emptied path stays empty.
  w->txtPath->SetText("");
  Back(w);
  Next(w);
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), "");
  w->Free();

  // No stored key at all ("ERROR") proposes the program folder too.
  DeleteFileA(StoreState.IniFileName.c_str());
  w = ToTheLastPage([](TfrmExportCx*) {});
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), program + "passwords.xls");
}

// Next and Back pressed with the space bar, as a person moving through the
// pages by keys: the focus goes on to the button that leads on (Finish on the
// last page), never stays on one that went off, so the next key still
// reaches the wizard.
TEST_F(ExportWizardTest, KeysGoOnReachingTheWizardAfterNextAndBackByKeys) {
  OpenFixture();
  TfrmExportCx* w = ShowWizard();
  // The focus belongs to the active window, so the wizard is brought to the front before GetFocus
  // is asked.
  SetForegroundWindow(w->Handle());
  // A button clicks when the space bar is released, so both the press and the release are posted.
  // Handling the messages then runs the click.
  auto space = [](TWinControl* Button) {
    PostMessageA(Button->Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(Button->Handle(), WM_KEYUP, VK_SPACE, 0xC0390001);
    Application->ProcessMessages();
  };
  // Gives the focused window only if keys could really do something there: it must lie in the
  // wizard and be visible and enabled. Null means that the keyboard has lost the wizard.
  auto focused = [&]() -> HWND {
    HWND f = GetFocus();
    return f && IsWindowVisible(f) && IsWindowEnabled(f) && IsChild(w->Handle(), f) ? f : nullptr;
  };
  w->cmdNext->SetFocus();
  struct TStep {
    const char* name;
    TButton* pressed;
    TTabSheet* page;
    TWinControl* focus;
  };
  // Finish takes the focus on the last page, where Next is disabled. After Back the focus goes to
  // Next even where Back is still enabled, because Next is the button that leads on.
  const TStep steps[] = {
      {"Next to the preview", w->cmdNext, w->TSCustomize, w->cmdNext},
      {"Next to the last page", w->cmdNext, w->TSFinal, w->cmdFinish},
      {"Back to the preview", w->cmdBack, w->TSCustomize, w->cmdNext},
      {"Back to the first page", w->cmdBack, w->TSSelect, w->cmdNext},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.name);
    // Back does not have the focus after the step before it, so it is given it first. Next keeps
    // it from step to step and is left alone, which tests the focus the wizard itself has set.
    if (!step.pressed->Focused()) step.pressed->SetFocus();
    space(step.pressed);
    EXPECT_EQ(w->PC->ActivePage(), step.page);
    ASSERT_NE(focused(), nullptr) << "focus " << GetFocus();
    EXPECT_EQ(focused(), step.focus->Handle());
  }
  w->Free();
}

TEST_F(ExportWizardTest, BrowseOffersTheFileOfTheEditUnderTheFormatsFilter) {
  OpenFixture();
  TfrmExportCx* w = ToTheLastPage([](TfrmExportCx* W) { W->imgXMLClick(W->imgXML); });
  w->txtPath->SetText("C:\\old\\list.xml");
  // Cancel leaves the path.
  ui_.Answer(TScriptedUIService::ukFile, 0);
  w->cmdBrowse->Click();
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), "C:\\old\\list.xml");
  // The answer is laid down before the click because the dialog is answered while Click() runs.
  ui_.Answer(TScriptedUIService::ukFile, 1, "C:\\new\\chosen.xml");
  w->cmdBrowse->Click();
  EXPECT_EQ(std::string(w->txtPath->Text().c_str()), "C:\\new\\chosen.xml");
  const auto requests = ui_.RequestsOf(TScriptedUIService::ukFile);
  ASSERT_EQ(requests.size(), 2u);
  // The dialog is offered the bare file name without its folder. This is the request of the first
  // click, the cancelled one.
  EXPECT_EQ(requests[0].Text, "list.xml");
  EXPECT_EQ(requests[0].Caption, "save");
  EXPECT_TRUE(requests[0].Flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(requests[0].Flags & OFN_PATHMUSTEXIST);
  EXPECT_EQ(w->SaveDialogExport->Filter(), "XML file (*.xml)|*.xml");
  EXPECT_EQ(w->SaveDialogExport->Title(), "Export As");
}

TEST_F(ExportWizardTest, EscClosesAndTheExportQueryIsClosed) {
  OpenFixture();
  TfrmExportCx* w = ShowWizard();
  // Opens the export query first; without this step the check that Esc closes it would have
  // nothing to close.
  Next(w);
  ASSERT_TRUE(DM->qryExport->Active());
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  Application->ProcessMessages();
  EXPECT_FALSE(IsOpen());
  EXPECT_FALSE(DM->qryExport->Active());
}

TEST_F(ExportWizardTest, FinishRefusesAMissingFolderAndWritesNothing) {
  OpenThreeLevels();
  TfrmExportCx* w = ToTheLastPage([](TfrmExportCx* W) { W->imgTextClick(W->imgText); });
  // The folder "gone" is not created, so a file appearing under it would mean that Finish had made
  // the folder itself.
  const std::string target = folder_ / "gone\\list.txt";
  w->txtPath->SetText(target.c_str());
  ui_.Clear();
  w->cmdFinish->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Specified Directory is invalid!"});
  EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
  // The settings must stay unwritten as well, or the next wizard would propose a path that was
  // refused.
  EXPECT_EQ(ReadFileText(StoreState.IniFileName.c_str()).find("[Export]"), std::string::npos);
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(w->PC->ActivePage(), w->TSFinal);
  // An empty path has no folder either.
  w->txtPath->SetText("");
  ui_.Clear();
  w->cmdFinish->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Specified Directory is invalid!"});
}

TEST_F(ExportWizardTest, FinishWritesTheKeysAndTheTextFile) {
  OpenThreeLevels();
  struct Case {
    int Delimiter;  // 0 comma, 1 tab, 2 other
    const char* Other;
    int Qualifier;
    const char* Separator;
    const char* Quote;
  };
  // Separator and Quote are what the file must contain for the numbers in front of them. Qualifier
  // 2 writes no quotes, so its Quote is empty and the checks on both ends of a value hold for any
  // text.
  const Case cases[] = {
      {1, "", 0, "\t", "\""},
      {0, "", 2, ",", ""},
      {2, ";", 1, ";", "'"},
  };
  for (const Case& c : cases) {
    // The name ends in ".csv" on purpose. The file is written as ".txt", while the settings keep
    // the path as typed, and both are checked below.
    const std::string name = folder_ / ("list" + std::to_string(c.Delimiter) + ".csv");
    TfrmExportCx* w = ToTheLastPage([&](TfrmExportCx* W) {
      W->imgTextClick(W->imgText);
      (c.Delimiter == 1 ? W->RBTab : c.Delimiter == 2 ? W->RBOther : W->RBComma)->SetChecked(true);
      W->txtOther->SetText(c.Other);
      W->cboQualifier->SetItemIndex(c.Qualifier);
      // One of the eleven fields is switched off, so a line must split into ten values. Hidden
      // columns are left out of the file, not written empty.
      W->LBFields->SetChecked(10, false);
    });
    w->txtPath->SetText(name.c_str());
    ui_.Clear();
    w->cmdFinish->Click();
    Application->ProcessMessages();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Accounts successfully exported!"});
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(DM->qryExport->Active());

    // The routine gives the file its own extension.
    const std::string file = name.substr(0, name.size() - 4) + ".txt";
    const std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 5u) << file;
    std::string all;
    for (const std::string& line : lines) {
      const std::vector<std::string> values = Split(line, c.Separator);
      EXPECT_EQ(values.size(), 10u) << line;
      for (const std::string& v : values) {
        const std::string q = c.Quote;
        // Checks the length before both ends are compared, so a value made of a single quote
        // character cannot count as opening and closing at once.
        ASSERT_GE(v.size(), 2 * q.size()) << line;
        EXPECT_EQ(v.substr(0, q.size()), q) << line;
        EXPECT_EQ(v.substr(v.size() - q.size()), q) << line;
      }
      all += line + "\n";
    }
    // The mask belongs to the preview; the file holds the real passwords. All five are looked for,
    // the one in Work itself and those in its subgroups included.
    for (const char* password : {"m41l!", "r0uter!", "intr4!", "b4nk!", "c4rd!"})
      EXPECT_NE(all.find(std::string(c.Quote) + password + c.Quote), std::string::npos)
          << password << "\n"
          << all;

    EXPECT_EQ(IniValue("textPath"), name);
    EXPECT_EQ(IniValue("Format"), "2");
    EXPECT_EQ(IniValue("delimiter"), std::to_string(c.Delimiter));
    EXPECT_EQ(IniValue("delimiterother"), c.Other);
    EXPECT_EQ(IniValue("qualifier"), std::to_string(c.Qualifier));
  }
  struct Key {
    const char* Key;
    const char* Value;
  };
  // The field keys are what the last case left, with just the notes off. No path is stored for XML
  // or Excel, since a finished export keeps the path of its own format alone.
  const Key keys[] = {{"FieldName", "1"},     {"FieldDesc", "1"},     {"FieldID", "1"},
                      {"FieldID2", "1"},      {"FieldPassword", "1"}, {"FieldExpire", "1"},
                      {"FieldAssign", "1"},   {"Fieldweb", "1"},      {"Fieldweb2", "1"},
                      {"FieldEmail", "1"},    {"FieldNotes", "0"},    {"xmlPath", "<none>"},
                      {"excelPath", "<none>"}};
  for (const Key& k : keys) EXPECT_EQ(IniValue(k.Key), k.Value) << k.Key;

  // The next wizard starts with what was chosen last.
  TfrmExportCx* w = ShowWizard();
  // These are the choices of the third case, "other" with ";" and the single quote, so a later
  // export overwrites what an earlier one stored.
  EXPECT_TRUE(w->chkText->Checked());
  EXPECT_TRUE(w->grpDelimiter->Visible());
  EXPECT_TRUE(w->cboQualifier->Visible());
  EXPECT_TRUE(w->RBOther->Checked());
  EXPECT_EQ(std::string(w->txtOther->Text().c_str()), ";");
  EXPECT_EQ(w->cboQualifier->ItemIndex(), 1);
  EXPECT_FALSE(w->LBFields->Checked(10));
  EXPECT_TRUE(w->LBFields->Checked(0));
}

// Values that hold the delimiters, quotes and line breaks come back exactly
// from the text file, with every qualifier: with {none} such a value alone is
// written between double quotes.
TEST_F(ExportWizardTest, TheTextFileReadsBackExactlyWithEveryQualifier) {
  OpenThreeLevels();
  // Between them the three values hold every separator and both quotes used below, all three kinds
  // of line break, one of them at the very end, and a character outside ASCII.
  const std::string description = "Bank \"Zurich\" Z\xFCrich, <b>";
  const std::string id = "a;b\tc'd\"";
  const std::string notes = "three\r\nline\nnotes\r";
  {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText(
        "update Passwords set Description = :d, ID = :i, Notes = :n where "
        "Password = 'b4nk!'");
    // The values go in as parameters because their quotes and line breaks would break a statement
    // put together as text.
    q->ParamByName("d")->SetAsString(description.c_str());
    q->ParamByName("i")->SetAsString(id.c_str());
    q->ParamByName("n")->SetAsString(notes.c_str());
    q->ExecSQL();
    ASSERT_EQ(q->RowsAffected(), 1);
  }
  const struct {
    int delimiter;  // 0 comma, 1 tab, 2 other
    int qualifier;  // 0 double quote, 1 single quote, 2 none
    const char* separator;
    const char* readWith;  // the qualifier a reader is told
  } cases[] = {
      {0, 2, ",", "\""},  {1, 2, "\t", "\""}, {2, 2, ";", "\""}, {0, 0, ",", "\""},
      {1, 0, "\t", "\""}, {0, 1, ",", "'"},   {2, 1, ";", "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delimiter << " " << c.qualifier);
    const std::string name = folder_ / "back.txt";
    TfrmExportCx* w = ToTheLastPage([&](TfrmExportCx* W) {
      W->imgTextClick(W->imgText);
      EXPECT_TRUE(W->lblQualifierNote->Visible());
      (c.delimiter == 1 ? W->RBTab : c.delimiter == 2 ? W->RBOther : W->RBComma)->SetChecked(true);
      W->txtOther->SetText(";");
      W->cboQualifier->SetItemIndex(c.qualifier);
      // Description, ID and Notes only.
      for (int i = 0; i < W->LBFields->Items()->Count(); ++i)
        W->LBFields->SetChecked(i, i == 1 || i == 2 || i == 10);
    });
    // Counted before Finish, because a successful export closes the wizard and its grid goes with
    // it.
    const int accounts = w->tvExport->DataController()->GetRecordCount();
    w->txtPath->SetText(name.c_str());
    ui_.Clear();
    w->cmdFinish->Click();
    Application->ProcessMessages();
    ASSERT_EQ(Boxes(), std::vector<std::string>{"Accounts successfully exported!"});

    // A plain split would cut at separators and line breaks inside quoted values. This one is told
    // the quote and has to give the original values back.
    const auto records = SplitImportText(ReadFileText(name), c.separator, c.readWith);
    // The column captions, then one record per account.
    EXPECT_EQ(int(records.size()), accounts + 1);
    int found = 0;
    for (const auto& record : records) {
      EXPECT_EQ(record.size(), 3u);
      if (record.size() == 3 && record[0] == description) {
        ++found;
        EXPECT_EQ(record[1], id);
        EXPECT_EQ(record[2], notes);
      }
    }
    EXPECT_EQ(found, 1);
    // Removes the file so that the next case cannot pass on what this one wrote.
    DeleteFileA(name.c_str());
  }
}

TEST_F(ExportWizardTest, FinishWritesTheWorkbookAndTheXmlFile) {
  OpenThreeLevels();
  struct Case {
    // The handler that picks the format is held as a member pointer and called without a sender,
    // so it has to work when given null.
    void (TfrmExportCx::*Choose)(TObject*);
    const char* Name;
    const char* Key;
    const char* Format;
    std::string Start;
  };
  const Case cases[] = {
      {&TfrmExportCx::imgExcelClick, "book.xls", "excelPath", "0",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
      {&TfrmExportCx::imgXMLClick, "list.xml", "xmlPath", "1", "<?xml"},
  };
  for (const Case& c : cases) {
    TfrmExportCx* w = ToTheLastPage([&](TfrmExportCx* W) { (W->*c.Choose)(nullptr); });
    w->txtPath->SetText((folder_ / c.Name).c_str());
    ui_.Clear();
    w->cmdFinish->Click();
    Application->ProcessMessages();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Accounts successfully exported!"});
    const std::string text = ReadFileText(folder_ / c.Name);
    // Only the opening bytes are compared, enough to show that the chosen format was written and
    // not another under the wrong name.
    EXPECT_EQ(text.substr(0, c.Start.size()), c.Start) << c.Name;
    EXPECT_EQ(IniValue(c.Key), folder_ / c.Name);
    EXPECT_EQ(IniValue("Format"), c.Format);
  }
}

TEST_F(ExportWizardTest, KeysOutsideTheChoicesLeaveTheDesign) {
  OpenFixture();
  // Replaces the whole settings file, so no key from an earlier put or an earlier wizard lingers.
  auto put = [&](const std::string& Text) {
    HANDLE h = CreateFileA(StoreState.IniFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD n = 0;
    WriteFile(h, Text.data(), DWORD(Text.size()), &n, nullptr);
    CloseHandle(h);
  };
  // Three numbers lie outside their choices, and each leaves its control as designed: Excel, comma
  // and the third qualifier. FieldID=0 is valid and still takes effect, so one bad key does not
  // spoil the others. A field without a key stays ticked.
  put("[Export]\r\nFormat=7\r\ndelimiter=-1\r\nqualifier=3\r\nFieldID=0\r\n");
  TfrmExportCx* w = ShowWizard();
  EXPECT_TRUE(w->chkExcel->Checked());
  EXPECT_TRUE(w->RBComma->Checked());
  EXPECT_EQ(w->cboQualifier->ItemIndex(), 2);
  EXPECT_FALSE(w->grpDelimiter->Visible());
  EXPECT_FALSE(w->cboQualifier->Visible());
  EXPECT_FALSE(w->LBFields->Checked(2));
  EXPECT_TRUE(w->LBFields->Checked(3));
  // The text choice shows the delimiter and qualifier, the others hide them.
  w->imgTextClick(w->imgText);
  EXPECT_TRUE(w->chkText->Checked());
  EXPECT_TRUE(w->grpDelimiter->Visible());
  EXPECT_TRUE(w->lblQualifier->Visible());
  w->imgXMLClick(w->imgXML);
  EXPECT_TRUE(w->chkXML->Checked());
  EXPECT_FALSE(w->grpDelimiter->Visible());
  EXPECT_FALSE(w->cboQualifier->Visible());
  w->Free();

  // The "other" delimiter is read even though tab is chosen, so it is there again when the user
  // switches to it.
  put("[Export]\r\nFormat=1\r\ndelimiter=1\r\nqualifier=0\r\ndelimiterother=|\r\n");
  w = ShowWizard();
  EXPECT_TRUE(w->chkXML->Checked());
  EXPECT_TRUE(w->RBTab->Checked());
  EXPECT_EQ(w->cboQualifier->ItemIndex(), 0);
  EXPECT_EQ(std::string(w->txtOther->Text().c_str()), "|");
}

TEST_F(ExportWizardTest, TheCommandNeedsGroupsAndAccounts) {
  OpenFixture();
  // Accounts: the wizard opens modally and the temporary query is closed.
  std::string caption;
  // The command does not return until the wizard closes, so the script is set up beforehand and
  // runs inside the modal loop. It returns false while there is no wizard yet and true once it has
  // closed it.
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i))) {
        caption = form->Caption().c_str();
        form->Close();
        return true;
      }
    return false;
  });
  frmMain->mnuFileExport->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(caption, "Export - Select Accounts");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(DM->qryTemp->Active());

  // Groups without accounts.
  Exec("delete from Passwords");
  frmMain->mnuFileExport->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No Passwords to Export"});
  EXPECT_FALSE(DM->qryTemp->Active());
  EXPECT_FALSE(IsOpen());

  // No groups.
  ui_.Clear();
  // Deleting the groups must lead to the same message as deleting the accounts, so the earlier box
  // is cleared first and cannot stand in for this one.
  DeleteAllGroups();
  frmMain->mnuFileExport->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No Passwords to Export"});
  EXPECT_FALSE(IsOpen());
}

// The command only asks whether an account exists: before the wizard shows it
// reads one account, not every account of the database.
struct TAccountsReadCounter : TObject {
  // Adds up the records of queries that read the Passwords table. The statement is put in lower
  // case first, so its spelling does not matter, and nothing is counted once a wizard is visible,
  // since its own reading is not the point here.
  void AfterOpen(TDataSet* DataSet) {
    auto* q = static_cast<TQuery*>(DataSet);
    AnsiString sql = q->SQL()->Text();
    std::transform(sql.begin(), sql.end(), sql.begin(), ::tolower);
    if (sql.find("from passwords") == std::string::npos) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i)) && Screen->CustomForms(i)->Visible())
        return;
    read += q->RecordCount();
  }
  int read = 0;
};

TEST_F(ExportWizardTest, TheCommandReadsOneAccountBeforeTheWizardShows) {
  OpenFixture();
  // With a single account in the fixture, reading them all would also count as one and the test
  // would show nothing.
  ASSERT_GT(Number("select count(*) from Passwords"), 1);
  TAccountsReadCounter counter;
  DM->qryTemp->AfterOpen = TDataSetNotifyEvent(&counter, &TAccountsReadCounter::AfterOpen);
  bool shown = false;
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i))) {
        shown = true;
        form->Close();
        return true;
      }
    return false;
  });
  frmMain->mnuFileExport->Click();
  // The handler points to a counter on this test's stack, so it is taken off the shared query
  // before the test ends.
  DM->qryTemp->AfterOpen = TDataSetNotifyEvent();
  EXPECT_TRUE(shown);
  EXPECT_EQ(counter.read, 1);
}

// A finished export leaves the main window with the keys: the activation
// passes from the wizard straight back to it, to the control that had the
// focus, with no moment in which no window is active.
TEST_F(ExportWizardTest, AFinishedExportGivesTheKeysBackToTheMainWindow) {
  OpenFixture();
  frmMain->Show();
  Application->ProcessMessages();
  frmMain->GridkxAll->SetFocus();
  Application->ProcessMessages();
  // The focus may lie in a window inside the grid, so the exact handle is remembered and compared
  // at the end.
  const HWND focused = GetFocus();
  ASSERT_TRUE(IsChild(frmMain->Handle(), focused));
  const std::string path = folder_ / "keys.txt";
  std::unique_ptr<TModalHideWatch> watch;
  TModalScript script([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* w = dynamic_cast<TfrmExportCx*>(Screen->CustomForms(i))) {
        // The form is on Screen's list before it is shown. Returning false lets the script try
        // again once it is visible.
        if (!w->Visible()) return false;
        // The watch starts before Finish, while the wizard is still up, so it sees the moment the
        // wizard is hidden.
        watch = std::make_unique<TModalHideWatch>(w->Handle(), frmMain->Handle());
        w->imgTextClick(w->imgText);
        Next(w);
        Next(w);
        w->txtPath->SetText(path.c_str());
        w->cmdFinish->Click();
        return true;
      }
    return false;
  });
  frmMain->mnuFileExport->Click();
  ASSERT_TRUE(script.Done());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Accounts successfully exported!"});
  ASSERT_TRUE(watch && watch->hidden);
  // The main window must be enabled again before the wizard hides. Windows does not activate a
  // disabled window, so in the other order the activation would go elsewhere.
  EXPECT_TRUE(watch->enabledAtHide);
  EXPECT_FALSE(watch->foregroundLost);
  // Ends the watch before the remaining messages are handled, as its results have been read by
  // now.
  watch.reset();
  Application->ProcessMessages();
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(GetForegroundWindow(), frmMain->Handle());
  EXPECT_EQ(GetFocus(), focused);
}

}  // namespace
