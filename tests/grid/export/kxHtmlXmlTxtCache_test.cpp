// The cell cache shared by the HTML, XML and text providers: their
// registration, the checks and messages (a failed call changes nothing), the
// values and styles of cells, merged blocks, and caches of other providers
// embedded in cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CellCacheKit.h"
#include "kxExportStrs.h"

namespace cell_cache_tests {

using namespace cache_kit;

class CellCacheTest : public ExportProvidersTest {};

TEST_F(CellCacheTest, TheUnitRegistersTheThreeProvidersWithTheirInterfaces) {
  EXPECT_EQ(TkxExport::ProviderCount(), 3);
  const struct {
    int type;
    TkxCustomExportProviderClass cls;
    const char* name;
    // Of the three, only the text provider takes extra parameters, so only it may answer to
    // IkxExportTextParams.
    bool textParams;
  } cases[] = {
      {ExportTypeHTML, &TkxHTMLExportProvider::StaticClass(), "Export to Web page (*.html)", false},
      {ExportTypeXML, &TkxXMLExportProvider::StaticClass(), "Export to XML document (*.xml)",
       false},
      {ExportTypeText, &TkxTXTExportProvider::StaticClass(), "Export to text format (*.txt)", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TkxExport::GetProviderClass(c.type), c.cls) << c.type;
    EXPECT_EQ(c.cls->ExportType(), c.type);
    EXPECT_EQ(c.cls->ExportName(), c.name);
    // CreateProvider returns a bare object. The first Supports call puts a counted reference into
    // provider, which from then on owns it, so each object is freed at the end of its turn in the
    // loop and must not be deleted by hand.
    TkxCustomExportProvider* made = TkxExport::CreateProvider(c.type, "reg.out");
    IntfPtr<IkxExportProvider> provider;
    ASSERT_TRUE(Supports(made, provider)) << c.type;
    IntfPtr<IkxCellInternalCache> cache;
    EXPECT_TRUE(Supports(provider.get(), cache)) << c.type;
    IntfPtr<IkxExportTextParams> params;
    EXPECT_EQ(Supports(provider.get(), params), c.textParams) << c.type;
  }
  EXPECT_EQ(kxExportStyleManagerCount(), 0);  // every provider went with its reference
  // Starting the unit again registers nothing twice.
  kxHtmlXmlTxtExportInitialize();
  // The registry refuses a type that is already taken, so a second start leaves the count at 3.
  EXPECT_EQ(TkxExport::ProviderCount(), 3);
}

TEST_F(CellCacheTest, SetRangeResetsTheCacheAndTheDefaultBorders) {
  auto p = MakeHtml("range.html");
  // The default style is set before SetRange because SetRange writes the border widths into it: 0
  // for false, 1 for true.
  p->SetDefaultStyle(DefaultStyleOfTable());
  p->SetRange(2, 3, false);
  for (const TkxExportCellBorder& b : p->DefaultStyle().Borders) EXPECT_EQ(b.Width, 0);
  // One value, one union, one width and one height are left behind so that the next SetRange has
  // something of each kind to clear.
  p->SetCellDataString(1, 2, "old");
  p->SetCellUnion(0, 0, 2, 2);
  p->SetColumnWidth(1, 50);
  p->SetRowHeight(2, 18);
  // Two by three becomes three by two. Both ranges hold six cells, so the total alone would not
  // reveal that the cache must start anew.
  p->SetRange(3, 2, true);
  EXPECT_EQ(p->ColCount(), 3);
  EXPECT_EQ(p->RowCount(), 2);
  for (const TkxExportCellBorder& b : p->DefaultStyle().Borders) EXPECT_EQ(b.Width, 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(p->ColumnWidth(c), 0);
    for (int r = 0; r < 2; ++r) {
      const TkxCacheItem& item = p->Cell(c, r);
      // An empty cell has no value, style index -1, spans of 1 and no embedded cache. The spans
      // start at 1, not 0, because a cell outside a union still covers itself.
      EXPECT_EQ(item.ValueKind, kxValueNone);
      EXPECT_EQ(item.ValueData, nullptr);
      EXPECT_EQ(item.CellStyleIndex, -1);
      EXPECT_FALSE(item.CoveredByUnion);
      EXPECT_FALSE(item.UnionStart);
      EXPECT_EQ(item.UnionColSpan, 1);
      EXPECT_EQ(item.UnionRowSpan, 1);
      EXPECT_EQ(item.Cache.Index, -1);
      EXPECT_EQ(item.Cache.Cache, nullptr);
    }
  }
  EXPECT_EQ(p->RowHeight(1), 0);
  // The unstyled cell answers the provider's default style, not the library's.
  EXPECT_EQ(p.intf->GetCellStyle(2, 1), p.intf->GetStyle(-1));
  // The library's default font is Tahoma, so Arial shows that the style given to SetDefaultStyle
  // survived both calls of SetRange.
  EXPECT_STREQ(p.intf->GetCellStyle(2, 1)->FontName, "Arial");
}

TEST_F(CellCacheTest, ValuesAreStoredByKind) {
  auto p = MakeText("values.txt");
  p->SetRange(7, 1, true);
  p.intf->SetCellDataString(0, 0, "text");
  p.intf->SetCellDataString(1, 0, "");
  p.intf->SetCellDataWideString(2, 0, L"wide");
  p.intf->SetCellDataDouble(3, 0, 2.5);
  p.intf->SetCellDataInteger(4, 0, -42);
  // A variant is stored as text, not by its own type: 17 becomes the two characters "17", and Null
  // becomes empty text.
  p.intf->SetCellValue(5, 0, Variant(17));
  p.intf->SetCellValue(6, 0, Null());
  // Sizes are in bytes, not characters: L"wide" has four characters of two bytes each, so 8.
  const struct {
    int32_t kind, size;
  } expected[] = {{kxValueAnsi, 4},    {kxValueAnsi, 0}, {kxValueWide, 8}, {kxValueDouble, 8},
                  {kxValueInteger, 4}, {kxValueAnsi, 2}, {kxValueAnsi, 0}};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(p->Cell(c, 0).ValueKind, expected[c].kind) << c;
    EXPECT_EQ(p->Cell(c, 0).ValueSize, expected[c].size) << c;
    // A value of size 0 has no block of its own; its pointer is null. Code that reads the data
    // must look at the size or the pointer first.
    EXPECT_EQ(p->Cell(c, 0).ValueData == nullptr, expected[c].size == 0) << c;
  }
  // A new value replaces the old one.
  p.intf->SetCellDataInteger(0, 0, 7);
  EXPECT_EQ(p->Cell(0, 0).ValueKind, kxValueInteger);
  // The separator is the provider's first parameter and must be there before the cache is written.
  p->AddParam("\t");
  TStringStream out;
  p->WriteCache(&out);
  // Seven columns give six separators, and the empty cells leave theirs standing: two tabs after
  // the 7, one before the line end. FloatToStr builds the expected number because its decimal sign
  // follows the locale.
  EXPECT_EQ(out.DataString(), "7\t\twide\t" + FloatToStr(2.5) + "\t-42\t17\t\r\n");
}

