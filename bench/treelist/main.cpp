// Building a dataset-bound tree list from 100,000 records: a groups table of
// 1,000 roots, each with 9 children, each with 10 grandchildren, written in
// shuffled order (children often before their parents) before any timing.
// A tree list loading every record, with one name column, on a 400 x 600
// form that is not shown. Prints the time from giving the tree the data
// source of the open query to the end of its first load (best of three); the time of a plain
// build of the same parent links (the same records walked once through the
// same dataset, key and parent read, plain structs linked through a hash map
// from key to struct, timed before any tree is bound to the query, so that it
// pays no tree reload) and the ratio of the two; the time of FullExpand; then
// pages from the top to the bottom with WM_VSCROLL SB_PAGEDOWN to the tree
// window, painting the tree after each page into a 32-bit memory bitmap.
// Then the page cost as a user scrolls: the form shown, each page scrolled by
// the same message and painted by the window's own paint (UpdateWindow), for
// a tree of 1,000 nodes (the first ten roots) and for the tree of 100,000.
// For a floor, the same paging of a bare window of the same size with a
// vertical scroll bar over as many rows: the bar set to the new position, the
// rows scrolled and the page painted (a fill and one line of text a row);
// under a themed desktop most of a page goes into drawing the scroll bar, in
// the tree and in the bare window alike. The machine's speed drifts by more
// than the difference sought, so the tree's rounds and the bare window's
// alternate (best of three each), and then the two are paged page by page in
// turn. Paged in turn, each page is also measured by the processor time the
// painting thread spent on it (GetThreadTimes), which other work on a busy
// machine does not add to as it adds to the clock's.
// The last line is the difference of those: processor milliseconds per page
// of the shown 100,000-node tree over the bare window's, paged in turn.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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

// The processor time this thread has spent so far, in milliseconds. The
// system counts it in ticks of its clock: summed over many pages measured one
// after the other, the ticks fall to each page in proportion to its time.
double ThreadMs() {
  FILETIME creation, exit, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& Time) {
    return static_cast<double>((static_cast<uint64_t>(Time.dwHighDateTime) << 32) |
                               Time.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;
}

const std::string kAliases = "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\";

struct Row {
  int id, parent;  // parent 0: a root
};

// 1,000 roots, 9 children each, 10 grandchildren each: 100,000 rows.
std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  int id = 1;
  for (int a = 0; a < 1000; ++a) {
    const int root = id++;
    rows.push_back({root, 0});
    for (int b = 0; b < 9; ++b) {
      const int child = id++;
      rows.push_back({child, root});
      for (int c = 0; c < 10; ++c) rows.push_back({id++, child});
    }
  }
  std::mt19937 random(20261213);
  std::shuffle(rows.begin(), rows.end(), random);
  return rows;
}

bool Check(OdaResult Result, const char* What) {
  if (Result == 0) return true;
  std::printf("%s failed: %u\n", What, static_cast<unsigned>(Result));
  return false;
}

bool WriteTable(const std::string& Path, const std::vector<Row>& Rows) {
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
  for (const Row& row : Rows) {
    if (!ok) break;
    const std::string name = "Group " + std::to_string(row.id);
    const int64_t id = row.id, parent = row.parent;
    ok = Check(Bde::OdaBeginInsert(cursor, ODA_APPEND), "inserting") &&
         Check(Bde::OdaSetField(cursor, 0, ODA_VAL_INT, &id, sizeof id), "writing the key") &&
         Check(Bde::OdaSetField(cursor, 1, ODA_VAL_TEXT, name.data(),
                                static_cast<uint32_t>(name.size())),
               "writing the name") &&
         (row.parent == 0 || Check(Bde::OdaSetField(cursor, 2, ODA_VAL_INT, &parent, sizeof parent),
                                   "writing the parent")) &&
         Check(Bde::OdaPost(cursor), "posting");
  }
  ok = ok && Check(Bde::OdaCommit(db), "committing");
  if (cursor) Bde::OdaCloseCursor(cursor);
  Bde::OdaCloseDatabase(db);
  return ok;
}

struct PlainNode {
  int key = 0;
  int parent = 0;
  PlainNode* up = nullptr;
  std::vector<PlainNode*> children;
};

