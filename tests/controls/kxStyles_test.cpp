// Styles, style sheets, styles objects and the repository: assigned values,
// change notification, the sheet chain, view parameters and streaming.
#include "kxStyles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "Filer.h"
#include "Pictures.h"
#include "SysUtils.h"

namespace {

using Indexes = std::vector<int>;

// Records the indexes it is told of; its defaults: yellow on green in DefaultFont.
class TRecordingStyles : public TkxStyles {
  KL_CLASS(TRecordingStyles, TkxStyles)
 public:
  using TkxStyles::TkxStyles;
  // Appends every call unsorted and unmerged, so a test can check the order of notifications as
  // well as how many there were.
  void StyleValueChanged(int Index) override { Changed.push_back(Index); }
  // The base fills the parameters first and the three fields are then overwritten. The counter
  // shows whether a resolve needed defaults at all.
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override {
    TkxStyles::FillDefaultParams(Index, AData, AParams);
    ++DefaultsAsked;
    AParams.Color = clYellow;
    AParams.Font = DefaultFont;
    AParams.TextColor = clGreen;
  }
  // Turns on bitmaps in the resolved parameters. Without it a resolve leaves Bitmap null, even for
  // a style that has one.
  void ShowBitmaps() { SetBitmapInViewParams(true); }

  Indexes Changed;
  int DefaultsAsked = 0;
  // Not owned: the test that creates the font also frees it. Stays null unless a test sets it.
  TFont* DefaultFont = nullptr;
};

// A sheet whose styles object is a TRecordingStyles, which is what lets a TRecordingStyles user
// accept it as its sheet.
class TTestStyleSheet : public TkxCustomStyleSheet {
  KL_CLASS(TTestStyleSheet, TkxCustomStyleSheet)
 public:
  using TkxCustomStyleSheet::TkxCustomStyleSheet;
  TkxCustomStylesClass GetStylesClass() const override { return &TRecordingStyles::StaticClass(); }
  // Exposes the collecting of linked components to the tests.
  void Collect(TList* List) { CollectLinkedComponents(List); }
};

// Gives each test a fresh owner with one repository under it, and frees what the helpers below
// create.
class kxStylesTest : public ::testing::Test {
 protected:
  kxStylesTest() {
    // Has to run before the first Create, since the components below belong to the units started
    // here.
    units.Initialize();
    owner = Create<TComponent>(nullptr);
    repository = Create<TkxStyleRepository>(owner);
  }
  ~kxStylesTest() override {
    // Styles objects go first, while the styles and sheets they refer to may still exist. A test
    // must not free one from NewStyles itself, or it would be freed twice here.
    for (TRecordingStyles* s : styles) s->Free();
    // Takes the repository with it if a test has not already freed it. In that case the repository
    // has left the owner's list and is not freed again.
    owner->Free();
  }

  TkxStyle* NewStyle() {
    return static_cast<TkxStyle*>(repository->NewStyle(&TkxStyle::StaticClass()));
  }
  // Sets the pairs in the order given, before any user can be attached to the sheet, so building a
  // sheet notifies no user.
  TTestStyleSheet* NewSheet(std::initializer_list<std::pair<int, TkxCustomStyle*>> Pairs = {}) {
    auto* sheet =
        static_cast<TTestStyleSheet*>(repository->NewStyleSheet(&TTestStyleSheet::StaticClass()));
    for (auto [index, style] : Pairs) sheet->Styles()->SetStyle(index, style);
    return sheet;
  }
  // With no argument the styles object belongs to the fixture's owner, so a state set on that
  // component, such as csWriting, affects its lookups.
  TRecordingStyles* NewStyles(TPersistent* AOwner = nullptr) {
    styles.push_back(Create<TRecordingStyles>(AOwner ? AOwner : owner));
    return styles.back();
  }

