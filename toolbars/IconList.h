// A persistent list of icons, some entries possibly empty; it owns every
// icon it holds. Streamed as the binary property "Icons".
#pragma once

#include <windows.h>

#include <vector>

#include "Classes.h"
#include "Icons.h"

class TIconList : public TPersistent {
  KL_CLASS_EXTERN(TIconList, TPersistent)
 public:
  TIconList() = default;
  ~TIconList() override;

  // Nestable; the EndUpdate that closes the last bracket calls Changed.
  void BeginUpdate();
  void EndUpdate();
  // Fires OnChange unless inside an update bracket.
  virtual void Changed();

  // The icon at Index; nil for an empty entry.
  virtual TIcon* Get(int Index);
  TIcon* Icons(int Index) { return Get(Index); }
  virtual int Count();
  // Copies Icon into the entry at Index; Index = Count appends an entry.
  virtual void Put(int Index, TIcon* Icon);
  virtual int Add(TIcon* Icon);
  virtual int AddResource(HINSTANCE Instance, const char* ResName);
  virtual void Clear();
  virtual void Delete(int Index);
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(TIcon* Icon);
  virtual void Insert(int Index, TIcon* Icon);
  virtual void InsertResource(int Index, HINSTANCE Instance, const char* ResName);
  // Count (32-bit), then per entry its size S and S bytes of .ico (S <= 0:
  // an empty entry). A count or size the stream cannot hold raises EReadError.
  virtual void LoadFromStream(TStream* Stream);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void SaveToStream(TStream* Stream);

  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  void IconChanged(TObject* Sender);
  TIcon* NewIcon();
  void CheckIndex(int Index, int Limit);
  bool StoreIcons(TFiler* Filer);

  std::vector<TIcon*> items_;
  int updateCount_ = 0;
};
