// The data module over a real database file: a copy of a database made
// through the engine's schema entries with the store's four tables, a
// per-process engine alias naming it, a settings file of the test's own, and
// a recording stand-in for the application.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "../framework/ScratchFolder.h"
#include "DataModule.h"
#include "DateUtils.h"
#include "FormatSettings.h"

using TextRows = std::vector<std::vector<std::string>>;

// Records every call of the store in order as "Name" or "Name(argument)".
// Confirmations are answered from Answers (Yes when it is empty).
class TRecordingNotify : public IStoreNotify {
 public:
  bool ConfirmYesNo(const AnsiString& Text) override { return Answer("ConfirmYesNo", Text); }
  bool ConfirmYesCancel(const AnsiString& Text) override {
    return Answer("ConfirmYesCancel", Text);
  }
  void ShowInfo(const AnsiString& Text) override { Add("ShowInfo", Text); }
  void RestoreDefaultCursor() override { Add("RestoreDefaultCursor"); }
  void SetDateDisplayFormats(const AnsiString& Mode) override {
    Add("SetDateDisplayFormats", Mode);
  }
  void ShowItemCount() override { Add("ShowItemCount"); }
  void ShowHistoryRecordCount() override { Add("ShowHistoryRecordCount"); }
  void RepaintStatusBar() override { Add("RepaintStatusBar"); }
  void SetSaveButtonPicture(const AnsiString& ResourceName) override {
    Add("SetSaveButtonPicture", ResourceName);
  }
  void EnableUndo(bool Enable) override { Add("EnableUndo", Enable ? "true" : "false"); }
  void SetPasswordCoverCaption(const AnsiString& Caption) override {
    Add("SetPasswordCoverCaption", Caption);
  }
  void SetNotesTabImage(int ImageIndex) override {
    Add("SetNotesTabImage", std::to_string(ImageIndex));
  }
  void SetHistoryTabImage(int ImageIndex) override {
    Add("SetHistoryTabImage", std::to_string(ImageIndex));
  }
  void ClearHistoryGrouping() override { Add("ClearHistoryGrouping"); }
  void ShowLargeFontsNotice() override { Add("ShowLargeFontsNotice"); }
  void ShowHourglassCursor() override { Add("ShowHourglassCursor"); }
  void EnableDatabaseUI() override { Add("EnableDatabaseUI"); }
  void DisableDatabaseUI() override { Add("DisableDatabaseUI"); }
  void EnableAccountEditors(bool Enable) override {
    Add("EnableAccountEditors", Enable ? "true" : "false");
  }
  void ApplyShowPasswordMode() override { Add("ApplyShowPasswordMode"); }
  void AddRecentFile(const AnsiString& Path) override { Add("AddRecentFile", Path); }
  void WriteAccessLog(bool Success) override {
    Add("WriteAccessLog", Success ? "success" : "failed");
  }
  void PlayGrantSound() override { Add("PlayGrantSound"); }
  void PlayDeniedSound() override { Add("PlayDeniedSound"); }
  void ShowMainWindow() override { Add("ShowMainWindow"); }
  void ResetTrayIconTag() override { Add("ResetTrayIconTag"); }
  void ClearLoginPassword() override { Add("ClearLoginPassword"); }
  void SetLoginTag(int Tag) override { Add("SetLoginTag", std::to_string(Tag)); }
  void ShowAccountsView(const TPasswordPanelLayout& Layout) override {
    layout = Layout;
    Add("ShowAccountsView");
  }
  void HideAccountsView() override { Add("HideAccountsView"); }
  bool FocusedGroup(int& GroupID, bool& Expanded) override {
    Add("FocusedGroup");
    if (focusedGroup < 0) return false;
    GroupID = focusedGroup;
    Expanded = focusedExpanded;
    return true;
  }
  AnsiString NewDatabasePassword() override { return newPassword; }
  bool NewDatabaseSamples() override { return newSamples; }
  // Deletes the backups of DatabaseFile in Folder itself last written before
  // ModifiedBefore, except those named in Kept, as the main window's finder
  // does.
  void PruneBackups(const AnsiString& Folder, const AnsiString& DatabaseFile,
                    TDateTime ModifiedBefore, const std::vector<AnsiString>& Kept) override;

  // The calls recorded whose names are Name.
  std::vector<std::string> Named(const std::string& Name) const;
  // Whether a call of that name was recorded.
  bool Called(const std::string& Name) const { return !Named(Name).empty(); }

  std::vector<std::string> calls;
  std::deque<bool> answers;
  TPasswordPanelLayout layout;
  int focusedGroup = -1;  // none
  bool focusedExpanded = false;
  AnsiString newPassword = "master";
  bool newSamples = false;

 private:
  void Add(const std::string& Name) { calls.push_back(Name); }
  void Add(const std::string& Name, const std::string& Argument) {
    calls.push_back(Name + "(" + Argument + ")");
  }
  bool Answer(const std::string& Name, const std::string& Text) {
    Add(Name, Text);
    if (answers.empty()) return true;
    bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
};

// The module with the command line and the screen resolution a test gives it.
class TTestDM : public TDM {
 public:
  TTestDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify,
          const AnsiString& CommandLine, int PixelsPerInch)
      : TDM(AOwner, State, Notify), commandLine_(CommandLine), pixelsPerInch_(PixelsPerInch) {}

 protected:
  AnsiString CommandLineDatabase() const override { return commandLine_; }
  int ScreenPixelsPerInch() const override { return pixelsPerInch_; }

 private:
  AnsiString commandLine_;
  int pixelsPerInch_;
};

// Makes the database file Path with the store's schema and the Options row
// of a new database (no groups, no accounts). NewValueSize narrows
// History.NewValue for tests of a failing history insert.
void CreateStoreDatabase(const std::string& Path, uint32_t NewValueSize = 255);

// The engine alias of this test program.
std::string TestAlias();

// 2025-03-04 15:20:10.750, the clock of the tests that fix it.
TDateTime TestNow();

class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies a fresh database (NewValueSize as in CreateStoreDatabase) to the
  // test's folder and names it in the alias key.
  void UseDatabase(uint32_t NewValueSize = 255);
  // Creates the module (its creation handler runs).
  void MakeModule(const AnsiString& CommandLine = "", int PixelsPerInch = 96);
  // Connects DB with the master password and opens the queries in the
  // order the program opens them.
  void Connect();
  // A group through qryGroups; answers its GroupID. The group stays current.
  int AddGroup(const AnsiString& Name);
  // An account of the current group through qryPasswords; answers its
  // PasswordID. The account stays current.
  int AddAccount(const AnsiString& Description);
  // Puts the account current and into edit state.
  void EditAccount(int PasswordID);

  // The named columns of the rows of a query on the open connection, as
  // text: Null as "<null>", dates with FormatDateTime("yyyy-mm-dd hh:nn:ss").
  TextRows Select(const std::string& Sql, const std::vector<std::string>& Columns);
  // The same of an open dataset's rows, from its first.
  TextRows RowsOf(TDataSet* DataSet, const std::vector<std::string>& Columns);
  // The History rows of an account in their order of writing: FieldName,
  // OldValue, NewValue.
  TextRows HistoryOf(int PasswordID);
  int Count(const std::string& Sql);
  void Exec(const std::string& Sql);

  ScratchFolder folder_;
  std::string path_;
  TScopedFormatSettings formats_{TFormatSettings()};
  TStoreState state_;
  TRecordingNotify notify_;
  TTestDM* dm_ = nullptr;
};