  TStartupTable units{{ClassRegistryUnit, GraphicsUnit, kxStylesUnit}};
  TComponent* owner;
  TkxStyleRepository* repository;
  std::vector<TRecordingStyles*> styles;
};

TEST_F(kxStylesTest, AssignedValuesFollowTheSetters) {
  TkxStyle* style = NewStyle();
  TRecordingStyles* user = NewStyles();
  // The style reports through its users, so it needs one index in a styles object before changes
  // can be counted.
  user->SetStyle(0, style);
  // Drops the notification that SetStyle itself caused.
  user->Changed.clear();
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(4, 4);
  // The rows act on one style in sequence, so each expected set builds on the row before. For
  // example, after colour and text colour the set is {svColor, svTextColor}, and setting clDefault
  // takes svColor out again, leaving {svTextColor}.
  struct Row {
    const char* what;
    std::function<void()> act;
    TkxStyleValues assigned;
    int notified;
  } rows[] = {
      {"colour", [&] { style->SetColor(clRed); }, {svColor}, 1},
      {"same colour", [&] { style->SetColor(clRed); }, {svColor}, 0},
      {"text colour", [&] { style->SetTextColor(clBlue); }, {svColor, svTextColor}, 1},
      {"default colour", [&] { style->SetColor(clDefault); }, {svTextColor}, 1},
      {"bitmap", [&] { style->SetBitmap(picture); }, {svTextColor, svBitmap}, 1},
      {"cleared bitmap", [&] { style->Bitmap()->SetSize(0, 0); }, {svTextColor}, 1},
      {"font", [&] { style->Font()->SetSize(14); }, {svTextColor, svFont}, 1},
      {"same values",
       [&] {
         // Passes the set the style already holds at this point, so nothing changes and nobody is
         // told.
         style->SetAssignedValues({svTextColor, svFont});
       },
       {svTextColor, svFont},
       0},
      {"values", [&] { style->SetAssignedValues({svColor}); }, {svColor}, 1},
  };
  for (const Row& r : rows) {
    user->Changed.clear();
    r.act();
    EXPECT_EQ(style->AssignedValues(), r.assigned) << r.what;
    EXPECT_EQ(user->Changed.size(), static_cast<std::size_t>(r.notified)) << r.what;
  }
  // Gives the reset a colour and a bitmap to clear.
  style->SetColor(clRed);
  style->SetBitmap(picture);
  style->ResetValues();
  EXPECT_TRUE(style->AssignedValues().Empty());
  EXPECT_EQ(style->Color(), clDefault);
  EXPECT_EQ(style->TextColor(), clDefault);
  EXPECT_TRUE(style->Bitmap()->Empty());
  // The reset drops the font's flag but keeps its content: size 14 set in the table is still
  // there, though it no longer counts as assigned.
  EXPECT_EQ(style->Font()->Size(), 14);
  picture->Free();
}

TEST_F(kxStylesTest, AssignCopiesTheValuesAndExactlyTheFlags) {
  TkxStyle* source = NewStyle();
  source->SetColor(clRed);
  source->Font()->SetSize(20);
  // Changing the size had flagged the font. This removes the flag but leaves size 20 in place, so
  // source now holds a value that is not marked as assigned.
  source->SetAssignedValues({svColor});
  TkxStyle* copy = NewStyle();
  copy->Assign(source);
  EXPECT_EQ(copy->Color(), clRed);
  EXPECT_EQ(copy->Font()->Size(), 20);
  // Size 20 arrives without svFont. Changing a style's font normally raises that flag, so Assign
  // has to end with the source's flags and not those its own copying would set.
  EXPECT_EQ(copy->AssignedValues(), TkxStyleValues({svColor}));
}

TEST_F(kxStylesTest, TheSheetAnswersForIndexesWithoutAPairButNotWhileWriting) {
  TkxStyle* style3 = NewStyle();
  TkxStyle* style7 = NewStyle();
  TTestStyleSheet* base = NewSheet({{7, style7}});
  TTestStyleSheet* sheet = NewSheet({{3, style3}});
  // Builds the chain user, sheet, base. Index 3 is answered by the sheet, 7 only by the base, and
  // 4 by neither, which gives null.
  sheet->Styles()->SetStyleSheet(base);
  TRecordingStyles* user = NewStyles();
  user->SetStyleSheet(sheet);
  EXPECT_EQ(user->GetStyle(3), style3);
  EXPECT_EQ(user->GetStyle(7), style7);
  EXPECT_EQ(user->GetStyle(4), nullptr);
  // While the owner is being written, an index without a pair of its own gives null, so a style
  // inherited from the sheet does not look like the user's own.
  owner->IncludeState(csWriting);
  EXPECT_EQ(user->GetStyle(3), nullptr);
  owner->ExcludeState(csWriting);
  EXPECT_EQ(user->GetStyle(3), style3);

  // Setting what the sheet already gives adds nothing and tells nothing.
  user->Changed.clear();
  // The new style is compared with what GetStyle(3) already returns through the sheet, so no pair
  // is added and the count stays 0.
  user->SetStyle(3, style3);
  EXPECT_EQ(user->GetCount(), 0);
  EXPECT_EQ(user->Changed, Indexes());
  // A change of a sheet's style reaches the sheet's users.
  style3->SetColor(clRed);
  // The user has no pair for 3. The change travels from the style to the sheet's styles object and
  // from there to the user, with the index kept.
  EXPECT_EQ(user->Changed, Indexes({3}));
}

TEST_F(kxStylesTest, PairsStaySortedAndFoundByBinarySearch) {
  TkxStyle* a = NewStyle();
  TkxStyle* b = NewStyle();
  TRecordingStyles* user = NewStyles();
  // Added out of order on purpose, so the sorted result must come from where SetStyle inserts each
  // pair.
  for (int index : {5, 1, 9, 3, 7}) user->SetStyle(index, index % 2 ? a : b);
  std::vector<int> order;
  for (int i = 0; i < user->GetCount(); ++i) order.push_back(user->GetPair(i).Index);
  EXPECT_EQ(order, Indexes({1, 3, 5, 7, 9}));
  struct Row {
    int index;
    bool found;
    // On a miss the position is where the index would be inserted. Among 1, 3, 5, 7, 9 the index 4
    // gives 2, and 10 gives 5, one past the last pair.
    int position;
  } rows[] = {{0, false, 0}, {1, true, 0}, {4, false, 2}, {9, true, 4}, {10, false, 5}};
  for (const Row& r : rows) {
    // Starts at a value no row expects, so a FindPair that left the position unset would fail the
    // check.
    int position = -1;
    EXPECT_EQ(user->FindPair(r.index, position), r.found) << r.index;
    EXPECT_EQ(position, r.position) << r.index;
  }
  // Notifications follow the order of the calls, not the sorted order of the pairs.
  EXPECT_EQ(user->Changed, Indexes({5, 1, 9, 3, 7}));
  user->Changed.clear();
  // A null style removes the pair instead of storing an empty one, so the count falls from 5 to 4.
  user->SetStyle(5, nullptr);
  EXPECT_EQ(user->GetCount(), 4);
  EXPECT_EQ(user->Changed, Indexes({5}));
  // A style used at several indexes tells each of them once per change.
  user->Changed.clear();
  a->SetColor(clRed);
  EXPECT_EQ(user->Changed, Indexes({1, 3, 7, 9}));
  // However many indexes use the style, the styles object listens to it once. That is why one
  // change does not repeat the whole list of indexes.
  EXPECT_EQ(a->ListenerCount(), 1);
}

TEST_F(kxStylesTest, FreeingAStyleTellsEachUserOfItsIndex) {
  TkxStyle* fallback = NewStyle();
  TTestStyleSheet* sheet = NewSheet({{1, fallback}});
  TkxStyle* shared = NewStyle();
  TRecordingStyles* one = NewStyles();
  TRecordingStyles* other = NewStyles();
  one->SetStyleSheet(sheet);
  // The user's own pair now hides the sheet's fallback at index 1.
  one->SetStyle(1, shared);
  other->SetStyle(4, shared);
  one->Changed.clear();
  other->Changed.clear();
  shared->Free();
  EXPECT_EQ(one->Changed, Indexes({1}));
  EXPECT_EQ(other->Changed, Indexes({4}));
  // With the freed style's pair gone, the sheet answers for index 1 again. The other user has no
  // sheet and gets null.
  EXPECT_EQ(one->GetStyle(1), fallback);
  EXPECT_EQ(other->GetStyle(4), nullptr);
  EXPECT_EQ(repository->Count(), 1);
}

TEST_F(kxStylesTest, ReplacingAStyleAtOneIndexKeepsListeningForItsOtherIndex) {
  TkxStyle* shared = NewStyle();
  TkxStyle* other = NewStyle();
  TRecordingStyles* user = NewStyles();
  user->SetStyle(1, shared);
  user->SetStyle(2, shared);
  // Removes one of two uses of the shared style. Listening must go on, because index 2 still
  // depends on it.
  user->SetStyle(1, other);
  user->Changed.clear();
  shared->SetColor(clRed);
  EXPECT_EQ(user->Changed, Indexes({2}));
  user->SetStyle(2, nullptr);
  // The last use is gone, so the styles object has stopped listening and the next colour change
  // tells it nothing.
  EXPECT_EQ(shared->ListenerCount(), 0);
  user->Changed.clear();
  shared->SetColor(clBlue);
  EXPECT_EQ(user->Changed, Indexes());
}

TEST_F(kxStylesTest, SwitchingSheetsTellsEveryIndexOfBothChainsOnce) {
  TkxStyle* s = NewStyle();
  TTestStyleSheet* a = NewSheet({{2, s}, {0, s}});
  TTestStyleSheet* b = NewSheet({{5, s}, {2, s}});
  TRecordingStyles* user = NewStyles();
  user->SetStyleSheet(a);
  // Told in ascending order, although the sheet's pairs were set as 2 and then 0.
  EXPECT_EQ(user->Changed, Indexes({0, 2}));
  user->Changed.clear();
  user->SetStyleSheet(b);
  // The union of {0, 2} from the old sheet and {2, 5} from the new one. Index 2 appears once, and
  // is told although its style is the same in both.
  EXPECT_EQ(user->Changed, Indexes({0, 2, 5}));
  EXPECT_EQ(a->UserCount(), 0);
  EXPECT_EQ(b->UserCount(), 1);
  // The same sheet again: nothing.
  user->Changed.clear();
  user->SetStyleSheet(b);
  EXPECT_EQ(user->Changed, Indexes());
  // Freeing the sheet lets its users go.
  b->Free();
  EXPECT_EQ(user->StyleSheet(), nullptr);
  // The user has no sheet now, so only the indexes the freed sheet had answered for are told.
  EXPECT_EQ(user->Changed, Indexes({2, 5}));
}

TEST_F(kxStylesTest, UnacceptableSheetsAreIgnored) {
  TTestStyleSheet* first = NewSheet();
  TTestStyleSheet* second = NewSheet();
  TTestStyleSheet* third = NewSheet();
  second->Styles()->SetStyleSheet(first);
  // The chain is now third, second, first. Closing it into a ring would leave a lookup for an
  // absent index without an end.
  third->Styles()->SetStyleSheet(second);
  EXPECT_EQ(second->Styles()->StyleSheet(), first);
  // The first sheet falling back on a sheet that falls back on it: a cycle.
  first->Styles()->SetStyleSheet(third);
  // The check covers the direct case too: second falls back on first with no sheet in between.
  first->Styles()->SetStyleSheet(second);
  EXPECT_EQ(first->Styles()->StyleSheet(), nullptr);
  // Its own sheet.
  first->Styles()->SetStyleSheet(first);
  EXPECT_EQ(first->Styles()->StyleSheet(), nullptr);
  // A sheet of another styles class.
  auto* plain = static_cast<TkxCustomStyleSheet*>(
      repository->NewStyleSheet(&TkxCustomStyleSheet::StaticClass()));
  TRecordingStyles* user = NewStyles();
  user->SetStyleSheet(plain);
  EXPECT_EQ(user->StyleSheet(), nullptr);
  user->SetStyleSheet(third);
  EXPECT_EQ(user->StyleSheet(), third);
  // Assign copies only the sheet.
  TRecordingStyles* copy = NewStyles();
  copy->Assign(user);
  EXPECT_EQ(copy->StyleSheet(), third);
}

// Each field is settled on its own: the explicit style first, then the style at the index, then
// the defaults. In the first row red comes from the explicit style, the font from index 1 and
// green from FillDefaultParams.
TEST_F(kxStylesTest, ResolveViewParamsPrecedence) {
  TFont* defaultFont = Create<TFont>();
  TkxStyle* explicitColor = NewStyle();
  explicitColor->SetColor(clRed);
  TkxStyle* indexed = NewStyle();
  indexed->SetColor(clBlue);
  indexed->Font()->SetSize(15);
  TkxStyle* complete = NewStyle();
  complete->SetColor(clNavy);
  complete->Font()->SetSize(9);
  complete->SetTextColor(clMaroon);
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(2, 2);
  complete->SetBitmap(picture);

  struct Row {
    const char* what;
    int index;
    TkxCustomStyle* aStyle;
    bool bitmaps;
    TColor color;
    TFont* font;
    TColor textColor;
    TBitmap* bitmap;
    // 0 where the styles already supply colour, font and text colour, so the defaults are never
    // asked for; 1 where at least one of them is left open.
    int defaultsAsked;
  } rows[] = {
      {"explicit colour, indexed font", 1, explicitColor, false, clRed, indexed->Font(), clGreen,
       nullptr, 1},
      {"indexed only", 1, nullptr, false, clBlue, indexed->Font(), clGreen, nullptr, 1},
      {"defaults only", 2, nullptr, false, clYellow, defaultFont, clGreen, nullptr, 1},
      {"complete", 2, complete, false, clNavy, complete->Font(), clMaroon, nullptr, 0},
      {"complete with bitmaps", 2, complete, true, clNavy, complete->Font(), clMaroon,
       complete->Bitmap(), 0},
      {"bitmaps wanted, none set", 1, explicitColor, true, clRed, indexed->Font(), clGreen, nullptr,
       1},
  };
  for (const Row& r : rows) {
    // A new user for each row, so DefaultsAsked starts at 0 and the bitmap switch does not carry
    // over.
    TRecordingStyles* user = NewStyles();
    user->DefaultFont = defaultFont;
    if (r.bitmaps) user->ShowBitmaps();
    user->SetStyle(1, indexed);
    TkxViewParams params;
    user->ResolveViewParams(r.index, nullptr, r.aStyle, params);
    EXPECT_EQ(params.Color, r.color) << r.what;
    // Compares pointers: the parameters refer to the font object of the style or the default
    // itself, not to a copy.
    EXPECT_EQ(params.Font, r.font) << r.what;
    EXPECT_EQ(params.TextColor, r.textColor) << r.what;
    EXPECT_EQ(params.Bitmap, r.bitmap) << r.what;
    EXPECT_EQ(user->DefaultsAsked, r.defaultsAsked) << r.what;
  }
  TRecordingStyles* user = NewStyles();
  user->SetStyle(1, indexed);
  user->SetStyle(2, complete);
  EXPECT_FALSE(user->UsesDefaultFont(1));
  EXPECT_TRUE(user->UsesDefaultFont(3));
  // The bitmap is returned although this user never called ShowBitmaps. The switch governs only
  // the resolved parameters.
  EXPECT_EQ(user->GetAssignedBitmap(2), complete->Bitmap());
  EXPECT_EQ(user->GetAssignedBitmap(1), nullptr);
  picture->Free();
  defaultFont->Free();
}

TEST_F(kxStylesTest, AControlFontChangeReachesTheIndexesThatUseItAsDefault) {
  TFont* controlFont = Create<TFont>();
  TFont* otherFont = Create<TFont>();
  TkxStyle* withFont = NewStyle();
  withFont->Font()->SetSize(11);
  TRecordingStyles* user = NewStyles();
  user->DefaultFont = controlFont;
  user->SetStyle(1, withFont);
  TkxViewParams params;
  // Index 3 has no style, so resolving it asks for the defaults. That records 3 as the highest
  // index known to depend on them.
  user->ResolveViewParams(3, nullptr, nullptr, params);
  EXPECT_EQ(user->MaxDefaultParamsIndex(), 3);
  user->Changed.clear();
  IntfPtr<IkxFontListener> listener;
  ASSERT_TRUE(Supports(user, listener));
  listener->FontChanged(nullptr, controlFont);
  // Every index from 0 up to the recorded 3 is told, except 1, whose style has its own font.
  // Indexes 0 and 2 are told without ever having been resolved.
  EXPECT_EQ(user->Changed, Indexes({0, 2, 3}));
  user->Changed.clear();
  // This font is not the one the defaults use, so no index is affected.
  listener->FontChanged(nullptr, otherFont);
  EXPECT_EQ(user->Changed, Indexes());
  listener.reset();
  controlFont->Free();
  otherFont->Free();
}

TEST_F(kxStylesTest, SheetCaptionIsStoredOnlyWhenItDiffersFromTheName) {
  TTestStyleSheet* sheet = NewSheet();
  sheet->SetName("GridSheet");
  EXPECT_EQ(sheet->Caption(), "GridSheet");
  struct Row {
    const char* value;
    bool stored;
    // A caption equal to the name apart from case is not kept. "gridsheet" therefore reads back as
    // "GridSheet", the name's own spelling. The "Rows" entries in between give the next such row a
    // stored caption to clear.
    const char* caption;
  } rows[] = {{"Rows", true, "Rows"},
              {"gridsheet", false, "GridSheet"},
              {"Rows", true, "Rows"},
              {"GRIDSHEET", false, "GridSheet"}};
  for (const Row& r : rows) {
    sheet->SetCaption(r.value);
    EXPECT_EQ(sheet->IsCaptionStored(), r.stored) << r.value;
    EXPECT_EQ(sheet->Caption(), r.caption) << r.value;
  }
  TTestStyleSheet* copy = NewSheet();
  TkxStyle* s = NewStyle();
  sheet->Styles()->SetStyleSheet(nullptr);
  TTestStyleSheet* base = NewSheet({{0, s}});
  sheet->Styles()->SetStyleSheet(base);
  sheet->SetCaption("Rows");
  // Assign on a sheet carries over both the stored caption and the sheet it falls back on.
  copy->Assign(sheet);
  EXPECT_EQ(copy->Caption(), "Rows");
  EXPECT_EQ(copy->Styles()->StyleSheet(), base);
  EXPECT_FALSE(sheet->BuiltIn());
}

// All three styles belong to the same repository but not to the same owner, and it is the owner
// that counts as the linked module.
TEST_F(kxStylesTest, ASheetRecordsTheOwnersOfStylesFromOtherModules) {
  TComponent* otherModule = Create<TComponent>(nullptr);
  auto* foreign =
      static_cast<TkxStyle*>(repository->NewStyleOwnedBy(&TkxStyle::StaticClass(), otherModule));
  auto* foreign2 =
      static_cast<TkxStyle*>(repository->NewStyleOwnedBy(&TkxStyle::StaticClass(), otherModule));
  auto* local =
      static_cast<TkxStyle*>(repository->NewStyleOwnedBy(&TkxStyle::StaticClass(), owner));
  auto* sheet = static_cast<TTestStyleSheet*>(
      repository->NewStyleSheetOwnedBy(&TTestStyleSheet::StaticClass(), owner));
  sheet->Styles()->SetStyle(0, foreign);
  sheet->Styles()->SetStyle(1, local);
  sheet->Styles()->SetStyle(2, foreign2);
  TList* list = Create<TList>();
  sheet->Collect(list);
  // Two foreign styles share one owner, which is listed once. The local style's owner is also the
  // sheet's and is left out.
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0), otherModule);
  list->Free();
  // Frees both foreign styles with their owner, so index 0 empties and the repository's count
  // drops from 3 to 1.
  otherModule->Free();
  EXPECT_EQ(sheet->Styles()->GetStyle(0), nullptr);
  EXPECT_EQ(repository->Count(), 1);
}

