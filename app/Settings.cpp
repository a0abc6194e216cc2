/*
 * Turns the text entries of the profile file named by StoreState.IniFileName into typed values and
 * back. Flags, numbers, colours and dates are read through ReadKindKey, which gives the default
 * for missing or empty text and sets aside text its parser refuses; plain strings come back as
 * they are stored. Writes run inside GuardedWrite. The public functions, many of them generated by
 * three macros, only bind a section, a key and a default to these helpers. No value is kept
 * between calls, so two reads in a row may differ when the file has changed in between.
 */
#include "Settings.h"

#include "DateUtils.h"
#include "Global.h"
#include "IniFiles.h"

namespace {

// A fresh profile-file object per call: the file may have changed on disk,
// and the profile routines never create it for a read.
TOwnedPtr<TIniFile> Ini() { return MakeOwned<TIniFile>(StoreState.IniFileName); }

// Returns the text unchecked, so a caller that needs one of a fixed set of words must test for it,
// as ReadStartupToolbarStyle does.
AnsiString ReadStrKey(const char* Section, const char* Key, const AnsiString& Default) {
  return Ini()->ReadString(Section, Key, Default);
}

// A stored value read as its kind: Default when it is missing or empty. One
// that is there but not of its kind ("Groupwidth=wide", "treecolor=plaid")
// is set aside like every damaged value, removed and logged, whatever its
// kind; Default serves.
template <class T, class Parse>
T ReadKindKey(const char* Section, const char* Key, T Default, const char* Kind, Parse Read) {
  // Reading with an empty default makes a missing key and an empty one look alike; both give
  // Default without a log entry.
  const AnsiString text = ReadStrKey(Section, Key, "");
  if (text.empty()) return Default;
  // Read may write to value before it refuses the text, which is why the failing path returns
  // Default and not value.
  T value = Default;
  if (Read(text, value)) return value;
  // For "Groupwidth=wide" the description reads: stored number "Groupwidth" of [Options]. The
  // removal opens the file again through Ini(), so a read can change the file. Once the key is
  // gone, the next read finds nothing and gives the default quietly.
  SetAsideStoredValue(AnsiString("stored ") + Kind + " \"" + Key + "\" of [" + Section + "]",
                      AnsiString(Key) + "=" + text, "the default",
                      [&] { Ini()->DeleteKey(Section, Key); });
  return Default;
}

// A whole number as the profile routines read one (also "0x" or "$" hex).
bool ReadIntText(const AnsiString& Text, int& Value) {
  // Works on a copy because the caller still needs the original text for the log when parsing
  // fails.
  AnsiString text = Text;
  // "0x1F" becomes "$1F", which TryStrToInt reads as 31. The prefix must stand at the very start,
  // and a bare "0x" with no digits is passed on unchanged.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  return TryStrToInt(text, Value);
}

// "0" is false and any other number true, so "2" and "-1" both count as set. Words such as "yes"
// are no numbers and are set aside.
bool ReadBoolKey(const char* Section, const char* Key, bool Default) {
  return ReadKindKey(Section, Key, Default, "flag", [](const AnsiString& Text, bool& Value) {
    int number = 0;
    if (!ReadIntText(Text, number)) return false;
    Value = number != 0;
    return true;
  });
}
// The file object is made inside the lambda so that a failure to open it, and not just a failing
// write, happens under GuardedWrite. The other writers here follow the same pattern.
void WriteBoolKey(const char* Section, const char* Key, bool Value) {
  GuardedWrite([&] { Ini()->WriteBool(Section, Key, Value); });
}
// Only the form of the number is checked, not its size: a negative or huge width comes back as
// stored, and limits are the caller's task.
int ReadIntKey(const char* Section, const char* Key, int Default) {
  return ReadKindKey(Section, Key, Default, "number", ReadIntText);
}
void WriteIntKey(const char* Section, const char* Key, int Value) {
  GuardedWrite([&] { Ini()->WriteInteger(Section, Key, Value); });
}
void WriteStrKey(const char* Section, const char* Key, const AnsiString& Value) {
  GuardedWrite([&] { Ini()->WriteString(Section, Key, Value); });
}

// An empty colour gives Default; an unreadable one is set aside.
TColor ReadColorKey(const char* Key, TColor Default) {
  // Names are tried first, then a number: "$E2E2E2" and "14869218" give the same light grey.
  return ReadKindKey("Options", Key, Default, "colour", [](const AnsiString& Text, TColor& Color) {
    if (IdentToColor(Text, Color)) return true;
    int value = 0;
    if (!TryStrToInt(Text, value)) return false;
    Color = TColor(value);
    return true;
  });
}
// Stored as text in the form of ColorToString, a name or a hexadecimal value; ReadColorKey tries
// both forms.
void WriteColorKey(const char* Key, TColor Value) {
  WriteStrKey("Options", Key, ColorToString(Value));
}

}  // namespace