TEST_F(CellCacheTest, StylesOfCells) {
  auto p = MakeXml("styles.xml");
  const int a = p.intf->RegisterStyle(StyleA());
  const int b = p.intf->RegisterStyle(StyleB());
  // Registering an equal style again returns its old index and adds nothing.
  EXPECT_EQ(p.intf->RegisterStyle(StyleA()), a);
  p->SetRange(2, 2, true);
  p.intf->SetCellStyle(0, 0, b);
  // The target cell comes first and the source second: (1,1) takes over the style index of (0,0).
  p.intf->SetCellStyleFromCell(1, 1, 0, 0);
  TkxExportCellStyle c = StyleB();
  c.FontSize = 30;
  p.intf->SetCellStyleRecord(1, 0, c);
  EXPECT_EQ(p->Cell(1, 1).CellStyleIndex, b);
  // A style given as a record is registered on the way. A and B hold indexes 0 and 1, so this
  // third distinct style gets 2.
  EXPECT_EQ(p->Cell(1, 0).CellStyleIndex, 2);
  EXPECT_EQ(p.intf->GetCellStyle(1, 0)->FontSize, 30);
  EXPECT_EQ(p.intf->GetCellStyle(0, 0), p.intf->GetStyle(b));
  // A negative index stands for the default style.
  p.intf->SetCellStyle(0, 0, -5);
  EXPECT_EQ(p.intf->GetCellStyle(0, 0), p.intf->GetStyle(-1));
  // Index -1 gives the provider's own record, not a copy, and that record takes no place in the
  // manager's list.
  EXPECT_EQ(p.intf->GetStyle(-1), &p->DefaultStyle());
}

