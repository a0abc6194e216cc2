// Import from another database file: every group, account and history row of
// another encrypted database copied into the open one, under a new top-level
// group named after the file. The source is decrypted in place for the copy,
// reached through a second engine alias, and encrypted again afterwards.
#pragma once

#include <functional>
#include <memory>

#include "DBTables.h"
#include "EncryptedFile.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "ktDBTreeList.h"
#include "ktfProgressBar.h"

// The second engine alias, "qximport". Test programs give it a name of their
// own, as they do the program's alias.
const AnsiString& ImportAlias();
void SetImportAlias(const AnsiString& Alias);
// "Software\Opus\DirectAccess\Configuration\Aliases\<import alias>" below
// HKEY_CURRENT_USER.
AnsiString ImportAliasKey();
// The value "Path" of the import alias key (empty when there is none).
AnsiString GetImportAliasPath();
// Writes "Path", creating the key when missing; ERegistryException when the
// key cannot be written.
void SetImportAliasPath(const AnsiString& Path);
// The source's name as the dialog shows it: the file name less its last five
// characters (".qxdb").
AnsiString ImportSourceName(const AnsiString& Path);

// The connection to the source and its groups, created with the dialog.
class TDMImport : public TDataModule {
  KL_CLASS_EXTERN(TDMImport, TDataModule)
 public:
  explicit TDMImport(TComponent* AOwner);

  TDatabase* DB = nullptr;
  TQuery* qryGroupsImport = nullptr;
  TDataSource* DSGroupsImport = nullptr;
};

class TfrmImportQxdb : public TForm {
  KL_CLASS_EXTERN(TfrmImportQxdb, TForm)
 public:
  explicit TfrmImportQxdb(TComponent* AOwner);

  TLabel* lblPassword = nullptr;
  TEdit* txtPassword = nullptr;
  TButton* cmdOK = nullptr;
  TButton* cmdCancel = nullptr;
  TktfProgressBar* PB = nullptr;
  // Hidden: walks the source's groups, parents before their children.
  kt::TktDBTreeList* Tree = nullptr;
  kt::TktDBTreeListColumn* TreeName = nullptr;
  TDMImport* DMImport = nullptr;

  // Runs after each account was copied with the number copied so far; tests
  // make a later step fail through it.
  std::function<void(int Copied)> OnAccountCopied;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void txtPasswordKeyPress(TObject* Sender, char& Key);
  void cmdOKClick(TObject* Sender);
  void cmdCancelClick(TObject* Sender);

  // Closes the source's groups and connection and encrypts the source again
  // under the typed password (restoring the encrypted file this attempt kept
  // when that fails); the kept file goes once the source is whole.
  void CloseImportSource();
  // The program closes while the copy runs: the copy is taken back and the
  // source encrypted again now, before the open database closes; the copy
  // stops as soon as it runs again and the dialog says it was cancelled.
  void CancelCopy();

 private:
  // Steps 3 to 6 of OK on the open connections; false when the source holds
  // no accounts. RootID gets the new top-level group.
  bool CopySource(int& RootID);
  // The encrypted source back from the file this attempt kept; the spare
  // name only when it is the source itself.
  void RestoreSourceFromCopy();

  AnsiString sourcePath_;
  AnsiString sourceName_;
  AnsiString password_;
  std::unique_ptr<TStringList> sourceIDs_, newIDs_;
  bool busy_ = false;
  bool cancelled_ = false;
  // What went wrong while the cancel put the source back, said afterwards.
  AnsiString cancelFailure_;
  // The encrypted source this attempt kept, and the source is decrypted.
  TKeptEncryptedFile kept_;
  bool decrypted_ = false;
};

// Creates the dialog for the source named by the import alias and shows it
// modally; it frees itself when it closes.
void ShowImportQxdbBox();
// The main window's close: stops an import that is copying (CancelCopy).
void CancelRunningImport();
