// Shared by the tests: objects made with Create and freed with Free, letters
// as container entries, objects that log their destruction (and may refuse
// it), and an OnDelete recorder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "KlList.h"

namespace fixtures {

// A framework object made with Create and released with Free.
struct FreeDeleter {
  void operator()(TObject* obj) const { obj->Free(); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;
template <class T, class... Args>
Owned<T> Make(Args&&... args) {
  return Owned<T>(Create<T>(std::forward<Args>(args)...));
}

// Entry X is the address of the letter X in this text, so a container's
// contents read back as a string ("-" for nil).
inline const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

inline void* Letter(char c) { return const_cast<char*>(&kLetters[c - 'A']); }
inline char NameOf(void* item) { return item ? *static_cast<const char*>(item) : '-'; }

template <class C>
void Fill(C* container, const std::string& letters) {
  for (char c : letters) container->Add(c == '-' ? nullptr : Letter(c));
}

template <class C>
std::string Text(C* container) {
  std::string s;
  for (int i = 0; i < container->Count(); ++i) s += NameOf(container->Get(i));
  return s;
}

// A shared log of what happened, in order.
// The bytes written to a memory stream.
inline AnsiString Bytes(TMemoryStream* stream) {
  return AnsiString(static_cast<const char*>(stream->Memory()), stream->Size());
}

using Log = std::vector<std::string>;

// An entry object: logs "free X" when its destruction starts, counts the
// attempts, and raises there while Refuse is set (the object then lives on).
class TProbe : public TObject {
  KL_CLASS(TProbe, TObject)
 public:
  TProbe(Log* log, char name, bool refuse = false) : Refuse(refuse), log_(log), name_(name) {}
  void BeforeDestruction() override {
    ++Frees;
    log_->push_back(std::string("free ") + name_);
    if (Refuse) throw Exception(std::string("cannot free ") + name_);
  }
  char Name() const { return name_; }
  int Frees = 0;
  bool Refuse;

 private:
  Log* log_;
  char name_;
};

// Records every OnDelete as "delete X": a probe's name, a letter, or "-" for nil.
class TDeleteRecorder : public TObject {
  KL_CLASS(TDeleteRecorder, TObject)
 public:
  explicit TDeleteRecorder(Log* log) : log_(log) {}
  void Deleted(TObject* Sender, void* Item) {
    Senders.push_back(Sender);
    char name = '-';
    if (Item) {
      auto* obj = static_cast<TObject*>(Item);
      // Letters are not objects: the probes are known by address.
      bool probe = false;
      for (TProbe* p : Probes)
        if (p == obj) probe = true;
      name = probe ? static_cast<TProbe*>(obj)->Name() : NameOf(Item);
    }
    log_->push_back(std::string("delete ") + name);
  }
  std::vector<TProbe*> Probes;
  std::vector<TObject*> Senders;

 private:
  Log* log_;
};

}  // namespace fixtures
