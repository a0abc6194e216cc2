// Sorting and grouping records in a data controller against std::stable_sort
// of the same keys, at 10,000, 100,000 and 1,000,000 records. The controller
// sorts on a string field and an integer field, then groups on the integer
// field; the plain sorts order the extracted keys by (string, integer) and by
// (integer, string), Null first.
//
// Times are the processor time of this thread (so a busy machine slows the
// program without changing them much), summed over rounds until the
// controller has run for at least a second; each round runs the controller
// and the plain sorts in turn. The last line is the ratio (controller sort +
// group) / (stable sorts) at 1,000,000 records.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kxDataController.h"

namespace {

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

double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& T) {
    return (static_cast<unsigned long long>(T.dwHighDateTime) << 32) | T.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

template <class F>
double Seconds(F f) {
  double start = ThreadSeconds();
  f();
  return ThreadSeconds() - start;
}

bool ByTextNumber(const TKey& a, const TKey& b) {
  if (a.Null != b.Null) return a.Null;
  if (!a.Null) {
    int c = a.Text.compare(b.Text);
    if (c != 0) return c < 0;
  }
  return a.Number < b.Number;
}

bool ByNumberText(const TKey& a, const TKey& b) {
  if (a.Number != b.Number) return a.Number < b.Number;
  if (a.Null != b.Null) return a.Null;
  return !a.Null && a.Text < b.Text;
}

struct TResult {
  double Sort = 0, Group = 0, Plain1 = 0, Plain2 = 0;
  int Rounds = 0, GroupRows = 0;
  bool Agree = true;
  double Ratio() const { return (Sort + Group) / (Plain1 + Plain2); }
};

TResult Measure(int ACount) {
  // Texts of 8 to 24 letters, about 1 % Null, numbers 0 to 999.
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::mt19937 random(20261212);
  std::vector<TKey> keys(ACount);
  for (TKey& key : keys) {
    key.Null = random() % 100 == 0;
    int length = 8 + static_cast<int>(random() % 17);
    for (int i = 0; i < length; ++i) key.Text += letters[random() % 52];
    if (key.Null) key.Text.clear();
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
  dc->SetRecordCount(ACount);
  for (int i = 0; i < ACount; ++i) {
    dc->SetValue(i, 0, keys[i].Null ? Null() : Variant(AnsiString(keys[i].Text)));
    dc->SetValue(i, 1, keys[i].Number);
  }
  dc->EndUpdate();

  TResult result;
  std::vector<TKey> copy;
  while (result.Rounds < 3 || result.Sort + result.Group < 1.0) {
    dc->BeginUpdate();
    dc->ChangeGroupIndex(1, -1);
    dc->ClearSorting(false);
    dc->EndUpdate();
    result.Sort += Seconds([&] {
      dc->BeginUpdate();
      dc->ChangeSorting(0, soAscending);
      dc->ChangeSorting(1, soAscending);
      dc->EndUpdate();
    });
    if (result.Rounds == 0) {
      copy = keys;
      std::stable_sort(copy.begin(), copy.end(), ByTextNumber);
      for (int i = 0; i < ACount && result.Agree; ++i) {
        const TKey& k = keys[dc->GetRowRecordIndex(i)];
        result.Agree =
            k.Null == copy[i].Null && k.Text == copy[i].Text && k.Number == copy[i].Number;
      }
    }
    result.Group += Seconds([&] { dc->ChangeGroupIndex(1, 0); });
    result.GroupRows = dc->GetRowCount();
    copy = keys;
    result.Plain1 += Seconds([&] { std::stable_sort(copy.begin(), copy.end(), ByTextNumber); });
    copy = keys;
    result.Plain2 += Seconds([&] { std::stable_sort(copy.begin(), copy.end(), ByNumberText); });
    ++result.Rounds;
  }

  dc->Free();
  number->Free();
  text->Free();
  owner->Free();
  return result;
}

}  // namespace

int main() {
  const int sizes[] = {10000, 100000, 1000000};
  std::vector<TResult> results;
  for (int count : sizes) {
    TResult r = Measure(count);
    results.push_back(r);
    auto ms = [&](double total) { return total / r.Rounds * 1000; };
    std::printf(
        "%d records, %d rounds, %d group rows, order %s: controller sort %.1f ms + group %.1f "
        "ms, std::stable_sort %.1f ms + %.1f ms, ratio %.2f\n",
        count, r.Rounds, r.GroupRows, r.Agree ? "as stable_sort" : "DIFFERS", ms(r.Sort),
        ms(r.Group), ms(r.Plain1), ms(r.Plain2), r.Ratio());
    std::fflush(stdout);
  }
  for (size_t i = 0; i < results.size(); ++i)
    std::printf("ratio (controller sort + group) / (stable sorts) at %d records: %.2f\n", sizes[i],
                results[i].Ratio());
  return 0;
}
