// The export library's shared part: the provider registry, the style manager
// shared per file, the hash, the default style, the messages through the
// loader, and the conversion routines.
#include "kxExport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "ExportFixture.h"
#include "kxExportStrs.h"

namespace export_tests {

// Providers of the test: an XLS-typed one, a rival of the same type, and one
// whose constructor fails.
class TTestProvider : public TkxCustomExportProvider {
  KL_CLASS(TTestProvider, TkxCustomExportProvider)
 public:
  explicit TTestProvider(const AnsiString& FileName) : TkxCustomExportProvider(FileName) {}
  // One counter serves the whole family of test providers, since a static member is shared by
  // derived classes. It keeps its value between tests, so a test that reads it sets it to 0 first.
  static inline int cleared = 0;

 protected:
  // Counting here shows that a provider was emptied when its last reference went. The call has to
  // come while the derived part still exists: a virtual call from the base destructor would not
  // reach this override.
  void Clear() override { ++cleared; }
};

class TTestProviderMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  // The type is asked of the class, not of an object, so the registry can look a provider up
  // before one is made.
  int ExportType() const override { return ExportTypeXLS; }
  AnsiString ExportName() const override { return kxExportResString(&SkxXlsExportName); }
};
class TXlsLikeProvider : public TTestProvider {
  KL_CLASS_META(TXlsLikeProvider, TTestProvider, TTestProviderMeta)
 public:
  using TTestProvider::TTestProvider;
};

class TRivalMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  // The same number as TTestProviderMeta gives, so registering TRivalProvider collides by type
  // although the class is a different one.
  int ExportType() const override { return ExportTypeXLS; }
};
class TRivalProvider : public TTestProvider {
  KL_CLASS_META(TRivalProvider, TTestProvider, TRivalMeta)
 public:
  using TTestProvider::TTestProvider;
};

class TFailingMeta : public TkxCustomExportProviderMeta {
 public:
  using TkxCustomExportProviderMeta::TkxCustomExportProviderMeta;
  int ExportType() const override { return ExportTypeText; }
};
class TFailingProvider : public TTestProvider {
  KL_CLASS_META(TFailingProvider, TTestProvider, TFailingMeta)
 public:
  // The base constructor has finished when this throws, so C++ destroys the base part while the
  // exception leaves. The destructor of TFailingProvider itself does not run, so whatever the base
  // took must be given back by the base.
  explicit TFailingProvider(const AnsiString& FileName) : TTestProvider(FileName) {
    throw EFCreateError("Cannot create file \"" + FileName + "\"");
  }
};

class ExportRegistryTest : public ExportTest {};

TEST_F(ExportRegistryTest, OneClassPerExportType) {
  // The first class to claim a type keeps it. The same class again and another class of that type
  // both get false, and neither replaces the entry.
  EXPECT_TRUE(TkxExport::RegisterProvider(&TXlsLikeProvider::StaticClass()));
  EXPECT_FALSE(TkxExport::RegisterProvider(&TXlsLikeProvider::StaticClass()));
  EXPECT_FALSE(TkxExport::RegisterProvider(&TRivalProvider::StaticClass()));
  EXPECT_EQ(TkxExport::ProviderCount(), 1);
  EXPECT_EQ(TkxExport::GetProviderClass(ExportTypeXLS), &TXlsLikeProvider::StaticClass());
  EXPECT_EQ(TkxExport::GetProviderClass(ExportTypeXLS)->ExportName(), "Export to MS Excel (*.xls)");
  // The base provider stands for no format and answers -1.
  EXPECT_EQ(TkxCustomExportProvider::StaticClass().ExportType(), -1);
}