// The same parent links without the tree list: one walk through the dataset.
double PlainBuild(TDataSet* DataSet, size_t& Linked) {
  auto start = Clock::now();
  TField* key = DataSet->FieldByName("Id");
  TField* parent = DataSet->FieldByName("Parent");
  std::vector<PlainNode> nodes;
  nodes.reserve(100000);
  std::unordered_map<int, PlainNode*> byKey;
  byKey.reserve(100000);
  DataSet->DisableControls();
  DataSet->First();
  while (!DataSet->Eof()) {
    const Variant k = key->Value();
    const Variant p = parent->Value();
    PlainNode& node = nodes.emplace_back();
    node.key = k.AsInteger();
    node.parent = VarIsNull(p) ? 0 : p.AsInteger();
    DataSet->Next();
  }
  DataSet->EnableControls();
  for (PlainNode& node : nodes) byKey[node.key] = &node;
  Linked = 0;
  for (PlainNode& node : nodes) {
    auto at = byKey.find(node.parent);
    if (at == byKey.end()) continue;
    node.up = at->second;
    at->second->children.push_back(&node);
    ++Linked;
  }
  return Ms(start);
}

// Pages a shown tree from the top to the bottom as a user scrolls: the
// scroll message, then the window's own paint of what it invalidated.
// Answers the milliseconds per page; Pages gets the page count.
double ShownPageCost(TktDBTreeList* Tree, int& Pages) {
  SendMessageA(Tree->Handle(), WM_VSCROLL, SB_TOP, 0);
  UpdateWindow(Tree->Handle());
  Pages = 0;
  const auto start = Clock::now();
  for (;;) {
    TktTreeListNode* top = Tree->TopVisibleNode();
    SendMessageA(Tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(Tree->Handle());
    ++Pages;
    if (Tree->TopVisibleNode() == top) break;
  }
  return Ms(start) / Pages;
}

LRESULT CALLBACK BareWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_ERASEBKGND) return 1;
  if (Msg != WM_PAINT) return DefWindowProcA(Wnd, Msg, W, L);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Wnd, &ps);
  RECT client;
  GetClientRect(Wnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const int row = 16;
  for (int top = 0; top < client.bottom; top += row) {
    RECT r{20, top, client.right, top + row};
    DrawTextA(dc, "Group 12345", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(Wnd, &ps);
  return 0;
}

// The floor: a bare window of the tree's size, paged as the tree is over as
// many rows as the tree shows.
class TBareWindow {
 public:
  TBareWindow(HWND Parent, int Left, int Rows) : rows_(Rows) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BareWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "TreeListBenchBareWindow";
    RegisterClassA(&wc);
    wnd_ = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, Left, 0,
                           400, 600, Parent, nullptr, wc.hInstance, nullptr);
    GetClientRect(wnd_, &client_);
    pageRows_ = client_.bottom / 16;
    UpdateWindow(wnd_);
  }
  ~TBareWindow() { DestroyWindow(wnd_); }
  // Scrolls to the top without timing it.
  void Top() {
    top_ = 0;
    SetBar();
    InvalidateRect(wnd_, nullptr, FALSE);
    UpdateWindow(wnd_);
  }
  // One page down: the bar, the rows scrolled, the page painted.
  void PageDown() {
    top_ = std::min(top_ + pageRows_, rows_ - pageRows_);
    SetBar();
    ScrollWindowEx(wnd_, 0, -pageRows_ * 16, &client_, &client_, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(wnd_);
  }
  // Pages Pages times from the top: the milliseconds per page.
  double PageCost(int Pages) {
    Top();
    const auto start = Clock::now();
    for (int page = 0; page < Pages; ++page) PageDown();
    return Ms(start) / Pages;
  }

 private:
  void SetBar() {
    SCROLLINFO info{sizeof(info),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    rows_ - 1,
                    static_cast<UINT>(pageRows_),
                    top_,
                    0};
    SetScrollInfo(wnd_, SB_VERT, &info, TRUE);
  }
  HWND wnd_ = nullptr;
  RECT client_{};
  int rows_ = 0, pageRows_ = 0, top_ = 0;
};

// A tree like the benchmark's on the form, bound to Source.
TktDBTreeList* MakeTree(TForm* Form, TDataSource* Source, int Left) {
  TktDBTreeList* tree = Create<TktDBTreeList>(Form);
  tree->SetParent(Form);
  tree->SetBounds(Left, 0, 400, 600);
  tree->SetShowHeader(false);
  tree->Bands()->Add();
  auto* column = static_cast<TktDBTreeListColumn*>(
      tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), Form));
  column->SetWidth(300);
  column->SetFieldName("Name");
  tree->SetKeyField("Id");
  tree->SetParentField("Parent");
  if (Source) tree->SetDataSource(Source);
  return tree;
}

}  // namespace