// One line makes a reader and a writer that share section and key, so the two can't drift apart.
// KL_BOOL_SETTING(Zoom, ...) defines ReadZoom and WriteZoom. Default serves the reader only; it is
// never written to the file by a read.
#define KL_BOOL_SETTING(Name, Section, Key, Default)               \
  bool Read##Name() { return ReadBoolKey(Section, Key, Default); } \
  void Write##Name(bool Value) { WriteBoolKey(Section, Key, Value); }
// As above for whole numbers; the reader passes on ReadIntKey's result without a range check.
#define KL_INT_SETTING(Name, Section, Key, Default)              \
  int Read##Name() { return ReadIntKey(Section, Key, Default); } \
  void Write##Name(int Value) { WriteIntKey(Section, Key, Value); }
// As above for text. Default is a literal that turns into an AnsiString at each read, and no
// stored text is ever set aside here.
#define KL_STR_SETTING(Name, Section, Key, Default)                     \
  AnsiString Read##Name() { return ReadStrKey(Section, Key, Default); } \
  void Write##Name(const AnsiString& Value) { WriteStrKey(Section, Key, Value); }

// [Options]
void EraseOptionsKey(const char* Key) {
  // After this the key's reader gives its default again, as for a key that was never written.
  GuardedWrite([&] { Ini()->DeleteKey("Options", Key); });
}
// The key texts are the stored format. Changing one leaves the user's old value behind under the
// old key and makes the reader fall back to its default.
KL_BOOL_SETTING(AutoStart, "Options", "autostart", false)
KL_BOOL_SETTING(MinToSysTray, "Options", "mintosystray", false)
KL_BOOL_SETTING(DropDown, "Options", "dropdown", false)
KL_BOOL_SETTING(MinOnClose, "Options", "minonclose", false)
KL_BOOL_SETTING(LockEditing, "Options", "LockEditing", false)
KL_BOOL_SETTING(Warn, "Options", "warn", false)
KL_INT_SETTING(GroupWidth, "Options", "Groupwidth", kDefaultGroupWidth)
KL_BOOL_SETTING(ExpireWindow, "Options", "expirewindow", true)
KL_INT_SETTING(ExpireHeight, "Options", "ExpireHeight", kDefaultExpireHeight)
KL_BOOL_SETTING(ScreenPos, "Options", "screenpos", false)
KL_INT_SETTING(ScreenLeft, "Options", "screenleft", 0)
KL_INT_SETTING(ScreenTop, "Options", "screentop", 0)
KL_INT_SETTING(ScreenWidth, "Options", "screenwidth", 672)
KL_INT_SETTING(ScreenHeight, "Options", "screenheight", 462)
KL_INT_SETTING(ClipboardTimer, "Options", "clipboardtimer", 0)
KL_BOOL_SETTING(OnTop, "Options", "ontop", false)
KL_STR_SETTING(TreeStyle, "Options", "treestyle", "")
KL_BOOL_SETTING(UseColor, "Options", "usecolor", false)
KL_STR_SETTING(DateFormat, "Options", "dateformat", "long")
KL_BOOL_SETTING(LastNodeState, "Options", "lastnodestate", true)
KL_INT_SETTING(LastGridRow, "Options", "lastgridrow", 0)
KL_BOOL_SETTING(LargeFontWarning, "Options", "largefontwarning", false)
KL_BOOL_SETTING(Zoom, "Options", "zoom", true)

void WriteEditing(bool Value) { WriteBoolKey("Options", "Editing", Value); }

// Written out by hand because the macro would fix one default for all callers. The stored name is
// returned even when it is no known picture set.
AnsiString ReadToolbarStyle(const AnsiString& Default) {
  return ReadStrKey("Options", "toolbarstyle", Default);
}
void WriteToolbarStyle(const AnsiString& Value) { WriteStrKey("Options", "toolbarstyle", Value); }

// The comparison is exact, so "Clouds" gives "lightgrid". The five names also stand in
// PictureSets() in Skins.cpp; a new set has to be added in both places.
AnsiString ReadStartupToolbarStyle() {
  AnsiString style = ReadToolbarStyle("lightgrid");
  for (const char* known : {"lightgrid", "clouds", "gears", "whitetexture", "grey"})
    if (style == known) return style;
  return "lightgrid";
}

