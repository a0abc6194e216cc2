// The settings file "qx.ini" in the program folder (StoreState.IniFileName):
// one typed reader and one writer per key. Every call opens the file anew and
// frees it again, so nothing is cached here; a read never creates the file, a
// missing file or key gives the key's default. Booleans are written "1"/"0"
// and read as integers (any non-zero value is true), integers as decimal text
// (text that is no number gives the default), colours as the colour names or
// hexadecimal values of ColorToString, dates in the system's short date form.
// Section and key names are matched without regard to case.
#pragma once

#include "Graphics.h"
#include "System.h"

// ---------------------------------------------------------------- [Options]
bool ReadAutoStart();
void WriteAutoStart(bool Value);
bool ReadMinToSysTray();
void WriteMinToSysTray(bool Value);
bool ReadDropDown();
void WriteDropDown(bool Value);
bool ReadMinOnClose();
void WriteMinOnClose(bool Value);
bool ReadLockEditing();
void WriteLockEditing(bool Value);
// "Editing" is written on close (the negation of Lock Editing) and never read.
void WriteEditing(bool Value);
bool ReadWarn();
void WriteWarn(bool Value);
// The defaults of the two, also what a damaged value gives at the start.
inline constexpr int kDefaultGroupWidth = 178;
inline constexpr int kDefaultExpireHeight = 54;
int ReadGroupWidth();
void WriteGroupWidth(int Value);
// Removes a key of [Options] (a damaged value set aside at the start).
void EraseOptionsKey(const char* Key);
bool ReadExpireWindow();
void WriteExpireWindow(bool Value);
int ReadExpireHeight();
void WriteExpireHeight(int Value);
bool ReadScreenPos();
void WriteScreenPos(bool Value);
int ReadScreenLeft();
void WriteScreenLeft(int Value);
int ReadScreenTop();
void WriteScreenTop(int Value);
int ReadScreenWidth();
void WriteScreenWidth(int Value);
int ReadScreenHeight();
void WriteScreenHeight(int Value);
// Seconds; the raw value (ClipboardTimerInterval turns it into the timer's).
int ReadClipboardTimer();
void WriteClipboardTimer(int Value);
bool ReadOnTop();
void WriteOnTop(bool Value);
// The default is the caller's: "lightgrid" at start-up, empty for the Skins menu.
AnsiString ReadToolbarStyle(const AnsiString& Default);
void WriteToolbarStyle(const AnsiString& Value);
// The toolbar style at start-up: one of the five picture sets, any other
// value "lightgrid".
AnsiString ReadStartupToolbarStyle();
AnsiString ReadTreeStyle();
void WriteTreeStyle(const AnsiString& Value);
bool ReadUseColor();
void WriteUseColor(bool Value);
TColor ReadTreeColor();
void WriteTreeColor(TColor Value);
// Even rows: an empty or unreadable value gives light grey (226, 226, 226).
TColor ReadRowColor1();
void WriteRowColor1(TColor Value);
// Odd rows: an empty or unreadable value gives white.
TColor ReadRowColor2();
void WriteRowColor2(TColor Value);
AnsiString ReadDateFormat();
void WriteDateFormat(const AnsiString& Value);
// "lastnode" carries two things: as a boolean whether the last group is
// remembered (the Options dialog writes "1" or "0"), as an integer the
// GroupID to restore (the store writes it on close while it reads true).
bool ReadLastNode(bool Default = true);
void WriteLastNode(bool Value);
int ReadLastNodeGroupID(int Default = 0);
void WriteLastNodeGroupID(int GroupID);
bool ReadLastNodeState();
void WriteLastNodeState(bool Value);
int ReadLastGridRow();
void WriteLastGridRow(int Value);
bool ReadLargeFontWarning();
void WriteLargeFontWarning(bool Value);
bool ReadZoom();
void WriteZoom(bool Value);

// The field rows of the account panel ("zoomid" ... "zoomnotes").
enum class TPanelRowKey { ID, ID2, Password, Email, URL, URL2, DateAssign, DateExpire, Notes };
bool ReadPanelRow(TPanelRowKey Row);
void WritePanelRow(TPanelRowKey Row, bool Value);

