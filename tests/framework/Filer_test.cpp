/*
 * Checks the binary form in which components, their properties and single values are written to a
 * stream and read back. In the round trips a writer fills a memory stream, the bytes are compared
 * with a spelled-out string or read straight back, and a reader turns them into values again.
 * Other tests put damaged or too deeply nested streams together by hand and expect a particular
 * error message. Since expected bytes are written out in full, a change to a tag, a length field
 * or the order of stored properties shows up here as a failure.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StreamingFixtures.h"

namespace {

// A component that stores a string list and raw bytes as defined properties.
class TTestNotes : public TComponent {
  KL_CLASS(TTestNotes, TComponent)
 public:
  explicit TTestNotes(TComponent* AOwner) : TComponent(AOwner) {}

  // The last argument of each call says whether there is anything to store. An empty list or blob
  // therefore leaves no trace in the stream, not even the property name.
  void DefineProperties(TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineProperty("Strings", TReaderProc(this, &TTestNotes::ReadStrings),
                          TWriterProc(this, &TTestNotes::WriteStrings), !Lines.empty());
    Filer->DefineBinaryProperty("Data", TStreamProc(this, &TTestNotes::ReadBlob),
                                TStreamProc(this, &TTestNotes::WriteBlob), !Blob.empty());
  }

  std::vector<AnsiString> Lines;
  std::string Blob;

 private:
  // Clears first, so reading into an object that already holds lines replaces them instead of
  // appending. The list has no count in front; the loop runs until the end mark, which ReadListEnd
  // then consumes.
  void ReadStrings(TReader* Reader) {
    Lines.clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) Lines.push_back(Reader->ReadString());
    Reader->ReadListEnd();
  }
  void WriteStrings(TWriter* Writer) {
    Writer->WriteListBegin();
    for (const AnsiString& line : Lines) Writer->WriteString(line);
    Writer->WriteListEnd();
  }
  // Takes the size of the whole stream as the size of the blob, so the stream handed in must hold
  // the blob and nothing else. The string is sized before the read because ReadBuffer fills its
  // storage directly.
  void ReadBlob(TStream* Stream) {
    Blob.assign(static_cast<std::size_t>(Stream->Size()), '\0');
    Stream->ReadBuffer(Blob.data(), static_cast<int>(Blob.size()));
  }
  void WriteBlob(TStream* Stream) {
    Stream->WriteBuffer(Blob.data(), static_cast<int>(Blob.size()));
  }
};

// Collects the bytes while the writer is still alive, so the tests count on each value having
// reached the stream as soon as its write call returns.
std::string Written(const std::function<void(TWriter&)>& write) {
  TMemoryStream stream;
  TWriter writer(&stream);
  write(writer);
  return StreamBytes(stream);
}

// A reader over the given bytes.
class TBytes {
 public:
  explicit TBytes(const std::string& bytes) : stream_(bytes), reader_(&stream_) {}
  TReader& Reader() { return reader_; }
  TStream* Stream() { return &stream_; }

 private:
  // Must stay declared above reader_, which is given its address: members are built in order of
  // declaration and destroyed in reverse, so the stream outlives the reader.
  TStringStream stream_;
  TReader reader_;
};

// Gives the complete component stream: signature, class name, component name, properties, then
// children.
std::string Component(TComponent* c) {
  TMemoryStream stream;
  WriteComponentToStream(&stream, c);
  return StreamBytes(stream);
}

// Integers take the smallest width that holds them, low byte first. 200 does not fit a signed
// byte, so it becomes tag 03 with C8 00; 70000 is 11170 in hex and becomes tag 04 with 70 11 01
// 00. Currency is stored as a count of ten-thousandths: 1.5 is 15000, or 3A98 in hex, hence 98 3A
// and six zero bytes.
TEST(Filer, ValuesTakeTheirTagsAndReadBack) {
  // The two lengths lie on either side of what one length byte can hold: 255 is stored under tag
  // 06 with the byte FF, 256 under tag 0C with the four bytes 00 01 00 00.
  const std::string s255(255, 'a'), s256(256, 'b');
  struct Case {
    const char* what;
    std::function<void(TWriter&)> write;
    // Text holding zero bytes is built with an explicit length or count, because a string made
    // from a plain literal stops at the first zero.
    std::string bytes;
    std::function<void(TReader&)> check;
  } cases[] = {
      {"-1", [](TWriter& w) { w.WriteInteger(-1); }, std::string("\x02\xFF", 2),
       [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -1); }},
      {"200", [](TWriter& w) { w.WriteInteger(200); }, std::string("\x03\xC8\x00", 3),
       [](TReader& r) { EXPECT_EQ(r.ReadInteger(), 200); }},
      {"70000", [](TWriter& w) { w.WriteInteger(70000); }, std::string("\x04\x70\x11\x01\x00", 5),
       [](TReader& r) { EXPECT_EQ(r.ReadInteger(), 70000); }},
      {"5000000000", [](TWriter& w) { w.WriteInteger(5000000000LL); },
       std::string("\x13\x00\xF2\x05\x2A\x01\x00\x00\x00", 9),
       [](TReader& r) { EXPECT_EQ(r.ReadInt64(), 5000000000LL); }},
      {"255 characters", [&](TWriter& w) { w.WriteString(s255); }, "\x06\xFF" + s255,
       [&](TReader& r) { EXPECT_EQ(r.ReadString(), s255); }},
      {"256 characters", [&](TWriter& w) { w.WriteString(s256); },
       std::string("\x0C\x00\x01\x00\x00", 5) + s256,
       [&](TReader& r) { EXPECT_EQ(r.ReadString(), s256); }},
      {"wide string", [](TWriter& w) { w.WriteWideString(L"a\u20ac"); },
       std::string("\x12\x02\x00\x00\x00"
                   "a\x00\xAC\x20",
                   9),
       [](TReader& r) { EXPECT_EQ(r.ReadWideString(), L"a\u20ac"); }},
      {"true", [](TWriter& w) { w.WriteBoolean(true); }, "\x09",
       [](TReader& r) { EXPECT_TRUE(r.ReadBoolean()); }},
      {"false", [](TWriter& w) { w.WriteBoolean(false); }, "\x08",
       [](TReader& r) { EXPECT_FALSE(r.ReadBoolean()); }},
      {"set",
       [](TWriter& w) {
         // A set travels as the names of its members, each with a length byte, and an empty name
         // closes it. The type information supplies the names for the integer's bits.
         w.WriteSet(TTestOptions{toCaseInsensitive, toSoftNull}.ToInt(),
                    TypeInfoOf<TTestOptions>());
       },
       std::string("\x0B\x11") + "toCaseInsensitive" + "\x0A" + "toSoftNull" + std::string(1, '\0'),
       [](TReader& r) {
         EXPECT_EQ(r.ReadSet(TypeInfoOf<TTestOptions>()),
                   static_cast<int64_t>(TTestOptions{toCaseInsensitive, toSoftNull}.ToInt()));
       }},
      {"identifier", [](TWriter& w) { w.WriteIdent("tkdSome"); }, "\x07\x07tkdSome",
       [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "tkdSome"); }},
      {"nil", [](TWriter& w) { w.WriteIdent("nil"); }, "\x0D",
       [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "nil"); }},
      {"extended", [](TWriter& w) { w.WriteFloat(1.0); },
       std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 11),
       [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 1.0); }},
      {"single", [](TWriter& w) { w.WriteSingle(1.5f); }, std::string("\x0F\x00\x00\xC0\x3F", 5),
       [](TReader& r) { EXPECT_EQ(r.ReadSingle(), 1.5f); }},
      {"currency", [](TWriter& w) { w.WriteCurrency(Currency(1.5)); },
       std::string("\x10\x98\x3A\x00\x00\x00\x00\x00\x00", 9),
       [](TReader& r) { EXPECT_EQ(r.ReadCurrency(), Currency(1.5)); }},
      {"date", [](TWriter& w) { w.WriteDate(2.5); },
       std::string("\x11\x00\x00\x00\x00\x00\x00\x04\x40", 9),
       [](TReader& r) { EXPECT_EQ(r.ReadDate(), 2.5); }},
      {"one character", [](TWriter& w) { w.WriteChar('*'); }, "\x06\x01*",
       [](TReader& r) { EXPECT_EQ(r.ReadChar(), '*'); }},
      {"empty list",
       [](TWriter& w) {
         w.WriteListBegin();
         w.WriteListEnd();
       },
       std::string("\x01\x00", 2),
       [](TReader& r) {
         r.ReadListBegin();
         EXPECT_TRUE(r.EndOfList());
         r.ReadListEnd();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = Written(c.write);
    EXPECT_EQ(bytes, c.bytes);
    TBytes in(bytes);
    c.check(in.Reader());
    // Ending exactly at the last byte shows that the read took the whole value and nothing beyond
    // it. In a longer stream a wrong count would make the next value start in the wrong place.
    EXPECT_EQ(in.Stream()->Position(), static_cast<int64_t>(bytes.size()));
  }
  // Integers read as floating-point values too.
  TBytes in(Written([](TWriter& w) { w.WriteInteger(300); }));
  EXPECT_EQ(in.Reader().ReadFloat(), 300.0);
}

TEST(Filer, BadValuesFailToRead) {
  // Runs one read over a fresh reader and returns the text of the resulting EReadError, so each
  // line below pairs a few bytes with a message.
  auto reading = [](std::string bytes, std::function<void(TReader&)> read) {
    return MessageOf<EReadError>([&] {
      TBytes in(bytes);
      read(in.Reader());
    });
  };
  // A tag that is no value type.
  EXPECT_EQ(reading("\x14", [](TReader& r) { r.ReadValue(); }), "Stream read error");
  EXPECT_EQ(reading("\xFF", [](TReader& r) { r.NextValue(); }), "Stream read error");
  // An unknown tag counts as a damaged stream even when a particular type is asked for. The other
  // message is kept for tags that are known but do not suit the read.
  EXPECT_EQ(reading("\x14", [](TReader& r) { r.ReadInteger(); }), "Stream read error");
  EXPECT_EQ(reading("\x20", [](TReader& r) { r.SkipValue(); }), "Stream read error");
  // A value of another type than the one read.
  EXPECT_EQ(reading("\x06\x01x", [](TReader& r) { r.ReadInteger(); }), "Invalid property value");
  EXPECT_EQ(reading("\x02\x01", [](TReader& r) { r.ReadString(); }), "Invalid property value");
  // The string itself is well formed, but a character is read from a string of length one and this
  // one has two.
  EXPECT_EQ(reading("\x06\x02xy", [](TReader& r) { r.ReadChar(); }), "Invalid property value");
  // The literal is split because a, b and c are hex digits and would otherwise become part of the
  // escape before them. The name abc belongs to no member of the set type.
  EXPECT_EQ(reading("\x0B\x03"
                    "abc",
                    [](TReader& r) { r.ReadSet(TypeInfoOf<TTestOptions>()); }),
            "Invalid property value");
  // Streams that end early, also behind a damaged length.
  EXPECT_EQ(reading("\x06\x05xy", [](TReader& r) { r.ReadString(); }), "Stream read error");
  // The length bytes say 2147483647 characters and none follow. The failure has to be the ordinary
  // read error, not one from trying to set aside that much memory.
  EXPECT_EQ(reading(std::string("\x0C\xFF\xFF\xFF\x7F", 5), [](TReader& r) { r.ReadString(); }),
            "Stream read error");
  // The length is 1073741824 wide characters. At two bytes each that makes 2147483648 bytes, one
  // more than a signed 32-bit integer can hold, so a size computed in that type would overflow.
  EXPECT_EQ(reading(std::string("\x12\x00\x00\x00\x40", 5), [](TReader& r) { r.ReadWideString(); }),
            "Stream read error");
  EXPECT_EQ(reading("", [](TReader& r) { r.ReadValue(); }), "Stream read error");
  EXPECT_EQ(reading("TPF1", [](TReader& r) { r.ReadSignature(); }), "Invalid stream format");
}

TEST(Filer, VariantsReadBackWithTheirTypes) {
  Variant array = VarArrayOf({Variant(1), Variant("x"), VarArrayOf({Variant(2), Variant(3)})});
  struct Case {
    Variant value;
    // The type expected after reading, not necessarily the one put in. For integers it follows the
    // size of the value: 7 comes back as varSmallint, 100000 as varInteger and 5000000000 as
    // varInt64.
    TVarType type;
  } cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Variant(7), varSmallint},
      {Variant(100000), varInteger},
      {Variant(5000000000LL), varInt64},
      {Variant(2.5), varDouble},
      {Variant(1.5f), varSingle},
      {Variant(Currency(12.34)), varCurrency},
      {VarFromDateTime(45000.25), varDate},
      {Variant("text"), varString},
      {Variant(L"wide"), varOleStr},
      {Variant(true), varBoolean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TBytes in(Written([&](TWriter& w) { w.WriteVariant(c.value); }));
    Variant v = in.Reader().ReadVariant();
    EXPECT_EQ(VarType(v), c.type);
    if (c.type != varEmpty) {
      EXPECT_EQ(VarCompareValue(v, c.value), 0);
    }
  }
  TBytes in(Written([&](TWriter& w) { w.WriteVariant(array); }));
  Variant v = in.Reader().ReadVariant();
  ASSERT_TRUE(VarIsArray(v));
  // Indexes start at zero, so a high bound of 2 means all three elements came back. The last of
  // them is an array again, which shows that nesting survives too.
  EXPECT_EQ(VarArrayHighBound(v, 1), 2);
  EXPECT_EQ(v[1].AsString(), "x");
  ASSERT_TRUE(VarIsArray(v[2]));
  EXPECT_EQ(v[2][1].AsInteger(), 3);
}

TEST(Filer, SkipValuePassesOverEveryKind) {
  TTestPanel* panel = Create<TTestPanel>(nullptr);
  panel->Columns()->Add();
  std::string bytes = Written([&](TWriter& w) {
    w.WriteListBegin();
    // These four integers need one, two, four and eight bytes, so SkipValue meets each integer
    // width.
    w.WriteInteger(-5);
    w.WriteInteger(1000);
    w.WriteInteger(1 << 20);
    w.WriteInteger(1LL << 40);
    w.WriteFloat(3.5);
    w.WriteSingle(1);
    w.WriteCurrency(Currency(2));
    w.WriteDate(3);
    w.WriteString("short");
    w.WriteString(std::string(300, 'l'));
    w.WriteWideString(L"wide");
    w.WriteIdent("tkdAll");
    w.WriteBoolean(true);
    w.WriteIdent("nil");
    w.WriteSet(5, TypeInfoOf<TTestOptions>());
    w.WriteCollection(panel->Columns());
    w.WriteVariant(VarArrayOf({Variant(1), Variant("x")}));
    // Binary data is put together from its parts: the tag, a four-byte size, then that many raw
    // bytes.
    int32_t size = 3;
    w.WriteValue(vaBinary);
    w.Write(&size, sizeof size);
    w.Write("abc", size);
    w.WriteListEnd();
    // Placed behind the list as a marker. If a skip stopped too early or too late, reading would
    // be out of step and this 42 would not come back.
    w.WriteInteger(42);
  });
  TBytes in(bytes);
  TReader& r = in.Reader();
  r.ReadListBegin();
  int skipped = 0;
  while (!r.EndOfList()) {
    r.SkipValue();
    ++skipped;
  }
  r.ReadListEnd();
  // One count for each value written between the list marks: fourteen simple ones up to nil, then
  // the set, the collection, the variant array and the binary block. The array counts once,
  // although it holds two elements.
  EXPECT_EQ(skipped, 18);
  EXPECT_EQ(r.ReadInteger(), 42);
  panel->Free();
}

TEST(Filer, DefinedPropertiesRoundTrip) {
  TTestNotes* notes = Create<TTestNotes>(nullptr);
  notes->SetName("Notes");
  // Nothing to store: neither property is written.
  const std::string empty =
      std::string("TPF0\x0A") + "TTestNotes" + "\x05" + "Notes" + std::string(2, '\0');
  // The two zero bytes behind the name close two lists that are both empty: first the properties,
  // then the child components.
  EXPECT_EQ(Component(notes), empty);

  notes->Lines = {"one", "two"};
  // The zero in the middle shows that the blob is carried by length and not cut off like a C
  // string.
  notes->Blob = std::string("\x01\x00\x02", 3);
  const std::string stored =
      std::string("TPF0\x0A") + "TTestNotes" + "\x05" + "Notes" + "\x07" + "Strings" + "\x01" +
      "\x06\x03" + "one" + "\x06\x03" + "two" + std::string(1, '\0') + "\x04" + "Data" +
      std::string("\x0A\x03\x00\x00\x00\x01\x00\x02", 8) + std::string(2, '\0');
  // Property names have a length byte but no tag, while each line in the list is a tagged string.
  // Data carries tag 0A, the four-byte length 3 and then its bytes unchanged.
  EXPECT_EQ(Component(notes), stored);

  TTestNotes* copy = Create<TTestNotes>(nullptr);
  TStringStream in(stored);
  // With a target passed in, the stream is read into that object and the same pointer is returned,
  // so nothing has to be created for the root.
  EXPECT_EQ(ReadComponentFromStream(&in, copy), copy);
  EXPECT_EQ(copy->Name(), "Notes");
  EXPECT_EQ(copy->Lines, notes->Lines);
  EXPECT_EQ(copy->Blob, notes->Blob);
  EXPECT_EQ(in.Position(), static_cast<int64_t>(stored.size()));
  copy->Free();
  notes->Free();
}

// The filter envelope: a wrapper whose settings object stores an integer, a
// set, a one-character string and raw bytes.
TEST(Filer, WrapperEnvelopeGoldenBytes) {
  TTestWrapper* wrapper = Create<TTestWrapper>(nullptr);
  // Settings at their defaults write no property at all. The three zero bytes are the empty
  // component name, the end of the properties and the end of the children.
  EXPECT_EQ(Component(wrapper), std::string("TPF0\x0C") + "TTestWrapper" + std::string(3, '\0'));

  TTestCriteria* filter = wrapper->Filter();
  filter->SetMaxValueListCount(200);
  filter->SetOptions({toCaseInsensitive, toSoftNull});
  filter->SetPercentWildcard('*');
  filter->Data = "\x01\x02\x03";
  const std::string golden =
      std::string("TPF0\x0C") + "TTestWrapper" + std::string(1, '\0') +  //
      "\x18" + "Filter.MaxValueListCount" + std::string("\x03\xC8\x00", 3) + "\x0E" +
      "Filter.Options" + "\x0B\x11" + "toCaseInsensitive" + "\x0A" + "toSoftNull" +
      std::string(1, '\0') +  //
      "\x16" + "Filter.PercentWildcard" + "\x06\x01*" + "\x0F" + "Filter.Criteria" +
      std::string("\x0A\x03\x00\x00\x00\x01\x02\x03", 8) + std::string(2, '\0');
  // The settings object is not streamed as a child. Its properties appear on the wrapper under
  // dotted paths, and the length byte covers the whole path: Filter.MaxValueListCount has 24
  // characters, hence 18 in hex.
  EXPECT_EQ(Component(wrapper), golden);

  TTestWrapper* copy = Create<TTestWrapper>(nullptr);
  TStringStream in(golden);
  ReadComponentFromStream(&in, copy);
  EXPECT_TRUE(*copy->Filter() == *filter);
  // This property kept its default and is missing from the stream, so the copy must still have the
  // default from its own construction.
  EXPECT_EQ(copy->Filter()->UnderscoreWildcard(), '_');
  copy->Free();
  wrapper->Free();
}

TEST(Filer, ComponentTreeRoundTrip) {
  TRegistryScope scope;
  // Needed because the tree is read without a target: the root and both children are created from
  // the class name in the stream.
  RegisterClass(&TTestPanel::StaticClass());
  TTestPanel* form = Create<TTestPanel>(nullptr);
  form->SetName("Form");
  form->SetCaption("Main");
  form->SetHint(L"\u00e9t\u00e9");
  form->SetKind(tkdAll);
  form->SetVisible(false);
  form->SetRatio(0.5);
  form->SetValue(Variant("v"));
  form->SetTag(-3);
  static_cast<TTestColumn*>(form->Columns()->Add())->SetCaption("A");
  auto* wide = static_cast<TTestColumn*>(form->Columns()->Add());
  wide->SetCaption("B");
  wide->SetWidth(100);
  TTestPanel* left = Create<TTestPanel>(form);
  left->SetName("Left");
  TTestPanel* right = Create<TTestPanel>(form);
  right->SetName("Right");
  left->SetBuddy(right);  // named before Right is read
  // A reference up to the root, as a counterpart to the one above between siblings.
  right->SetBuddy(form);

  TMemoryStream stream;
  WriteComponentToStream(&stream, form);
  // Writing leaves the position at the end, so reading has to start from the beginning again.
  stream.SetPosition(0);
  TComponent* read = ReadComponentFromStream(&stream, nullptr);
  ASSERT_TRUE(Is<TTestPanel>(read));
  auto* copy = static_cast<TTestPanel*>(read);
  EXPECT_EQ(copy->Name(), "Form");
  EXPECT_EQ(copy->Caption(), "Main");
  EXPECT_EQ(copy->Hint(), L"\u00e9t\u00e9");
  EXPECT_EQ(copy->Kind(), tkdAll);
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->Ratio(), 0.5);
  EXPECT_EQ(copy->Value().AsString(), "v");
  EXPECT_EQ(copy->Tag(), -3);
  ASSERT_EQ(copy->Columns()->Count(), 2);
  // The first column's width was never set, so it must come back as the default 64, while the
  // second keeps its own 100.
  EXPECT_EQ(static_cast<TTestColumn*>(copy->Columns()->Items(0))->Width(), 64);
  EXPECT_EQ(static_cast<TTestColumn*>(copy->Columns()->Items(1))->Caption(), "B");
  EXPECT_EQ(static_cast<TTestColumn*>(copy->Columns()->Items(1))->Width(), 100);

  ASSERT_EQ(copy->ComponentCount(), 2);
  auto* copyLeft = static_cast<TTestPanel*>(copy->FindComponent("Left"));
  auto* copyRight = static_cast<TTestPanel*>(copy->FindComponent("Right"));
  ASSERT_TRUE(copyLeft && copyRight);
  EXPECT_EQ(copyLeft->Buddy(), copyRight);
  EXPECT_EQ(copyRight->Buddy(), copy);
  // Placed in their parent, then told Loaded once references were resolved.
  EXPECT_EQ(copy->Log, (std::vector<AnsiString>{"loaded"}));
  // The log entry for loading includes the buddy's name, so it proves that the reference was
  // already set when Loaded ran, even though Left comes before Right in the stream.
  EXPECT_EQ(copyLeft->Log, (std::vector<AnsiString>{"parent Form", "loaded buddy Right"}));
  EXPECT_EQ(copyRight->Log, (std::vector<AnsiString>{"parent Form", "loaded buddy Form"}));
  for (TComponent* c : {read, copy->Components(0), copy->Components(1)}) {
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
  // Writing the copy again must give the same bytes, which also covers stored properties that the
  // checks above do not look at.
  EXPECT_EQ(Component(copy), StreamBytes(stream));
  copy->Free();
  form->Free();
}

TEST(Filer, FailedReadsLeaveNoHalfLoadedComponents) {
  TRegistryScope scope;
  TTestPanel* form = Create<TTestPanel>(nullptr);
  form->SetName("Form");
  Create<TTestNotes>(form)->SetName("Notes");
  TMemoryStream stream;
  WriteComponentToStream(&stream, form);

  // Without the class in the registry nothing can be created by name.
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { ReadComponentFromStream(&stream, nullptr); }),
            "Class TTestPanel not found");

  // With the panel registered but not the notes class, reading gets past the root and fails in the
  // middle, at the child.
  RegisterClass(&TTestPanel::StaticClass());
  TTestPanel* target = Create<TTestPanel>(nullptr);
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { ReadComponentFromStream(&stream, target); }),
            "Class TTestNotes not found");
  // After the failure the caller's object must be usable again: no loading flags left on, no call
  // to Loaded, which would have added to the log, and no partly read child among its components.
  EXPECT_FALSE(target->ComponentState().Contains(csLoading));
  EXPECT_FALSE(target->ComponentState().Contains(csReading));
  EXPECT_TRUE(target->Log.empty());
  EXPECT_EQ(target->ComponentCount(), 0);
  target->Free();
  form->Free();
}

TEST(Filer, StoredCollectionReplacesTheItems) {
  TTestPanel* stored = Create<TTestPanel>(nullptr);
  std::string bytes = Component(stored);
  TTestPanel* panel = Create<TTestPanel>(nullptr);
  // The target starts with three columns and the stored panel has none. The count must drop to
  // zero, which would fail if stored items were added to those already there.
  for (int i = 0; i < 3; ++i) panel->Columns()->Add();
  TStringStream in(bytes);
  ReadComponentFromStream(&in, panel);
  EXPECT_EQ(panel->Columns()->Count(), 0);
  panel->Free();
  stored->Free();
}

TEST(Filer, PropertiesThatCannotBeRead) {
  // Builds a panel stream by hand around the given properties, so names and values can be stored
  // that a real panel would not write. The two list ends close the properties and the children.
  auto stream = [](const std::function<void(TWriter&)>& properties) {
    return Written([&](TWriter& w) {
      w.WriteSignature();
      w.WriteStr("TTestPanel");
      w.WriteStr("P");
      properties(w);
      w.WriteListEnd();
      w.WriteListEnd();
    });
  };
  auto reading = [](const std::string& bytes) {
    return MessageOf<EReadError>([&] {
      TTestPanel* panel = Create<TTestPanel>(nullptr);
      TStringStream in(bytes);
      try {
        ReadComponentFromStream(&in, panel);
      } catch (...) {
        // The panel is freed on both paths, and the exception is passed on unchanged so that
        // MessageOf can still catch it by type.
        panel->Free();
        throw;
      }
      panel->Free();
    });
  };
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("Width");
              w.WriteInteger(3);
            })),
            "Property Width does not exist");
  // Columns exists but has no such member; the message gives the full path, not just its last
  // part.
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("Columns.Nothing");
              w.WriteInteger(3);
            })),
            "Property Columns.Nothing does not exist");
  // A path can lead on through an object, but Caption is a string and has nothing below it, which
  // gives a message of its own.
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("Caption.Length");
              w.WriteInteger(3);
            })),
            "Invalid property path");
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("Kind");
              w.WriteIdent("tkdMany");
            })),
            "Invalid property value");
  // A Boolean needs its own tags; the integer 1 is not taken as true.
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("Visible");
              w.WriteInteger(1);
            })),
            "Invalid property value");
  EXPECT_EQ(reading(stream([](TWriter& w) {
              w.WriteStr("OnClick");
              w.WriteIdent("PanelClick");
            })),
            "Invalid property value");
}

}  // namespace

namespace {

// Values nested Depth levels deep, in each way a stream can nest.
std::string NestedLists(int depth) {
  // Depth 2 gives list, list, true, end, end: as many end marks as list tags, with one value in
  // the middle.
  return std::string(depth, char(vaList)) + char(vaTrue) + std::string(depth, char(vaNull));
}
std::string NestedCollections(int depth) {
  // A collection of one item whose one property is again a collection.
  std::string bytes;
  // Each level adds the collection tag, the start of an item, and the property name P with its
  // length byte 1. The value of P is the next level.
  for (int i = 0; i < depth; ++i) bytes += std::string{char(vaCollection), char(vaList), 1, 'P'};
  bytes += char(vaTrue);
  // Two marks for each level: one ends the item's properties, the other ends the collection.
  for (int i = 0; i < depth; ++i) bytes += std::string(2, char(vaNull));
  return bytes;
}
std::string NestedComponents(int depth) {
  std::string bytes(FilerSignature, 4);
  for (int i = 0; i < depth; ++i) {
    std::string name = "P" + std::to_string(i);
    // The 10 is the length of the class name. The mark at the end closes the empty property list,
    // so the next component starts where children are expected and becomes a child of this one.
    bytes += char(10) + std::string("TTestNotes") + char(name.size()) + name + char(vaNull);
  }
  // Closes the child list of each component, from the innermost outwards.
  return bytes + std::string(depth, char(vaNull));
}

TEST(Filer, NestingBeyondTheLimitIsADamagedStream) {
  TRegistryScope scope;
  RegisterClass(&TTestNotes::StaticClass());
  struct Case {
    const char* what;
    std::string (*bytes)(int depth);
    void (*read)(TStream* stream);
  } cases[] = {
      {"lists as a variant", NestedLists,
       [](TStream* s) {
         TReader r(s);
         r.ReadVariant();
       }},
      {"lists skipped", NestedLists,
       [](TStream* s) {
         TReader r(s);
         r.SkipValue();
       }},
      {"collections skipped", NestedCollections,
       [](TStream* s) {
         TReader r(s);
         r.SkipValue();
       }},
      {"components", NestedComponents,
       [](TStream* s) { FreeObj(ReadComponentFromStream(s, nullptr)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The exact limit must still be read to its last byte, and one level more must fail, so a
    // limit that is off by one in either direction is noticed.
    TStringStream atLimit(c.bytes(MaxStreamNesting));
    EXPECT_NO_THROW(c.read(&atLimit));
    EXPECT_EQ(atLimit.Position(), atLimit.Size());
    TStringStream beyond(c.bytes(MaxStreamNesting + 1));
    EXPECT_EQ(MessageOf<EReadError>([&] { c.read(&beyond); }), "Stream read error");
  }
  // A mebibyte of list tags, read and skipped.
  std::string tags(1 << 20, char(vaList));
  // Picks the two list readers by position, so they have to stay the first two cases in the table.
  for (auto read : {cases[0].read, cases[1].read}) {
    TStringStream in(tags);
    EXPECT_EQ(MessageOf<EReadError>([&] { read(&in); }), "Stream read error");
  }
}

}  // namespace
