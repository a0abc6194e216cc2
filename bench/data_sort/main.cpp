// Sorting and grouping 100,000 records in a data controller against
// std::stable_sort of the same keys. The controller sorts on a string field
// and an integer field, then groups on the integer field; the plain sorts
// order the extracted keys by (string, integer) and by (integer, string),
// Null first. The last line is the ratio of the two totals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kxDataController.h"

namespace {

using Clock = std::chrono::steady_clock;

class TBenchColumn : public TObject {
  KL_CLASS(TBenchColumn, TObject)
};

class TBenchDataController : public TkxCustomDataController {
  KL_CLASS(TBenchDataController, TkxCustomDataController)
 public:
  using TkxCustomDataController::TkxCustomDataController;
  TObject* GetItem(int AItemIndex) override {
    CheckItemRange(AItemIndex);
    return Fields()->Items(AItemIndex)->Item();
  }
};

struct TKey {
  bool Null;
  std::string Text;
  int Number;
};

constexpr int kRecords = 100000;

template <class F>
double Seconds(F f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  // Texts of 8 to 24 letters, about 1 % Null, numbers 0 to 999.
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::mt19937 random(20261212);
  std::vector<TKey> generated(kRecords);
  for (TKey& key : generated) {
    key.Null = random() % 100 == 0;
    int length = 8 + static_cast<int>(random() % 17);
    for (int i = 0; i < length; ++i) key.Text += letters[random() % 52];
    key.Number = static_cast<int>(random() % 1000);
  }

  TComponent* owner = Create<TComponent>(nullptr);
  TBenchColumn* text = Create<TBenchColumn>();
  TBenchColumn* number = Create<TBenchColumn>();
  TBenchDataController* dc = Create<TBenchDataController>(owner);
  dc->AddItem(text);
  dc->AddItem(number);
  dc->ChangeValueTypeClass(0, &TkxStringValueType::StaticClass());
  dc->ChangeValueTypeClass(1, &TkxIntegerValueType::StaticClass());
  dc->BeginUpdate();
  dc->SetRecordCount(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    dc->SetValue(i, 0, generated[i].Null ? Null() : Variant(AnsiString(generated[i].Text)));
    dc->SetValue(i, 1, generated[i].Number);
  }
  dc->EndUpdate();

  double sortTime = 1e9, groupTime = 1e9;
  for (int run = 0; run < 3; ++run) {
    dc->BeginUpdate();
    dc->ChangeGroupIndex(1, -1);
    dc->ClearSorting(false);
    dc->EndUpdate();
    sortTime = std::min(sortTime, Seconds([&] {
                          dc->BeginUpdate();
                          dc->ChangeSorting(0, soAscending);
                          dc->ChangeSorting(1, soAscending);
                          dc->EndUpdate();
                        }));
    groupTime = std::min(groupTime, Seconds([&] { dc->ChangeGroupIndex(1, 0); }));
  }
  int rows = dc->GetRowCount();

  // The same keys, read back from the controller.
  std::vector<TKey> keys(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    Variant text = dc->GetValue(i, 0);
    keys[i].Null = text.IsNull();
    if (!keys[i].Null) keys[i].Text = std::string(VarToStr(text));
    keys[i].Number = static_cast<int>(dc->GetValue(i, 1).AsInt64());
  }

  auto byTextNumber = [](const TKey& a, const TKey& b) {
    if (a.Null != b.Null) return a.Null;
    if (!a.Null) {
      int c = a.Text.compare(b.Text);
      if (c != 0) return c < 0;
    }
    return a.Number < b.Number;
  };
  auto byNumberText = [](const TKey& a, const TKey& b) {
    if (a.Number != b.Number) return a.Number < b.Number;
    if (a.Null != b.Null) return a.Null;
    return !a.Null && a.Text < b.Text;
  };
  double std1 = 1e9, std2 = 1e9;
  for (int run = 0; run < 3; ++run) {
    std::vector<TKey> copy = keys;
    std1 =
        std::min(std1, Seconds([&] { std::stable_sort(copy.begin(), copy.end(), byTextNumber); }));
    copy = keys;
    std2 =
        std::min(std2, Seconds([&] { std::stable_sort(copy.begin(), copy.end(), byNumberText); }));
  }

  std::printf("records: %d, group rows: %d\n", kRecords, rows);
  std::printf("controller sort (string, integer): %.1f ms\n", sortTime * 1000);
  std::printf("controller group (integer): %.1f ms\n", groupTime * 1000);
  std::printf("std::stable_sort (string, integer): %.1f ms\n", std1 * 1000);
  std::printf("std::stable_sort (integer, string): %.1f ms\n", std2 * 1000);
  std::printf("ratio (controller sort + group) / (stable sorts): %.2f\n",
              (sortTime + groupTime) / (std1 + std2));

  dc->Free();
  number->Free();
  text->Free();
  owner->Free();
  return 0;
}
