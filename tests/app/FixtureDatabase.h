// The application tests' database: made through the store and closed as the
// program leaves it (encrypted under its master password). Three groups
// ("Home", "Work" and "Bank" inside "Work"), five accounts with history rows,
// one of them expiring a year from today.
#pragma once

#include <string>

#include "DataModule.h"
#include "QuietStoreNotify.h"
#include "System.h"

// The data module of in-process tests: no database from the test program's
// command line, the usual screen resolution.
class TFixtureDM : public TDM {
 public:
  TFixtureDM(TComponent* AOwner, TStoreState& State, IStoreNotify& Notify);

 protected:
  AnsiString CommandLineDatabase() const override { return ""; }
  int ScreenPixelsPerInch() const override { return 96; }
};

inline const char kFixturePassword[] = "master";

// The store's notifications answered quietly: yes to every question, nothing
// shown; a report of the store fails the test (it raises).
class TQuietNotify : public TQuietStoreNotify {
 public:
  void ShowInfo(const AnsiString& Text) override;
  AnsiString NewDatabasePassword() override { return kFixturePassword; }
};

// Makes the database file Path (replacing one there). Uses this test
// program's own alias and a work folder of its own.
void MakeFixtureDatabase(const std::string& Path);

// The database file at Path opens with Password through the store, in a work
// folder of its own (a refusal is not reported).
bool DatabaseOpensWith(const std::string& Path, const char* Password);
