// Filling a tree's item collection the way the application fills its
// check-box trees: inside one update bracket, 500 groups on three levels and
// 10,000 accounts, each placed under the item that FindItem finds by its
// parent's Data, each with text, Data, a check box and its type; then every
// branch expanded and GetVisItem of every tenth visible index. The host is a
// small one of the benchmark's own that ignores the refresh marks. Then the
// stored data (the binary property "Data") of a collection of 100,000
// accounts under those groups is written into a memory stream and read back
// into an empty collection. The last line is the milliseconds of the whole
// filling run.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchTreeHost.h"
#include "KlTree.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTopGroups = 20;
constexpr int kMiddleGroups = 80;
constexpr int kGroups = 500;
constexpr int kAccounts = 10000;
constexpr int kStoredAccounts = 100000;

// Identifiers as the application's Data: groups 1..500, accounts from 1001.
void* Id(int Value) { return reinterpret_cast<void*>(static_cast<intptr_t>(Value)); }

TKlTreeItem* Place(TKlTreeItems* Items, void* ParentId, const wchar_t* Text, void* Data,
                   TKlItemCheckBoxType Type) {
  TKlTreeItem* parent = ParentId ? Items->FindItem(nullptr, WideString(), ParentId, -1, true, true,
                                                   false, false, true)
                                 : nullptr;
  TKlTreeItem* item = Items->AddItem(parent);
  item->SetText(Text);
  item->SetData(Data);
  item->SetShowCheckBox(true);
  item->SetCheckBoxType(Type);
  return item;
}

}  // namespace

int main() {
  std::mt19937 random(38);
  // Each group's parent group (0: top level); each account's group.
  std::vector<int> groupParent(kGroups + 1, 0);
  for (int g = kTopGroups + 1; g <= kTopGroups + kMiddleGroups; ++g)
    groupParent[g] = 1 + static_cast<int>(random() % kTopGroups);
  for (int g = kTopGroups + kMiddleGroups + 1; g <= kGroups; ++g)
    groupParent[g] = kTopGroups + 1 + static_cast<int>(random() % kMiddleGroups);
  std::vector<int> accountGroup(kAccounts);
  for (int& group : accountGroup) group = 1 + static_cast<int>(random() % kGroups);

  TBenchTreeHost host;
  host.items = Create<TKlTreeItems>(&host);
  TKlTreeItems* items = host.items;

  const auto start = Clock::now();
  items->BeginUpdate();
  for (int g = 1; g <= kGroups; ++g)
    Place(items, groupParent[g] ? Id(groupParent[g]) : nullptr, L"Group", Id(g), cbtCheckBox);
  const auto groupsDone = Clock::now();
  for (int a = 0; a < kAccounts; ++a)
    Place(items, Id(accountGroup[a]), L"Account", Id(1001 + a), cbtCheckBox);
  const auto accountsDone = Clock::now();
  for (int i = 0; i < items->Root()->GetChildrenCount(); ++i)
    items->Root()->GetChildren(i)->Expand(true);
  items->EndUpdate();
  const int visible = host.VisibleCount();
  int found = 0;
  for (int v = 0; v < visible; v += 10)
    if (items->GetVisItem(v)) ++found;
  const auto end = Clock::now();

  auto ms = [](Clock::time_point A, Clock::time_point B) {
    return std::chrono::duration<double, std::milli>(B - A).count();
  };
  std::printf("items: %d, visible: %d, GetVisItem answers: %d\n", items->GetCount(), visible,
              found);
  std::printf("groups placed: %.1f ms\n", ms(start, groupsDone));
  std::printf("accounts placed: %.1f ms\n", ms(groupsDone, accountsDone));
  std::printf("expanding and GetVisItem: %.1f ms\n", ms(accountsDone, end));
  const bool filled = items->GetCount() == kGroups + kAccounts && found == (visible + 9) / 10;

  // The stored data of a large collection: the groups as above and ten
  // times the accounts, each placed under its group directly.
  TBenchTreeHost large;
  large.items = Create<TKlTreeItems>(&large);
  std::vector<TKlTreeItem*> groups(kGroups + 1, nullptr);
  large.items->BeginUpdate();
  for (int g = 1; g <= kGroups; ++g) {
    groups[g] = large.items->AddItem(groupParent[g] ? groups[groupParent[g]] : nullptr);
    groups[g]->SetText(L"Group");
    groups[g]->SetData(Id(g));
  }
  for (int a = 0; a < kStoredAccounts; ++a) {
    TKlTreeItem* item = large.items->AddItem(groups[1 + static_cast<int>(random() % kGroups)]);
    item->SetText(L"Account");
    item->SetData(Id(1001 + a));
  }
  large.items->EndUpdate();
  TMemoryStream* stored = Create<TMemoryStream>();
  const auto writeStart = Clock::now();
  large.items->WriteData(stored);
  const auto written = Clock::now();
  TBenchTreeHost readBack;
  readBack.items = Create<TKlTreeItems>(&readBack);
  stored->SetPosition(0);
  readBack.items->ReadData(stored);
  const auto read = Clock::now();
  std::printf("stored data of %d items: %.1f MB written in %.1f ms, read back in %.1f ms\n",
              large.items->GetCount(), static_cast<double>(stored->Size()) / (1 << 20),
              ms(writeStart, written), ms(written, read));
  const bool stores = readBack.items->GetCount() == large.items->GetCount();
  stored->Free();

  std::printf("%.0f\n", ms(start, end));
  return filled && stores ? 0 : 1;
}
