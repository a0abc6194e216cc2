/*
 * Stores settings by section and ident in three ways: through the system's profile functions, in a
 * list of sections held in memory, and in registry subkeys. In the two file classes the typed
 * reads and writes convert to and from text and go through the virtual ReadString and WriteString,
 * so a store supplies only text access, listing and deletion. The memory store parses its file on
 * construction, and changes reach the disk only with UpdateFile. The registry class has a
 * different base and offers similar calls by making a section's key current for the length of one
 * access.
 */
#include "IniFiles.h"

#include <algorithm>
#include <cstring>

#include "Classes.h"

namespace {

[[noreturn]] void WriteFailed(const AnsiString& fileName) {
  throw EIniFileException("Unable to write to %s", {fileName});
}

// Frees a temporary string list at the end of a scope.
struct TStringListHolder {
  TStringList* list = Create<TStringList>();
  ~TStringListHolder() { list->Free(); }
};

// Fills strings with "ident=value" for every ident of the list.
template <class Read>
void AddIdentValues(TStrings* idents, TStrings* strings, Read read) {
  strings->BeginUpdate();
  // The idents are read after this, so idents and strings must be different lists; the callers
  // pass a temporary list for the idents.
  strings->Clear();
  for (int i = 0; i < idents->Count(); ++i)
    strings->Add(idents->Strings(i) + "=" + read(idents->Strings(i)));
  strings->EndUpdate();
}

}  // namespace

// ---- TCustomIniFile ----------------------------------------------------------------

int TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int def) {
  AnsiString s = ReadString(section, ident, "");
  // StrToIntDef is given the Pascal hex form, so "0x1A" becomes "$1A" and reads as 26. The size
  // test demands at least one character after the prefix; a bare "0x" goes on unchanged.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  return StrToIntDef(s, def);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) {
  // The default travels as 1 or 0, so text that is not a number, such as "yes", gives def, while
  // "2" gives true.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

// Shared by the date, time and float reads, which differ only in the conversion they pass. The
// value has no defined content until convert succeeds, so the test must come before it is used; a
// missing or empty text skips the conversion.
template <class T, class Convert>
T TCustomIniFile::ReadConverted(const AnsiString& section, const AnsiString& ident, T def,
                                Convert convert) {
  AnsiString s = ReadString(section, ident, "");
  T value;
  return (!s.empty() && convert(s, value, FormatSettings())) ? value : def;
}

TDateTime TCustomIniFile::ReadDate(const AnsiString& section, const AnsiString& ident,
                                   TDateTime def) {
  return ReadConverted<TDateTime>(
      section, ident, def, [](auto& s, auto& v, auto& fs) { return TryStrToDate(s, v, fs); });
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& section, const AnsiString& ident,
                                       TDateTime def) {
  return ReadConverted<TDateTime>(
      section, ident, def, [](auto& s, auto& v, auto& fs) { return TryStrToDateTime(s, v, fs); });
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& section, const AnsiString& ident,
                                   TDateTime def) {
  return ReadConverted<TDateTime>(
      section, ident, def, [](auto& s, auto& v, auto& fs) { return TryStrToTime(s, v, fs); });
}

double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident, double def) {
  return ReadConverted<double>(section, ident, def,
                               [](auto& s, auto& v, auto& fs) { return TryStrToFloat(s, v, fs); });
}

// The text follows the program-wide format settings in force now, and ReadDate parses with those
// in force when it runs. A stored value therefore reads back the same only while both agree on the
// order of the parts and the separators; the same holds for the times and floats below.
void TCustomIniFile::WriteDate(const AnsiString& section, const AnsiString& ident,
                               TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const AnsiString& section, const AnsiString& ident,
                                   TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(const AnsiString& section, const AnsiString& ident,
                               TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

void TCustomIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

// Lists the idents first and then reads each one by itself, so a store without an override pays
// one ReadString for every ident.
void TCustomIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  TStringListHolder idents;
  ReadSection(section, idents.list);
  AddIdentValues(idents.list, strings,
                 [&](const AnsiString& ident) { return ReadString(section, ident, ""); });
}

// A section counts only when it lists at least one ident, so a bare "[name]" header gives false.
bool TCustomIniFile::SectionExists(const AnsiString& section) {
  TStringListHolder keys;
  ReadSection(section, keys.list);
  return keys.list->Count() > 0;
}

// Looks in the list of idents rather than at the value, because an ident with an empty value
// exists too and ReadString could not tell it from a missing one.
bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  TStringListHolder keys;
  ReadSection(section, keys.list);
  return keys.list->IndexOf(ident) >= 0;
}

