// Sorting a tree's items: 100,000 top-level items with random texts of
// eight letters sorted by text (stText, recursive, from the hidden root),
// then 1,000 branches of 100 children each, with random numbers as texts,
// sorted by number. The host is a small one of the benchmark's own that
// ignores the refresh marks. The last line is the milliseconds of both
// sorts together.
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchTreeHost.h"
#include "KlTree.h"
#include "Math.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextItems = 100000;
constexpr int kBranches = 1000;
constexpr int kBranchChildren = 100;

double Ms(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

// Each item's text is not below the previous sibling's, at every level.
bool SortedBy(TKlTreeItem* Parent, bool Numbers) {
  for (int i = 1; i < Parent->GetChildrenCount(); ++i) {
    const WideString a = Parent->GetChildren(i - 1)->GetText();
    const WideString b = Parent->GetChildren(i)->GetText();
    if (Numbers ? std::stoi(a) > std::stoi(b) : a > b) return false;
  }
  for (int i = 0; i < Parent->GetChildrenCount(); ++i)
    if (!SortedBy(Parent->GetChildren(i), Numbers)) return false;
  return true;
}

}  // namespace

int main() {
  TRandom random(20261212);
  TBenchTreeHost host;
  host.items = Create<TKlTreeItems>(&host);
  TKlTreeItems* items = host.items;

  items->BeginUpdate();
  for (int i = 0; i < kTextItems; ++i) {
    WideString text(8, L'a');
    for (wchar_t& c : text) c = static_cast<wchar_t>(L'a' + random.Random(26));
    items->AddItem(nullptr)->SetText(text);
  }
  items->EndUpdate();
  host.sortType = stText;
  const auto textStart = Clock::now();
  items->Root()->Sort(true);
  const auto textEnd = Clock::now();
  const bool textSorted = SortedBy(items->Root(), false);

  items->BeginUpdate();
  items->Root()->Clear();
  for (int b = 0; b < kBranches; ++b) {
    TKlTreeItem* branch = items->AddItem(nullptr);
    branch->SetText(std::to_wstring(random.Random(1000000)));
    for (int c = 0; c < kBranchChildren; ++c)
      items->AddItem(branch)->SetText(std::to_wstring(random.Random(1000000)));
  }
  items->EndUpdate();
  host.sortType = stNumber;
  const auto numberStart = Clock::now();
  items->Root()->Sort(true);
  const auto numberEnd = Clock::now();
  const bool numbersSorted = SortedBy(items->Root(), true);

  std::printf("text sort of %d items: %.1f ms (%s)\n", kTextItems, Ms(textStart, textEnd),
              textSorted ? "sorted" : "NOT SORTED");
  std::printf("number sort of %d branches of %d: %.1f ms (%s)\n", kBranches, kBranchChildren,
              Ms(numberStart, numberEnd), numbersSorted ? "sorted" : "NOT SORTED");
  std::printf("%.1f\n", Ms(textStart, textEnd) + Ms(numberStart, numberEnd));
  return textSorted && numbersSorted ? 0 : 1;
}