TEST_F(CellCacheTest, MergedBlocks) {
  auto p = MakeHtml("union.html");
  p->SetRange(4, 3, true);
  // The row count comes before the column count, although the position is given as column, then
  // row.
  p.intf->SetCellUnion(1, 0, 3, 2);  // rows 0 to 2, columns 1 and 2
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      // The union spans all three rows, so the column alone decides whether a cell lies inside.
      // The top left cell is marked as the start and not as covered; the writer needs it to carry
      // the spans.
      const bool inside = c >= 1 && c <= 2;
      const bool start = c == 1 && r == 0;
      EXPECT_EQ(p->Cell(c, r).CoveredByUnion, inside && !start) << c << "," << r;
      EXPECT_EQ(p->Cell(c, r).UnionStart, start) << c << "," << r;
    }
  EXPECT_EQ(p->Cell(1, 0).UnionColSpan, 2);
  EXPECT_EQ(p->Cell(1, 0).UnionRowSpan, 3);
  // The block that reaches the last column and row exactly is accepted.
  p.intf->SetCellUnion(3, 1, 2, 1);
  EXPECT_TRUE(p->Cell(3, 2).CoveredByUnion);
}

// --- checks: every failure names its fault and leaves the cache as it was -----------------

struct Snapshot {
  // Holds copies of values and no pointers into the cache, so it stays comparable after cells have
  // been changed or freed.
  int cols = 0, rows = 0, caches = 0;
  std::vector<std::string> cells;
  std::vector<int> widths, heights;
  // The defaulted operator compares every member, so a field added here is compared without
  // further work.
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(TkxCustomHtmlXmlTXTExportProvider* P) {
  Snapshot s{P->ColCount(), P->RowCount(), P->EmbeddedCacheCount(), {}, {}, {}};
  for (int c = 0; c < P->ColCount(); ++c) {
    s.widths.push_back(P->ColumnWidth(c));
    for (int r = 0; r < P->RowCount(); ++r) {
      const TkxCacheItem& i = P->Cell(c, r);
      // A cell without data gets length 0, so its null pointer is never read.
      std::string data(reinterpret_cast<const char*>(i.ValueData), i.ValueData ? i.ValueSize : 0);
      // The bars keep neighbouring fields apart. Style and embedded cache are recorded by index
      // only, not by content.
      s.cells.push_back(data + "|" + std::to_string(i.ValueKind) + "|" +
                        std::to_string(i.CellStyleIndex) + "|" + std::to_string(i.CoveredByUnion) +
                        std::to_string(i.UnionStart) + "|" + std::to_string(i.UnionColSpan) + "x" +
                        std::to_string(i.UnionRowSpan) + "|" + std::to_string(i.Cache.Index));
    }
  }
  for (int r = 0; r < P->RowCount(); ++r) s.heights.push_back(P->RowHeight(r));
  return s;
}

TEST_F(CellCacheTest, AFailedCallNamesItsFaultAndChangesNothing) {
  auto p = MakeHtml("checks.html");
  // A second provider on the same file, wanted only as the cache that is offered to a cell outside
  // the range in the last case.
  auto detail = MakeHtml("checks.html");
  IntfPtr<IkxCellInternalCache> detailCache;
  ASSERT_TRUE(Supports(detail.intf.get(), detailCache));
  // Before SetRange every cell lies outside the cache.
  try {
    // With no columns and no rows both indexes are wrong. The column is checked first, so the
    // message names it.
    p.intf->SetCellDataString(0, 0, "x");
    FAIL();
  } catch (EkxExportData& e) {
    EXPECT_EQ(e.Message(), "The column index 0 out of bounds");
  }
  // Styles belong to the manager and not to the cells, so one registered before SetRange is still
  // valid afterwards.
  const int style = p.intf->RegisterStyle(StyleA());
  p->SetRange(5, 4, true);
  p->SetColumnWidth(2, 40);
  p->SetRowHeight(1, 20);
  // Together with the widths, heights, style and union around it, this gives the snapshot some
  // state of each kind that a failed call could disturb.
  p.intf->SetCellDataString(4, 3, "kept");
  p.intf->SetCellStyle(4, 0, style);
  p.intf->SetCellUnion(0, 2, 2, 2);
  // Valid style indexes end at count - 1, so count itself is the smallest index that must be
  // refused.
  const int count = p->StyleManager()->Count();
  IkxExportProvider* i = p.intf.get();
  auto* cache = static_cast<IkxCellInternalCache*>(p.object);
  const std::string countText = std::to_string(count);
  // Worked limits for the five by four cache: a union at column 4 with two columns ends at 6, past
  // 5; one at row 3 with two rows ends at 5, past 4.
  const struct {
    const char* what;
    // The calls capture by reference and run in the loop below, while the locals they use are
    // still alive.
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"no rows", [&] { i->SetRange(5, 0, true); }, "Invalid column or row count"},
      {"no columns", [&] { i->SetRange(0, 3, true); }, "Invalid column or row count"},
      {"column 5 of 5", [&] { i->SetColumnWidth(5, 10); }, "The column index 5 out of bounds"},
      {"column -1", [&] { i->SetColumnWidth(-1, 10); }, "The column index -1 out of bounds"},
      {"negative width", [&] { i->SetColumnWidth(2, -1); }, "Illegal width of the column"},
      {"row 4 of 4", [&] { i->SetRowHeight(4, 10); }, "The row index 4 out of bounds"},
      {"negative height", [&] { i->SetRowHeight(1, -3); }, "Illegal height of the row"},
      {"two columns from the last", [&] { i->SetCellUnion(4, 0, 1, 2); },
       "Incorrect union of cells"},
      {"rows past the end", [&] { i->SetCellUnion(0, 3, 2, 1); }, "Incorrect union of cells"},
      {"no rows spanned", [&] { i->SetCellUnion(0, 0, 0, 1); }, "Incorrect union of cells"},
      {"no columns spanned", [&] { i->SetCellUnion(0, 0, 1, 0); }, "Incorrect union of cells"},
      {"union and style, bad block", [&] { i->SetCellUnionAndStyle(4, 0, 1, 2, -1); },
       "Incorrect union of cells"},
      {"union and style, bad style", [&] { i->SetCellUnionAndStyle(0, 0, 1, 1, count); },
       "Invalid style index " + countText},
      {"style past the list", [&] { i->SetCellStyle(0, 0, count); },
       "Invalid style index " + countText},
      {"get style past the list", [&] { i->GetStyle(count + 3); },
       "Invalid style index " + std::to_string(count + 3)},
      {"style from a cell outside", [&] { i->SetCellStyleFromCell(0, 0, 0, 9); },
       "The row index 9 out of bounds"},
      {"text into row -1", [&] { i->SetCellDataString(0, -1, "x"); },
       "The row index -1 out of bounds"},
      {"number into column 7", [&] { i->SetCellDataDouble(7, 0, 1.0); },
       "The column index 7 out of bounds"},
      {"variant outside", [&] { i->SetCellValue(0, 4, Variant(1)); },
       "The row index 4 out of bounds"},
      {"style record outside", [&] { i->SetCellStyleRecord(5, 0, StyleB()); },
       "The column index 5 out of bounds"},
      {"cell style outside", [&] { i->GetCellStyle(0, 4); }, "The row index 4 out of bounds"},
      {"cache outside", [&] { cache->SetCacheIntoCell(5, 0, detailCache.get()); },
       "The column index 5 out of bounds"},
  };
  const Snapshot before = Take(p.object);
  const int stylesBefore = p->StyleManager()->Count();
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (EkxExportData& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
    // The case with a good block and a bad style matters most here: the style has to be checked
    // before the cells are merged, or the union would stay behind.
    EXPECT_TRUE(Take(p.object) == before) << c.what;
    // StyleB is not registered in this test, so a call that registered the record before checking
    // the cell would raise the count.
    EXPECT_EQ(p->StyleManager()->Count(), stylesBefore) << c.what;
  }
  // The messages come through the library's loader.
  SetResStringReplacement(&SkxInvalidColumnIndex, "Spalte %d fehlt");
  // The inner catch checks the text and throws again, because EXPECT_THROW has to see the
  // exception itself to know that one came.
  EXPECT_THROW(
      {
        try {
          i->SetColumnWidth(9, 1);
        } catch (EkxExportData& e) {
          EXPECT_EQ(e.Message(), "Spalte 9 fehlt");
          throw;
        }
      },
      EkxExportData);
  RemoveResStringReplacement(&SkxInvalidColumnIndex);
}

