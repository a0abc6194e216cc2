// Small helpers the store's units share.
#pragma once

#include <memory>
#include <utility>

#include "FileUtils.h"
#include "SysUtils.h"

// A framework object held for a scope: made with Create, freed with Free.
struct TFreeObject {
  void operator()(TObject* Object) const { FreeObj(Object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

template <class T, class... Args>
TOwned<T> CreateOwned(Args&&... args) {
  return TOwned<T>(Create<T>(std::forward<Args>(args)...));
}

// The engine's journal files beside a plain database file that is deleted or
// replaced after its connection closed.
inline void DeleteJournal(const AnsiString& FileName) {
  DeleteFile(FileName + "-wal");
  DeleteFile(FileName + "-shm");
}