TColor ReadTreeColor() { return ReadColorKey("treecolor", clWindow); }
void WriteTreeColor(TColor Value) { WriteColorKey("treecolor", Value); }
// 0xE2E2E2 is 14869218, the even-row colour of the "lightgrid" skin in Skins.cpp.
TColor ReadRowColor1() { return ReadColorKey("rowcolor1", TColor(0xE2E2E2)); }
void WriteRowColor1(TColor Value) { WriteColorKey("rowcolor1", Value); }
TColor ReadRowColor2() { return ReadColorKey("rowcolor2", clWhite); }
void WriteRowColor2(TColor Value) { WriteColorKey("rowcolor2", Value); }

// These four functions share the key "lastnode". A stored GroupID of 12 reads as true and as 12,
// while 0 reads as false. WriteLastNode(true) replaces a stored GroupID with 1, so the order of
// the two writes matters.
bool ReadLastNode(bool Default) { return ReadBoolKey("Options", "lastnode", Default); }
void WriteLastNode(bool Value) { WriteBoolKey("Options", "lastnode", Value); }
int ReadLastNodeGroupID(int Default) { return ReadIntKey("Options", "lastnode", Default); }
void WriteLastNodeGroupID(int GroupID) { WriteIntKey("Options", "lastnode", GroupID); }

namespace {
// The switch has no default branch, which lets a compiler warn when a new enumerator lacks its
// key.
const char* PanelRowKeyName(TPanelRowKey Row) {
  switch (Row) {
    case TPanelRowKey::ID:
      return "zoomid";
    case TPanelRowKey::ID2:
      return "zoomid2";
    case TPanelRowKey::Password:
      return "zoompassword";
    case TPanelRowKey::Email:
      return "zoomemail";
    case TPanelRowKey::URL:
      return "zoomurl";
    case TPanelRowKey::URL2:
      return "zoomurl2";
    case TPanelRowKey::DateAssign:
      return "zoomdateassign";
    case TPanelRowKey::DateExpire:
      return "zoomdateexpire";
    case TPanelRowKey::Notes:
      return "zoomnotes";
  }
  return "";
}
}  // namespace

bool ReadPanelRow(TPanelRowKey Row) {
  // The notes row is the only one that is off until the user turns it on; the comparison yields
  // false for Notes and true for the other rows.
  return ReadBoolKey("Options", PanelRowKeyName(Row), Row != TPanelRowKey::Notes);
}
void WritePanelRow(TPanelRowKey Row, bool Value) {
  WriteBoolKey("Options", PanelRowKeyName(Row), Value);
}

// [SoundOptions], [ExpireOptions], [Updates]
KL_BOOL_SETTING(ButtonSounds, "SoundOptions", "buttons", true)
KL_BOOL_SETTING(AccessSounds, "SoundOptions", "access", true)
KL_BOOL_SETTING(ExpireShowWarning, "ExpireOptions", "showwarning", true)
KL_INT_SETTING(ExpireInterval, "ExpireOptions", "interval", 7)
KL_BOOL_SETTING(CheckUpdate, "Updates", "checkupdate", true)
KL_INT_SETTING(UpdateInterval, "Updates", "update", 30)

TDateTime ReadLastCheck() {
  // Date() is evaluated at each call, so without a stored entry the result moves on with the
  // calendar until WriteLastCheck is called. The text is parsed with the current system date
  // format; an entry written under another format may be refused and set aside.
  return ReadKindKey("Updates", "lastcheck", Date(), "date",
                     [](const AnsiString& Text, TDateTime& Value) {
                       return TryStrToDate(Text, Value, FormatSettings());
                     });
}
void WriteLastCheck(TDateTime Value) {
  GuardedWrite([&] { Ini()->WriteDate("Updates", "lastcheck", Value); });
}

// [Recent]
AnsiString ReadRecentFile(int Index) { return ReadStrKey("Recent", IntToStr(Index).c_str(), ""); }
// The key is the index as decimal text, "1" for Index 1, and its range is not checked. The pointer
// from c_str() stays valid because the temporary string lives until the whole call has ended.
void WriteRecentFile(int Index, const AnsiString& Path) {
  WriteStrKey("Recent", IntToStr(Index).c_str(), Path);
}

// [SearchDir], [SearchOptions], [Generator]
KL_STR_SETTING(SearchDir, "SearchDir", "dir", "ERROR")
KL_INT_SETTING(SearchIndex, "SearchOptions", "index", 0)
KL_BOOL_SETTING(SearchCopy, "SearchOptions", "copy", false)
KL_INT_SETTING(GeneratorEasy, "Generator", "Easy", 0)
KL_INT_SETTING(GeneratorLength, "Generator", "Length", 6)
KL_INT_SETTING(GeneratorCase, "Generator", "Case", 0)
KL_BOOL_SETTING(GeneratorLetter, "Generator", "Letter", true)
KL_BOOL_SETTING(GeneratorNumber, "Generator", "Number", true)
KL_BOOL_SETTING(GeneratorSpecial, "Generator", "Special", false)