// --- embedded caches --------------------------------------------------------------------------

TEST_F(CellCacheTest, EmbeddedCachesAreHeldUntilTheirCellLetsGo) {
  auto master = MakeHtml("nest.html");
  master->SetRange(3, 1, true);
  // A borrowed pointer, valid as long as the master provider holds its reference.
  TkxExportStyleManager* manager = master->StyleManager();
  IntfPtr<IkxCellInternalCache> masterCache;
  ASSERT_TRUE(Supports(master.intf.get(), masterCache));
  IntfPtr<IkxCellInternalCache> first, second;
  {
    auto a = MakeHtml("nest.html");
    auto b = MakeHtml("NEST.HTML");
    // The interfaces taken here outlive the block. They alone keep the two providers alive once a
    // and b are gone.
    ASSERT_TRUE(Supports(a.intf.get(), first));
    ASSERT_TRUE(Supports(b.intf.get(), second));
  }
  // One reference each for the master and the two others. The names differ only in case, so all
  // three share one manager.
  EXPECT_EQ(manager->RefCount(), 3);
  masterCache->SetCacheIntoCell(0, 0, first.get());
  masterCache->SetCacheIntoCell(2, 0, second.get());
  // The cell took its own reference, so letting go here must not free the provider.
  first.reset();
  second.reset();
  // Only the master holds the embedded providers now.
  EXPECT_EQ(manager->RefCount(), 3);
  EXPECT_EQ(master->EmbeddedCacheCount(), 2);
  // The index is the place in the master's list of embedded caches: the first has 0, the second 1.
  EXPECT_EQ(master->Cell(2, 0).Cache.Index, 1);
  // Letting go of the first renumbers the second, which can still be let go.
  masterCache->DeleteCacheFromCell(0, 0);
  EXPECT_EQ(manager->RefCount(), 2);
  EXPECT_EQ(master->EmbeddedCacheCount(), 1);
  EXPECT_EQ(master->Cell(0, 0).Cache.Index, -1);
  EXPECT_EQ(master->Cell(0, 0).Cache.Cache, nullptr);
  // The list closed up, so the cell that still holds a cache must follow from 1 to 0. With the old
  // index, the next delete would reach past the end of a list of one.
  EXPECT_EQ(master->Cell(2, 0).Cache.Index, 0);
  masterCache->DeleteCacheFromCell(2, 0);
  EXPECT_EQ(manager->RefCount(), 1);
  EXPECT_EQ(master->EmbeddedCacheCount(), 0);
  // A cell without one lets go of nothing.
  masterCache->DeleteCacheFromCell(1, 0);
  EXPECT_EQ(master->EmbeddedCacheCount(), 0);
}