TEST_F(kxStylesTest, TheParentOfAStyleOrSheetMustBeARepository) {
  TkxStyle* style = NewStyle();
  TTestStyleSheet* sheet = NewSheet();
  EXPECT_EQ(style->GetParentComponent(), repository);
  EXPECT_TRUE(style->HasParent());
  EXPECT_THROW(style->SetParentComponent(owner), EInvalidCast);
  EXPECT_THROW(sheet->SetParentComponent(owner), EInvalidCast);
  // The refused parent has changed nothing: the style is still in its old repository.
  EXPECT_EQ(style->StyleRepository(), repository);
  TkxStyleRepository* second = Create<TkxStyleRepository>(owner);
  // Changing the parent moves the style: it leaves the first repository's list and joins the
  // second's.
  style->SetParentComponent(second);
  sheet->SetParentComponent(second);
  EXPECT_EQ(repository->Count(), 0);
  EXPECT_EQ(repository->StyleSheetCount(), 0);
  EXPECT_EQ(second->Count(), 1);
  EXPECT_EQ(second->StyleSheets(0), sheet);
  // The repository frees its styles and sheets with itself.
  TkxStyle* kept = NewStyle();
  TRecordingStyles* user = NewStyles();
  user->SetStyle(0, kept);
  user->Changed.clear();
  repository->Free();
  EXPECT_EQ(user->GetStyle(0), nullptr);
  EXPECT_EQ(user->Changed, Indexes({0}));
  // Only the second repository is left directly under the owner. The moved style and sheet are not
  // in the owner's own list.
  EXPECT_EQ(owner->ComponentCount(), 1);
}

