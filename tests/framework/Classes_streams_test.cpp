#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Classes.h"
#include "ScratchFolder.h"

namespace {

// Each test gets its own folder under the system's temporary folder.
class StreamFiles : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_ / name; }
  ScratchFolder dir_;
};

int64_t RoundUp(int64_t Size) { return (Size + 0x1FFF) & ~int64_t{0x1FFF}; }

std::string ReadAll(TStream& s) {
  std::string r(static_cast<size_t>(s.Size() - s.Position()), '\0');
  s.ReadBuffer(r.data(), static_cast<int>(r.size()));
  return r;
}

TEST(MemoryStream, ReadBufferPastTheEndRaisesStreamReadError) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  EXPECT_EQ(m.Position(), 6);
  m.SetPosition(2);
  char buf[8] = {};
  m.ReadBuffer(buf, 4);
  EXPECT_STREQ(buf, "cdef");
  m.SetPosition(4);
  try {
    m.ReadBuffer(buf, 3);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(m.Read(buf, 3), 0);  // the position moved to the end with the short read
}

TEST(MemoryStream, SeekSizeAndTruncation) {
  TMemoryStream m;
  m.WriteBuffer("0123456789", 10);
  EXPECT_EQ(m.Seek(-3, soEnd), 7);
  EXPECT_EQ(m.Seek(1, soCurrent), 8);
  m.SetSize(4);  // truncation moves a position beyond the end back to it
  EXPECT_EQ(m.Size(), 4);
  EXPECT_EQ(m.Position(), 4);
  m.SetPosition(6);  // writing past the end fills the gap
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Size(), 7);
  EXPECT_EQ(std::memcmp(m.Memory(), "0123", 4), 0);
  EXPECT_EQ(static_cast<char*>(m.Memory())[6], 'x');
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(MemoryStream, LoadSaveAndCopyFrom) {
  TStringStream source("hello world");
  source.SetPosition(6);
  TMemoryStream m;
  m.LoadFromStream(&source);  // all of it, from its start
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Position(), 0);
  TStringStream out;
  m.SaveToStream(&out);
  EXPECT_EQ(out.DataString(), "hello world");

  TMemoryStream copy;
  source.SetPosition(6);
  EXPECT_EQ(copy.CopyFrom(&source, 3), 3);
  EXPECT_EQ(source.Position(), 9);
  EXPECT_EQ(copy.CopyFrom(&source, 0), 11);  // 0: everything from the start
  copy.SetPosition(0);
  EXPECT_EQ(ReadAll(copy), "worhello world");
  source.SetPosition(9);
  EXPECT_THROW(copy.CopyFrom(&source, 5), EReadError);
}

// A stream that moves at most a few bytes per call, as a failing device does.
class TShortStream : public TStream {
  KL_CLASS(TShortStream, TStream)
 public:
  int Read(void* Buffer, int Count) override {
    int n = std::min(Count, 2);
    std::memset(Buffer, 'r', n);
    return n;
  }
  int Write(const void*, int Count) override { return std::min(Count, 2); }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(MemoryStream, PositionsNearThe64BitLimitNeverWriteOutsideTheBlock) {
  TMemoryStream s;
  s.WriteBuffer("abcd", 4);
  const int64_t positions[] = {INT64_MAX, INT64_MAX - 2, INT64_MAX - 0x2000, int64_t{1} << 62};
  for (int64_t pos : positions) {
    SCOPED_TRACE(pos);
    s.SetPosition(pos);
    EXPECT_EQ(s.Position(), pos);
    // Either nothing is written or the stream raises; it never writes at the wrapped address.
    int written = 0;
    try {
      written = s.Write("xyz", 3);
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), "Out of memory while expanding memory stream");
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(s.Size(), 4);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 4), "abcd");
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
  }
  // A seek past the range answers -1 and leaves the position.
  s.SetPosition(INT64_MAX);
  EXPECT_EQ(s.Seek(1, soCurrent), -1);
  EXPECT_EQ(s.Seek(INT64_MAX, soEnd), -1);
  EXPECT_EQ(s.Position(), INT64_MAX);
  s.SetPosition(-1);
  EXPECT_EQ(s.Seek(INT64_MIN, soCurrent), -1);
  // A size no block can hold raises before anything changes.
  for (int64_t size : {INT64_MAX, INT64_MAX - 1}) {
    EXPECT_THROW(s.SetSize(size), EStreamError);
    EXPECT_EQ(s.Size(), 4);
  }
}

// A memory stream that counts the changes of its capacity: each one moves
// the whole block.
class TCapacityCountingStream : public TMemoryStream {
  KL_CLASS(TCapacityCountingStream, TMemoryStream)
 public:
  int changes = 0;
  void SetCapacity(int64_t NewCapacity) override {
    if (NewCapacity != Capacity()) ++changes;
    TMemoryStream::SetCapacity(NewCapacity);
  }
};

