// The main window's designed components (the table of names, classes and
// parents with their designed values) and the shared routines that act on
// them and on the data module.
#include <gtest/gtest.h>

#include "AppEnvironment.h"
#include "ComCtrls.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "Dialogs.h"
#include "FixtureDatabase.h"
#include "FormatSettings.h"
#include "Global.h"
#include "Main.h"
#include "ScratchFolder.h"
#include "UIService.h"

namespace {

// Gives each test its own main window with no database behind it. The window lives in the global
// frmMain because the routines under test, such as SetLookupEditors, are passed no window, so it
// has to be set before they are called.
class MainPanelsTest : public ::testing::Test {
 protected:
  // Created without an owner, so nothing but TearDown frees the window. FreeAndNil also clears the
  // global, so the next test does not start with a pointer to a destroyed form.
  void SetUp() override { frmMain = Create<TfrmMain>(nullptr); }
  void TearDown() override { FreeAndNil(frmMain); }
  // Looks a component up by its Name property at run time, which lets tables of strings drive the
  // tests. An absent name gives nullptr, so callers assert on the result before using it.
  TComponent* Find(const char* Name) { return frmMain->FindComponent(Name); }
};

TEST_F(MainPanelsTest, EveryDesignedComponentHasItsClassAndParent) {
  struct Case {
    const char* name;
    const char* cls;
    const char* parent;  // nullptr: a component without a parent control
  } cases[] = {
      {"pnlToolbar", "TPanel", "frmMain"},
      {"TbFileOpen", "TMyImage", "pnlToolbar"},
      {"TBGenerate", "TMyImage", "pnlToolbar"},
      {"tbGroupsBanner", "TMyImage", "pnlToolbar"},
      {"TBGroupsAdd", "TMyImage", "pnlToolbar"},
      {"TBGroupsEdit", "TMyImage", "pnlToolbar"},
      {"TBOptions", "TMyImage", "pnlToolbar"},
      {"TBReport", "TMyImage", "pnlToolbar"},
      {"TBLog", "TMyImage", "pnlToolbar"},
      {"TBFind", "TMyImage", "pnlToolbar"},
      {"TBPasswordBanner", "TMyImage", "pnlToolbar"},
      {"TBPasswordAdd", "TMyImage", "pnlToolbar"},
      {"TBPasswordDel", "TMyImage", "pnlToolbar"},
      {"TBSave", "TMyImage", "pnlToolbar"},
      {"TBExit", "TMyImage", "pnlToolbar"},
      {"pnlLeft", "TPanel", "frmMain"},
      {"pnlLeftTop", "TPanel", "pnlLeft"},
      {"txtFind", "TEdit", "pnlLeftTop"},
      {"cmdQuickFind", "TButton", "pnlLeftTop"},
      {"ShapeTreeTop", "TShape", "pnlLeft"},
      {"Treekx", "TktDBTreeList", "pnlLeft"},
      {"TreeName", "TktDBTreeListMaskColumn", nullptr},
      {"GridExpire", "TkxGrid", "pnlLeft"},
      {"tvExpire", "TkxGridDBTableView", nullptr},
      {"tvExpireDescription", "TkxGridDBColumn", nullptr},
      {"tvExpireRemaining", "TkxGridDBColumn", nullptr},
      {"SplitterExpired", "TSplitter", "pnlLeft"},
      {"Splitter", "TSplitter", "frmMain"},
      {"pnlRight", "TPanel", "frmMain"},
      {"GridkxAll", "TkxGrid", "pnlRight"},
      {"tvMain", "TkxGridDBTableView", nullptr},
      {"pnlZoom", "TPanel", "pnlRight"},
      {"PC", "TkxPageControl", "pnlZoom"},
      {"TSInfo", "TkxTabSheet", "PC"},
      {"TSNotes", "TkxTabSheet", "PC"},
      {"TSHistory", "TkxTabSheet", "PC"},
      {"pnlZoomIDc", "TPanel", "TSInfo"},
      {"cmdIDcCopy", "TButton", "pnlZoomIDc"},
      {"txtIDcL", "TkxDBLookupComboBox", "pnlZoomIDc"},
      {"txtIDc", "TkxDBTextEdit", "pnlZoomIDc"},
      {"pnlZoomDatec", "TPanel", "TSInfo"},
      {"pnlZoomDateExpirec", "TPanel", "pnlZoomDatec"},
      {"cmdSetExpire", "TButton", "pnlZoomDateExpirec"},
      {"DateExpirec", "TkxDBDateEdit", "pnlZoomDateExpirec"},
      {"pnlZoomDateAssignc", "TPanel", "pnlZoomDatec"},
      {"DateAssignc", "TkxDBDateEdit", "pnlZoomDateAssignc"},
      {"pnlZoomEmailc", "TPanel", "TSInfo"},
      {"cmdEmail", "TMyImage", "pnlZoomEmailc"},
      {"txtEmailcl", "TkxDBLookupComboBox", "pnlZoomEmailc"},
      {"txtEmailc", "TkxDBTextEdit", "pnlZoomEmailc"},
      {"pnlZoomURLc", "TPanel", "TSInfo"},
      {"cmdURL", "TMyImage", "pnlZoomURLc"},
      {"txtURLcL", "TkxDBLookupComboBox", "pnlZoomURLc"},
      {"txtURLc", "TkxDBTextEdit", "pnlZoomURLc"},
      {"pnlZoomURL2c", "TPanel", "TSInfo"},
      {"cmdURL2", "TMyImage", "pnlZoomURL2c"},
      {"txtURL2cL", "TkxDBLookupComboBox", "pnlZoomURL2c"},
      {"txtURL2c", "TkxDBTextEdit", "pnlZoomURL2c"},
      {"pnlZoomID2c", "TPanel", "TSInfo"},
      {"txtID2cL", "TkxDBLookupComboBox", "pnlZoomID2c"},
      {"txtID2c", "TkxDBTextEdit", "pnlZoomID2c"},
      {"pnlZoomNotesc", "TPanel", "TSInfo"},
      {"cmdNotesEdit", "TButton", "pnlZoomNotesc"},
      {"MemoNotes", "TDBLoomMemo", "pnlZoomNotesc"},
      {"pnlZoomPasswordc", "TPanel", "TSInfo"},
      {"cmdPwdCopy", "TButton", "pnlZoomPasswordc"},
      {"cmdGeneratePassword", "TButton", "pnlZoomPasswordc"},
      {"txtPasswordCL", "TMykxDBLookupComboBox", "pnlZoomPasswordc"},
      {"txtPasswordc", "TkxDBTextEdit", "pnlZoomPasswordc"},
      {"pnlPasswordc", "TPanel", "pnlZoomPasswordc"},
      {"MemoNotesTab", "TDBLoomMemo", "TSNotes"},
      {"GridHist", "TkxGrid", "TSHistory"},
      {"tvHist", "TkxGridDBTableView", nullptr},
      {"SB", "TColoredSizeGripSB", "frmMain"},
      {"StyleRepository", "TkxStyleRepository", nullptr},
      {"GridEven", "TkxStyle", nullptr},
      {"GridOdd", "TkxStyle", nullptr},
      {"GridContent", "TkxStyle", nullptr},
      {"GridSelection", "TkxStyle", nullptr},
      {"GridEdit", "TkxStyle", nullptr},
      {"GridIncSearch", "TkxStyle", nullptr},
      {"GridBackground", "TkxStyle", nullptr},
      {"StyleHeader", "TkxStyle", nullptr},
      {"StyleFindOdd", "TkxStyle", nullptr},
      {"StyleFindEven", "TkxStyle", nullptr},
      {"StyleExpire", "TkxStyle", nullptr},
      {"EditRepository", "TkxEditRepository", nullptr},
      {"repText", "TkxEditRepositoryTextItem", nullptr},
      {"repEmailLookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"repPasswordLookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"repIDLookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"repID2Lookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"repURLLookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"repURL2Lookup", "TkxEditRepositoryLookupComboBoxItem", nullptr},
      {"ImageListTree", "TImageList", nullptr},
      {"ImageListTabs", "TImageList", nullptr},
  };
  // ASSERT stops the whole table at the first row that cannot be examined further, while EXPECT
  // lets the rest run. The name streamed into each check tells which row failed.
  for (const Case& c : cases) {
    TComponent* component = Find(c.name);
    ASSERT_NE(component, nullptr) << c.name;
    // This is the exact run-time class, so a descendant or an ancestor fails too: txtPasswordCL
    // has to be a TMykxDBLookupComboBox, not the TkxDBLookupComboBox its neighbours are.
    EXPECT_EQ(AnsiString(component->ClassName()), c.cls) << c.name;
    // Views, columns, styles and repositories are components but not controls. Without this skip
    // the cast below would give nullptr for them and its ASSERT would end the test.
    if (!c.parent) continue;
    auto* control = dynamic_cast<TControl*>(component);
    ASSERT_NE(control, nullptr) << c.name;
    ASSERT_NE(control->Parent(), nullptr) << c.name;
    // The parent is compared by name as well, so the rows that say "frmMain" also need the form's
    // own Name to be frmMain.
    EXPECT_EQ(control->Parent()->Name(), c.parent) << c.name;
  }
}

TEST_F(MainPanelsTest, CaptionsAndHintsAreTheDesignedTexts) {
  struct Case {
    const char* name;
    const char* text;
    // True compares Hint and false compares Caption: the TBSave row reads the hint "Save Data",
    // the TSInfo row the caption "Info". The property not chosen is left unchecked.
    bool hint;
  } cases[] = {
      {"lblTbFileOpen", "Open", false},
      {"lblTBGenerate", "Generate", false},
      {"lblTBOptions", "Options", false},
      {"lblTBReport", "Reports", false},
      {"lblTBLog", "Log", false},
      {"lblTBFind", "Find", false},
      {"lblTBExit", "Exit", false},
      {"TBSave", "Save Data", true},
      {"lblSearch", "Search", false},
      {"cmdQuickFind", "Start Search", true},
      {"TSInfo", "Info", false},
      {"TSNotes", "Notes", false},
      {"TSHistory", "History", false},
      {"lblIDc", "ID", false},
      {"cmdIDcCopy", "Copy ID to Clipboard", true},
      {"lblDateExpirec", "Date Expires", false},
      {"cmdSetExpire", "Calculate Expire Date", true},
      {"lblDateAssignc", "Date Assigned", false},
      {"lblEmailc", "E-mail", false},
      {"lblURLc", "Web Address", false},
      {"lblURL2c", "Web Address 2", false},
      {"lblID2c", "ID 2", false},
      {"lblNotesc", "Notes", false},
      {"cmdNotesEdit", "Edit Notes", true},
      {"lblPasswordc", "Password", false},
      {"cmdPwdCopy", "Copy Password to Clipboard", true},
      {"cmdGeneratePassword", "Generate Password", true},
  };
  for (const Case& c : cases) {
    // A dynamic_cast of nullptr is nullptr, so the one ASSERT below catches both a missing name
    // and a component that is not a control.
    auto* control = dynamic_cast<TControl*>(Find(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(c.hint ? control->Hint() : control->Caption(), c.text) << c.name;
  }
}

// Reads the window as construction left it, before it is shown and before any data module is
// bound. A deliberate change to the design has to be made here too.
TEST_F(MainPanelsTest, LayoutAndViewsHaveTheirDesignedValues) {
  TfrmMain* f = frmMain;
  EXPECT_EQ(f->pnlLeft->Align(), alLeft);
  EXPECT_EQ(f->pnlLeft->Constraints()->MinWidth(), 178);
  EXPECT_EQ(f->ShapeTreeTop->Height(), 3);
  EXPECT_EQ(f->GridExpire->Align(), alBottom);
  EXPECT_EQ(f->pnlRight->Align(), alClient);
  EXPECT_EQ(f->pnlZoom->Align(), alRight);
  // Both the account panel and the accounts grid start hidden, which is why the width test below
  // has to show them itself before it measures.
  EXPECT_FALSE(f->pnlZoom->Visible());
  EXPECT_FALSE(f->GridkxAll->Visible());
  EXPECT_EQ(f->PC->TabWidth(), 70);
  EXPECT_EQ(f->PC->PageCount(), 3);
  EXPECT_EQ(f->PC->ActivePage(), f->TSInfo);
  // The cover lies over the password editor, white and bold.
  EXPECT_EQ(f->pnlPasswordc->Color(), clWhite);
  EXPECT_TRUE(f->pnlPasswordc->Font()->Style().Contains(fsBold));
  // Of each text and lookup pair the text editor shows at design.
  EXPECT_TRUE(f->txtIDc->Visible());
  // This starting state is the one SetLookupEditors(false) gives: the text editor shows and the
  // lookup editor in the same row panel is hidden.
  EXPECT_FALSE(f->txtIDcL->Visible());

  // The tree: key and parent fields, one sorted column on "Name", no header.
  EXPECT_EQ(f->Treekx->KeyField(), "GroupID");
  EXPECT_EQ(f->Treekx->ParentField(), "Parent");
  EXPECT_EQ(f->TreeName->FieldName(), "Name");
  EXPECT_EQ(f->TreeName->Sorted(), kt::csUp);
  EXPECT_FALSE(f->Treekx->ShowHeader());
  // The option sets whole: no immediate editor (a click only chooses a
  // group) and no copy by dragging; the database numbers new groups itself.
  using namespace kt;
  // The sets are compared whole, so an option too many fails just as a missing one does. The
  // etoMultiSelect in this set is what the group selection test further down relies on.
  EXPECT_EQ(f->Treekx->OptionsBehavior(),
            (TktDBTreeListOptionsBehavior{etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort,
                                          etoBandButtonClicking, etoCaseInsensitive, etoDragExpand,
                                          etoDragScroll, etoEditing, etoEnterShowEditor,
                                          etoMultiSelect, etoTabThrough}));
  EXPECT_EQ(f->Treekx->OptionsCustomize(),
            (TktDBTreeListOptionsCustomize{etoBandMoving, etoBandSizing, etoColumnMoving,
                                           etoColumnSizing}));
  EXPECT_EQ(f->Treekx->OptionsDB(),
            (TktDBTreeListOptionsDB{etoCancelOnExit, etoCanNavigation, etoCheckHasChildren,
                                    etoLoadAllRecords, etoSyncSelection}));
  // Cells, not whole rows, are selected: names are edited in place.
  EXPECT_EQ(f->Treekx->OptionsView(),
            (TktDBTreeListOptionsView{etoAutoWidth, etoBandHeaderWidth, etoUseBitmap,
                                      etoUseImageIndexForSelected}));
  EXPECT_EQ(f->Treekx->Align(), alClient);
  EXPECT_EQ(f->Treekx->BorderStyle(), bsNone);
  EXPECT_EQ(f->Treekx->DragMode(), dmAutomatic);
  EXPECT_EQ(f->Treekx->LookAndFeel(), kt::lfFlat);
  EXPECT_EQ(f->Treekx->Bands()->Count(), 1);
  EXPECT_TRUE(f->Treekx->DefaultLayout());
  EXPECT_EQ(f->Treekx->HeaderPanelRowCount(), 1);
  // VarIsNull is true for Null but not for an unassigned Variant, so a root value that was merely
  // never set would fail here.
  EXPECT_TRUE(VarIsNull(f->Treekx->RootVariantValue()));
  EXPECT_EQ(f->Treekx->SelectedIndex(), 1);
  EXPECT_TRUE(f->Treekx->HideFocusRect());
  EXPECT_EQ(f->Treekx->HideSelectionColor(), clHighlight);
  EXPECT_EQ(f->Treekx->HideSelectionTextColor(), clHighlightText);
  EXPECT_EQ(f->Treekx->PopupMenu(), f->PopupGroups);
  EXPECT_FALSE(f->Treekx->ShowPreviewGrid());
  EXPECT_TRUE(f->Treekx->SimpleCustomizeBox());
  EXPECT_EQ(f->Treekx->TreeLineColor(), clGrayText);
  EXPECT_EQ(f->Treekx->WaitForExpandNodeTime(), 100u);
  for (TFont* font : {f->Treekx->Font(), f->Treekx->BandFont(), f->Treekx->HeaderFont(),
                      f->Treekx->PreviewFont()}) {
    EXPECT_EQ(font->Name(), "MS Sans Serif");
    // A negative height measures the characters without the internal leading. At 96 dots per inch
    // -11 is 11 * 72 / 96 = 8.25, which is font size 8.
    EXPECT_EQ(font->Height(), -11);
  }
  EXPECT_EQ(f->Treekx->PreviewFont()->Color(), clBlue);
  EXPECT_EQ(f->TreeName->ClassType(), &TktDBTreeListMaskColumn::StaticClass());
  EXPECT_EQ(f->TreeName->VertAlignment(), tlCenter);
  EXPECT_EQ(f->TreeName->Width(), 176);
  // Bands are counted from 0 and the tree has exactly one, as checked above, so 0 is the one index
  // that names an existing band.
  EXPECT_EQ(f->TreeName->BandIndex(), 0);
  EXPECT_EQ(f->TreeName->RowIndex(), 0);
  EXPECT_EQ(f->Treekx->Images(), f->ImageListTree);
  EXPECT_EQ(f->ImageListTree->Count(), 2);  // closed and open folder

  // The views' columns in order: name, caption and the field each shows.
  auto columns = [](TkxGridDBTableView* View) {
    // Each column becomes one string "name=caption:field", for example
    // "tvMainExpireDate=Expires:ExpireDate". A single comparison of vectors then covers the number
    // of columns, their order and all three texts, and a failure prints the whole list.
    std::vector<std::string> out;
    for (int i = 0; i < View->GetColumnCount(); ++i)
      out.push_back(std::string(View->GetColumn(i)->Name().c_str()) + "=" +
                    View->GetColumn(i)->Caption().c_str() + ":" +
                    View->GetColumn(i)->GetDataBinding()->GetFieldName().c_str());
    return out;
  };
  // The order matters beyond looks: the grid test further down reads column 0 of each view and
  // expects the description there for tvMain and tvExpire, and the field name for tvHist.
  EXPECT_EQ(columns(f->tvMain),
            (std::vector<std::string>{
                "tvMainDescription=Description:Description", "tvMainID=ID:ID",
                "tvMainPassword=Password:Password", "tvMainAssignDate=Assigned:AssignDate",
                "tvMainExpireDate=Expires:ExpireDate", "tvMainEmail=Email:Email",
                "tvMainURL=Web:URL", "tvMainURL2=Web 2:URL2", "tvMainID2=ID 2:ID2",
                "tvMainNotes=Notes:Notes", "tvMainPasswordID=PasswordID:PasswordID"}));
  // The key is the field of the last column, which is hidden. It has to stay in the view even
  // though the user does not see it, since the rows are told apart by it.
  EXPECT_EQ(f->tvMain->GetDataController()->KeyFieldNames(), "PasswordID");
  EXPECT_FALSE(f->tvMainPasswordID->Visible());
  EXPECT_TRUE(f->tvMain->GetOptionsSelection()->MultiSelect());
  EXPECT_TRUE(f->tvMain->GetOptionsBehavior()->IncSearch());
  EXPECT_EQ(
      columns(f->tvHist),
      (std::vector<std::string>{"tvHistFieldName=Name:FieldName", "tvHistNewValue=New:NewValue",
                                "tvHistOldValue=Old:OldValue", "tvHistDateChange=Date:DateChange",
                                "tvHistHistoryID=HistoryID:HistoryID"}));
  EXPECT_EQ(columns(f->tvExpire),
            (std::vector<std::string>{"tvExpireDescription=Description:Description",
                                      "tvExpireRemaining=Days:Remaining"}));
  EXPECT_FALSE(f->tvHistHistoryID->Visible());
  EXPECT_FALSE(f->tvExpire->GetOptionsView()->Header());
  EXPECT_FALSE(f->tvExpire->OptionsData()->Editing());
  EXPECT_EQ(f->tvExpireRemaining->Properties()->Alignment()->Horz(), taRightJustify);

  // The eleven styles, the even and odd rows on the accounts grid.
  EXPECT_EQ(f->StyleRepository->Count(), 11);
  auto* styles = f->tvMain->GetStyles();
  // Pointers are compared, so the view has to use the very style objects of the repository; a
  // separate style with the same colours would fail.
  EXPECT_EQ(styles->PartStyle<TkxGridTableViewStyles::ContentEven>(), f->GridEven);
  EXPECT_EQ(styles->PartStyle<TkxGridTableViewStyles::ContentOdd>(), f->GridOdd);
  // Seven is repText plus the six lookup items, one for each of ID, ID2, password, e-mail and the
  // two web addresses. A further lookup field raises this count and needs a row in the switching
  // test as well.
  EXPECT_EQ(f->EditRepository->Count(), 7);
}

// Rows, editors and the buttons at their right fit the panel they are in,
// and keep to the right edge when the window grows.
TEST_F(MainPanelsTest, TheRowsFitTheAccountPanelAndFollowTheWindowsWidth) {
  TfrmMain* f = frmMain;
  // Both start hidden, and aligned controls get their final bounds only once they show, so they
  // are made visible before anything is measured.
  f->pnlZoom->SetVisible(true);
  f->GridkxAll->SetVisible(true);
  f->Show();
  // Lets the messages that showing the window has queued be handled, so the positions read below
  // are the settled ones.
  Application->ProcessMessages();
  // Runs once at the designed width and once after widening. The text in when goes in front of
  // each control's name in a failure and so tells which pass it came from.
  auto check = [&](const char* when) {
    for (TPanel* row : {f->pnlZoomIDc, f->pnlZoomEmailc, f->pnlZoomURLc, f->pnlZoomURL2c,
                        f->pnlZoomID2c, f->pnlZoomNotesc, f->pnlZoomPasswordc}) {
      EXPECT_EQ(row->Width(), f->TSInfo->ClientWidth()) << when << row->Name();
      // The two limits start at opposite ends: rightmost grows from 0 and buttonsLeft shrinks from
      // the full width. In a row without buttons buttonsLeft stays at the row's edge, so the
      // editors there are only held to the row itself.
      int rightmost = 0, buttonsLeft = row->ClientWidth();
      for (int i = 0; i < row->ControlCount(); ++i) {
        TControl* c = row->Controls(i);
        // The password cover is hidden during the first pass and has no settled bounds yet; it is
        // compared with the editor beneath it separately, after the first check.
        if (c == f->pnlPasswordc) continue;
        EXPECT_GE(c->Left(), 0) << when << c->Name();
        EXPECT_LE(c->Left() + c->Width(), row->ClientWidth()) << when << c->Name();
        rightmost = std::max(rightmost, c->Left() + c->Width());
        // Both classes count as buttons, because cmdEmail, cmdURL and cmdURL2 are TMyImage while
        // the copy and edit buttons are TButton. With buttons at 300 and 330 buttonsLeft ends as
        // 300.
        if (dynamic_cast<TButton*>(c) || dynamic_cast<TMyImage*>(c))
          buttonsLeft = std::min(buttonsLeft, c->Left());
      }
      // Something ends near the right edge; editors end before the buttons.
      EXPECT_GE(rightmost, row->ClientWidth() - 8) << when << row->Name();
      // A second loop is needed because buttonsLeft is final only when all the controls have been
      // seen; their order in the panel need not be their order from left to right.
      for (int i = 0; i < row->ControlCount(); ++i) {
        // Visibility is not asked, so the hidden editor of a text and lookup pair is measured as
        // well. It has to fit too, since SetLookupEditors can show it at any time.
        if (auto* edit = dynamic_cast<TkxCustomEdit*>(row->Controls(i))) {
          EXPECT_LE(edit->Left() + edit->Width(), buttonsLeft) << when << edit->Name();
        }
      }
    }
    // The exit button keeps a gap of 4 pixels to the toolbar's right edge: with a client width of
    // 800 it ends at 796, and after widening by 120 at 916.
    EXPECT_EQ(f->TBExit->Left() + f->TBExit->Width(), f->pnlToolbar->ClientWidth() - 4) << when;
    EXPECT_EQ(f->pnlToolbar->Width(), f->ClientWidth()) << when;
  };
  check("designed ");
  // With no database the cover is hidden, and a hidden aligned control is laid
  // out only when it shows.
  f->pnlPasswordc->SetVisible(true);
  Application->ProcessMessages();
  // The cover and the editor are children of the same panel, pnlZoomPasswordc, so their rectangles
  // are in the same coordinates and can be compared directly.
  EXPECT_EQ(f->pnlPasswordc->BoundsRect(), f->txtPasswordc->BoundsRect());
  // Equal rectangles would also result if both had shrunk to nothing, so the editor has to keep a
  // usable width as well.
  EXPECT_GT(f->txtPasswordc->Width(), 100);
  // Only controls that follow the right edge pass the second check: one that kept its old position
  // would now end about 120 pixels short of the edge, far outside the 8 allowed.
  f->SetWidth(f->Width() + 120);
  Application->ProcessMessages();
  check("wider ");
  f->Hide();
}

TEST_F(MainPanelsTest, LookupEditorsSwitchTheAccountPanelAndTheGridColumns) {
  TfrmMain* f = frmMain;
  // Each row holds a grid column, the repository item it uses in drop-down mode, the lookup editor
  // and the plain text editor. In text mode the six columns share one item, repText, so it needs
  // no place in the row.
  const std::tuple<TkxGridColumn*, TkxEditRepositoryItem*, TControl*, TControl*> fields[] = {
      {f->tvMainID, f->repIDLookup, f->txtIDcL, f->txtIDc},
      {f->tvMainID2, f->repID2Lookup, f->txtID2cL, f->txtID2c},
      {f->tvMainPassword, f->repPasswordLookup, f->txtPasswordCL, f->txtPasswordc},
      {f->tvMainEmail, f->repEmailLookup, f->txtEmailcl, f->txtEmailc},
      {f->tvMainURL, f->repURLLookup, f->txtURLcL, f->txtURLc},
      {f->tvMainURL2, f->repURL2Lookup, f->txtURL2cL, f->txtURL2c}};
  // The window starts with text editors, so the first true is a real change, false has to undo it,
  // and the last true shows that the switch still works after having been undone.
  for (bool dropDown : {true, false, true}) {
    SetLookupEditors(dropDown);
    for (auto [column, lookup, lookupEdit, textEdit] : fields) {
      EXPECT_EQ(column->RepositoryItem(), dropDown ? lookup : f->repText) << column->Name();
      EXPECT_EQ(lookupEdit->Visible(), dropDown) << lookupEdit->Name();
      EXPECT_EQ(textEdit->Visible(), !dropDown) << textEdit->Name();
    }
  }
  // The other columns keep no item.
  EXPECT_EQ(f->tvMainDescription->RepositoryItem(), nullptr);
  EXPECT_EQ(f->tvMainNotes->RepositoryItem(), nullptr);
}

// Runs with no data module created, so SetDateDisplayFormats also has to do its work on the grid
// columns when there are no dataset fields to format.
TEST_F(MainPanelsTest, DateColumnsAreCentredOnlyInShortMode) {
  // Copies the current settings and fixes only the short date, so the result does not hang on the
  // date order of the machine that runs the test.
  TFormatSettings us = FormatSettings();
  us.ShortDateFormat = "M/d/yyyy";
  TScopedFormatSettings settings(us);
  // The mode is matched with its exact case: "short" centres the columns, while "Short" is treated
  // like "long" and aligns them left.
  for (auto [mode, align] : {std::pair{"short", taCenter}, std::pair{"long", taLeftJustify},
                             std::pair{"Short", taLeftJustify}}) {
    SetDateDisplayFormats(mode);
    EXPECT_EQ(frmMain->tvMainAssignDate->Properties()->Alignment()->Horz(), align) << mode;
    EXPECT_EQ(frmMain->tvMainExpireDate->Properties()->Alignment()->Horz(), align) << mode;
  }
}

// These functions only build text from their arguments, so no window is needed. With no groups the
// answer is "0 items" whatever the name is; with groups but a Null name the text passed last comes
// back unchanged.
TEST(CountTexts, ItemAndHistoryCountsReadAsTheStatusBarShowsThem) {
  struct Case {
    int accounts, groups;
    // A Variant rather than a string, so that a missing name can be given as Null, which is
    // something other than an empty name.
    Variant name;
    // The spaces are part of the text: a count with a group name begins with one, as in " 2 items
    // in Work", while the plain "0 items" does not.
    const char* expected;
  } cases[] = {
      {0, 0, Null(), "0 items"},
      {0, 0, Variant("Home"), "0 items"},
      {-1, 0, Variant("Home"), "0 items"},
      {1, 3, Variant("Home"), " 1 item in Home"},
      {2, 3, Variant("Work"), " 2 items in Work"},
      {12, 1, Variant("Bank"), " 12 items in Bank"},
      {0, 2, Variant("Bank"), " 0 items in Bank"},
      {0, 2, Null(), "kept"},
  };
  // The word "kept" stands for the text the status bar already shows. Only the last row, with two
  // groups and a Null name, gets it back.
  for (const Case& c : cases)
    EXPECT_EQ(ItemCountText(c.accounts, c.groups, c.name, "kept"), c.expected)
        << c.accounts << "/" << c.groups;
  // A negative count reads as 0. The singular ends in a space, which makes " 1 record " as long as
  // " 2 records", ten characters each, and 1500 is written without a thousands separator.
  const std::pair<int, const char*> history[] = {{-1, " 0 records"},
                                                 {0, " 0 records"},
                                                 {1, " 1 record "},
                                                 {2, " 2 records"},
                                                 {1500, " 1500 records"}};
  for (auto [n, expected] : history) EXPECT_EQ(HistoryRecordCountText(n), expected) << n;
}

TEST(ConfirmYesCancel, AsksWithYesAndCancelAndIsTrueOnlyForYes) {
  TScriptedUIService ui;
  // SetUIService hands back the service that was in use. It has to be put back before this
  // function ends, because ui is a local object and the global would otherwise point at a
  // destroyed one.
  TUIService* saved = SetUIService(&ui);
  ui.Answer(TScriptedUIService::ukMessageDlg, mrYes);
  ui.Answer(TScriptedUIService::ukMessageDlg, mrCancel);
  // Ok is an agreeing answer but not Yes. It shows that the result is compared with mrYes and is
  // not simply anything other than Cancel.
  ui.Answer(TScriptedUIService::ukMessageDlg, mrOk);
  EXPECT_TRUE(ConfirmYesCancel("Delete?"));
  EXPECT_FALSE(ConfirmYesCancel("Delete?"));
  EXPECT_FALSE(ConfirmYesCancel("Delete?"));
  // Restored before the ASSERT below, which leaves the function at once when it fails.
  SetUIService(saved);
  auto asked = ui.RequestsOf(TScriptedUIService::ukMessageDlg);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].Text, "Delete?");
  // The scripted service records the dialog's kind as a single digit in Caption. mtConfirmation
  // has the ordinal 3, so the expected text is "3".
  EXPECT_EQ(asked[0].Caption, AnsiString(1, char('0' + mtConfirmation)));
  // The buttons are recorded as the bits of the set, so an extra button, such as No, fails as well
  // as a missing one.
  EXPECT_EQ(asked[0].Flags, unsigned(TMsgDlgButtons{mbYes, mbCancel}.ToInt()));
}

// The routines over the fixture database, opened through the store with the
// main window's components bound to the data module.
class MainDataTest : public MainPanelsTest {
 protected:
  // The order matters. The window has to exist before it can be bound, the path is set before the
  // module is created because OpenDatabase is given none, and the binding comes before the opening
  // so that the controls are already attached when the data arrives.
  void SetUp() override {
    MainPanelsTest::SetUp();
    std::string path = folder_ / "Fixture.qxdb";
    MakeFixtureDatabase(path);
    state_.ProgramDir = (folder_.Path() + "\\").c_str();
    state_.IniFileName = (folder_ / "qx.ini").c_str();
    // The path is shared by the whole process, so the earlier one is kept and TearDown puts it
    // back for the tests that follow.
    savedPath_ = GetDatabasePath();
    SetDatabasePath(path.c_str());
    DM = Create<TFixtureDM>(nullptr, state_, notify_);
    frmMain->BindDataModule(DM);
    OpenDatabase(*DM, kFixturePassword);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a closed
    // database. TearDown is still called.
    ASSERT_TRUE(DM->DB->Connected());
  }
  // Undoes SetUp backwards: the database is closed, the window lets go of the module, and only
  // then is the module freed, so no control is left holding a freed dataset. DM is still null if
  // SetUp ended before creating it.
  void TearDown() override {
    if (DM) {
      CloseDatabase(*DM);
      frmMain->BindDataModule(nullptr);
      FreeAndNil(DM);
    }
    SetDatabasePath(savedPath_);
    // One test stores a status bar here that frmMain owns. The global is cleared before the base
    // class frees the window and the bar with it.
    HistoryViewerStatusBar() = nullptr;
    MainPanelsTest::TearDown();
  }
  // Finds a group's key by name and, in doing so, moves the cursor of qryGroups. The result of
  // Locate is not looked at, so Name has to be a group of the fixture database.
  int GroupId(const char* Name) {
    DM->qryGroups->Locate("Name", Variant(Name), TLocateOptions());
    return DM->qryGroupsGroupID->AsInteger();
  }

  // Declared first and so destroyed last, after TearDown has closed the database file that lies in
  // it.
  ScratchFolder folder_;
  TStoreState state_;
  TQuietNotify notify_;
  AnsiString savedPath_;
};

TEST_F(MainDataTest, LocatingAGroupLoadsItsAccountsAndCountsThem) {
  // Both keys are fetched first, which leaves the cursor on Home. LocateGroup(bank) therefore has
  // a real move to make, and the checks after it cannot pass by chance.
  int bank = GroupId("Bank"), home = GroupId("Home");
  LocateGroup(bank);
  EXPECT_EQ(DM->qryGroupsName->AsString(), "Bank");
  ASSERT_NE(frmMain->Treekx->FocusedNode(), nullptr);
  EXPECT_EQ(frmMain->Treekx->GetNodeString(frmMain->Treekx->FocusedNode(), 0), "Bank");
  LoadGroupPasswords();
  // The Text of a string list ends each line with a line break, so it is trimmed before it is
  // compared with the bare statement.
  EXPECT_EQ(Trim(DM->qryPasswords->SQL()->Text()), GroupPasswordsSql(bank));
  // Pins the statement to the letter, including the two spaces after Select. For a group with key
  // 3 it ends in "where GroupID = 3 Order by Description".
  EXPECT_EQ(GroupPasswordsSql(bank),
            "Select  * from Passwords where GroupID = " + IntToStr(bank) + " Order by Description");
  ASSERT_TRUE(DM->qryPasswords->Active());
  EXPECT_EQ(DM->qryPasswords->RecordCount(), 2);
  // Ordered by description.
  DM->qryPasswords->First();
  // The call to First made Card the current account, and the editor values checked below, such as
  // the ID 4111, are those of this record.
  EXPECT_EQ(DM->qryPasswordsDescription->AsString(), "Card");
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), " 2 items in Bank");
  // The account panel's editors show the current account.
  EXPECT_EQ(VarToStr(frmMain->txtIDc->EditValue()), "4111");
  // VarToStr turns Null into an empty string, so an account without a web address passes whether
  // the field is Null or empty.
  EXPECT_EQ(VarToStr(frmMain->txtURLc->EditValue()), "");
  EXPECT_EQ(frmMain->MemoNotesTab->DataSource(), DM->DSPasswords);
  // Each lookup, in the panel and in the repository, lists its own field.
  TfrmMain* f = frmMain;
  const std::tuple<TkxDBLookupComboBox*, TkxEditRepositoryLookupComboBoxItem*, TDataSource*,
                   const char*>
      lookups[] = {{f->txtIDcL, f->repIDLookup, DM->DSLookupID, "ID"},
                   {f->txtID2cL, f->repID2Lookup, DM->DSLookupID2, "ID2"},
                   {f->txtPasswordCL, f->repPasswordLookup, DM->DSLookupPasswords, "Password"},
                   {f->txtEmailcl, f->repEmailLookup, DM->DSqryLookupEmail, "Email"},
                   {f->txtURLcL, f->repURLLookup, DM->DSLookupURL, "URL"},
                   {f->txtURL2cL, f->repURL2Lookup, DM->DSLookupURL2, "URL2"}};
  for (auto [edit, item, source, field] : lookups) {
    // The panel's editor and the grid's repository item have separate properties, so both are
    // checked; otherwise the drop-down in the grid could list other values than the one in the
    // panel.
    for (TkxLookupComboBoxProperties* p : {edit->Properties(), item->Properties()}) {
      EXPECT_EQ(p->ListSource(), source) << field;
      EXPECT_EQ(p->ListFieldNames(), field) << field;
    }
    // The field the editor is bound to is the same as the field it lists, so a choice from the
    // list goes back into the field it was drawn from. The cast is unchecked and relies on these
    // editors having a database binding.
    EXPECT_EQ(static_cast<TkxDBEditDataBinding*>(edit->DataBinding())->DataField(), field);
  }

