// The file scrambler: adds a pseudo-random sequence, seeded from a short password,
// to the bytes of a file. Not encryption; it keeps the remembered master password
// file and unscrambles databases of the oldest format.
//
// Scrambled file: 4 bytes (seed + IntKey) mod 2^32, little-endian; then each input
// byte plus the next number (0..9) of the run-time library's random sequence seeded
// with the seed, mod 256. The seed is the password's first four bytes, zero padded,
// read little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"
#include "TypInfo.h"

// What the scrambler shows the user and asks; the application answers with its
// message boxes, tests with recordings. Without one the component shows system
// message boxes itself.
class ICryptFileDialogs {
 public:
  virtual ~ICryptFileDialogs() = default;
  virtual void ShowMessage(const AnsiString& Text) = 0;
  // A warning with the buttons Yes and No; true for Yes.
  virtual bool WarningYesNo(const AnsiString& Text) = 0;
};

class TCryptFile : public TComponent {
  KL_CLASS_META_EXTERN(TCryptFile, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TCryptFile(TComponent* AOwner);

  const AnsiString& Infile() const { return infile_; }
  void SetInfile(const AnsiString& Value) { infile_ = Value; }
  // In same-file mode a run sets this to the temporary file beside Infile.
  const AnsiString& Outfile() const { return outfile_; }
  void SetOutfile(const AnsiString& Value) { outfile_ = Value; }
  const AnsiString& Password() const { return password_; }
  // At most 4 characters; a longer value is refused with a message.
  void SetPassword(const AnsiString& Value);
  int32_t IntKey() const { return intKey_; }
  // 0 is refused with a message.
  void SetIntKey(int32_t Value);

  ICryptFileDialogs* Dialogs() const { return dialogs_; }
  void SetDialogs(ICryptFileDialogs* Value) { dialogs_ = Value; }

  // Infile into Outfile; when both name the same file, through a temporary file
  // that then replaces Infile. A target that exists is overwritten only after the
  // user agrees. Unscramble stops without a word when the header does not match
  // the password and IntKey. Read and write errors raise; the input stays as it was.
  void Scramble();
  void Unscramble();

  // The same scrambling in memory, with Password and IntKey: Data with the
  // header in front. Nothing touches a file, so a secret never lies on disk
  // unscrambled.
  std::string ScrambleBytes(const std::string& Data) const;
  // Data without its header; false, leaving Plain empty, when the header does
  // not match Password and IntKey (or is missing).
  bool UnscrambleBytes(const std::string& Data, std::string& Plain) const;

 private:
  void Run(bool Unscrambling);
  void ShowMessage(const AnsiString& Text);
  bool WarningYesNo(const AnsiString& Text);

  AnsiString infile_, outfile_, password_;
  int32_t intKey_ = 17062003;
  ICryptFileDialogs* dialogs_ = nullptr;
};
