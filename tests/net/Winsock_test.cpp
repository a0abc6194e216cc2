// The socket library binding, the resolvers, the error texts and the send chunk.
#include "Winsock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "SocketBuffer.h"
#include "SocketFixture.h"

namespace {

// Calls the socket layer's helpers directly with fixed inputs and compares results and exception
// texts: error texts, address and number parsing, loading of the library, the host, port and
// protocol resolvers, and the TBuffer send chunk. Tests that depend on whether the library is
// loaded use the WinsockTest fixture, which unloads it around each of them. Refusals are read
// through SocketMessageOf, which turns the raised exception into its message.
uint32_t Ip(int a, int b, int c, int d) {
  // Network byte order: the first part is the lowest byte in memory.
  uint8_t bytes[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
  uint32_t v;
  // Copying the bytes keeps their order in memory, so the value can be compared with s_addr
  // directly; on little-endian Windows Ip(127, 0, 0, 1) is 0x0100007F.
  std::memcpy(&v, bytes, 4);
  return v;
}

// Every test starts and ends without the library, so none sees another's binding.
class WinsockTest : public ::testing::Test {
 protected:
  // Drops a binding that tests outside this fixture may have left. UnloadWinsock also runs with
  // nothing loaded, as after a test that is refused before the library is needed, and has to
  // accept that.
  void SetUp() override { UnloadWinsock(); }
  void TearDown() override { UnloadWinsock(); }
};

}  // namespace

TEST(WinsockErrorText, EveryCodeOfTheTableAndOthers) {
  const std::vector<std::pair<int, const char*>> table = {
      {0, "No Error"},
      {10004, "Interrupted system call"},
      {10009, "Bad file number"},
      {10013, "Permission denied"},
      {10014, "Bad address"},
      {10022, "Invalid argument"},
      {10024, "Too many open files"},
      {10035, "Operation would block"},
      {10036, "Operation now in progress"},
      {10037, "Operation already in progress"},
      {10038, "Socket operation on non-socket"},
      {10039, "Destination address required"},
      {10040, "Message too long"},
      {10041, "Protocol wrong type for socket"},
      {10042, "Protocol not available"},
      {10043, "Protocol not supported"},
      {10044, "Socket type not supported"},
      {10045, "Operation not supported on socket"},
      {10046, "Protocol family not supported"},
      {10047, "Address family not supported by protocol family"},
      {10048, "Address already in use"},
      {10049, "Address not available"},
      {10050, "Network is down"},
      {10051, "Network is unreachable"},
      {10052, "Network dropped connection on reset"},
      {10053, "Connection aborted"},
      {10054, "Connection reset by peer"},
      {10055, "No buffer space available"},
      {10056, "Socket is already connected"},
      {10057, "Socket is not connected"},
      {10058, "Can't send after socket shutdown"},
      {10059, "Too many references: can't splice"},
      {10060, "Connection timed out"},
      {10061, "Connection refused"},
      {10062, "Too many levels of symbolic links"},
      {10063, "File name too long"},
      {10064, "Host is down"},
      {10065, "No route to host"},
      {10066, "Directory not empty"},
      {10067, "Too many processes"},
      {10068, "Too many users"},
      {10069, "Disc quota exceeded"},
      {10070, "Stale NFS file handle"},
      {10071, "Too many levels of remote in path"},
      {10091, "Network sub-system is unusable"},
      {10092, "WinSock DLL cannot support this application"},
      {10093, "WinSock not initialized"},
      {11001, "Host not found"},
      {11002, "Non-authoritative host not found"},
      {11003, "Non-recoverable error"},
      {11004, "No Data"},
      // Neighbours of the table's codes and other values are no socket errors.
      {-1, "Not a WinSock error"},
      {1, "Not a WinSock error"},
      {10000, "Not a WinSock error"},
      {10072, "Not a WinSock error"},
      {10090, "Not a WinSock error"},
      {10094, "Not a WinSock error"},
      {11000, "Not a WinSock error"},
      {11005, "Not a WinSock error"},
  };
  // The code is printed on failure because several rows share the text "Not a WinSock error",
  // which would not tell them apart.
  for (const auto& [code, text] : table) EXPECT_EQ(WinsockErrorText(code), text) << code;
}

TEST(SocketTextHelpers, DottedAddresses) {
  // Blanks are accepted around the address but not inside it. There must be exactly four parts,
  // none empty and none above 255, and a part too long for a 32-bit int is refused as well.
  const std::vector<std::pair<const char*, bool>> table = {
      {"127.0.0.1", true},  {"255.255.255.255", true},
      {"0.0.0.0", true},    {"  10.1.2.3  ", true},
      {"256.1.1.1", false}, {"1.2.3.256", false},
      {"1.2.3", false},     {"1.2.3.4.5", false},
      {".1.2.3", false},    {"1..2.3", false},
      {"1.2.3.", false},    {"1.2.3.4x", false},
      {"1.2.3.4 x", false}, {"localhost", false},
      {"", false},          {"99999999999.1.1.1", false},
  };
  for (const auto& [text, dotted] : table) EXPECT_EQ(IsDottedIPv4(text), dotted) << text;
}

// Leading blanks are skipped. A minus sign counts as a non-digit, so "-5" stops before its first
// digit and gives 0, and a number too large for an int is held at INT_MAX.
TEST(SocketTextHelpers, ParseDecimalStopsAtTheFirstNonDigitAndNeverWraps) {
  EXPECT_EQ(ParseDecimal("  42abc"), 42);
  EXPECT_EQ(ParseDecimal("80"), 80);
  EXPECT_EQ(ParseDecimal("-5"), 0);
  EXPECT_EQ(ParseDecimal(""), 0);
  EXPECT_EQ(ParseDecimal("99999999999999999999999"), INT_MAX);
}

TEST_F(WinsockTest, LoadedOnFirstUseUnloadedAndLoadedAgain) {
  ASSERT_EQ(WinsockLibrary(), nullptr);
  EXPECT_EQ(WinsockEntry(""), nullptr);  // only loads
  HMODULE first = WinsockLibrary();
  ASSERT_NE(first, nullptr);
  FARPROC send = WinsockEntry("send");
  EXPECT_EQ(send, GetProcAddress(first, "send"));

  // Raises the count without opening a socket, so the check below shows that the unload itself
  // resets it to 0.
  AddLiveSocket();
  UnloadWinsock();
  EXPECT_EQ(WinsockLibrary(), nullptr);
  EXPECT_EQ(LiveSocketCount(), 0);

  // A wrapper binds again after the unload, and the library works.
  EXPECT_EQ(WSock::htons(0x1234), 0x3412);
  EXPECT_NE(WinsockLibrary(), nullptr);
  EXPECT_EQ(KSocketResolveHost("127.0.0.1"), Ip(127, 0, 0, 1));
}

TEST_F(WinsockTest, AnEntryPointTheLibraryLacksIsRefusedByName) {
  // 127 is the Windows error for a procedure that was not found, so the message must carry the
  // code left by the failed lookup.
  EXPECT_EQ(SocketMessageOf([] { WinsockEntry("NoSuchEntry"); }),
            "Procedure NoSuchEntry not found in wsock32.dll Error #127");
  EXPECT_NE(WinsockLibrary(), nullptr);  // the library stays loaded
}

TEST_F(WinsockTest, ResolveHost) {
  EXPECT_EQ(KSocketResolveHost("127.0.0.1"), Ip(127, 0, 0, 1));
  EXPECT_EQ(KSocketResolveHost("  10.1.2.3 "), Ip(10, 1, 2, 3));
  // This address has the same bits as INADDR_NONE, the value inet_addr returns on failure, so it
  // must be told apart from an invalid address.
  EXPECT_EQ(KSocketResolveHost("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(KSocketResolveHost("localhost"), Ip(127, 0, 0, 1));
  EXPECT_EQ(SocketMessageOf([] { KSocketResolveHost(""); }),
            "KSocketResolveHost: '' Invalid Hostname.");
}

TEST_F(WinsockTest, AnOverlongHostIsRefusedBeforeAnyNetworkCall) {
  std::string host(257, 'a');
  EXPECT_EQ(SocketMessageOf([&] { KSocketResolveHost(host); }),
            "KSocketResolveHost: '" + host + "' Invalid Hostname.");
  // The fixture unloaded the library before the test, so a null handle here proves that the length
  // was checked before anything was loaded.
  EXPECT_EQ(WinsockLibrary(), nullptr);
}

TEST_F(WinsockTest, ResolvePort) {
  // Digits at the start are enough for a number, so "8080abc" gives 8080; "http" has none and is
  // looked up as a service name. 0 and 65535 are the two ends of the range.
  const std::vector<std::pair<const char*, int>> good = {
      {"80", 80}, {"8080abc", 8080}, {"0", 0}, {"65535", 65535}, {"http", 80}};
  for (const auto& [text, port] : good) EXPECT_EQ(KSocketResolvePort(text, "tcp"), port) << text;

  // In the last two rows the port is valid, so the refusal can come from the protocol alone. The
  // 31 nines are one character shorter than the row of 32 ones and still refused, as their value
  // is out of range.
  const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
      {"", "tcp", "KSocketResolvePort: Invalid Port."},
      {std::string(32, '1'), "tcp", "KSocketResolvePort: Invalid Port."},
      // Numbers beyond 16 bits are refused instead of wrapping (70000 would be 4464).
      {"70000", "tcp", "KSocketResolvePort: Invalid Port."},
      {"65536", "tcp", "KSocketResolvePort: Invalid Port."},
      {std::string(31, '9'), "tcp", "KSocketResolvePort: Invalid Port."},
      {"80", "", "KSocketResolvePort: Invalid Proto."},
      {"80", std::string(32, 't'), "KSocketResolvePort: Invalid Proto."},
  };
  for (const auto& [port, proto, message] : refused)
    EXPECT_EQ(SocketMessageOf([&] { KSocketResolvePort(port, proto); }), message) << port;

  // Compares the start of the message and leaves the error number open, since it comes from the
  // system's lookup. On failure the whole message is printed.
  std::string unknown = SocketMessageOf([] { KSocketResolvePort("nosuchservice", "tcp"); });
  EXPECT_EQ(unknown.rfind("KSocketResolvePort: Cannot convert port 'nosuchservice', Error #", 0),
            0u)
      << unknown;
}

TEST_F(WinsockTest, ResolveProto) {
  EXPECT_EQ(KSocketResolveProto("tcp"), 6);
  EXPECT_EQ(KSocketResolveProto(" udp "), 17);
  EXPECT_EQ(KSocketResolveProto("6"), 6);
  // The highest value that fits in 8 bits is still accepted; 262 further down would turn into 6 if
  // its upper bits were cut off (262 - 256).
  EXPECT_EQ(KSocketResolveProto("255"), 255);
  EXPECT_EQ(SocketMessageOf([] { KSocketResolveProto(""); }),
            "KSocketResolveProto: Invalid Protocol.");
  EXPECT_EQ(SocketMessageOf([] { KSocketResolveProto(std::string(32, 'x')); }),
            "KSocketResolveProto: Invalid Protocol.");
  // Protocol numbers are 8 bits: 262 is not protocol 6.
  EXPECT_EQ(SocketMessageOf([] { KSocketResolveProto("262"); }),
            "KSocketResolveProto: Invalid Protocol.");
  std::string unknown = SocketMessageOf([] { KSocketResolveProto("nosuchproto"); });
  EXPECT_EQ(unknown.rfind("KSocketResolveProto: Cannot convert protocol 'nosuchproto', Error #", 0),
            0u)
      << unknown;
}

TEST_F(WinsockTest, CopyHostAddressesAppendsEveryAddressInOrder) {
  in_addr a{}, b{};
  a.s_addr = Ip(127, 0, 0, 1);
  b.s_addr = Ip(10, 20, 30, 40);
  // A hostent lists pointers to raw addresses of h_length bytes and ends with a null pointer,
  // which is what stops the copying.
  char* list[] = {reinterpret_cast<char*>(&a), reinterpret_cast<char*>(&b), nullptr};
  hostent entry{};
  entry.h_addrtype = AF_INET;
  entry.h_length = 4;
  entry.h_addr_list = list;
  TStringList* lines = Create<TStringList>();
  // A line that is there beforehand shows that the addresses are appended and the list is not
  // cleared.
  lines->Add("kept");
  CopyHostAddresses(&entry, lines);
  EXPECT_EQ(lines->Text(), "kept\r\n127.0.0.1\r\n10.20.30.40\r\n");
  lines->Free();
}

// ---------------------------------------------------------------------------
// TBuffer

TEST(SendChunk, FillsDrainsAndIsReusedFromItsStart) {
  // The chunk is filled and read from front to back, not as a ring: 6 bytes and 2 of the next 5
  // fill the 8, and space that was read comes back when the last unread byte is consumed.
  TBuffer* chunk = Create<TBuffer>(8);
  EXPECT_EQ(chunk->Capacity(), 8);
  EXPECT_EQ(chunk->Append("abcdef", 6), 6);
  EXPECT_EQ(chunk->Append("ghijk", 5), 2);  // only what fits
  EXPECT_EQ(chunk->Append("x", 1), 0);      // full
  int len = 0;
  // PeekData sets len to the unread count and moves nothing; Consume is what advances the read
  // position.
  const uint8_t* data = chunk->PeekData(len);
  ASSERT_EQ(len, 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), "abcdefgh");

  EXPECT_EQ(chunk->Consume(3), 3);
  data = chunk->PeekData(len);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), "defgh");
  EXPECT_EQ(chunk->Append("x", 1), 0);  // still full: the read bytes are not free yet

  EXPECT_EQ(chunk->Consume(100), 5);  // no more than is unread
  // With nothing unread the pointer is null and the length 0, so a caller has to check before
  // using the data.
  EXPECT_EQ(chunk->PeekData(len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(chunk->Consume(1), 0);
  // Drained, the whole capacity is free again.
  EXPECT_EQ(chunk->Append("12345678", 8), 8);
  chunk->Free();
}

TEST(SendChunk, CapacityChanges) {
  TBuffer* chunk = Create<TBuffer>(0);
  // A capacity of 0 selects the default of 1514, and a negative one below leads to the same size.
  EXPECT_EQ(chunk->Capacity(), 1514);
  chunk->SetCapacity(-3);
  EXPECT_EQ(chunk->Capacity(), 1514);
  chunk->SetCapacity(16);
  ASSERT_EQ(chunk->Append("0123456789", 10), 10);
  // Two of the ten written bytes are now read, so the checks below expect the eight from "2" to
  // "9".
  chunk->Consume(2);
  // Growing keeps the written bytes and the read position.
  chunk->SetCapacity(32);
  int len = 0;
  const uint8_t* data = chunk->PeekData(len);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), "23456789");
  // Below the written count the block is held at that count: nothing is lost or overrun.
  chunk->SetCapacity(4);
  // The limit is the 10 bytes written, not the 8 unread, because the two consumed ones still take
  // up room at the front. The block is therefore full, and the Append below gets 0.
  EXPECT_EQ(chunk->Capacity(), 10);
  data = chunk->PeekData(len);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), "23456789");
  EXPECT_EQ(chunk->Append("x", 1), 0);
  chunk->Free();
}
