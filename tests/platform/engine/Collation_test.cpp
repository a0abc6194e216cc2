// Text order: sorting and DISTINCT follow the locale's comparison without
// regard to case (ties broken by the upper-cased text), whether or not the
// engine needed the locale to tell two texts apart.
#include <algorithm>
#include <random>

#include "StoreFixture.h"

namespace {

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                              static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(std::max(n, 0)));
  return wide;
}

// The order asked of the locale for every pair.
int LocaleOrder(const std::string& a, const std::string& b) {
  std::wstring wa = Wide(a), wb = Wide(b);
  int r = CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()),
                         wb.data(), static_cast<int>(wb.size()));
  if (r != CSTR_EQUAL) return r - CSTR_EQUAL;
  for (std::wstring* w : {&wa, &wb})
    if (!w->empty())
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, w->data(), static_cast<int>(w->size()),
                   w->data(), static_cast<int>(w->size()));
  return wa < wb ? -1 : wa == wb ? 0 : 1;
}

// Texts that share beginnings, in mixed case, with the characters the locale
// orders in its own way: punctuation, "'" and "-", accented letters.
std::vector<std::string> Texts() {
  const std::string pieces[] = {"a",    "A",    "b",    "Z",    "z", "0", "9", " ",
                                "-",    "'",    ".",    "_",    "~", "!", "+", "\xE9",
                                "\xC9", "\xFC", "\xDF", "\xE6", "e", "ss"};
  const std::string starts[] = {"", "Bank ", "bank", "Caf\xE9 ", "co-op", "O'Neil", "mail."};
  std::mt19937 random(1234);
  std::vector<std::string> texts;
  for (int i = 0; i < 700; ++i) {
    std::string text = starts[random() % std::size(starts)];
    for (unsigned n = random() % 5; n > 0; --n) text += pieces[random() % std::size(pieces)];
    if (text.empty()) text = "x";
    texts.push_back(text);
  }
  return texts;
}

TEST_F(StoreTest, TextsSortAndCompareAsTheLocaleDoes) {
  OdaFieldDef fields[] = {{"Name", ODA_TEXT, ODA_FF_ALLOWZEROLENGTH, 50, 0}};
  ASSERT_EQ(Oda().OdaCreateTable(db_.get(), "Words", 1, fields), ODA_OK) << LastError();
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(Oda().OdaBeginTransaction(db_.get()), ODA_OK);
  for (const std::string& text : texts)
    Exec(db_.get(), "insert into Words (Name) values (:n)", {{"n", text}});
  ASSERT_EQ(Oda().OdaCommit(db_.get()), ODA_OK);

  std::vector<std::string> sorted =
      Query(db_.get(), "select Name from Words order by Name").Column("Name");
  ASSERT_EQ(sorted.size(), texts.size());
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(LocaleOrder(sorted[i - 1], sorted[i]), 0) << sorted[i - 1] << " | " << sorted[i];

  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return LocaleOrder(a, b) < 0;
  });
  size_t distinct = std::unique(texts.begin(), texts.end(),
                                [](const std::string& a, const std::string& b) {
                                  return LocaleOrder(a, b) == 0;
                                }) -
                    texts.begin();
  EXPECT_EQ(Query(db_.get(), "select distinct Name from Words").rows.size(), distinct);
}

}  // namespace