// ---- TIniFile ------------------------------------------------------------------------

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& def) {
  // A value that fills the buffer may have been cut: read again with more room.
  for (DWORD size = 2048;; size *= 2) {
    AnsiString buf(size, '\0');
    DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), def.c_str(), buf.data(),
                                       size, FileName().c_str());
    // A cut value returns size - 1, so anything shorter is complete. A value of 5000 characters
    // returns 2047, then 4095, and is whole in the third buffer of 8192. At 16 MB the loop ends
    // with whatever was read; substr drops the unused zeros.
    if (n < size - 1 || size >= (1u << 24)) return buf.substr(0, n);
  }
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) {
  // An empty value still passes a non-null pointer and is written as "ident="; a null pointer in
  // its place would delete the ident, which is how DeleteKey works.
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(),
                                  FileName().c_str()))
    WriteFailed(FileName());
}

// With a null ident the system returns the idents of the section, and with a null section the
// names of all sections. Both come as null-terminated strings one after another, closed by an
// extra null.
void TIniFile::ReadList(const char* section, TStrings* strings) {
  AnsiString buf;
  DWORD n = 0;
  for (DWORD size = 16384;; size *= 2) {
    buf.assign(size, '\0');
    n = GetPrivateProfileStringA(section, nullptr, nullptr, buf.data(), size, FileName().c_str());
    // A cut list ends in two nulls and returns size - 2, one less than a cut single value, hence
    // the different limit from ReadString.
    if (n < size - 2 || size >= (1u << 24)) break;
  }
  strings->BeginUpdate();
  strings->Clear();
  // For "a", null, "bc", null the positions run 0, 2, 5: each step skips the text and its null,
  // and the loop ends at n or at an empty string.
  for (size_t at = 0; at < n && buf[at];) {
    size_t len = std::strlen(buf.c_str() + at);
    strings->Add(buf.substr(at, len));
    at += len + 1;
  }
  strings->EndUpdate();
}

void TIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  ReadList(section.c_str(), strings);
}

void TIniFile::ReadSections(TStrings* strings) { ReadList(nullptr, strings); }

void TIniFile::EraseSection(const AnsiString& section) {
  // A null ident removes the section with all its idents.
  if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FileName().c_str()))
    WriteFailed(FileName());
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FileName().c_str());
}

void TIniFile::UpdateFile() {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, FileName().c_str());
}

// ---- TMemIniFile ---------------------------------------------------------------------

TMemIniFile::TMemIniFile(const AnsiString& fileName) : TCustomIniFile(fileName) { LoadValues(); }

// A missing file or an empty name leaves the temporary list empty, and SetStrings then clears the
// content. Loading replaces everything in memory, including changes not yet written.
void TMemIniFile::LoadValues() {
  TStringListHolder lines;
  if (!FileName().empty() && FileExists(FileName())) lines.list->LoadFromFile(FileName());
  SetStrings(lines.list);
}

// Ignores case and returns null when there is no such section. The pointer leads into sections_,
// so it must not be kept across an insertion or removal there.
TMemIniFile::TSection* TMemIniFile::FindSection(const AnsiString& name) {
  for (TSection& s : sections_)
    if (AnsiSameText(s.name, name)) return &s;
  return nullptr;
}