TEST_F(kxStylesTest, ARepositoryIsStreamedWithItsStylesAndSheets) {
  // The reader creates components from the class names in the stream, so the classes must be
  // registered before reading.
  RegisterClasses({&TTestStyleSheet::StaticClass(), &TkxStyleRepository::StaticClass()});
  // Has no owner, so the test must free it, and likewise the target below.
  TkxStyleRepository* source = Create<TkxStyleRepository>(nullptr);
  source->SetName("Styles");
  TkxStyle* first = static_cast<TkxStyle*>(source->NewStyle(&TkxStyle::StaticClass()));
  first->SetName("Selected");
  first->SetColor(clRed);
  TkxStyle* second = static_cast<TkxStyle*>(source->NewStyle(&TkxStyle::StaticClass()));
  second->SetName("Odd");
  second->SetTextColor(clBlue);
  auto* sheet =
      static_cast<TTestStyleSheet*>(source->NewStyleSheet(&TTestStyleSheet::StaticClass()));
  sheet->SetName("Sheet");
  sheet->SetCaption("Rows");
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, source);
  std::string bytes(static_cast<const char*>(stream->Memory()),
                    static_cast<std::size_t>(stream->Size()));
  EXPECT_NE(bytes.find("BuiltIn"), std::string::npos);
  // Only assigned values are stored.
  struct Row {
    TkxStyle* style;
    const char* prop;
    bool stored;
  } rows[] = {{first, "Color", true},   {first, "TextColor", false}, {first, "Font", false},
              {first, "Bitmap", false}, {second, "Color", false},    {second, "TextColor", true}};
  for (const Row& r : rows)
    EXPECT_EQ(IsStoredProp(r.style, r.prop), r.stored) << r.style->Name() << "." << r.prop;
  EXPECT_TRUE(IsStoredProp(sheet, "Caption"));

  // Writing leaves the position at the end, so reading has to start by rewinding.
  stream->SetPosition(0);
  TkxStyleRepository* target = Create<TkxStyleRepository>(nullptr);
  ReadComponentFromStream(stream, target);
  ASSERT_EQ(target->Count(), 2);
  ASSERT_EQ(target->StyleSheetCount(), 1);
  auto* selected = static_cast<TkxStyle*>(target->Items(0));
  EXPECT_EQ(selected->Name(), "Selected");
  EXPECT_EQ(selected->Color(), clRed);
  // Only the colour was stored, so only its flag is set after reading. The absent properties do
  // not come back as assigned.
  EXPECT_EQ(selected->AssignedValues(), TkxStyleValues({svColor}));
  EXPECT_EQ(static_cast<TkxStyle*>(target->Items(1))->TextColor(), clBlue);
  TkxCustomStyleSheet* readSheet = target->StyleSheets(0);
  // The sheet returns as the class it was written as, not as the base class the repository's list
  // is typed with.
  EXPECT_EQ(readSheet->ClassType(), &TTestStyleSheet::StaticClass());
  EXPECT_EQ(readSheet->Caption(), "Rows");
  for (TComponent* c :
       {static_cast<TComponent*>(target->Items(0)), static_cast<TComponent*>(target->Items(1)),
        static_cast<TComponent*>(readSheet)}) {
    EXPECT_EQ(c->GetParentComponent(), target) << c->Name();
    // The repository read into is the owner as well as the parent, so freeing the target below
    // frees all three.
    EXPECT_EQ(c->Owner(), target) << c->Name();
  }
  target->Free();
  source->Free();
  stream->Free();
  // Undoes the registration made at the start of the test.
  UnRegisterClasses({&TTestStyleSheet::StaticClass(), &TkxStyleRepository::StaticClass()});
}

TEST_F(kxStylesTest, ReadingUnderAParentThatIsNoRepositoryFails) {
  RegisterClass(&TkxStyleRepository::StaticClass());
  TkxStyleRepository* source = Create<TkxStyleRepository>(nullptr);
  source->SetName("Styles");
  source->NewStyle(&TkxStyle::StaticClass())->SetName("Selected");
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, source);
  stream->SetPosition(0);
  // The same stream read into a plain component: the style's parent is no repository.
  TComponent* plain = Create<TComponent>(nullptr);
  // Reading hands the style the plain component as its parent, and the style refuses it as it does
  // in SetParentComponent.
  EXPECT_THROW(ReadComponentFromStream(stream, plain), EInvalidCast);
  // The failed read leaves no half-read style behind in the component.
  EXPECT_EQ(plain->ComponentCount(), 0);
  plain->Free();
  source->Free();
  stream->Free();
  UnRegisterClass(&TkxStyleRepository::StaticClass());
}

}  // namespace
