// The export library's shared part: the registry of provider classes by
// export type, the provider base and interfaces, the packed cell style record
// with its hash, the style manager that numbers styles per output file, the
// library's set-up and its conversion routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Classes.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "SysUtils.h"
#include "Variants.h"

KL_EXCEPTION(EkxExportData, Exception)

inline constexpr int ExportTypeXLS = 1;
inline constexpr int ExportTypeHTML = 2;
inline constexpr int ExportTypeXML = 3;
inline constexpr int ExportTypeText = 4;

// --- the cell style -------------------------------------------------------------

#pragma pack(push, 1)
struct TkxExportCellBorder {
  uint8_t IsDefault;  // non-zero: no border of the cell's own on that side
  int32_t Width;      // pixels
  int32_t Color;      // RGB
};

struct TkxExportCellStyle {
  uint8_t AlignText;  // 0 left, 1 centre, 2 right
  char FontName[33];  // zero-terminated, zero-filled
  uint8_t FontStyle;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
  int32_t FontColor;  // RGB
  int32_t FontSize;   // points
  int32_t FontCharset;
  TkxExportCellBorder Borders[4];  // left, top, right, bottom
  uint8_t BrushStyle;              // 0 clear, 1 solid
  int32_t BrushBkColor;            // RGB
  int32_t BrushFgColor;            // RGB
  uint32_t StyleHash;              // of the 92 bytes above, set on registering
};
#pragma pack(pop)

static_assert(sizeof(TkxExportCellBorder) == 9);
static_assert(sizeof(TkxExportCellStyle) == 96);
static_assert(offsetof(TkxExportCellStyle, FontName) == 1 &&
              offsetof(TkxExportCellStyle, FontStyle) == 34 &&
              offsetof(TkxExportCellStyle, FontColor) == 35 &&
              offsetof(TkxExportCellStyle, FontSize) == 39 &&
              offsetof(TkxExportCellStyle, FontCharset) == 43 &&
              offsetof(TkxExportCellStyle, Borders) == 47 &&
              offsetof(TkxExportCellStyle, BrushStyle) == 83 &&
              offsetof(TkxExportCellStyle, BrushBkColor) == 84 &&
              offsetof(TkxExportCellStyle, BrushFgColor) == 88 &&
              offsetof(TkxExportCellStyle, StyleHash) == 92);

inline constexpr int kxExportStyleBytes = 92;  // the record without its hash

using PkxExportCellStyle = TkxExportCellStyle*;

// h = (h rotated left by 5 bits) xor byte, over Count bytes.
uint32_t kxExportHash(const void* Bytes, int Count);

// --- the provider interfaces ------------------------------------------------------

struct IkxExportProvider : IInterface {
  KL_INTERFACE_ID(IkxExportProvider, "{442A08A8-CDDA-4FD6-8E15-9D8BD34554F6}")
  virtual void Commit() = 0;
  virtual PkxExportCellStyle GetCellStyle(int ACol, int ARow) = 0;
  virtual PkxExportCellStyle GetStyle(int AStyleIndex) = 0;
  virtual int RegisterStyle(const TkxExportCellStyle& AStyle) = 0;
  virtual void SetCellDataDouble(int ACol, int ARow, const double& AValue) = 0;
  virtual void SetCellDataInteger(int ACol, int ARow, const int& AValue) = 0;
  virtual void SetCellDataString(int ACol, int ARow, const AnsiString& AText) = 0;
  virtual void SetCellDataWideString(int ACol, int ARow, const WideString& AText) = 0;
  virtual void SetCellStyle(int ACol, int ARow, int AStyleIndex) = 0;
  virtual void SetCellStyleFromCell(int ACol, int ARow, int AExampleCol, int AExampleRow) = 0;
  virtual void SetCellStyleRecord(int ACol, int ARow, const TkxExportCellStyle& AStyle) = 0;
  virtual void SetCellUnionAndStyle(int ACol, int ARow, int H, int W, int AStyleIndex) = 0;
  virtual void SetCellUnion(int ACol, int ARow, int H, int W) = 0;
  virtual void SetCellValue(int ACol, int ARow, const Variant& AValue) = 0;
  virtual void SetColumnWidth(int ACol, int AWidth) = 0;
  virtual void SetDefaultStyle(const TkxExportCellStyle& AStyle) = 0;
  virtual void SetRange(int AColCount, int ARowCount, bool IsVisible) = 0;
  virtual void SetRowHeight(int ARow, int AHeight) = 0;

