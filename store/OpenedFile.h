// The file that the open made plain, held by the program from the open to the
// close: the close finds it, and checks it, through the handle, whatever name
// another program gave it meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "FileTransfer.h"
#include "SysUtils.h"

// The database as a session left it: the plain database Base with the
// committed pages of the engine's journal Journal put in (when there is one),
// in the form of a closed database. Raises EInOutError when the journal cannot
// be read or is damaged.
std::vector<uint8_t> SessionImageOf(std::vector<uint8_t> Base, const AnsiString& Journal);

// The bytes of the file Name; none when there is no such file (or folder).
// Raises EInOutError when it cannot be read whole.
std::vector<uint8_t> ReadWholeFileBytes(const AnsiString& Name);

// A 64-bit fingerprint of a file's bytes, to tell at a later start whether a
// file is still as an open left it. FingerprintOfFile is false when Name
// cannot be read whole.
uint64_t FingerprintOf(const std::vector<uint8_t>& Bytes);
uint64_t FingerprintOf(const uint8_t* Bytes, size_t Size);
bool FingerprintOfFile(const AnsiString& Name, uint64_t& Fingerprint);

// The name in Folder (with its trailing backslash), or in a folder below it,
// of the file Identity; empty when none there is it.
AnsiString FileUnderFolder(const AnsiString& Folder, const TFileIdentity& Identity);
// The name of the file Identity wherever it is on the volume of the path Near,
// asked of the system by its index; empty when it cannot be found so.
AnsiString FileOnVolume(const AnsiString& Near, const TFileIdentity& Identity);

class TOpenedFile {
 public:
  TOpenedFile() = default;
  ~TOpenedFile() { Release(); }
  TOpenedFile(const TOpenedFile&) = delete;
  TOpenedFile& operator=(const TOpenedFile&) = delete;

  // Makes room for the bytes of the file Path, of the size it has now, on
  // another thread while the caller reads the lists: memory taken anew costs
  // a fault of the system's at each of its pages, more than reading the file
  // into it. Hold takes that room when the file still has that size.
  void Prepare(const AnsiString& Path);
  // Takes hold of the plain database Path, just connected, and keeps its bytes
  // as the open left them. Raises EInOutError when it cannot be read.
  void Hold(const AnsiString& Path);
  // Lets go of the file; the kept bytes are wiped.
  void Release();
  bool Held() const { return handle_ != nullptr; }
  // The path the open made plain.
  const AnsiString& Path() const { return path_; }
  const TFileIdentity& Identity() const { return identity_; }

  // The name the file has now: its path, or the name in the same folder a
  // rename gave it; empty when neither is it (removed, or moved elsewhere).
  AnsiString CurrentName() const;

  enum class TCheck {
    Unchanged,  // the bytes the open left
    Changed,    // another program wrote into it
    Unreadable  // it cannot be read any more (its disk is gone)
  };
  // Reads the file through the handle. Nothing of the database is written into
  // it before the engine's close, so any difference is another program's.
  TCheck Check() const;

  // How many pages of the bytes the open left (the database's pages, none of
  // them all zeros) the file holds now at their places: what another program
  // that wrote into it left of them, in plain text.
  size_t ImagePagesInFile() const;

  // True when the file has no name left anywhere (removed while held); false
  // when it still has one, found or not (moved elsewhere), or cannot be asked.
  bool Removed() const;

  // The bytes the open left.
  const std::vector<uint8_t>& Image() const { return image_; }

  // The database the session's base holds: the bytes the open left, or, once
  // SetBase was given the database with the session's changes so far (at a
  // change of the master password), that database: it carries the check of
  // the new password, so that a copy made from it alone opens with it. Only
  // where it differs from the bytes the open left is it kept apart.
  void SetBase(std::vector<uint8_t> Base);
  std::vector<uint8_t> Base() const;
  bool BaseIsImage() const { return !baseSet_; }

 private:
  void* handle_ = nullptr;
  AnsiString path_;
  TFileIdentity identity_;
  std::vector<uint8_t> image_;
  // The room Prepare makes (zeros), and the thread that makes it.
  std::thread preparing_;
  std::vector<uint8_t> room_;
  void TakeRoom();
  // The base's pieces that differ from the image, by offset, and its size.
  bool baseSet_ = false;
  size_t baseSize_ = 0;
  std::map<size_t, std::vector<uint8_t>> baseChanges_;
};
