// The demo's group tree form: a dataset-bound tree list set up as the
// program's group tree, over an engine table of groups made in a temporary
// folder under a per-process alias, and a label that shows the dataset's
// current record, so that tree and dataset can be seen following each other.
#include <windows.h>

#include <string>

#include "Bde.h"
#include "DBTables.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "ktDBTreeList.h"

using namespace kt;

TCustomForm* CreateGroupTreeForm();

namespace {

// The alias name is appended directly, so the trailing backslash is needed.
const char* const kAliases = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

struct DemoGroup {
  int id;
  const char* name;
  int parent;
};
// Parent 0 marks a top-level group. Some rows come before their parent, as Mail (1) does before
// Banking (5), so the tree cannot rely on parents arriving first.
const DemoGroup kDemoGroups[] = {
    {1, "Mail", 5},   {2, "Cards", 5}, {3, "Flights", 6}, {4, "Hotels", 6},      {5, "Banking", 0},
    {6, "Travel", 0}, {7, "Loans", 5}, {8, "Shops", 0},   {9, "Newsletters", 1}, {10, "Trains", 6},
};

// Deletes a folder with all it holds, going down first because RemoveDirectory takes only an empty
// folder. Failures are not reported; what cannot be deleted stays behind.
void RemoveFolder(const std::string& Dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      // Without this test the walk would descend into the folder itself and into its parent.
      if (name == "." || name == "..") continue;
      const std::string full = Dir + "\\" + name;
      // DeleteFile refuses read-only files, so the attribute is cleared first. The folder test
      // below uses the attributes found earlier, which this call does not change.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(full);
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(Dir.c_str());
}

class TGroupTreeForm : public TForm {
  KL_CLASS(TGroupTreeForm, TForm)
 public:
  // MakeTable comes first because it creates the data source that the event and the tree use. The
  // label exists before the event is connected, since the handler writes to it.
  explicit TGroupTreeForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Tree list group tree");
    SetBounds(80, 80, 520, 340);
    SetColor(clBtnFace);
    MakeTable();
    info = Create<TLabel>(this);
    info->SetParent(this);
    info->SetAlign(alRight);
    info->SetWidth(300);
    source->OnDataChange = TDataChangeEvent(this, &TGroupTreeForm::DataChanged);
    MakeTree();
    ShowRecord();
  }
  // Takes the links apart before the objects. The event goes first, so no change reaches the label
  // during teardown; then the tree lets go of the source and the source of the query. The query is
  // freed before the database that owns it, or its pointer would dangle. The registry key and
  // folder go last, after the database is freed.
  ~TGroupTreeForm() override {
    if (source) source->OnDataChange = nullptr;
    if (tree) tree->SetDataSource(nullptr);
    if (source) source->SetDataSet(nullptr);
    FreeAndNil(query);
    FreeAndNil(database);
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kAliases) + alias).c_str());
    RemoveFolder(folder);
  }

 private:
  void MakeTable() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id keeps two running demos apart; for process 1234 both alias and folder are
    // named qxdemogroups1234.
    alias = "qxdemogroups" + std::to_string(GetCurrentProcessId());
    folder = std::string(temp) + alias;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\groups.qxdb";
    DeleteFileA(path.c_str());
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kAliases) + alias).c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      // The size of a REG_SZ value counts the closing null, hence the extra byte.
      RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>(path.size() + 1));
      RegCloseKey(key);
    }
    Bde::OdaCreateDatabase(path.c_str(), "groups");
    hOdaDb db = nullptr;
    if (Bde::OdaOpenDatabase(path.c_str(), "groups", &db) == 0) {
      const OdaFieldDef fields[] = {
          {"GroupID", ODA_LONG, 0, 0, 0},
          {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
          {"Parent", ODA_LONG, 0, 0, 0},
      };
      Bde::OdaCreateTable(db, "Groups", 3, fields);
      // The table is created through this direct handle, which is closed before the dataset
      // classes open the same database by its alias.
      Bde::OdaCloseDatabase(db);
    }
    Session()->Open();
    database = Create<TDatabase>(nullptr);
    database->SetDatabaseName(alias);
    database->SetLoginPrompt(false);
    database->Params()->Add("PWD=groups");
    database->Open();
    query = Create<TQuery>(database);
    query->SetDatabaseName(alias);
    query->SQL()->Add("SELECT * FROM Groups ORDER BY GroupID");
    query->SetRequestLive(true);
    query->Open();
    for (const DemoGroup& g : kDemoGroups) {
      query->Append();
      query->FieldByName("GroupID")->SetAsInteger(g.id);
      query->FieldByName("Name")->SetAsString(g.name);
      // A top-level group leaves the field unset, so it stays null instead of holding 0.
      if (g.parent) query->FieldByName("Parent")->SetAsInteger(g.parent);
      query->Post();
    }
    // Opening the query again fetches the rows in GroupID order and puts the cursor on the first
    // record.
    query->Close();
    query->Open();
    source = Create<TDataSource>(this);
    source->SetDataSet(query);
  }

  // The program's group tree settings, made as a form reader makes them.
  void MakeTree() {
    BeginLoading();
    tree = Create<TktDBTreeList>(this);
    tree->SetName("Treekx");
    tree->SetParent(this);
    tree->Bands()->Add();
    tree->SetKeyField("GroupID");
    tree->SetParentField("Parent");
    tree->SetDataSource(source);
    tree->SetAlign(alClient);
    tree->SetDragMode(dmAutomatic);
    tree->SetLookAndFeel(lfFlat);
    tree->SetShowHeader(false);
    // The three option sets start empty and replace the tree's own, so an option missing from a
    // list is off.
    TktDBTreeListOptionsBehavior behavior;
    for (TktDBTreeListOptionBehavior b :
         {etoAnsiSort, etoAutoDragDrop, etoAutoSearch, etoAutoSort, etoBandButtonClicking,
          etoCaseInsensitive, etoDragExpand, etoDragScroll, etoEditing, etoEnterShowEditor,
          etoMultiSelect, etoTabThrough})
      behavior.Include(b);
    tree->SetOptionsBehavior(behavior);
    TktDBTreeListOptionsDB db;
    for (TktDBTreeListOptionDB d : {etoAutoCalcKeyValue, etoCancelOnExit, etoCanNavigation,
                                    etoCheckHasChildren, etoLoadAllRecords, etoSyncSelection})
      db.Include(d);
    tree->SetOptionsDB(db);
    TktDBTreeListOptionsView view;
    for (TktDBTreeListOptionView v :
         {etoAutoWidth, etoBandHeaderWidth, etoUseBitmap, etoUseImageIndexForSelected})
      view.Include(v);
    tree->SetOptionsView(view);
    tree->SetRootValue("(null)");
    tree->SetSelectedIndex(1);
    tree->SetHideFocusRect(true);
    tree->SetTreeLineColor(clGrayText);
    tree->SetWaitForExpandNodeTime(100);
    // The cast holds because the class passed to CreateNamedColumn is the class cast to; change
    // both together.
    auto* name = static_cast<TktDBTreeListMaskColumn*>(
        tree->CreateNamedColumn(&TktDBTreeListMaskColumn::StaticClass(), this));
    name->SetName("TreekxName");
    name->SetFieldName("Name");
    name->SetSorted(csUp);
    name->SetVertAlignment(tlCenter);
    name->SetWidth(176);
    EndLoading();
    tree->FullExpand();
  }

  void DataChanged(TObject*, TField*) { ShowRecord(); }
  void ShowRecord() {
    // The event can also fire while the query is closed, when there are no fields to read.
    if (!info || !query || !query->Active()) return;
    info->SetCaption("  Current record: " + query->FieldByName("GroupID")->AsString() + "  " +
                     query->FieldByName("Name")->AsString());
  }

  std::string alias, folder;
  // The database has no owner and is freed by the destructor; it owns the query. The source, tree
  // and label belong to the form.
  TDatabase* database = nullptr;
  TQuery* query = nullptr;
  TDataSource* source = nullptr;
  TktDBTreeList* tree = nullptr;
  TLabel* info = nullptr;
};

}  // namespace

// The form class is local to this file, so other files create it through this function. CreateForm
// fills in the pointer.
TCustomForm* CreateGroupTreeForm() {
  TGroupTreeForm* form = nullptr;
  Application->CreateForm(form);
  return form;
}