  LocateGroup(home);
  LoadGroupPasswords();
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), " 2 items in Home");
  // A group being inserted leaves the accounts and the count alone.
  DM->qryGroups->Append();
  // A marker that neither routine would write. If ShowItemCount or LoadGroupPasswords touched the
  // panel during the insertion, the marker would be gone.
  frmMain->SB->Panels()->Items(0)->SetText("kept");
  ShowItemCount();
  LoadGroupPasswords();
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), "kept");
  EXPECT_EQ(Trim(DM->qryPasswords->SQL()->Text()), GroupPasswordsSql(home));
  // Drops the unposted group, so the dataset is no longer inserting when TearDown closes the
  // database.
  DM->qryGroups->Cancel();
}

// The grids are the data module's queries: their rows follow the group, the
// account and the expiry dates without the window copying anything.
TEST_F(MainDataTest, TheGridsShowTheRowsOfTheirQueries) {
  // The first column's texts, top to bottom.
  auto texts = [](TkxGridDBTableView* View) {
    std::vector<std::string> out;
    TkxCustomDataController* data = View->DataController();
    // Rows are counted as displayed and records as the data controller stores them, so each row is
    // translated through its RecordIndex before the text is read.
    for (int r = 0; r < data->GetRowCount(); ++r)
      out.push_back(data->GetDisplayText(data->GetRowInfo(r).RecordIndex, 0).c_str());
    return out;
  };
  auto column = [](TDataSet* Query, const char* Field) {
    std::vector<std::string> out;
    // Walking the query moves its cursor, which the grids and the history follow. The bookmark
    // brings it back to the record the test was on.
    AnsiString at = Query->Bookmark();
    for (Query->First(); !Query->Eof(); Query->Next())
      out.push_back(Query->FieldByName(Field)->DisplayText().c_str());
    Query->SetBookmark(at);
    return out;
  };
  LocateGroup(GroupId("Bank"));
  LoadGroupPasswords();
  EXPECT_EQ(texts(frmMain->tvMain), (std::vector<std::string>{"Card", "Online banking"}));
  LocateGroup(GroupId("Home"));
  LoadGroupPasswords();
  EXPECT_EQ(texts(frmMain->tvMain), (std::vector<std::string>{"Mail", "Router"}));
  // The hidden key column holds each row's PasswordID.
  TkxCustomDataController* data = frmMain->tvMain->DataController();
  // Moves to Router, the second of the two accounts. The grid's focused record has to follow the
  // cursor, and the history checks below depend on this account staying current.
  DM->qryPasswords->Last();
  EXPECT_EQ(data->GetValue(data->GetFocusedRecordIndex(), frmMain->tvMainPasswordID->Index()),
            DM->qryPasswordsPasswordID->Value());

  // History of the current account (Router: its password changed once).
  ASSERT_TRUE(DM->qryHistory->Active());
  // Without at least one record the comparison below would hold for two empty lists and prove
  // nothing.
  ASSERT_GT(DM->qryHistory->RecordCount(), 0);
  EXPECT_EQ(texts(frmMain->tvHist), column(DM->qryHistory, "FieldName"));
  // The expiry list: the one account with an expiry date.
  ASSERT_TRUE(DM->qryExpired->Active());
  EXPECT_EQ(texts(frmMain->tvExpire), (std::vector<std::string>{"Card"}));
  // The days are compared with the query's own text and not with a fixed number. Taking element 0
  // needs the one row that the check above expects.
  EXPECT_EQ(frmMain->tvExpire->DataController()->GetDisplayText(
                frmMain->tvExpire->DataController()->GetRowInfo(0).RecordIndex,
                frmMain->tvExpireRemaining->Index()),
            column(DM->qryExpired, "Remaining")[0]);
  // A closed query empties its grid.
  DM->qryPasswords->Close();
  EXPECT_EQ(frmMain->tvMain->DataController()->GetRowCount(), 0);
}

