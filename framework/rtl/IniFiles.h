// INI files: settings as "[section]" and "ident=value" lines. TIniFile goes
// through the system's profile functions on every call (idents and sections
// are case-insensitive; reading never creates the file); TMemIniFile keeps the
// file in memory until UpdateFile; TRegIniFile keeps sections as subkeys of a
// registry key below HKEY_CURRENT_USER.
#pragma once

#include <vector>

#include "Registry.h"
#include "SysUtils.h"

class TStrings;

KL_EXCEPTION(EIniFileException, Exception)

class TCustomIniFile : public TObject {
  KL_CLASS_EXTERN(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(const AnsiString& fileName) : fileName_(fileName) {}

  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& def) = 0;
  virtual void WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) = 0;
  // Decimal or hex ("$1A", "0x1A"); anything else gives the default.
  virtual int ReadInteger(const AnsiString& section, const AnsiString& ident, int def);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
  // Read as an integer: any non-zero number is true. Written as "1" or "0".
  virtual bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def);
  virtual void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // Dates, times and floats in the format settings' short forms; text that
  // does not convert gives the default.
  virtual TDateTime ReadDate(const AnsiString& section, const AnsiString& ident, TDateTime def);
  virtual TDateTime ReadDateTime(const AnsiString& section, const AnsiString& ident, TDateTime def);
  virtual TDateTime ReadTime(const AnsiString& section, const AnsiString& ident, TDateTime def);
  virtual double ReadFloat(const AnsiString& section, const AnsiString& ident, double def);
  virtual void WriteDate(const AnsiString& section, const AnsiString& ident, TDateTime value);
  virtual void WriteDateTime(const AnsiString& section, const AnsiString& ident, TDateTime value);
  virtual void WriteTime(const AnsiString& section, const AnsiString& ident, TDateTime value);
  virtual void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);

  // The idents of a section, the names of all sections, and a section's
  // "ident=value" lines; each list is cleared first.
  virtual void ReadSection(const AnsiString& section, TStrings* strings) = 0;
  virtual void ReadSections(TStrings* strings) = 0;
  virtual void ReadSectionValues(const AnsiString& section, TStrings* strings);
  virtual void EraseSection(const AnsiString& section) = 0;
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident) = 0;
  virtual void UpdateFile() = 0;

  bool SectionExists(const AnsiString& section);
  bool ValueExists(const AnsiString& section, const AnsiString& ident);

 protected:
  void SetFileName(const AnsiString& fileName) { fileName_ = fileName; }

 private:
  template <class T, class Convert>
  T ReadConverted(const AnsiString& section, const AnsiString& ident, T def, Convert convert);

  AnsiString fileName_;
};

class TIniFile : public TCustomIniFile {
  KL_CLASS_EXTERN(TIniFile, TCustomIniFile)
 public:
  using TCustomIniFile::TCustomIniFile;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& def) override;
  // EIniFileException "Unable to write to <file>" when the file cannot be written.
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Flushes the system's cached copy of the file.
  void UpdateFile() override;

 private:
  // A list read through the profile functions (sections, or the idents of one).
  void ReadList(const char* section, TStrings* strings);
};

class TMemIniFile : public TCustomIniFile {
  KL_CLASS_EXTERN(TMemIniFile, TCustomIniFile)
 public:
  // Reads the file when it exists.
  explicit TMemIniFile(const AnsiString& fileName);

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& def) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Writes the whole content to the file.
  void UpdateFile() override;

  void Clear() { sections_.clear(); }
  // The content as file lines, and back (comments and blank lines are dropped).
  void GetStrings(TStrings* list);
  void SetStrings(TStrings* list);
  // Another file name; with reload the content is read from it.
  void Rename(const AnsiString& fileName, bool reload);

 private:
  struct TSection {
    AnsiString name;
    std::vector<AnsiString> lines;  // "ident=value"
  };
  TSection* FindSection(const AnsiString& name);
  static int IndexOfIdent(const TSection& s, const AnsiString& ident);
  void LoadValues();

  std::vector<TSection> sections_;
};

// A registry key used like an INI file: sections are subkeys of the key named
// by the file name (below HKEY_CURRENT_USER, created when missing), idents are
// values. Integers and Booleans are written as text.
class TRegIniFile : public TRegistry {
  KL_CLASS_EXTERN(TRegIniFile, TRegistry)
 public:
  explicit TRegIniFile(const AnsiString& fileName, REGSAM access = KEY_ALL_ACCESS);

  const AnsiString& FileName() const { return fileName_; }

  using TRegistry::DeleteKey;
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def);
  // A text value is converted (EConvertError when it is not a number).
  int ReadInteger(const AnsiString& section, const AnsiString& ident, int def);
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def);
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  void ReadSection(const AnsiString& section, TStrings* strings);
  void ReadSections(TStrings* strings);
  void ReadSectionValues(const AnsiString& section, TStrings* strings);
  // Deletes the section's subkey with everything below it.
  void EraseSection(const AnsiString& section);
  void DeleteKey(const AnsiString& section, const AnsiString& ident);

 private:
  // Runs f with the section's key as the current key; false when the key is
  // missing (and create is off).
  template <class F>
  bool InSection(const AnsiString& section, bool create, F f);

  AnsiString fileName_;
};
