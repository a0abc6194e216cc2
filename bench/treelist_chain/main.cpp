// Deep branches of a dataset-bound tree list read on demand and without
// bookmarks, as the program's group tree is: a groups table holding a chain
// of N records under a root "Top" (each the parent of the next) and a
// separate root "Target". Each figure is taken on a freshly written table
// with a tree on a 400 x 600 form that is not shown:
//   Ctrl+Delete on the focused "Top" (WM_KEYDOWN to the tree's window, no
//   confirmation), until the tree shows "Target" alone;
//   a Ctrl-drop copy of "Top" onto "Target" (drag over and drop through the
//   control's own operations, Ctrl held), new keys from the tree's event;
//   FullExpand, which reads every level on demand;
//   the same Ctrl-drop copy in a tree that loads every record and makes the
//   new keys itself, from the largest key it holds.
// N is the first argument (default 100000). The last line is the slowest of
// the four in milliseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Bde.h"
#include "ClassRegistry.h"
#include "DBTables.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "ktContainer.h"
#include "ktDBTreeList.h"
#include "ktInplaceTextEdit.h"
#include "ktTreeList.h"
#include "ktTreeListColumns.h"
#include "ktUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace kt;

double Ms(Clock::time_point From) {
  return std::chrono::duration<double, std::milli>(Clock::now() - From).count();
}

const std::string kAliases = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

bool Check(OdaResult Result, const char* What) {
  if (Result == 0) return true;
  std::printf("%s failed: %u\n", What, static_cast<unsigned>(Result));
  return false;
}

