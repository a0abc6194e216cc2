/*
 * Checks TCryptFile's password scrambling, on files and in memory, against bytes computed
 * independently in the fixture. Each test gets a fresh component whose messages and questions go
 * to a recorder, then sets password, key, input and output before it calls Scramble or Unscramble.
 * The scrambled form is a four-byte header, password seed plus key, followed by the data shifted
 * byte by byte. An in-place run leaves its temporary name in the output property, so the tests set
 * the output again before a further run.
 */
#include "CryptFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Filer.h"
#include "TempFolder.h"

namespace {

// Keeps the texts the component would show and answers its questions with Answer, so no test waits
// for a user. An empty list then proves that nothing was shown or asked.
class TRecordingDialogs : public ICryptFileDialogs {
 public:
  void ShowMessage(const AnsiString& Text) override { Messages.push_back(Text); }
  bool WarningYesNo(const AnsiString& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  std::vector<AnsiString> Messages, Questions;
  bool Answer = true;
};

class CryptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crypt.reset(Create<TCryptFile>(nullptr));
    crypt->SetDialogs(&dialogs);
  }
  // release() gives up the pointer first, so the object is destroyed once, through Free, and not
  // again by the unique_ptr. This runs before the fixture's members are destroyed, so dialogs,
  // which the component holds by address, outlives it.
  void TearDown() override { crypt.release()->Free(); }

  // What the scrambled file must hold: the header, then each byte plus the next
  // number of the run-time library's sequence from the seed.
  static TBytes Expected(const TBytes& plain, uint32_t seed, uint32_t key) {
    TBytes out(4);
    // The sum wraps at 32 bits. The password g;7q read as a little-endian number is the seed
    // 0x71373B67; with key 97226583 (0x05CB8F57) the header is 0x7702CABE.
    uint32_t header = seed + key;
    std::memcpy(out.data(), &header, 4);
    uint32_t state = seed;
    for (uint8_t b : plain) {
      // The state steps before its first use and wraps at 32 bits; the high half of state * 10 is
      // a number from 0 to 9. From seed 0 the first two states are 1 and 134775814, and both add
      // 0.
      state = state * 134775813u + 1;
      out.push_back(uint8_t(b + uint8_t((uint64_t(state) * 10) >> 32)));
    }
    return out;
  }

  TTempFolder dir;
  TRecordingDialogs dialogs;
  std::unique_ptr<TCryptFile> crypt;
};

TEST_F(CryptFileTest, Defaults) {
  EXPECT_EQ(17062003, crypt->IntKey());
  EXPECT_EQ("", crypt->Password());
}

TEST_F(CryptFileTest, StoredPropertiesComeBackFromTheFormStream) {
  crypt->SetPassword("g;7q");
  crypt->SetIntKey(97226583);
  crypt->SetInfile("C:\\keyloom\\clborr.dll");
  std::unique_ptr<TMemoryStream> stream(Create<TMemoryStream>());
  WriteComponentToStream(stream.get(), crypt.get());

  std::unique_ptr<TCryptFile> back(Create<TCryptFile>(nullptr));
  // Set before loading, so that a stored value refused by a setter would show up in Messages
  // below.
  back->SetDialogs(&dialogs);
  // Writing leaves the position at the end of the stream; reading has to start at the beginning.
  stream->SetPosition(0);
  ReadComponentFromStream(stream.get(), back.get());
  EXPECT_EQ("g;7q", back->Password());
  EXPECT_EQ(97226583, back->IntKey());
  EXPECT_EQ("C:\\keyloom\\clborr.dll", back->Infile());
  EXPECT_EQ("", back->Outfile());
  EXPECT_TRUE(dialogs.Messages.empty());
  back.release()->Free();
}

