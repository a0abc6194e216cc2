/*
 * Keeps the state an export run shares and gets finished files onto disk. One process-wide record
 * holds the provider classes, the live style managers, the default style and the two callbacks
 * from set-up. Creating a provider looks its class up by export type, and its constructor takes a
 * counted reference on the manager for its file name, so providers writing the same file number
 * their styles together. Output goes to a temporary file beside the target and replaces it by
 * renaming at the end. Set-up has to run before the callbacks take effect.
 */
#include "kxExport.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "kxExportStrs.h"

namespace {

// State for the whole process; starts counts nested initialisations, while managers holds plain
// pointers that each manager removes itself when destroyed.
struct ExportUnitState {
  int starts = 0;
  std::vector<TkxCustomExportProviderClass> providers;
  // Live managers by file name, compared without regard to case.
  std::vector<std::pair<AnsiString, TkxExportStyleManager*>> managers;
  TkxResStringLoader loader = nullptr;
  TkxColorToRGBFunc colorProc = nullptr;
  bool colorAsIs = false;
  TkxExportCellStyle defaultStyle{};
  int32_t windowColor = 0;
};

ExportUnitState& ExportState() {
  // Built on first use, so code running during static initialisation can already reach it.
  static ExportUnitState state;
  return state;
}

void BuildDefaultStyle(ExportUnitState& state) {
  const int32_t buttonText = static_cast<int32_t>(GetSysColor(COLOR_BTNTEXT));
  const int32_t buttonShadow = static_cast<int32_t>(GetSysColor(COLOR_BTNSHADOW));
  state.windowColor = static_cast<int32_t>(GetSysColor(COLOR_WINDOW));
  TkxExportCellStyle& s = state.defaultStyle;
  // Zeroing the whole record also clears the bytes after the font name's terminator. They are
  // hashed and compared, so leftovers there would make equal styles look different.
  s = TkxExportCellStyle{};
  s.AlignText = 1;
  std::strcpy(s.FontName, "Tahoma");
  s.FontStyle = 0;
  s.FontColor = buttonText;
  s.FontSize = 8;
  s.FontCharset = 0;
  for (TkxExportCellBorder& b : s.Borders) {
    b.IsDefault = 0;
    b.Width = 1;
    b.Color = buttonShadow;
  }
  s.BrushStyle = 1;
  s.BrushBkColor = state.windowColor;
  s.BrushFgColor = 0;
}

auto FindManager(const AnsiString& FileName) {
  auto& managers = ExportState().managers;
  return std::find_if(managers.begin(), managers.end(),
                      [&](const auto& entry) { return SameText(entry.first, FileName); });
}

}  // namespace

uint32_t kxExportHash(const void* Bytes, int Count) {
  const auto* p = static_cast<const uint8_t*>(Bytes);
  uint32_t h = 0;
  // The shift pair is a 32-bit rotation, which makes byte order matter. Bytes 1, 2 give 1, then 32
  // xor 2 = 34; bytes 2, 1 give 2, then 64 xor 1 = 65.
  for (int i = 0; i < Count; ++i) h = ((h << 5) | (h >> 27)) ^ p[i];
  return h;
}

// --- the style manager ---------------------------------------------------------------

TkxExportStyleManager* TkxExportStyleManager::GetInstance(const AnsiString& FileName) {
  auto found = FindManager(FileName);
  if (found != ExportState().managers.end()) {
    TkxExportStyleManager* manager = found->second;
    // Registering is idempotent: if the default style is already in the list, its index stays and
    // nothing is added. A newly created manager starts with an empty list instead.
    manager->RegisterStyle(ExportState().defaultStyle);
    ++manager->refCount_;
    return manager;
  }
  // The new manager's count already starts at 1, which is the caller's reference, so it is not
  // raised here.
  auto* manager = Create<TkxExportStyleManager>(FileName);
  ExportState().managers.emplace_back(FileName, manager);
  return manager;
}

void TkxExportStyleManager::Release() {
  if (--refCount_ > 0) return;
  // BeforeDestruction throws on any count other than zero, so the count has to be exactly zero
  // before freeing.
  refCount_ = 0;
  Free();
}