TEST(MemoryStream, ManySmallWritesMoveTheBlockAFewTimesOnly) {
  // 16 MB in pieces of 40 bytes (an item of a stored tree): a capacity grown
  // 8 KB at a time would change 2,048 times, each copying all written so far.
  const int kPieces = 400000;
  const char piece[40] = "an item's text, its state and its count";
  TCapacityCountingStream s;
  for (int i = 0; i < kPieces; ++i) s.WriteBuffer(piece, sizeof piece);
  EXPECT_EQ(s.Size(), int64_t{kPieces} * 40);
  EXPECT_LE(s.changes, 30);
  EXPECT_LE(s.Capacity(), s.Size() * 2);
  EXPECT_EQ(std::memcmp(static_cast<char*>(s.Memory()) + s.Size() - 40, piece, 40), 0);
  // Growing the size step by step moves it as seldom.
  TCapacityCountingStream sized;
  for (int i = 1; i <= kPieces; ++i) sized.SetSize(int64_t{i} * 40);
  EXPECT_LE(sized.changes, 30);
  // A truncation far below the capacity gives memory back; the size read
  // back from a stream takes just its own 8 KB steps.
  s.SetSize(100);
  EXPECT_EQ(s.Capacity(), 0x2000);
  TMemoryStream loaded;
  loaded.LoadFromStream(&sized);
  EXPECT_EQ(loaded.Capacity(), RoundUp(sized.Size()));
}

TEST(MemoryStream, WritesAndTruncationsInTurnMoveTheBlockAFewTimesOnly) {
  // 17 bytes written, the last taken back, a million times: 16 MB. A block
  // given back at every truncation and grown again at the next write moves
  // all it holds about twice every 512 steps.
  const int kSteps = 1000000;
  const char piece[18] = "0123456789abcdef!";
  TCapacityCountingStream s;
  for (int i = 0; i < kSteps; ++i) {
    s.WriteBuffer(piece, 17);
    s.SetSize(s.Size() - 1);
  }
  ASSERT_EQ(s.Size(), int64_t{kSteps} * 16);
  EXPECT_LE(s.changes, 30);
  EXPECT_LE(s.Capacity(), s.Size() * 2);
  const char* data = static_cast<const char*>(s.Memory());
  for (int64_t at : {int64_t{0}, s.Size() / 2, s.Size() - 16})
    EXPECT_EQ(std::string(data + at, 16), "0123456789abcdef") << at;
  // The position stayed at the end: the next write appends.
  s.WriteBuffer("x", 1);
  EXPECT_EQ(s.Size(), int64_t{kSteps} * 16 + 1);
  // A size just above half the capacity keeps the block; below half, the
  // memory goes back.
  const int64_t capacity = s.Capacity();
  const int changes = s.changes;
  s.SetSize(capacity / 2 + 1);
  EXPECT_EQ(s.Capacity(), capacity);
  EXPECT_EQ(s.changes, changes);
  const int64_t kept = capacity / 2 / 16 * 16 - 0x4000;
  s.SetSize(kept);
  EXPECT_EQ(s.Capacity(), RoundUp(kept));
  data = static_cast<const char*>(s.Memory());
  for (int64_t at : {int64_t{0}, kept - 16})
    EXPECT_EQ(std::string(data + at, 16), "0123456789abcdef") << at;
}

TEST(MemoryStream, ACapacitySetExplicitlyIsExact) {
  TCapacityCountingStream s;
  s.SetCapacity(1000);
  EXPECT_EQ(s.Capacity(), 1000);
  std::string text(1000, 'k');
  s.WriteBuffer(text.data(), 1000);
  EXPECT_EQ(s.Capacity(), 1000) << "what fits moves nothing";
  EXPECT_EQ(s.changes, 1);
  s.WriteBuffer("x", 1);
  EXPECT_GT(s.Capacity(), 1000);
  s.SetCapacity(1001);
  EXPECT_EQ(s.Capacity(), 1001);
  s.SetPosition(0);
  EXPECT_EQ(ReadAll(s), text + "x");
}

TEST(MemoryStream, ACapacityBelowTheSizeMovesThePositionToTheNewEnd) {
  TCapacityCountingStream s;
  std::string text(100, 'a');
  s.WriteBuffer(text.data(), 100);
  s.SetCapacity(10);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 10);
  s.WriteBuffer("xyz", 3);
  EXPECT_EQ(s.Size(), 13);
  s.SetPosition(0);
  EXPECT_EQ(ReadAll(s), std::string(10, 'a') + "xyz");
  // A position within the kept part stays where it was.
  s.SetPosition(4);
  s.SetCapacity(8);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Size(), 8);
}