TEST_F(MainDataTest, SelectingTheFocusedGroupLeavesItTheOnlySelectedOne) {
  kt::TktDBTreeList* tree = frmMain->Treekx;
  tree->FullExpand();
  // Selects every node the walk reaches, so there is a multiple selection to reduce. The ASSERT
  // below makes sure of it, since a final count of 1 would otherwise say nothing.
  for (kt::TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) n->SetSelected(true);
  ASSERT_GT(tree->GetSelectedCount(), 1);
  LocateGroup(GroupId("Work"));
  SelectFocusedGroup();
  ASSERT_EQ(tree->GetSelectedCount(), 1);
  EXPECT_EQ(tree->GetNodeString(tree->GetSelectedItem(0), 0), "Work");
  // Reducing the selection must not cost the tree its option: if the routine switched multiple
  // selection off to clear the nodes, it would have to switch it on again.
  EXPECT_TRUE(tree->OptionsBehavior().Contains(kt::etoMultiSelect));
}

TEST_F(MainDataTest, DateFormatsGoToTheFieldsAndHistoryCountsToTheViewer) {
  // Each row gives the system's short date, the mode, and the formats expected for accounts and
  // for history. In short mode accounts follow the system's order, so "yyyy-MM-dd" gives
  // "yy/mm/dd". History ignores the mode and knows two orders: month first if the system has it,
  // otherwise day first, even when the system puts the year first.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"M/d/yyyy", "short", "mm/dd/yy", "mm/dd/yy hh:mm am/pm"},
      {"dd.MM.yyyy", "short", "dd/mm/yy", "dd/mm/yy hh:mm am/pm"},
      {"yyyy-MM-dd", "short", "yy/mm/dd", "dd/mm/yy hh:mm am/pm"},
      {"M/d/yyyy", "long", "mmmm dd, yyyy", "mm/dd/yy hh:mm am/pm"},
      {"yyyy-MM-dd", "long", "dd mmmm, yyyy", "dd/mm/yy hh:mm am/pm"}};
  for (auto [system, mode, account, history] : cases) {
    TFormatSettings f = FormatSettings();
    f.ShortDateFormat = system;
    TScopedFormatSettings settings(f);
    SetDateDisplayFormats(mode);
    EXPECT_EQ(DM->qryPasswordsAssignDate->DisplayFormat(), account) << system << mode;
    EXPECT_EQ(DM->qryPasswordsExpireDate->DisplayFormat(), account) << system << mode;
    EXPECT_EQ(DM->qryHistoryDateChange->DisplayFormat(), history) << system << mode;
  }

  // Owned by the main window and so freed with it. The panel is added because the count is written
  // to panel 0, which a new bar does not have.
  TStatusBar* bar = Create<TStatusBar>(frmMain);
  bar->Panels()->Add();
  bar->Panels()->Items(0)->SetText("none");
  HistoryViewerStatusBar() = bar;
  // Closed explicitly so that the first call is sure to meet a closed query, which has to leave
  // the bar's text as it is.
  DM->qryHistoryAll->Close();
  ShowHistoryRecordCount();
  EXPECT_EQ(bar->Panels()->Items(0)->Text(), "none");  // the query is closed
  DM->qryHistoryAll->Open();
  ShowHistoryRecordCount();
  // The expected text comes from the same function the routine uses; its wording is pinned by the
  // CountTexts test, so only the number and the place are checked here.
  EXPECT_EQ(bar->Panels()->Items(0)->Text(),
            HistoryRecordCountText(DM->qryHistoryAll->RecordCount()));
  // Makes sure that the count shown came from real records and was not the " 0 records" of an
  // empty history.
  EXPECT_GE(DM->qryHistoryAll->RecordCount(), 5);
}

}  // namespace