// ----------------------------------------------------------- [SoundOptions]
bool ReadButtonSounds();
void WriteButtonSounds(bool Value);
bool ReadAccessSounds();
void WriteAccessSounds(bool Value);

// ---------------------------------------------------------- [ExpireOptions]
bool ReadExpireShowWarning();
void WriteExpireShowWarning(bool Value);
int ReadExpireInterval();
void WriteExpireInterval(int Days);

// ---------------------------------------------------------------- [Updates]
bool ReadCheckUpdate();
void WriteCheckUpdate(bool Value);
int ReadUpdateInterval();
void WriteUpdateInterval(int Days);
// Today when missing or unreadable.
TDateTime ReadLastCheck();
void WriteLastCheck(TDateTime Value);

// ----------------------------------------------------------------- [Recent]
// Index 1 (the newest) to 4.
AnsiString ReadRecentFile(int Index);
void WriteRecentFile(int Index, const AnsiString& Path);

// -------------------------------------------------- [SearchDir], [SearchOptions]
// "ERROR" means not set.
AnsiString ReadSearchDir();
void WriteSearchDir(const AnsiString& Folder);
int ReadSearchIndex();
void WriteSearchIndex(int Value);
bool ReadSearchCopy();
void WriteSearchCopy(bool Value);

// -------------------------------------------------------------- [Generator]
int ReadGeneratorEasy();
void WriteGeneratorEasy(int Value);
int ReadGeneratorLength();
void WriteGeneratorLength(int Value);
int ReadGeneratorCase();
void WriteGeneratorCase(int Value);
bool ReadGeneratorLetter();
void WriteGeneratorLetter(bool Value);
bool ReadGeneratorNumber();
void WriteGeneratorNumber(bool Value);
bool ReadGeneratorSpecial();
void WriteGeneratorSpecial(bool Value);

// ----------------------------------------------------------------- [Backup]
// The default is the caller's: "ERROR" in the backup dialog, empty in the
// backup routine.
AnsiString ReadBackupDir(const AnsiString& Default);
void WriteBackupDir(const AnsiString& Folder);
bool ReadBackupMode();
void WriteBackupMode(bool Value);
bool ReadBackupConfirmation();
void WriteBackupConfirmation(bool Value);
int ReadBackupDays();
void WriteBackupDays(int Value);

// ----------------------------------------------------------------- [Report]
AnsiString ReadReportTitle();
void WriteReportTitle(const AnsiString& Value);
bool ReadReportType();
void WriteReportType(bool Value);
int ReadReportSize();
void WriteReportSize(int Value);
int ReadReportBrowser();
void WriteReportBrowser(int Value);
// The report's Boolean choices, each a key of its own.
enum class TReportFlagKey {
  FieldDesc,
  FieldID,
  FieldPassword,
  FieldAssign,
  FieldExpire,
  Fieldweb,
  FieldEmail,
  FieldID2,
  Fieldweb2,
  FieldNotes,
  Date,
  Colors,
  Delete,
  PrintGroup
};
bool ReadReportFlag(TReportFlagKey Flag);
void WriteReportFlag(TReportFlagKey Flag, bool Value);

// ----------------------------------------------------------------- [Export]
// The exported fields, each a key of its own (all default true).
enum class TExportFieldKey {
  FieldName,
  FieldDesc,
  FieldID,
  FieldID2,
  FieldPassword,
  FieldExpire,
  FieldAssign,
  Fieldweb,
  Fieldweb2,
  FieldEmail,
  FieldNotes
};
bool ReadExportField(TExportFieldKey Field);
void WriteExportField(TExportFieldKey Field, bool Value);
int ReadExportFormat();
void WriteExportFormat(int Value);
int ReadExportDelimiter();
void WriteExportDelimiter(int Value);
AnsiString ReadExportDelimiterOther();
void WriteExportDelimiterOther(const AnsiString& Value);
int ReadExportQualifier();
void WriteExportQualifier(int Value);
// "ERROR" means not set.
AnsiString ReadExportXmlPath();
void WriteExportXmlPath(const AnsiString& Folder);
AnsiString ReadExportExcelPath();
void WriteExportExcelPath(const AnsiString& Folder);
AnsiString ReadExportTextPath();
void WriteExportTextPath(const AnsiString& Folder);