TEST(Stream, ShortTransfersRaiseTheExactTexts) {
  TShortStream s;
  char buf[4];
  s.ReadBuffer(buf, 2);
  s.WriteBuffer(buf, 0);
  try {
    s.ReadBuffer(buf, 3);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  try {
    s.WriteBuffer(buf, 4);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
  // Both are filer errors, which are stream errors.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EStreamError);
}

TEST(StringStream, ReadWriteAndSize) {
  TStringStream s("abc");
  s.Seek(0, soEnd);
  s.WriteString("def");
  s.SetPosition(1);
  EXPECT_EQ(s.ReadString(3), "bcd");
  s.SetPosition(2);
  s.WriteString("Z");  // writing ends the string after what was written
  EXPECT_EQ(s.DataString(), "abZ");
  s.SetSize(1);
  EXPECT_EQ(s.DataString(), "a");
  EXPECT_EQ(s.Position(), 1);
}

TEST(CustomMemoryStream, ReadsInPlaceAndDoesNotWrite) {
  char data[] = "fixed";
  TCustomMemoryStream s;
  s.SetPointer(data, 5);
  EXPECT_EQ(s.Write("xx", 2), 0);
  EXPECT_EQ(ReadAll(s), "fixed");
}

TEST_F(StreamFiles, CreateReplacesAnExistingFile) {
  std::string name = Path("data.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("0123456789", 10);
  }
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("ab", 2);
  }
  TFileStream f(name, fmOpenRead);
  EXPECT_EQ(f.Size(), 2);
  EXPECT_EQ(ReadAll(f), "ab");
  EXPECT_NE(f.Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(f.FileName(), name);
}

TEST_F(StreamFiles, DenyAllOpenMakesASecondOpenFail) {
  std::string name = Path("locked.bin");
  { TFileStream(name, fmCreate).WriteBuffer("x", 1); }
  {
    TFileStream first(name, fmOpenReadWrite | fmShareExclusive);
    try {
      TFileStream second(name, fmOpenRead | fmShareDenyNone);
      FAIL();
    } catch (const EFOpenError& e) {
      EXPECT_NE(e.Message().find("Cannot open file"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("locked.bin"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
  }
  // Shared readers may open it together; a writer is refused by a deny-write reader.
  TFileStream r1(name, fmOpenRead | fmShareDenyNone);
  TFileStream r2(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
  EXPECT_THROW(TFileStream(Path("missing.bin"), fmOpenRead), EFOpenError);
}

TEST_F(StreamFiles, AModeWithoutSharingKeepsTheFileToItself) {
  std::string name = Path("compat.bin");
  { TFileStream(name, fmCreate).WriteBuffer("x", 1); }
  TFileStream only(name, fmOpenRead);
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST_F(StreamFiles, SizeTruncatesAFile) {
  std::string name = Path("t.bin");
  TFileStream f(name, fmCreate);
  f.WriteBuffer("0123456789", 10);
  f.SetSize(3);
  EXPECT_EQ(f.Size(), 3);
  f.SetPosition(0);
  EXPECT_EQ(ReadAll(f), "012");
}

TEST_F(StreamFiles, StringListFileRoundTrip) {
  std::string name = Path("list.txt");
  TStringList a;
  a.SetText("one\ntwo\n\nfour");
  a.SaveToFile(name);
  TFileStream raw(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(ReadAll(raw), "one\r\ntwo\r\n\r\nfour\r\n");
  TStringList b;
  b.LoadFromFile(name);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_THROW(b.LoadFromFile(Path("none.txt")), EFOpenError);
}

TEST(ResourceStream, ReadsAModuleResourceAndReportsAMissingOne) {
  // The system library's version resource stands in for our own RCDATA.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  TResourceStream s(kernel, 1, RT_VERSION);
  EXPECT_GT(s.Size(), 0);
  EXPECT_EQ(s.Write("x", 1), 0);
  try {
    TResourceStream missing(kernel, "TXTWORDS");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource TXTWORDS not found");
  }
}

TEST(ResourceStream, FindsNamesWhateverOrderTheLinkerGaveThem) {
  // The linker sorts '_' before letters, the platform's search after them:
  // the build puts every program's names in the platform's order.
  for (const char* name : {"KX_NAMEDDATA", "KXNAMEDDATA", "KXZNAMEDDATA", "kxnameddata"}) {
    TResourceStream s(HInstance(), name);
    ASSERT_GT(s.Size(), 0) << name;
    AnsiString text(static_cast<const char*>(s.Memory()));
    EXPECT_EQ(text, std::string(name) == "KX_NAMEDDATA"   ? "under"
                    : std::string(name) == "KXZNAMEDDATA" ? "last"
                                                          : "plain")
        << name;
  }
  EXPECT_THROW(TResourceStream(HInstance(), "KXNAMED"), EResNotFound);
}

}  // namespace