// Compares the whole text before the first '=' without regard to case. Lines with no '=' never
// match, and of several lines with the same ident the first one counts.
int TMemIniFile::IndexOfIdent(const TSection& s, const AnsiString& ident) {
  for (size_t i = 0; i < s.lines.size(); ++i) {
    size_t eq = s.lines[i].find('=');
    if (eq != AnsiString::npos && AnsiSameText(s.lines[i].substr(0, eq), ident))
      return static_cast<int>(i);
  }
  return -1;
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& def) {
  const TSection* s = FindSection(section);
  int i = s ? IndexOfIdent(*s, ident) : -1;
  // Only the first '=' separates, so "path=a=b" gives "a=b". The find cannot fail here, since
  // IndexOfIdent returns only lines that contain '='.
  return i < 0 ? def : s->lines[i].substr(s->lines[i].find('=') + 1);
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                              const AnsiString& value) {
  TSection* s = FindSection(section);
  // A new section goes to the end. The pointer is taken from the new element itself, as growing
  // the vector may move the others.
  if (!s) s = &sections_.emplace_back(TSection{section, {}});
  int i = IndexOfIdent(*s, ident);
  // An existing line keeps its place but is replaced as a whole, so the ident takes the spelling
  // of this call.
  AnsiString line = ident + "=" + value;
  if (i >= 0)
    s->lines[i] = line;
  else
    s->lines.push_back(line);
}

void TMemIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  strings->BeginUpdate();
  strings->Clear();
  if (const TSection* s = FindSection(section))
    for (const AnsiString& line : s->lines) {
      size_t eq = line.find('=');
      // Lines without '=' have no ident and are left out here, though ReadSectionValues returns
      // them.
      if (eq != AnsiString::npos) strings->Add(line.substr(0, eq));
    }
  strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* strings) {
  strings->BeginUpdate();
  strings->Clear();
  // Names come in file order and include sections without idents, for which SectionExists gives
  // false.
  for (const TSection& s : sections_) strings->Add(s.name);
  strings->EndUpdate();
}

// Replaces the ident-by-ident version of the base class: the stored lines already have the
// "ident=value" form and are handed over as they are.
void TMemIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  strings->BeginUpdate();
  strings->Clear();
  if (const TSection* s = FindSection(section))
    for (const AnsiString& line : s->lines) strings->Add(line);
  strings->EndUpdate();
}

void TMemIniFile::EraseSection(const AnsiString& section) {
  sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                 [&](const TSection& s) { return AnsiSameText(s.name, section); }),
                  sections_.end());
}

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  if (TSection* s = FindSection(section)) {
    int i = IndexOfIdent(*s, ident);
    // The section stays even when its last line goes, and is still written as a header by
    // GetStrings.
    if (i >= 0) s->lines.erase(s->lines.begin() + i);
  }
}

void TMemIniFile::GetStrings(TStrings* list) {
  list->BeginUpdate();
  list->Clear();
  for (const TSection& s : sections_) {
    list->Add("[" + s.name + "]");
    for (const AnsiString& line : s.lines) list->Add(line);
    // The blank line only sets sections apart in the file; SetStrings skips it when the text is
    // read back.
    list->Add("");
  }
  list->EndUpdate();
}

void TMemIniFile::SetStrings(TStrings* list) {
  Clear();
  // Stays null until the first header, so lines before any section are dropped. Each header sets
  // it anew, which keeps it valid when adding a section moves the vector's elements.
  TSection* current = nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    AnsiString s = Trim(list->Strings(i));
    // The empty test must come first, as the checks after it look at the first and last
    // characters.
    if (s.empty() || s[0] == ';') continue;
    // Both brackets must be there, so the text has at least two characters and size() - 2 cannot
    // wrap below zero.
    if (s[0] == '[' && s.back() == ']') {
      AnsiString name = Trim(s.substr(1, s.size() - 2));
      current = FindSection(name);  // a repeated section continues the first
      if (!current) current = &sections_.emplace_back(TSection{name, {}});
    } else if (current) {
      size_t eq = s.find('=');
      // Spaces around the ident and the value are removed, so "a = 1" is stored as "a=1" and
      // IndexOfIdent can compare without trimming. A line without '=' is kept whole.
      current->lines.push_back(
          eq == AnsiString::npos ? s : Trim(s.substr(0, eq)) + "=" + Trim(s.substr(eq + 1)));
    }
  }
}