 protected:
  ~IkxExportProvider() = default;
};

struct IkxCellInternalCache : IInterface {
  KL_INTERFACE_ID(IkxCellInternalCache, "{DEF62C25-0B11-4BD0-AE25-BABF7EDD7883}")
  virtual void WriteCache(TStream* AStream) = 0;
  virtual void WriteStyles(TStream* AStream) = 0;
  virtual void DeleteCacheFromCell(int ACol, int ARow) = 0;
  virtual void SetCacheIntoCell(int ACol, int ARow, IkxCellInternalCache* ACache) = 0;

 protected:
  ~IkxCellInternalCache() = default;
};

struct IkxExportTextParams : IInterface {
  KL_INTERFACE_ID(IkxExportTextParams, "{0E2919A6-8B49-49D7-B55B-B44B6DECF2E5}")
  virtual void AddParam(const AnsiString& AText) = 0;

 protected:
  ~IkxExportTextParams() = default;
};

// --- the style manager --------------------------------------------------------------

// Numbers the styles of one output file: every provider made for the same file
// name (without regard to case) shares one manager, so the tables of detail
// views written by separate providers share one style section. Indexes are
// never reused or reordered while the manager lives.
class TkxExportStyleManager : public TObject {
  KL_CLASS_EXTERN(TkxExportStyleManager, TObject)
 public:
  // The manager registered under the file name (with the library's default
  // style registered in it), counted once more; else a new one.
  static TkxExportStyleManager* GetInstance(const AnsiString& FileName);
  // One reference less; the last one frees the manager.
  void Release();

  int RegisterStyle(const TkxExportCellStyle& AStyle);
  // The stored record; EkxExportData "Invalid style index <n>" outside the list.
  PkxExportCellStyle GetStyle(int AIndex);
  void GetStyleCopy(int AIndex, TkxExportCellStyle& AStyle) { AStyle = *GetStyle(AIndex); }
  int Count() const { return static_cast<int>(styles_.size()); }
  int RefCount() const { return refCount_; }
  const AnsiString& FileName() const { return fileName_; }

  explicit TkxExportStyleManager(const AnsiString& FileName) : fileName_(FileName) {}
  void BeforeDestruction() override;

 private:
  // Heap copies: a pointer handed out stays valid while the manager lives.
  std::vector<std::unique_ptr<TkxExportCellStyle>> styles_;
  int refCount_ = 1;
  AnsiString fileName_;
};

// The number of live managers (one per output file being written).
int kxExportStyleManagerCount();

// --- providers ---------------------------------------------------------------------

class TkxCustomExportProvider;

class TkxCustomExportProviderMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // The constructor taking the output file name.
  virtual TkxCustomExportProvider* Create(const AnsiString& FileName) const;
  virtual int ExportType() const { return -1; }
  // The display name, read through the library's resource-string loader.
  virtual AnsiString ExportName() const { return AnsiString(); }

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomExportProvider* Create(const AnsiString& FileName) const override;
  };
};
using TkxCustomExportProviderClass = const TkxCustomExportProviderMeta*;

// The base of the providers: reference counted, held by the client only
// through IkxExportProvider. It shares the style manager of its file name.
class TkxCustomExportProvider : public TInterfacedObject {
  KL_CLASS_META_EXTERN(TkxCustomExportProvider, TInterfacedObject, TkxCustomExportProviderMeta)
 public:
  explicit TkxCustomExportProvider(const AnsiString& FileName);
  ~TkxCustomExportProvider() override;
  void BeforeDestruction() override;

  const AnsiString& FileName() const { return fileName_; }
  TkxExportStyleManager* StyleManager() const { return styleManager_; }

 protected:
  // Frees what the provider caches; called before destruction.
  virtual void Clear() {}

 private:
  AnsiString fileName_;
  TkxExportStyleManager* styleManager_ = nullptr;
};

