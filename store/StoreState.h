// The application's state that the store reads and writes. The application
// owns one TStoreState and hands it to the data module; the store keeps no
// copy of its own.
#pragma once

#include "System.h"

// The tracked fields of the current account as they were before the edit
// (or empty for a new account): texts with Null as the empty text, dates as
// date numbers with 0 for none.
struct TAccountSnapshot {
  AnsiString Description;
  AnsiString ID;
  AnsiString ID2;
  AnsiString Password;
  AnsiString URL;
  AnsiString URL2;
  double AssignDate = 0;
  double ExpireDate = 0;
  AnsiString Email;
};

struct TStoreState {
  // The program folder, with its trailing backslash.
  AnsiString ProgramDir;
  // Where a close saves a session whose database's folder takes no file, and
  // where older versions left work files: a folder of the user's own when the
  // program folder may not be written (one under Program Files); empty: the
  // program folder.
  AnsiString WorkDir;
  const AnsiString& WorkFolder() const { return WorkDir.empty() ? ProgramDir : WorkDir; }
  // The settings file "qx.ini" in the program folder.
  AnsiString IniFileName;
  // The password of the open database.
  AnsiString MasterPassword;
  // How dates are written to the database as text: "mm/dd/yyyy",
  // "dd/mm/yyyy" or "yyyy/mm/dd", in the order of the system's short date.
  AnsiString StoredDateFormat = "mm/dd/yyyy";
  TAccountSnapshot AccountSnapshot;
  // Data changed since the database was opened.
  bool DatabaseModified = false;
  // The application itself is posting the account row (while it toggles the
  // password cover): no confirmation and no modified mark.
  bool QuietPost = false;
  // Ask "Save Changes?" before an edited account is posted ([Options] warn).
  bool ConfirmSave = false;
  // Sounds at log-in ([SoundOptions] access).
  bool AccessSounds = true;
};
