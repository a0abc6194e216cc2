#include "CryptFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FileTransfer.h"
#include "FileUtils.h"
#include "Math.h"

namespace {

constexpr int BufferSize = 16384;
const char* const TempFileName = "___.~--";

uint32_t SeedOf(const AnsiString& password) {
  uint8_t b[4] = {};
  std::memcpy(b, password.data(), std::min<size_t>(password.size(), 4));
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The scrambling of one block, continuing the sequence of Random.
void ScrambleBlock(TRandom& Random, uint8_t* Data, size_t Count, bool Unscrambling) {
  for (size_t i = 0; i < Count; ++i)
    Data[i] =
        Unscrambling ? uint8_t(Data[i] - Random.Random(10)) : uint8_t(Data[i] + Random.Random(10));
}

// Closes its handle when the run ends, however it ends.
class TFileHandle {
 public:
  explicit TFileHandle(THandle h) : h_(h) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Close(); }
  THandle Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Valid()) FileClose(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  THandle h_;
};

AnsiString ProgramTitle() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ChangeFileExt(ExtractFileName(path), "");
}

}  // namespace

TCryptFile::TCryptFile(TComponent* AOwner) : TComponent(AOwner) {}

void TCryptFile::SetPassword(const AnsiString& Value) {
  if (Value.size() > 4)
    ShowMessage("Max. length 4 characters");
  else
    password_ = Value;
}

void TCryptFile::SetIntKey(int32_t Value) {
  if (Value == 0)
    ShowMessage("Value not allowed");
  else
    intKey_ = Value;
}

void TCryptFile::Scramble() { Run(false); }

void TCryptFile::Unscramble() { Run(true); }

void TCryptFile::Run(bool Unscrambling) {
  // Another spelling of the same file counts as the same file: opening it as a
  // separate target would empty the input before it is read.
  bool sameFile = IsSameFile(infile_, outfile_);
  if (sameFile) {
    outfile_ = ExtractFilePath(outfile_) + TempFileName;
  } else if (FileExists(outfile_) &&
             !WarningYesNo("The target file : " + ExtractFileName(outfile_) + "\r" +
                           "already exists." + "\r" + "Any data will be lost." + "\r\r" +
                           "Proceed ?")) {
    return;
  }

  uint32_t seed = SeedOf(password_);
  // A generator of its own with the run-time library's sequence: the program-wide
  // one would be shifted by, and shift, everyone else's draws.
  TRandom random(seed);
  TFileHandle in(FileOpen(infile_, fmOpenRead | fmShareDenyWrite));
  if (!in.Valid()) {
    AnsiString reason = SysErrorMessage(GetLastError());
    throw EFOpenError(SFOpenError, {ExpandFileName(infile_), reason});
  }
  // Created or truncated: no tail of an older, longer file may survive.
  TFileHandle out(FileCreate(outfile_));
  if (!out.Valid()) {
    AnsiString reason = SysErrorMessage(GetLastError());
    throw EFCreateError(SFCreateError, {ExpandFileName(outfile_), reason});
  }

  bool matched = true;
  try {
    std::vector<uint8_t> buffer(BufferSize);
    if (Unscrambling) {
      uint32_t header = 0;
      int got = FileRead(in.Get(), &header, 4);
      if (got < 0) throw EReadError(SReadError);
      matched = got == 4 && header - uint32_t(intKey_) == seed;
    } else {
      uint32_t header = seed + uint32_t(intKey_);
      if (FileWrite(out.Get(), &header, 4) != 4) throw EWriteError(SWriteError);
    }
    while (matched) {
      int got = FileRead(in.Get(), buffer.data(), BufferSize);
      if (got < 0) throw EReadError(SReadError);
      if (got == 0) break;
      ScrambleBlock(random, buffer.data(), size_t(got), Unscrambling);
      if (FileWrite(out.Get(), buffer.data(), got) != got) throw EWriteError(SWriteError);
    }
    in.Close();
    out.Close();
    if (sameFile && matched) ReplaceFileWith(outfile_, infile_);
  } catch (...) {
    // The input stays as it was; an incomplete output is not left behind.
    in.Close();
    out.Close();
    DeleteFile(outfile_);
    throw;
  }
  if (sameFile && !matched) DeleteFile(outfile_);
}

std::string TCryptFile::ScrambleBytes(const std::string& Data) const {
  uint32_t seed = SeedOf(password_);
  uint32_t header = seed + uint32_t(intKey_);
  std::string out(4 + Data.size(), '\0');
  std::memcpy(out.data(), &header, 4);
  std::memcpy(out.data() + 4, Data.data(), Data.size());
  TRandom random(seed);
  ScrambleBlock(random, reinterpret_cast<uint8_t*>(out.data() + 4), Data.size(), false);
  return out;
}

bool TCryptFile::UnscrambleBytes(const std::string& Data, std::string& Plain) const {
  Plain.clear();
  uint32_t seed = SeedOf(password_);
  uint32_t header = 0;
  if (Data.size() < 4) return false;
  std::memcpy(&header, Data.data(), 4);
  if (header - uint32_t(intKey_) != seed) return false;
  Plain = Data.substr(4);
  TRandom random(seed);
  ScrambleBlock(random, reinterpret_cast<uint8_t*>(Plain.data()), Plain.size(), true);
  return true;
}

void TCryptFile::ShowMessage(const AnsiString& Text) {
  if (dialogs_)
    dialogs_->ShowMessage(Text);
  else
    MessageBoxA(GetActiveWindow(), Text.c_str(), ProgramTitle().c_str(), MB_OK);
}

bool TCryptFile::WarningYesNo(const AnsiString& Text) {
  if (dialogs_) return dialogs_->WarningYesNo(Text);
  return MessageBoxA(GetActiveWindow(), Text.c_str(), "Warning", MB_ICONWARNING | MB_YESNO) ==
         IDYES;
}

// Infile, Outfile, Password and IntKey are stored with the form that holds the
// component; the writers' checks apply to stored values too.
const TPropTable& TCryptFile::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TCryptFile::Infile, &TCryptFile::SetInfile>("Infile"),
      Published<&TCryptFile::Outfile, &TCryptFile::SetOutfile>("Outfile"),
      Published<&TCryptFile::Password, &TCryptFile::SetPassword>("Password"),
      Published<&TCryptFile::IntKey, &TCryptFile::SetIntKey>("IntKey"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TCryptFile)