int main() {
  TStartupTable units{{ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, ktUtilsUnit,
                       ktContainerUnit, ktTreeListUnit, ktInplaceEditorsUnit, ktTreeListControlUnit,
                       ktExtEditorsUnit, DBTablesUnit, ktDBTreeListUnit, ktDBTreeListFormsUnit}};
  units.Initialize();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path =
      std::string(temp) + "kl_treelist_bench_" + std::to_string(GetCurrentProcessId()) + ".qxdb";
  const std::string alias = "qxtreebench" + std::to_string(GetCurrentProcessId());
  HKEY regKey;
  RegCreateKeyExA(HKEY_CURRENT_USER, (kAliases + alias).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &regKey, nullptr);
  RegSetValueExA(regKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(regKey);
  Session()->Open();
  int rc = 0;
  if (!WriteTable(path, MakeRows())) {
    rc = 1;
  } else {
    TDatabase* db = Create<TDatabase>(nullptr);
    db->SetDatabaseName(alias);
    db->SetLoginPrompt(false);
    db->Params()->Add("PWD=bench");
    db->Open();
    TQuery* q = Create<TQuery>(db);
    q->SetDatabaseName(alias);
    q->SQL()->Add("SELECT * FROM Groups");
    q->Open();
    TDataSource* src = Create<TDataSource>(nullptr);
    src->SetDataSet(q);

    double turnsTree = 0, turnsBare = 0, cpuTree = 0, cpuBare = 0;
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 840, 640);
    TktDBTreeList* tree = MakeTree(form, nullptr, 0);
    form->HandleNeeded();
    tree->HandleNeeded();

    // The query fetches its rows on the first walk: one walk before any
    // timing, so that both builds read rows the dataset holds already.
    size_t linked = 0;
    const double firstWalk = PlainBuild(q, linked);
    // The plain build while no tree is bound: a bound tree would reload
    // when the walk enables the dataset's controls again.
    double plain = 1e9;
    for (int i = 0; i < 3; ++i) plain = std::min(plain, PlainBuild(q, linked));

    // The best of three first loads: the source is taken away (which empties
    // the tree) and given again; the machine is shared.
    double load = 1e9;
    auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
      if (i > 0) tree->SetDataSource(nullptr);
      start = Clock::now();
      tree->SetDataSource(src);
      load = std::min(load, Ms(start));
    }
    int nodes = 0, roots = tree->Count();
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext()) ++nodes;

    start = Clock::now();
    tree->FullExpand();
    const double expand = Ms(start);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 400;
    bi.bmiHeader.biHeight = -600;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int pages = 0;
    start = Clock::now();
    for (;;) {
      TktTreeListNode* top = tree->TopVisibleNode();
      SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
      tree->PaintTo(dc, 0, 0);
      ++pages;
      if (tree->TopVisibleNode() == top) break;
    }
    const double paging = Ms(start);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The page cost in a shown window, for a small tree and the large one.
    TQuery* small = Create<TQuery>(db);
    small->SetDatabaseName(alias);
    small->SQL()->Add("SELECT * FROM Groups WHERE Id <= 1000");
    small->Open();
    TDataSource* smallSource = Create<TDataSource>(nullptr);
    smallSource->SetDataSet(small);
    TktDBTreeList* smallTree = MakeTree(form, smallSource, 420);
    smallTree->FullExpand();
    int smallNodes = 0;
    for (TktTreeListNode* n = smallTree->GetFirstNode(); n; n = n->GetNext()) ++smallNodes;
    form->Show();
    Application->ProcessMessages();
    int smallPages = 0, shownPages = 0;
    double smallPage = 1e9, shownPage = 1e9, barePage = 1e9;
    for (int i = 0; i < 3; ++i)
      smallPage = std::min(smallPage, ShownPageCost(smallTree, smallPages));
    // The bare window takes the small tree's place.
    smallTree->SetVisible(false);
    Application->ProcessMessages();
    {
      TBareWindow bare(form->Handle(), 420, nodes);
      for (int i = 0; i < 3; ++i) {
        shownPage = std::min(shownPage, ShownPageCost(tree, shownPages));
        barePage = std::min(barePage, bare.PageCost(shownPages));
      }
      // Page by page in turn: a page of the tree, then one of the bare window.
      SendMessageA(tree->Handle(), WM_VSCROLL, SB_TOP, 0);
      UpdateWindow(tree->Handle());
      bare.Top();
      double treeTurns = 0, bareTurns = 0, treeCpu = 0, bareCpu = 0;
      for (int page = 0; page < shownPages; ++page) {
        auto from = Clock::now();
        double cpu = ThreadMs();
        SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(tree->Handle());
        treeCpu += ThreadMs() - cpu;
        treeTurns += Ms(from);
        from = Clock::now();
        cpu = ThreadMs();
        bare.PageDown();
        bareCpu += ThreadMs() - cpu;
        bareTurns += Ms(from);
      }
      turnsTree = treeTurns / shownPages;
      turnsBare = bareTurns / shownPages;
      cpuTree = treeCpu / shownPages;
      cpuBare = bareCpu / shownPages;
    }
    form->Hide();

    // For scale: the tree list's own cost of making the nodes alone.
    TktDBTreeList* bare = Create<TktDBTreeList>(form);
    bare->SetParent(form);
    start = Clock::now();
    bare->BeginUpdate();
    for (int i = 0; i < 100000; ++i) bare->AddNode();
    bare->EndUpdate();
    const double bareNodes = Ms(start);
    bare->Free();

    std::printf("records: 100000 (1000 roots, 9 children each, 10 grandchildren each), shuffled\n");
    std::printf("first walk through the query (fetching its rows): %.1f ms\n", firstWalk);
    std::printf("tree from the dataset: %.1f ms (%d nodes, %d roots)\n", load, nodes, roots);
    std::printf("plain build of the same links: %.1f ms (%zu links)\n", plain, linked);
    std::printf("ratio tree / plain: %.2f (target at most 3)\n", load / plain);
    std::printf("for scale: making 100000 empty nodes alone: %.1f ms\n", bareNodes);
    std::printf("FullExpand: %.1f ms\n", expand);
    std::printf("paging: %d pages in %.1f ms\n", pages, paging);
    std::printf("per page, painted into a bitmap: %.3f ms\n", paging / pages);
    std::printf(
        "shown window, per page (scroll and the window's paint), %d nodes: %.3f ms "
        "(%d pages)\n",
        smallNodes, smallPage, smallPages);
    std::printf(
        "floor: a bare window of the same size with a scroll bar over %d rows, per page (bar, "
        "scroll, paint): %.3f ms\n",
        nodes, barePage);
    std::printf(
        "shown window, per page (scroll and the window's paint), %d nodes: %.3f ms "
        "(%d pages; target at most 5), %+.3f ms over the floor\n",
        nodes, shownPage, shownPages, shownPage - barePage);
    std::printf(
        "paged in turn, page by page (%d pages each), by the clock: the tree %.3f ms, the bare "
        "window %.3f ms per page, %+.3f ms\n",
        shownPages, turnsTree, turnsBare, turnsTree - turnsBare);
    std::printf(
        "paged in turn, by the painting thread's processor time: the tree %.3f ms, the bare "
        "window %.3f ms per page; the tree's page over the bare window's (target at most "
        "+1.0):\n",
        cpuTree, cpuBare);
    std::printf("%+.3f\n", cpuTree - cpuBare);
    form->Free();
    smallSource->Free();
    src->Free();
    db->Free();
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, (kAliases + alias).c_str());
  DeleteFileA(path.c_str());
  units.Finalize();
  return rc;
}
