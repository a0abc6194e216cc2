// What the benchmarks on a database share: statements run on the open
// database, and a scratch folder for their files.
#pragma once

#include <windows.h>

#include <string>

#include "DBTables.h"
#include "DatabasePath.h"
#include "Forms.h"
#include "StoreHelpers.h"

inline void BenchExec(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->ExecSQL();
}

inline int BenchNumber(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->Open();
  return q->Fields()->Fields(0)->AsInteger();
}

// A new folder in the temporary folder, named Prefix and the process id,
// with its trailing backslash.
inline std::string BenchScratchFolder(const std::string& Prefix) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + Prefix + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\";
}

// Dir (with its trailing backslash) and everything in it.
inline void BenchRemoveFolder(const std::string& Dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        BenchRemoveFolder(Dir + name + "\\");
      else
        DeleteFileA((Dir + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(Dir.c_str());
}