// The file is rebuilt from sections_ alone, so comments dropped by SetStrings are not in the new
// text.
void TMemIniFile::UpdateFile() {
  TStringListHolder lines;
  GetStrings(lines.list);
  lines.list->SaveToFile(FileName());
}

// Changes only the name held by the object; no file on disk is moved. Without reload the content
// stays and the next UpdateFile writes it under the new name; with reload, unsaved changes are
// replaced.
void TMemIniFile::Rename(const AnsiString& fileName, bool reload) {
  SetFileName(fileName);
  if (reload) LoadValues();
}

// ---- TRegIniFile ---------------------------------------------------------------------

TRegIniFile::TRegIniFile(const AnsiString& fileName, REGSAM access)
    : TRegistry(access), fileName_(fileName) {
  // Without its key every section would land below the root key.
  if (!OpenKey(fileName, true)) throw ERegistryException(SRegCreateFailed, {fileName});
}

// The section is looked up while the file's own key is current, and f then uses the TRegistry
// calls that take just an ident. With create off, a missing section means f does not run, so
// callers set their default result beforehand.
template <class F>
bool TRegIniFile::InSection(const AnsiString& section, bool create, F f) {
  HKEY key = GetKey(section);
  if (!key && create) {
    CreateKey(section);
    key = GetKey(section);
  }
  if (!key) return false;
  // The section's key is current for the call; the old one comes back afterwards.
  struct TRestore {
    TRegIniFile* self;
    HKEY old, key;
    ~TRestore() {
      // Runs also when f throws. The old key is made current before the section's key is closed,
      // so the object is not left with a closed handle as its current key.
      self->SetCurrentKey(old);
      RegCloseKey(key);
    }
  } restore{this, CurrentKey(), key};
  SetCurrentKey(key);
  f();
  return true;
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& def) {
  // Covers both a missing section, where the lambda does not run, and a missing value, where it
  // changes nothing.
  AnsiString result = def;
  InSection(section, false, [&] {
    if (ValueExists(ident)) result = ReadString(ident);
  });
  return result;
}

int TRegIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int def) {
  int result = def;
  InSection(section, false, [&] {
    if (!ValueExists(ident)) return;
    // WriteInteger stores text, so a string value is the usual case; values of other types go to
    // the registry's own integer read. Text that is no number raises an exception here instead of
    // giving def, unlike TCustomIniFile.
    result = GetDataType(ident) == rdString ? StrToInt(ReadString(ident)) : ReadInteger(ident);
  });
  return result;
}

bool TRegIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                              const AnsiString& value) {
  // The first write to a section creates its subkey; integers and Booleans also end up here.
  InSection(section, true, [&] { WriteString(ident, value); });
}

void TRegIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

void TRegIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteInteger(section, ident, value ? 1 : 0);
}

void TRegIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  // Cleared outside InSection, so that a missing section gives an empty list and not the old
  // content.
  strings->Clear();
  InSection(section, false, [&] { GetValueNames(strings); });
}

// Needs no InSection: between calls the current key is the file's own, and its subkeys are the
// sections.
void TRegIniFile::ReadSections(TStrings* strings) { GetKeyNames(strings); }

void TRegIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  TStringListHolder idents;
  ReadSection(section, idents.list);
  AddIdentValues(idents.list, strings,
                 [&](const AnsiString& ident) { return ReadString(section, ident, ""); });
}

// The one-argument DeleteKey of the base removes a subkey, while the two-argument one below
// removes a single value.
void TRegIniFile::EraseSection(const AnsiString& section) { TRegistry::DeleteKey(section); }

void TRegIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  // Create is off, so deleting from a missing section does nothing and does not bring the section
  // into being.
  InSection(section, false, [&] { DeleteValue(ident); });
}

KL_CLASS_IMPL(TCustomIniFile)
KL_CLASS_IMPL(TIniFile)
KL_CLASS_IMPL(TMemIniFile)
KL_CLASS_IMPL(TRegIniFile)