TEST_F(CryptFileTest, EmptyPasswordGoldenFile) {
  WriteBytes(dir / "in", {'K', 'e', 'y', 'l', 'o', 'o', 'm', 0x00, 0xFF});
  crypt->SetInfile(dir / "in");
  crypt->SetOutfile(dir / "out");
  crypt->Scramble();
  // An empty password is seed 0, so the header is the default key alone: 17062003 is 0x01045873,
  // low byte first. The shifts are 0, 0, 8, 2, 2, 6, 3, 1, 3; the last one wraps, 255 + 3 giving
  // 2.
  EXPECT_EQ(TBytes({0x73, 0x58, 0x04, 0x01, 75, 101, 129, 110, 113, 117, 112, 1, 2}),
            ReadBytes(dir / "out"));
  EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(CryptFileTest, RoundTripAddsFourBytes) {
  TBytes plain = Pattern(1000);
  WriteBytes(dir / "in", plain);
  crypt->SetPassword("g;7q");
  crypt->SetIntKey(97226583);
  crypt->SetInfile(dir / "in");
  crypt->SetOutfile(dir / "scrambled");
  crypt->Scramble();
  EXPECT_EQ(Expected(plain, 0x71373B67, 97226583), ReadBytes(dir / "scrambled"));
  crypt->SetInfile(dir / "scrambled");
  crypt->SetOutfile(dir / "back");
  crypt->Unscramble();
  EXPECT_EQ(plain, ReadBytes(dir / "back"));
}

TEST_F(CryptFileTest, LargeFilesUseOneContinuousSequence) {
  // Two blocks of 16384 bytes and a remainder: a sequence restarted from the seed at a block edge
  // would differ from the expected bytes there.
  TBytes plain = Pattern(16384 * 2 + 1000);
  WriteBytes(dir / "in", plain);
  crypt->SetPassword("ab");
  crypt->SetInfile(dir / "in");
  crypt->SetOutfile(dir / "out");
  crypt->Scramble();
  EXPECT_EQ(Expected(plain, 0x6261, 17062003), ReadBytes(dir / "out"));
}

TEST_F(CryptFileTest, RefusedValuesKeepTheOldOnes) {
  crypt->SetPassword("abcd");
  crypt->SetPassword("abcde");
  crypt->SetIntKey(5);
  crypt->SetIntKey(0);
  // A refused value raises nothing; it leaves a message and the previous value. Four characters is
  // the limit because they fill the 32-bit seed.
  EXPECT_EQ("abcd", crypt->Password());
  EXPECT_EQ(5, crypt->IntKey());
  EXPECT_EQ(std::vector<AnsiString>({"Max. length 4 characters", "Value not allowed"}),
            dialogs.Messages);
}

TEST_F(CryptFileTest, SameFileRoundTripInPlace) {
  TBytes plain = Pattern(20000);
  WriteBytes(dir / "pw.dll", plain);
  crypt->SetPassword("pw");
  crypt->SetInfile(dir / "pw.dll");
  crypt->SetOutfile(dir / "pw.dll");
  crypt->Scramble();
  // The run writes to this temporary name beside the input and then puts the result in the input's
  // place. The property keeps the temporary name afterwards.
  EXPECT_EQ(dir / "___.~--", crypt->Outfile());
  EXPECT_EQ(Expected(plain, 0x7770, 17062003), ReadBytes(dir / "pw.dll"));
  EXPECT_FALSE(Exists(dir / "___.~--"));

  // Another spelling of the same file is the same file too.
  crypt->SetOutfile(dir / "PW.DLL");
  crypt->Unscramble();
  EXPECT_EQ(plain, ReadBytes(dir / "pw.dll"));
  EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(CryptFileTest, WrongPasswordLeavesASameFileInputUntouched) {
  WriteBytes(dir / "db.pdb", Pattern(5000));
  crypt->SetPassword("abcd");
  crypt->SetInfile(dir / "db.pdb");
  crypt->SetOutfile(dir / "db.pdb");
  crypt->Scramble();
  TBytes scrambled = ReadBytes(dir / "db.pdb");

  // Both passwords give a header other than the stored one: abce changes the seed's top byte from
  // 0x64 to 0x65, and the empty one makes the seed 0.
  for (const char* password : {"abce", ""}) {
    crypt->SetPassword(password);
    crypt->SetOutfile(dir / "db.pdb");
    crypt->Unscramble();
    EXPECT_EQ(scrambled, ReadBytes(dir / "db.pdb"));
    EXPECT_FALSE(Exists(dir / "___.~--"));
  }
  // Three bytes cannot hold the four-byte header, so this input is refused like a wrong password
  // and stays as it is.
  WriteBytes(dir / "short", {1, 2, 3});
  crypt->SetInfile(dir / "short");
  crypt->SetOutfile(dir / "short");
  crypt->Unscramble();
  EXPECT_EQ(TBytes({1, 2, 3}), ReadBytes(dir / "short"));
}

TEST_F(CryptFileTest, ExistingTargetIsOverwrittenOnlyWhenTheUserAgrees) {
  WriteBytes(dir / "in", Pattern(100));
  WriteBytes(dir / "target.txt", Pattern(50000, false, 7));
  crypt->SetInfile(dir / "in");
  crypt->SetOutfile(dir / "target.txt");

  dialogs.Answer = false;
  crypt->Scramble();
  EXPECT_EQ(Pattern(50000, false, 7), ReadBytes(dir / "target.txt"));
  ASSERT_EQ(1u, dialogs.Questions.size());
  // The question names the file without its folder and separates its lines with a bare carriage
  // return.
  EXPECT_EQ("The target file : target.txt\ralready exists.\rAny data will be lost.\r\rProceed ?",
            dialogs.Questions[0]);

  dialogs.Answer = true;
  crypt->Scramble();
  // The old target was 50000 bytes and the new one is 104, so the comparison also catches a tail
  // left over from the old content.
  EXPECT_EQ(Expected(Pattern(100), 0, 17062003), ReadBytes(dir / "target.txt"));
}

TEST_F(CryptFileTest, FailuresKeepTheInputAndRaise) {
  crypt->SetInfile(dir / "missing");
  crypt->SetOutfile(dir / "out");
  // The missing input is found before the target is created, hence no output file is left behind.
  EXPECT_THROW(crypt->Scramble(), EFOpenError);
  EXPECT_FALSE(Exists(dir / "out"));

  // The temporary file of same-file mode is held by another program.
  TBytes plain = Pattern(40000);
  WriteBytes(dir / "in", plain);
  // Sharing for reading only makes the component's attempt to create the same file for writing
  // fail while this handle is open.
  HANDLE h = CreateFileA((dir / "___.~--").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  crypt->SetInfile(dir / "in");
  crypt->SetOutfile(dir / "in");
  EXPECT_THROW(crypt->Scramble(), EFCreateError);
  CloseHandle(h);
  EXPECT_EQ(plain, ReadBytes(dir / "in"));
}

}  // namespace

namespace {

// The in-memory pair gives the very bytes of the file operations, also across
// the file operations' buffer boundary, and refuses a foreign header.
TEST_F(CryptFileTest, InMemoryScramblingMatchesTheFileBytes) {
  crypt->SetPassword("g;7q");
  crypt->SetIntKey(97226583);
  // Size 0 yields the header alone, and 20000 is long enough to cross a buffer edge of the file
  // operations.
  for (size_t size : {size_t(0), size_t(9), size_t(20000)}) {
    TBytes plain = Pattern(size);
    WriteBytes(dir / "in", plain);
    crypt->SetInfile(dir / "in");
    crypt->SetOutfile(dir / "in");
    crypt->Scramble();
    TBytes onDisk = ReadBytes(dir / "in");
    std::string scrambled = crypt->ScrambleBytes(std::string(plain.begin(), plain.end()));
    EXPECT_EQ(onDisk, TBytes(scrambled.begin(), scrambled.end())) << size;
    std::string back;
    ASSERT_TRUE(crypt->UnscrambleBytes(scrambled, back)) << size;
    EXPECT_EQ(plain, TBytes(back.begin(), back.end())) << size;
  }
  // The initial text in back shows that a refusal clears the result instead of leaving the old
  // content.
  std::string scrambled = crypt->ScrambleBytes("secret\r\n"), back = "stale";
  crypt->SetPassword("abcd");
  EXPECT_FALSE(crypt->UnscrambleBytes(scrambled, back));
  EXPECT_EQ(back, "");
  crypt->SetPassword("g;7q");
  EXPECT_FALSE(crypt->UnscrambleBytes(scrambled.substr(0, 3), back));
  // The header alone is valid and stands for empty data, while three bytes of it are refused.
  EXPECT_TRUE(crypt->UnscrambleBytes(scrambled.substr(0, 4), back));
  EXPECT_EQ(back, "");
}

}  // namespace
