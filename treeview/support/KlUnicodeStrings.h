// Lists of wide (UTF-16) strings, each with an attached object: the abstract
// TKlWideStrings and the array-backed TKlWideStringList with sorting, a
// duplicates rule, binary search and change events. A list made with no
// arguments is empty, unsorted, dmIgnore, without storage or events.
//
// Text form: every string followed by CR LF; reading treats CR LF, a lone CR
// and a lone LF each as one line break and keeps empty lines. Streams and
// files hold that text as UTF-16LE without a byte-order mark. In a component
// stream the list is the stored property "Strings".
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Filer.h"

// The stored "Strings" property holds a value of a type a list cannot hold.
inline constexpr const char* SKlWideStringsReadError = "Error while reading wide strings list";

class TKlWideStrings : public TPersistent {
  KL_CLASS_EXTERN(TKlWideStrings, TPersistent)
 public:
  TKlWideStrings() = default;
  TKlWideStrings(const TKlWideStrings&) = delete;
  TKlWideStrings& operator=(const TKlWideStrings&) = delete;

  // The outermost bracket calls SetUpdateState(true) on entry and
  // SetUpdateState(false) on exit; changes inside notify nothing themselves.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  virtual WideString Get(int Index) = 0;
  virtual int GetCapacity() { return GetCount(); }
  virtual int GetCount() = 0;
  virtual TObject* GetObject(int Index);
  // Every string followed by CR LF.
  virtual WideString GetTextStr();
  // Replaces the strings by the lines of Value (see above), inside a bracket.
  virtual void Put(int Index, const WideString& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual void SetCapacity(int NewCapacity);
  virtual void SetTextStr(const WideString& Value);
  virtual void SetUpdateState(bool Updating);
  virtual int Add(const WideString& S);
  virtual int AddObject(const WideString& S, TObject* AObject);
  // Every string of Strings with its object, inside one bracket.
  virtual void AddStrings(TKlWideStrings* Strings);
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  // GetTextStr and a terminating zero in a new buffer the caller owns.
  virtual std::unique_ptr<wchar_t[]> GetText();
  // The first index of S (ordinal, case-sensitive), or -1.
  virtual int IndexOf(const WideString& S);
  virtual void Insert(int Index, const WideString& S) = 0;
  virtual void LoadFromFile(const AnsiString& FileName);
  // All bytes from the position to the end, as UTF-16LE text up to the first zero.
  virtual void LoadFromStream(TStream* Stream);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void SaveToFile(const AnsiString& FileName);
  virtual void SaveToStream(TStream* Stream);
  // SetTextStr of a zero-terminated buffer (nil: empty).
  virtual void SetText(const wchar_t* Text);

  void InsertObject(int Index, const WideString& S, TObject* AObject);
  // The first entry "Name=..." whose name equals Name (ordinal), or -1.
  int IndexOfName(const WideString& Name);
  // What follows "Name=" in that entry; empty when there is none.
  WideString GetValue(const WideString& Name);
  // Same count and the same strings (ordinal); objects are not compared.
  bool Equals(TKlWideStrings* Strings);

  int Count() { return GetCount(); }
  WideString Strings(int Index) { return Get(Index); }
  void SetStrings(int Index, const WideString& S) { Put(Index, S); }
  TObject* Objects(int Index) { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  WideString Text() { return GetTextStr(); }

  // From another wide list: its strings and objects. From a framework string
  // list: its text, converted from the system code page (no objects).
  void Assign(TPersistent* Source) override;
  // To another wide list, or to a framework string list as text converted to
  // the system code page.
  void AssignTo(TPersistent* Dest) override;
  // The stored property "Strings".
  void DefineProperties(TFiler* Filer) override;

  // Raises EStringListError with Msg, its "%d" filled with Data.
  [[noreturn]] static void Error(const char* Msg, int Data);

 private:
  void ReadData(TReader* Reader);
  void WriteData(TWriter* Writer);

  int updateCount_ = 0;
};

enum TKlDuplicates : uint8_t { dmIgnore, dmAccept, dmError };

class TKlWideStringList;
using TKlWideStringListSortCompare = int (*)(TKlWideStringList* List, int Index1, int Index2);

// The array-backed list. OnChanging fires before and OnChange after every
// change outside an update bracket, and once for a whole bracket. The list
// never frees the attached objects. Sorted order and Find compare with the
// user locale's case-ignoring comparison of the wide strings.
class TKlWideStringList : public TKlWideStrings {
  KL_CLASS_EXTERN(TKlWideStringList, TKlWideStrings)
 public:
  TKlWideStringList() = default;
  ~TKlWideStringList() override;

  WideString Get(int Index) override;
  int GetCapacity() override { return capacity_; }
  int GetCount() override { return count_; }
  TObject* GetObject(int Index) override;
  void Put(int Index, const WideString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  // Count <= NewCapacity; the entries beyond Count are free storage.
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  int Add(const WideString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const WideString& S) override;
  void Insert(int Index, const WideString& S) override;
  // Refused on a sorted list before anything moves.
  void Move(int CurIndex, int NewIndex) override;

  // Binary search of a sorted list: true when S is present; Index is the
  // match (with dmAccept the first position not less than S), or where S
  // would go.
  virtual bool Find(const WideString& S, int& Index);
  // Sorts an unsorted list of two or more entries (not stable).
  virtual void CustomSort(TKlWideStringListSortCompare Compare);
  virtual void Sort();

  TKlDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TKlDuplicates Value) { duplicates_ = Value; }
  bool Sorted() const { return sorted_; }
  // Switching sorting on sorts the entries present.
  void SetSorted(bool Value);
  int Capacity() { return GetCapacity(); }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int Index, const WideString& S);

 private:
  struct TWideStringItem {
    WideString String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int Index);
  void Grow();

  // Storage holds Capacity entries; the first Count are in use.
  std::vector<TWideStringItem> items_;
  int count_ = 0;
  int capacity_ = 0;
  TKlDuplicates duplicates_ = dmIgnore;
  bool sorted_ = false;
};

namespace kl {
// The order of Sort: the user locale's case-ignoring comparison of the two
// entries' strings (< 0, 0, > 0).
int CompareListStrings(TKlWideStringList* List, int Index1, int Index2);
}  // namespace kl