TEST_F(CellCacheTest, ACacheReplacesTheCellsOldOneAndTheLastReleaseFreesAll) {
  auto master = MakeXml("replace.xml");
  master->SetRange(1, 1, true);
  TkxExportStyleManager* manager = master->StyleManager();
  IntfPtr<IkxCellInternalCache> masterCache;
  ASSERT_TRUE(Supports(master.intf.get(), masterCache));
  IntfPtr<IkxCellInternalCache> one, two;
  {
    auto a = MakeXml("replace.xml");
    auto b = MakeXml("replace.xml");
    ASSERT_TRUE(Supports(a.intf.get(), one));
    ASSERT_TRUE(Supports(b.intf.get(), two));
  }
  masterCache->SetCacheIntoCell(0, 0, one.get());
  one.reset();
  EXPECT_EQ(manager->RefCount(), 3);
  // The same cache again stays alive though the cell lets go of it first.
  IkxCellInternalCache* held = master->Cell(0, 0).Cache.Cache;
  masterCache->SetCacheIntoCell(0, 0, held);
  EXPECT_EQ(manager->RefCount(), 3);
  EXPECT_EQ(master->Cell(0, 0).Cache.Cache, held);
  masterCache->SetCacheIntoCell(0, 0, two.get());
  two.reset();
  // The master and the second provider remain, which makes 2.
  EXPECT_EQ(manager->RefCount(), 2);  // the first one was freed
  EXPECT_EQ(master->EmbeddedCacheCount(), 1);
  // The old entry left the list before the new one was numbered, so the index is 0 again and not
  // 1.
  EXPECT_EQ(master->Cell(0, 0).Cache.Index, 0);
  // No cache: the same as deleting.
  masterCache->SetCacheIntoCell(0, 0, nullptr);
  EXPECT_EQ(manager->RefCount(), 1);
  EXPECT_EQ(master->EmbeddedCacheCount(), 0);
  // Released with an embedded cache: both go, and the manager with them.
  {
    auto c = MakeXml("replace.xml");
    IntfPtr<IkxCellInternalCache> third;
    ASSERT_TRUE(Supports(c.intf.get(), third));
    masterCache->SetCacheIntoCell(0, 0, third.get());
  }
  // This interface counts as a reference to the master too, so both it and the holder must be
  // cleared before the provider can go.
  masterCache.reset();
  master = {};
  // The manager variable points to a freed object from here on and is only compared by count, not
  // used.
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

}  // namespace cell_cache_tests