void TkxExportStyleManager::BeforeDestruction() {
  if (refCount_ != 0) throw EkxExportData(kxExportResString(&SkxStyleManagerKill));
  styles_.clear();
  auto& managers = ExportState().managers;
  // Searches by address, not by name: after kxExportInit empties the registry, a newer manager may
  // be listed under the same file name and must stay.
  auto found = std::find_if(managers.begin(), managers.end(),
                            [&](const auto& entry) { return entry.second == this; });
  if (found != managers.end()) managers.erase(found);
  TObject::BeforeDestruction();
}

// Returns the index of an identical stored style, or appends a copy. Registering A, B, A yields 0,
// 1, 0. Whatever hash the caller left in the record is ignored and computed afresh.
int TkxExportStyleManager::RegisterStyle(const TkxExportCellStyle& AStyle) {
  TkxExportCellStyle style = AStyle;
  style.StyleHash = kxExportHash(&style, kxExportStyleBytes);
  for (size_t i = 0; i < styles_.size(); ++i) {
    const TkxExportCellStyle& s = *styles_[i];
    // The hash cheaply rules out most differing styles; the byte comparison settles collisions.
    // The record is packed, so no padding bytes take part.
    if (s.StyleHash == style.StyleHash && std::memcmp(&s, &style, kxExportStyleBytes) == 0)
      return static_cast<int>(i);
  }
  styles_.push_back(std::make_unique<TkxExportCellStyle>(style));
  return static_cast<int>(styles_.size()) - 1;
}

PkxExportCellStyle TkxExportStyleManager::GetStyle(int AIndex) {
  if (AIndex < 0 || AIndex >= Count())
    throw EkxExportData(Format(kxExportResString(&SkxInvalidStyleIndex), {AIndex}));
  return styles_[AIndex].get();
}

int kxExportStyleManagerCount() { return static_cast<int>(ExportState().managers.size()); }

// --- providers -----------------------------------------------------------------------------

TkxCustomExportProvider* TkxCustomExportProviderMeta::Create(const AnsiString& FileName) const {
  (void)FileName;
  // Reached when the class has no Create of its own; Ctor overrides this for concrete classes and
  // falls back to the base for abstract ones.
  AbstractError(ClassName().c_str());
}

TkxCustomExportProvider::TkxCustomExportProvider(const AnsiString& FileName)
    : fileName_(FileName), styleManager_(TkxExportStyleManager::GetInstance(FileName)) {}

TkxCustomExportProvider::~TkxCustomExportProvider() {
  // Covers destruction that did not go through BeforeDestruction, as when a derived constructor
  // throws. Otherwise the pointer is already null.
  if (styleManager_) styleManager_->Release();
}

void TkxCustomExportProvider::BeforeDestruction() {
  // Runs here because the derived part still exists, so the override is reached; in the base
  // destructor it would not be. The style manager is still held while the caches go.
  Clear();
  TkxExportStyleManager* manager = styleManager_;
  // Cleared before the release so that the destructor cannot give the same reference back twice.
  styleManager_ = nullptr;
  if (manager) manager->Release();
  TInterfacedObject::BeforeDestruction();
}

bool TkxExport::RegisterProvider(TkxCustomExportProviderClass AProviderClass) {
  if (!AProviderClass) return false;
  auto& providers = ExportState().providers;
  for (TkxCustomExportProviderClass c : providers)
    if (c == AProviderClass || c->ExportType() == AProviderClass->ExportType()) return false;
  // The checks above keep export types unique, so a lookup by type has at most one match.
  providers.push_back(AProviderClass);
  return true;
}

TkxCustomExportProviderClass TkxExport::GetProviderClass(int AExportType) {
  for (TkxCustomExportProviderClass c : ExportState().providers)
    if (c->ExportType() == AExportType) return c;
  AnsiString message = kxExportResString(&SkxUnsupportedExport);
  const size_t at = message.find("%1");
  // Only the first placeholder is filled in; a message without one is thrown unchanged.
  if (at != AnsiString::npos) message.replace(at, 2, IntToStr(AExportType));
  throw EkxExportData(message);
}

TkxCustomExportProvider* TkxExport::CreateProvider(int AExportType, const AnsiString& AFileName) {
  return GetProviderClass(AExportType)->Create(AFileName);
}

int TkxExport::ProviderCount() { return static_cast<int>(ExportState().providers.size()); }

// --- the output file -------------------------------------------------------------------