namespace {

// A database without groups: the tree has no focused node.
TEST_F(MainPanelsTest, AnEmptyDatabaseCountsZeroItemsAndLoadsNothing) {
  // Built on MainPanelsTest because the set-up of MainDataTest would open the filled fixture. The
  // folder, state and notifier are declared before the module is created and so still exist when
  // it is freed at the end.
  ScratchFolder folder;
  std::string path = folder / "Empty.qxdb";
  CreateNewDatabase(path.c_str(), kFixturePassword, false);
  TStoreState state;
  state.ProgramDir = (folder.Path() + "\\").c_str();
  state.IniFileName = (folder / "qx.ini").c_str();
  TQuietNotify notify;
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(path.c_str());
  DM = Create<TFixtureDM>(nullptr, state, notify);
  frmMain->BindDataModule(DM);
  OpenDatabase(*DM, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  EXPECT_EQ(frmMain->Treekx->FocusedNode(), nullptr);
  DM->qryPasswords->Close();
  // Gives the closed query a valid statement, so that it could be opened. If LoadGroupPasswords
  // went on without a focused group, the query would become active and the check below would fail.
  DM->qryPasswords->SQL()->SetText(GroupPasswordsSql(0));
  LoadGroupPasswords();  // no focused group: nothing happens
  EXPECT_FALSE(DM->qryPasswords->Active());
  // Now the query is open but has no rows, and there are no groups either, so the count takes the
  // form without a group name.
  DM->qryPasswords->Open();
  ShowItemCount();
  EXPECT_EQ(frmMain->SB->Panels()->Items(0)->Text(), "0 items");
  // The base fixture's TearDown only frees the window, so the test undoes its own set-up, in the
  // same order as MainDataTest: close, unbind, free, then restore the path.
  CloseDatabase(*DM);
  frmMain->BindDataModule(nullptr);
  FreeAndNil(DM);
  SetDatabasePath(savedPath);
}

}  // namespace