// [Backup]
AnsiString ReadBackupDir(const AnsiString& Default) { return ReadStrKey("Backup", "dir", Default); }
void WriteBackupDir(const AnsiString& Folder) { WriteStrKey("Backup", "dir", Folder); }
KL_BOOL_SETTING(BackupMode, "Backup", "mode", true)
KL_BOOL_SETTING(BackupConfirmation, "Backup", "Confirmation", false)
KL_INT_SETTING(BackupDays, "Backup", "Days", 7)

// [Report]
KL_STR_SETTING(ReportTitle, "Report", "title", "")
KL_BOOL_SETTING(ReportType, "Report", "type", true)
KL_INT_SETTING(ReportSize, "Report", "size", -1)
KL_INT_SETTING(ReportBrowser, "Report", "browser", -1)

namespace {
// Keeps a report flag's key beside its default, so that both come from one table. Name points to a
// string literal and may be copied freely.
struct TFlagKey {
  const char* Name;
  bool Default;
};
// The second ID, the second web address, the notes and the group printing are off by default, the
// other flags on.
TFlagKey ReportFlag(TReportFlagKey Flag) {
  switch (Flag) {
    case TReportFlagKey::FieldDesc:
      return {"FieldDesc", true};
    case TReportFlagKey::FieldID:
      return {"FieldID", true};
    case TReportFlagKey::FieldPassword:
      return {"FieldPassword", true};
    case TReportFlagKey::FieldAssign:
      return {"FieldAssign", true};
    case TReportFlagKey::FieldExpire:
      return {"FieldExpire", true};
    case TReportFlagKey::Fieldweb:
      return {"Fieldweb", true};
    case TReportFlagKey::FieldEmail:
      return {"FieldEmail", true};
    case TReportFlagKey::FieldID2:
      return {"FieldID2", false};
    case TReportFlagKey::Fieldweb2:
      return {"Fieldweb2", false};
    case TReportFlagKey::FieldNotes:
      return {"FieldNotes", false};
    case TReportFlagKey::Date:
      return {"date", true};
    case TReportFlagKey::Colors:
      return {"colors", true};
    case TReportFlagKey::Delete:
      return {"delete", true};
    case TReportFlagKey::PrintGroup:
      return {"printgroup", false};
  }
  return {"", false};
}
// Several names also occur in ReportFlag, but these are used in [Export] and those in [Report], so
// the values don't meet.
const char* ExportFieldName(TExportFieldKey Field) {
  switch (Field) {
    case TExportFieldKey::FieldName:
      return "FieldName";
    case TExportFieldKey::FieldDesc:
      return "FieldDesc";
    case TExportFieldKey::FieldID:
      return "FieldID";
    case TExportFieldKey::FieldID2:
      return "FieldID2";
    case TExportFieldKey::FieldPassword:
      return "FieldPassword";
    case TExportFieldKey::FieldExpire:
      return "FieldExpire";
    case TExportFieldKey::FieldAssign:
      return "FieldAssign";
    case TExportFieldKey::Fieldweb:
      return "Fieldweb";
    case TExportFieldKey::Fieldweb2:
      return "Fieldweb2";
    case TExportFieldKey::FieldEmail:
      return "FieldEmail";
    case TExportFieldKey::FieldNotes:
      return "FieldNotes";
  }
  return "";
}
}  // namespace

bool ReadReportFlag(TReportFlagKey Flag) {
  TFlagKey key = ReportFlag(Flag);
  return ReadBoolKey("Report", key.Name, key.Default);
}
void WriteReportFlag(TReportFlagKey Flag, bool Value) {
  WriteBoolKey("Report", ReportFlag(Flag).Name, Value);
}

// [Export]
bool ReadExportField(TExportFieldKey Field) {
  // Every field is exported by default, also the notes and the second ID, which the report leaves
  // out by default.
  return ReadBoolKey("Export", ExportFieldName(Field), true);
}
void WriteExportField(TExportFieldKey Field, bool Value) {
  WriteBoolKey("Export", ExportFieldName(Field), Value);
}
KL_INT_SETTING(ExportFormat, "Export", "Format", 0)
KL_INT_SETTING(ExportDelimiter, "Export", "delimiter", 0)
KL_STR_SETTING(ExportDelimiterOther, "Export", "delimiterother", "")
KL_INT_SETTING(ExportQualifier, "Export", "qualifier", 2)
KL_STR_SETTING(ExportXmlPath, "Export", "xmlPath", "ERROR")
KL_STR_SETTING(ExportExcelPath, "Export", "excelPath", "ERROR")
KL_STR_SETTING(ExportTextPath, "Export", "textPath", "ERROR")

#undef KL_BOOL_SETTING
#undef KL_INT_SETTING
#undef KL_STR_SETTING