EkxExportOutputFile::EkxExportOutputFile(const AnsiString& AFileName, const AnsiString& AReason)
    : EFCreateError(SFCreateError, {ExpandFileName(AFileName), AReason}),
      fileName_(ExpandFileName(AFileName)),
      reason_(AReason) {}

namespace {

// Callers must fetch the error code before any clean-up call, since that call may overwrite the
// thread's last error.
[[noreturn]] void RefuseOutputFile(const AnsiString& AFileName, DWORD AError) {
  throw EkxExportOutputFile(AFileName, SysErrorMessage(AError));
}

// A read-only file is the user's to keep, though a rename may replace it, and
// a folder of the name is no file to replace: both are refused as creating
// the file would be, before anything is written.
void RefuseReadOnly(const AnsiString& AFileName) {
  const DWORD attributes = GetFileAttributesA(AFileName.c_str());
  // A name whose attributes cannot be read passes, which lets through a target that does not exist
  // yet.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    RefuseOutputFile(AFileName, ERROR_ACCESS_DENIED);
}

// A new file of a name of its own in the folder of AFileName, so that moving
// between the two is a rename.
AnsiString TempNameBeside(const AnsiString& AFileName) {
  AnsiString folder = ExtractFilePath(ExpandFileName(AFileName));
  if (folder.empty()) folder = ".";
  char name[MAX_PATH];
  // With 0 as the unique number, Windows picks a free name and also creates an empty file there.
  // The caller therefore has to overwrite, rename over or delete that file.
  if (GetTempFileNameA(folder.c_str(), "kx", 0, name) == 0)
    RefuseOutputFile(AFileName, GetLastError());
  return name;
}

bool Rename(const AnsiString& AFrom, const AnsiString& ATo) {
  // Replacing is needed even for temporary names, as TempNameBeside leaves an empty file at each.
  // Copying is not allowed, so a move to another volume fails.
  return MoveFileExA(AFrom.c_str(), ATo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

TkxExportOutputFile::TkxExportOutputFile(const AnsiString& AFileName) : fileName_(AFileName) {
  RefuseReadOnly(AFileName);
  workName_ = TempNameBeside(AFileName);
  // Share mode 0 keeps other programs out while writing, and also means the handle must be closed
  // before the file can be renamed.
  handle_ = CreateFileA(workName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The destructor does not run when a constructor throws, so the temporary file is removed
    // here.
    DeleteFileA(workName_.c_str());
    RefuseOutputFile(AFileName, error);
  }
  stream_ = std::make_unique<THandleStream>(handle_);
}

TkxExportOutputFile::~TkxExportOutputFile() {
  // The file has to be closed before it can be deleted. After a successful finish workName_ is
  // empty and nothing is deleted.
  Close();
  if (!workName_.empty()) DeleteFileA(workName_.c_str());
}

void TkxExportOutputFile::Close() {
  // The stream goes before the handle it uses. Resetting the handle makes a repeated call
  // harmless, so the destructor can close again after a finish; Stream() returns null from here
  // on.
  stream_.reset();
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void TkxExportOutputFile::Finish() { FinishTogether({this}); }

void TkxExportOutputFile::FinishTogether(std::initializer_list<TkxExportOutputFile*> AFiles) {
  const std::vector<TkxExportOutputFile*> files(AFiles);
  for (TkxExportOutputFile* file : files) {
    file->Close();
    // Checked again because the target's attributes may have changed since the constructor looked.
    RefuseReadOnly(file->fileName_);
  }
  // Each earlier target moves aside first: one that another program holds
  // cannot, and then nothing has been replaced yet.
  std::vector<AnsiString> aside(files.size());
  // Restores the first ACount targets; an empty entry means that there was no earlier file or that
  // it is already back.
  const auto putBack = [&](size_t ACount) {
    for (size_t i = 0; i < ACount; ++i)
      if (!aside[i].empty() && Rename(aside[i], files[i]->fileName_)) aside[i].clear();
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const AnsiString& target = files[i]->fileName_;
    // No earlier file exists, so its entry in aside stays empty and the later steps skip it.
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    const AnsiString name = TempNameBeside(target);
    if (!Rename(target, name)) {
      const DWORD error = GetLastError();
      DeleteFileA(name.c_str());
      // Only targets before i were moved. If the third of three cannot move, i is 2 and entries 0
      // and 1 return.
      putBack(i);
      RefuseOutputFile(target, error);
    }
    aside[i] = name;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (Rename(files[i]->workName_, files[i]->fileName_)) continue;
    const DWORD error = GetLastError();
    // The new files placed so far become written files again, removed with
    // their objects; the earlier targets return.
    for (size_t j = 0; j < i; ++j) Rename(files[j]->fileName_, files[j]->workName_);
    // All targets had been moved aside by now, so all are restored, not just those before i. The
    // new files must leave the target names first, or the restored ones would overwrite them.
    putBack(files.size());
    RefuseOutputFile(files[i]->fileName_, error);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Past this point nothing can fail. Clearing the name stops the destructor from deleting, and
    // the earlier version is dropped only now that every new file is in place.
    files[i]->workName_.clear();
    if (!aside[i].empty()) DeleteFileA(aside[i].c_str());
  }
}

// --- set-up and conversions --------------------------------------------------------------

void kxExportInit(TkxResStringLoader ALoader, TkxColorToRGBFunc AColorProc, bool AColorAsIs) {
  ExportUnitState& state = ExportState();
  state.loader = ALoader;
  state.colorProc = AColorProc;
  state.colorAsIs = AColorAsIs;
  // Managers still alive keep their styles; they leave the new registry
  // untouched when they go.
  state.managers.clear();
  BuildDefaultStyle(state);
}

AnsiString kxExportResString(PResStringRec ARes) {
  TkxResStringLoader loader = ExportState().loader;
  // Falls back to the plain resource lookup when no loader has been set, so messages work before
  // kxExportInit.
  return loader ? loader(ARes) : LoadResString(ARes);
}

int32_t ExportColorToRGB(int32_t AColor) {
  if (TkxColorToRGBFunc f = ExportState().colorProc) return f(AColor);
  // A negative value marks a system colour with its index in the low byte: 0x80000005 gives index
  // 5, the window colour.
  if (AColor < 0) return static_cast<int32_t>(GetSysColor(AColor & 0xFF));
  return AColor;
}

const TkxExportCellStyle& kxDefaultCellStyle() { return ExportState().defaultStyle; }

int32_t kxExportWindowColor() { return ExportState().windowColor; }

UINT CharsetCodePage(int ACharset) {
  switch (ACharset) {
    case 128:
      return 932;
    case 129:
    case 130:
      return 949;
    case 134:
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      // Character set 0 and all unlisted ones use the system's ANSI code page.
      return CP_ACP;
  }
}

WideString AnsiToWideByCharset(const AnsiString& AText, int ACharset) {
  if (AText.empty()) return WideString();
  const UINT codePage = CharsetCodePage(ACharset);
  const int size = static_cast<int>(AText.size());
  // The first call only measures. As the length is passed explicitly, no terminator is counted and
  // embedded zeros are converted too.
  const int length = MultiByteToWideChar(codePage, 0, AText.data(), size, nullptr, 0);
  if (length <= 0) return WideString();
  WideString result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, AText.data(), size, result.data(), length);
  return result;
}

bool ContainsSpecialChars(const AnsiString& AText, bool AStrict) {
  for (char ch : AText) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and defeat the
    // comparison below.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return true;
    if (!AStrict) continue;
    // The range from "(" to ";" takes in the digits and ( ) * + , - . / : as well. "a<b" is thus
    // special only in strict mode.
    const bool allowed = c == ' ' || c == '!' || (c >= '(' && c <= ';') || (c >= 'A' && c <= 'Z') ||
                         c == '_' || (c >= 'a' && c <= 'z');
    if (!allowed) return true;
  }
  return false;
}

void kxExportInitialize() {
  ExportUnitState& state = ExportState();
  // Only the outermost start empties the registry, so classes must be registered after it; nested
  // starts keep them.
  if (state.starts++ > 0) return;
  state.providers.clear();
  BuildDefaultStyle(state);
}

void kxExportFinalize() {
  ExportUnitState& state = ExportState();
  // A surplus call is ignored, so the count never goes negative. After two starts, the first call
  // here leaves 1 and keeps the classes; the second clears them.
  if (state.starts == 0 || --state.starts > 0) return;
  state.providers.clear();
}

KL_CLASS_IMPL(EkxExportOutputFile)
KL_CLASS_IMPL(TkxExportStyleManager)
KL_CLASS_IMPL(TkxCustomExportProvider)