TEST_F(ExportRegistryTest, AnUnknownTypeIsRefusedByItsNumber) {
  TkxExport::RegisterProvider(&TXlsLikeProvider::StaticClass());
  // Only the XLS type is registered here, so zero, a positive and a negative number all miss. The
  // number goes into the message with its sign, as in "Unsupported export type: -3".
  for (int type : {0, 5, -3}) {
    try {
      TkxExport::GetProviderClass(type);
      FAIL() << type;
    } catch (EkxExportData& e) {
      EXPECT_EQ(e.Message(), "Unsupported export type: " + std::to_string(type));
    }
  }
  // The message comes through the loader: a replaced text takes effect.
  SetResStringReplacement(&SkxUnsupportedExport, "No exporter %1 here");
  try {
    TkxExport::GetProviderClass(7);
  } catch (EkxExportData& e) {
    EXPECT_EQ(e.Message(), "No exporter 7 here");
  }
  // The replacement is taken back so that later lookups give the library's own text again.
  RemoveResStringReplacement(&SkxUnsupportedExport);
}

TEST_F(ExportRegistryTest, ProvidersAreCountedObjectsSharingTheirFilesManager) {
  TkxExport::RegisterProvider(&TXlsLikeProvider::StaticClass());
  TTestProvider::cleared = 0;
  {
    // The two names differ only in case, which is one file to Windows, so both providers must end
    // up with one style manager.
    IntfPtr<IInterface> a(TkxExport::CreateProvider(ExportTypeXLS, "C:\\out\\Report.xls"));
    IntfPtr<IInterface> b(TkxExport::CreateProvider(ExportTypeXLS, "c:\\OUT\\report.XLS"));
    // The cast goes down in two steps, through the object class that implements the interface. It
    // is unchecked and holds because the class registered for this type derives from
    // TkxCustomExportProvider.
    auto* pa = static_cast<TkxCustomExportProvider*>(static_cast<TInterfacedObject*>(a.get()));
    auto* pb = static_cast<TkxCustomExportProvider*>(static_cast<TInterfacedObject*>(b.get()));
    EXPECT_EQ(pa->StyleManager(), pb->StyleManager());
    // Each provider holds one reference to the manager: two providers, count 2.
    EXPECT_EQ(pa->StyleManager()->RefCount(), 2);
    EXPECT_EQ(kxExportStyleManagerCount(), 1);
  }
  // Leaving the block dropped the only reference to each provider. Each was cleared once, and the
  // second to go took the manager with it.
  EXPECT_EQ(TTestProvider::cleared, 2);
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

TEST_F(ExportRegistryTest, AConstructorsFailurePassesOnAndLeavesNoManager) {
  TkxExport::RegisterProvider(&TFailingProvider::StaticClass());
  // The caller gets the constructor's own exception type, not one wrapped by the registry.
  EXPECT_THROW(TkxExport::CreateProvider(ExportTypeText, "x.txt"), EFCreateError);
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

// --- styles ------------------------------------------------------------------------------

TkxExportCellStyle StyleWithSize(int size) {
  // Two results differ in nothing but the size, so they count as equal styles exactly when their
  // sizes are equal.
  TkxExportCellStyle s = kxDefaultCellStyle();
  s.FontSize = size;
  return s;
}

class StyleManagerTest : public ExportTest {};

TEST_F(StyleManagerTest, EqualStylesShareAnIndexWhateverTheirHashBytes) {
  // GetInstance hands out a counted reference, which the Release at the end of the test gives
  // back.
  TkxExportStyleManager* m = TkxExportStyleManager::GetInstance("a.html");
  EXPECT_EQ(m->RegisterStyle(StyleWithSize(8)), 0);
  EXPECT_EQ(m->RegisterStyle(StyleWithSize(9)), 1);
  TkxExportCellStyle again = StyleWithSize(8);
  // The hash field is filled with rubbish on purpose. The lookup must go by the other fields, so
  // this record still finds index 0.
  again.StyleHash = 0xDEADBEEF;
  EXPECT_EQ(m->RegisterStyle(again), 0);
  EXPECT_EQ(m->Count(), 2);
  EXPECT_EQ(m->GetStyle(1)->FontSize, 9);
  // The manager computes the hash itself when it stores a style, over the first kxExportStyleBytes
  // bytes of the record.
  EXPECT_EQ(m->GetStyle(1)->StyleHash, kxExportHash(m->GetStyle(1), kxExportStyleBytes));
  // A pointer handed out stays valid while more styles come.
  PkxExportCellStyle first = m->GetStyle(0);
  // Sizes 10 to 299 add 290 styles to the two already there, 292 in all. Styles kept in one
  // growing block would move and change the address of style 0.
  for (int size = 10; size < 300; ++size) m->RegisterStyle(StyleWithSize(size));
  EXPECT_EQ(first, m->GetStyle(0));
  EXPECT_EQ(first->FontSize, 8);
  // The valid indexes are 0 to Count() - 1, here 0 to 291, so -1 and 292 are the nearest ones
  // outside on either side.
  for (int bad : {-1, m->Count()}) {
    try {
      m->GetStyle(bad);
      FAIL() << bad;
    } catch (EkxExportData& e) {
      EXPECT_EQ(e.Message(), "Invalid style index " + std::to_string(bad));
    }
  }
  TkxExportCellStyle copy{};
  m->GetStyleCopy(1, copy);
  // The compare covers the whole record, so the copy must carry the stored hash as well.
  EXPECT_EQ(std::memcmp(&copy, m->GetStyle(1), sizeof(copy)), 0);
  m->Release();
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

TEST_F(StyleManagerTest, ASecondProviderFindsTheDefaultStyleAlreadyThere) {
  TkxExportStyleManager* first = TkxExportStyleManager::GetInstance("Out.xml");
  EXPECT_EQ(first->RegisterStyle(kxDefaultCellStyle()), 0);
  first->RegisterStyle(StyleWithSize(12));
  TkxExportStyleManager* second = TkxExportStyleManager::GetInstance("OUT.XML");
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->Count(), 2);  // the default style was not added again
  EXPECT_EQ(second->RefCount(), 2);
  // A manager with a new file starts empty.
  TkxExportStyleManager* other = TkxExportStyleManager::GetInstance("other.xml");
  EXPECT_NE(other, first);
  EXPECT_EQ(other->Count(), 0);
  // Every GetInstance needs its own Release, even where two of them returned the same object. The
  // manager of Out.xml goes only with the second of its two, and neither pointer may be used after
  // that.
  other->Release();
  second->Release();
  first->Release();
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

TEST_F(StyleManagerTest, AManagerInUseCannotBeFreed) {
  TkxExportStyleManager* m = TkxExportStyleManager::GetInstance("busy.xls");
  try {
    // Free is refused while a reference is out. It must throw before it touches anything, because
    // the manager is still counted and released normally below.
    m->Free();
    FAIL();
  } catch (EkxExportData& e) {
    EXPECT_EQ(e.Message(),
              "The Style Manager is currently being used elsewhere and can not be released at "
              "this stage");
  }
  EXPECT_EQ(kxExportStyleManagerCount(), 1);
  m->Release();
  EXPECT_EQ(kxExportStyleManagerCount(), 0);
}

TEST(ExportHashTest, RotatesLeftByFiveAndMixesEachByte) {
  const uint8_t one[] = {1};
  const uint8_t two[] = {1, 2};
  // The hash starts at 0. The first byte gives 0 xor 1 = 1; the second rotates that to 32 and
  // mixes in 2, which makes 34.
  EXPECT_EQ(kxExportHash(one, 1), 1u);
  EXPECT_EQ(kxExportHash(two, 2), 34u);
  // Seven bytes of 0xFF push bits past the top: they come back at the bottom.
  const uint8_t ones[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint32_t h = 0;
  // The shift right by 27 fetches the five bits that the shift left drops. The first byte is moved
  // six times, 30 places in all, so six of its eight bits wrap round to the bottom.
  for (uint8_t b : ones) h = ((h << 5) | (h >> 27)) ^ b;
  EXPECT_EQ(kxExportHash(ones, 7), h);
  // Without the wrap the low five bits would be those of the last byte alone, 0xFF & 0x1F = 0x1F.
  EXPECT_NE(h & 0x1Fu, 0x1Fu);  // the wrapped bits took part
  EXPECT_EQ(kxExportHash(ones, 0), 0u);
}

TEST_F(StyleManagerTest, TheDefaultStyleFollowsTheSystemColours) {
  const TkxExportCellStyle& s = kxDefaultCellStyle();
  EXPECT_EQ(s.AlignText, 1);
  EXPECT_STREQ(s.FontName, "Tahoma");
  EXPECT_EQ(s.FontSize, 8);
  EXPECT_EQ(s.FontCharset, 0);
  // The expected colours are read from the system at run time. GetSysColor returns an unsigned
  // value while the style holds a signed one, hence the cast.
  EXPECT_EQ(s.FontColor, static_cast<int32_t>(GetSysColor(COLOR_BTNTEXT)));
  for (const TkxExportCellBorder& b : s.Borders) {
    EXPECT_EQ(b.IsDefault, 0);
    EXPECT_EQ(b.Width, 1);
    EXPECT_EQ(b.Color, static_cast<int32_t>(GetSysColor(COLOR_BTNSHADOW)));
  }
  EXPECT_EQ(s.BrushStyle, 1);
  EXPECT_EQ(s.BrushBkColor, static_cast<int32_t>(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(kxExportWindowColor(), static_cast<int32_t>(GetSysColor(COLOR_WINDOW)));
  // The name is zero-filled after its terminator.
  for (size_t i = std::strlen("Tahoma"); i < sizeof(s.FontName); ++i) EXPECT_EQ(s.FontName[i], 0);
  // With the top bit set, the low byte is an index for GetSysColor, here 5, which is COLOR_WINDOW.
  // A value without that bit is already a colour and passes unchanged.
  EXPECT_EQ(ExportColorToRGB(static_cast<int32_t>(0x80000005)), 0x00010203);
  EXPECT_EQ(ExportColorToRGB(0x00123456), 0x00123456);
}

// --- conversions ---------------------------------------------------------------------------

TEST(ExportConversionTest, TextIsConvertedInTheCodePageOfItsCharacterSet) {
  // One byte above 0x7F means a different letter in each code page: Cyrillic for set 204, Central
  // European for 238, Greek for 161.
  const AnsiString a0("\xC0", 1);
  EXPECT_EQ(AnsiToWideByCharset(a0, 204), WideString(L"\x0410"));
  EXPECT_EQ(AnsiToWideByCharset(a0, 238), WideString(L"\x0154"));
  EXPECT_EQ(AnsiToWideByCharset(a0, 161), WideString(L"\x0390"));
  // Set 0 follows the system's own code page, which differs between machines, so the expected
  // letter is made by the same Windows conversion.
  wchar_t system[2] = {};
  MultiByteToWideChar(CP_ACP, 0, a0.data(), 1, system, 1);
  EXPECT_EQ(AnsiToWideByCharset(a0, 0), WideString(system, 1));
  EXPECT_EQ(AnsiToWideByCharset("plain text", 204), WideString(L"plain text"));
  EXPECT_EQ(AnsiToWideByCharset("", 204), WideString());
  const struct {
    int charset;
    UINT codePage;
  } pages[] = {{128, 932},  {129, 949},  {130, 949},  {134, 950},   {136, 950},  {161, 1253},
               {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257},  {204, 1251}, {222, 874},
               {238, 1250}, {0, CP_ACP}, {1, CP_ACP}, {255, CP_ACP}};
  // Sets 0, 1 and 255 are tied to no fixed page and fall to CP_ACP.
  for (const auto& p : pages) EXPECT_EQ(CharsetCodePage(p.charset), p.codePage) << p.charset;
}

TEST(ExportConversionTest, SpecialCharacters) {
  const struct {
    const char* text;
    // The strict check also refuses markup signs such as & and <, and a tab. The loose one lets &
    // through but still reports a byte above 0x7F. Empty text holds nothing special.
    bool strict, special;
  } cases[] = {
      {"Plain words and 123", true, false},
      {"Plain words and 123", false, false},
      {"AT&T", true, true},
      {"AT&T", false, false},
      {"a<b>", true, true},
      {"under_score (1;2)!", true, false},
      {"caf\xE9", false, true},
      {"caf\xE9", true, true},
      {"", true, false},
      {"tab\there", true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContainsSpecialChars(c.text, c.strict), c.special) << c.text << " " << c.strict;
}

}  // namespace export_tests