template <class Base, class C>
TkxCustomExportProvider* TkxCustomExportProviderMeta::Ctor<Base, C>::Create(
    const AnsiString& FileName) const {
  if constexpr (std::is_abstract_v<C>) {
    return Base::Create(FileName);
  } else {
    return ::Create<C>(FileName);
  }
}

// The registry of provider classes, one per export type.
class TkxExport {
 public:
  // False, and nothing changes, when the class or another of its export type
  // is registered already.
  static bool RegisterProvider(TkxCustomExportProviderClass AProviderClass);
  // EkxExportData "Unsupported export type: <n>" when no class has the type.
  static TkxCustomExportProviderClass GetProviderClass(int AExportType);
  // A new provider of the type for the file; its constructor's errors pass on.
  static TkxCustomExportProvider* CreateProvider(int AExportType, const AnsiString& AFileName);
  static int ProviderCount();
};

// --- the output file -------------------------------------------------------------

// A target that could not be written or replaced: its name and why, as the
// system words it; the message is the one creating the file would give.
class EkxExportOutputFile : public EFCreateError {
  KL_CLASS_EXTERN(EkxExportOutputFile, EFCreateError)
 public:
  EkxExportOutputFile() = default;
  EkxExportOutputFile(const AnsiString& AFileName, const AnsiString& AReason);
  const AnsiString& FileName() const { return fileName_; }
  const AnsiString& Reason() const { return reason_; }

 private:
  AnsiString fileName_, reason_;
};

// An output file written beside its target under a name of its own and put in
// the target's place only by Finish: an export that fails or is refused half
// way leaves a file of that name as it was. Unfinished, the written file is
// removed with the object. A folder that cannot take the file, a read-only
// target and one another program holds raise EkxExportOutputFile.
class TkxExportOutputFile {
 public:
  explicit TkxExportOutputFile(const AnsiString& AFileName);
  ~TkxExportOutputFile();
  TkxExportOutputFile(const TkxExportOutputFile&) = delete;
  TkxExportOutputFile& operator=(const TkxExportOutputFile&) = delete;

  TStream* Stream() const { return stream_.get(); }
  // Closes the written file and replaces the target with it.
  void Finish();
  // Replaces the targets of all of AFiles, or, when any of them cannot be
  // replaced, none: every target is moved aside first, and put back when one
  // fails.
  static void FinishTogether(std::initializer_list<TkxExportOutputFile*> AFiles);

 private:
  // Ends the writing: the stream goes and the written file is closed.
  void Close();

  AnsiString fileName_;
  AnsiString workName_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // of the written file, while open
  std::unique_ptr<THandleStream> stream_;
};

// --- set-up and conversions ---------------------------------------------------------

using TkxResStringLoader = AnsiString (*)(PResStringRec);
using TkxColorToRGBFunc = int32_t (*)(int32_t);

// Called once by the grid link's start-up: keeps the loader and the colour
// conversion, reads the system colours, (re)creates the manager registry and
// builds the default style.
void kxExportInit(TkxResStringLoader ALoader, TkxColorToRGBFunc AColorProc, bool AColorAsIs);
// A message of the library through the loader kxExportInit was given.
AnsiString kxExportResString(PResStringRec ARes);
// The colour through the conversion kxExportInit was given.
int32_t ExportColorToRGB(int32_t AColor);
// The library's default cell style and the system window colour it was built with.
const TkxExportCellStyle& kxDefaultCellStyle();
int32_t kxExportWindowColor();

// Converts with the code page of a Windows character set (0: the system's).
WideString AnsiToWideByCharset(const AnsiString& AText, int ACharset);
// The code page AnsiToWideByCharset uses for a character set.
UINT CharsetCodePage(int ACharset);
// True as soon as a character has its top bit set; strict also refuses every
// character other than space, "!", "(" to ";", "A" to "Z", "_" and "a" to "z".
bool ContainsSpecialChars(const AnsiString& AText, bool AStrict);

// The provider registry's start-up and shut-down; calls nest.
void kxExportInitialize();
void kxExportFinalize();
inline constexpr TUnitEntry kxExportUnit{"kxExport", kxExportInitialize, kxExportFinalize};