// Keys 1 .. Levels: the chain under "Top" (key 1); Levels + 1: "Target".
bool WriteChain(const std::string& Path, int Levels) {
  DeleteFileA(Path.c_str());
  if (!Check(Bde::OdaCreateDatabase(Path.c_str(), "bench"), "creating the database")) return false;
  hOdaDb db = nullptr;
  if (!Check(Bde::OdaOpenDatabase(Path.c_str(), "bench", &db), "opening the database"))
    return false;
  const OdaFieldDef fields[] = {
      {"Id", ODA_LONG, 0, 0, 0},
      {"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 40, 0},
      {"Parent", ODA_LONG, 0, 0, 0},
  };
  bool ok = Check(Bde::OdaCreateTable(db, "Groups", 3, fields), "creating the table");
  hOdaCur cursor = nullptr;
  ok = ok && Check(Bde::OdaOpenTable(db, "Groups", &cursor), "opening the table");
  ok = ok && Check(Bde::OdaBeginTransaction(db), "beginning");
  for (int i = 1; ok && i <= Levels + 1; ++i) {
    const std::string name = i == 1 ? "Top" : i == Levels + 1 ? "Target" : "L";
    const int64_t id = i, parent = i - 1;
    ok = Check(Bde::OdaBeginInsert(cursor, ODA_APPEND), "inserting") &&
         Check(Bde::OdaSetField(cursor, 0, ODA_VAL_INT, &id, sizeof id), "writing the key") &&
         Check(Bde::OdaSetField(cursor, 1, ODA_VAL_TEXT, name.data(),
                                static_cast<uint32_t>(name.size())),
               "writing the name") &&
         (i == 1 || i == Levels + 1 ||
          Check(Bde::OdaSetField(cursor, 2, ODA_VAL_INT, &parent, sizeof parent),
                "writing the parent")) &&
         Check(Bde::OdaPost(cursor), "posting");
  }
  ok = ok && Check(Bde::OdaCommit(db), "committing");
  if (cursor) Bde::OdaCloseCursor(cursor);
  Bde::OdaCloseDatabase(db);
  return ok;
}

bool ctrlHeld = false;
SHORT WINAPI KeyState(int Key) {
  return Key == VK_CONTROL && ctrlHeld ? static_cast<SHORT>(0x8000) : 0;
}

// New keys for the copies, from Next on.
class TNextKey : public TObject {
 public:
  explicit TNextKey(int Next) : next_(Next) {}
  void Key(TObject*, Variant& Value) { Value = Variant(next_++); }

 private:
  int next_;
};

struct Bench {
  std::string path, alias;
  TDatabase* db = nullptr;
  TQuery* query = nullptr;
  TDataSource* source = nullptr;
  TForm* form = nullptr;
  TktDBTreeList* tree = nullptr;

  // The chain written anew and shown in a new tree, nothing expanded; with
  // LoadAll every record is loaded and the tree makes the keys of new records.
  bool Open(int Levels, bool LoadAll = false) {
    if (!WriteChain(path, Levels)) return false;
    db = Create<TDatabase>(nullptr);
    db->SetDatabaseName(alias);
    db->SetLoginPrompt(false);
    db->Params()->Add("PWD=bench");
    db->Open();
    query = Create<TQuery>(db);
    query->SetDatabaseName(alias);
    query->SQL()->Add("SELECT * FROM Groups ORDER BY Id");
    query->SetRequestLive(true);
    query->Open();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(query);
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 420, 640);
    tree = Create<TktDBTreeList>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 400, 600);
    tree->Bands()->Add();
    auto* column = static_cast<TktDBTreeListColumn*>(
        tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form));
    column->SetWidth(300);
    column->SetFieldName("Name");
    tree->SetKeyField("Id");
    tree->SetParentField("Parent");
    TktDBTreeListOptionsBehavior behavior = tree->GetOptionsBehavior();
    // As the program's group tree: several nodes can be selected and dragged.
    behavior.Include(etoMultiSelect);
    behavior.Include(etoAutoDragDrop);
    behavior.Include(etoAutoDragDropCopy);
    tree->SetOptionsBehavior(behavior);
    TktDBTreeListOptionsDB options = tree->OptionsDB();
    options.Include(etoCanDelete);
    options.Include(etoCanNavigation);
    options.Exclude(etoConfirmDelete);
    if (LoadAll) {
      options.Include(etoLoadAllRecords);
      options.Include(etoAutoCalcKeyValue);
    } else {
      options.Exclude(etoLoadAllRecords);
    }
    options.Exclude(etoUseBookmarks);
    tree->SetOptionsDB(options);
    form->HandleNeeded();
    tree->HandleNeeded();
    tree->SetDataSource(source);
    return tree->Count() == 2;
  }
  void Close() {
    form->Free();
    source->Free();
    db->Free();
  }
  TktTreeListNode* Root(const char* Name) {
    for (int i = 0; i < tree->Count(); ++i)
      if (tree->GetNodeString(tree->Items(i), 0) == Name) return tree->Items(i);
    return nullptr;
  }
  int RecordCount() { return query->RecordCount(); }
};

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100000;
  TStartupTable units{{ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, ktUtilsUnit,
                       ktContainerUnit, ktTreeListUnit, ktInplaceEditorsUnit, ktTreeListControlUnit,
                       ktExtEditorsUnit, DBTablesUnit, ktDBTreeListUnit, ktDBTreeListFormsUnit}};
  units.Initialize();
  AsyncKeyStateFunction() = &KeyState;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  Bench b;
  b.path = std::string(temp) + "kl_chain_bench_" + std::to_string(GetCurrentProcessId()) + ".qxdb";
  b.alias = "qxchainbench" + std::to_string(GetCurrentProcessId());
  HKEY regKey;
  RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + b.alias).c_str(), 0, nullptr, 0, KEY_WRITE,
                  nullptr, &regKey, nullptr);
  RegSetValueExA(regKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(b.path.c_str()),
                 static_cast<DWORD>(b.path.size() + 1));
  RegCloseKey(regKey);
  Session()->Open();
  int rc = 0;
  std::printf("a chain of %d levels under a root, on demand, without bookmarks\n", levels);

  // Ctrl+Delete on the top of the chain.
  double deleting = 0;
  if (rc == 0 && b.Open(levels)) {
    b.Root("Top")->SetFocused(true);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    const auto start = Clock::now();
    SendMessageA(b.tree->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    deleting = Ms(start);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    const int left = b.RecordCount();
    std::printf("Ctrl+Delete of the top: %.1f ms (%d record(s) left, %d root node(s))\n", deleting,
                left, b.tree->Count());
    if (left != 1) rc = 1;
    b.Close();
  } else {
    rc = 1;
  }

  // A Ctrl-drop copy of the chain onto the other root: the time, and the
  // keys of the copies right.
  auto copy = [&](bool LoadAll, double& Time) {
    TRect row;
    b.tree->GetNodeRect(b.Root("Target"), row);
    const TPoint p((row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
    b.tree->ClearSelection();
    b.Root("Top")->SetSelected(true);
    ctrlHeld = true;
    const auto start = Clock::now();
    bool accept = false;
    b.tree->DragOver(b.tree, p.X, p.Y, dsDragMove, accept);
    if (accept) b.tree->DragDrop(b.tree, p.X, p.Y);
    Time = Ms(start);
    ctrlHeld = false;
    const int records = b.RecordCount();
    // The last copy has the largest key, one below the event's next or, the
    // tree's own, the chain's length past the largest key before.
    b.query->Last();
    const int last = b.query->FieldByName("Id")->AsInteger();
    std::printf("%s: %.1f ms (%d records after, the last key %d)\n",
                LoadAll ? "Ctrl-drop copy with every record loaded, the tree's own keys"
                        : "Ctrl-drop copy of the top onto the other root",
                Time, records, last);
    return accept && records == 2 * levels + 1 && last == 2 * levels + 1;
  };
  double copying = 0;
  if (rc == 0 && b.Open(levels)) {
    TNextKey next(levels + 2);
    b.tree->OnGetUniqueKeyValue = TktGetUniqueKeyValueEvent(&next, &TNextKey::Key);
    if (!copy(false, copying)) rc = 1;
    b.Close();
  } else {
    rc = 1;
  }

  // The on-demand full expand.
  double expanding = 0;
  if (rc == 0 && b.Open(levels)) {
    const auto start = Clock::now();
    b.tree->FullExpand();
    expanding = Ms(start);
    int nodes = 0;
    for (TktTreeListNode* n = b.tree->GetFirstNode(); n; n = n->GetNext()) ++nodes;
    std::printf("FullExpand on demand: %.1f ms (%d nodes)\n", expanding, nodes);
    if (nodes != levels + 1) rc = 1;
    b.Close();
  } else {
    rc = 1;
  }

  double ownKeys = 0;
  if (rc == 0 && b.Open(levels, true)) {
    if (!copy(true, ownKeys)) rc = 1;
    b.Close();
  } else {
    rc = 1;
  }

  if (rc == 0) std::printf("%.1f\n", std::max({deleting, copying, expanding, ownKeys}));
  RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + b.alias).c_str());
  DeleteFileA(b.path.c_str());
  units.Finalize();
  return rc;
}
