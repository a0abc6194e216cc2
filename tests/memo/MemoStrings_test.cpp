// The memo's text seen as string lists (paragraphs and lines) and the
// streamed "Strings" value.
#include <functional>

#include "Filer.h"
#include "LoomMemo.h"
#include "LoomMemoStrings.h"
#include "MemoFixture.h"

namespace memo_strings_test {

// Keeps what a list defines, so that its value can be written and read
// without a form around it.
class DefinedCapture : public TFiler {
  KL_CLASS(DefinedCapture, TFiler)
 public:
  // The filer gets no stream, because the capture moves no data itself: it only takes over the
  // callbacks, which the tests then run on a reader or writer of their own.
  DefinedCapture() : TFiler(nullptr) {}
  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override {
    // Nothing is read or written during the definition. A second call would overwrite the first,
    // so the capture suits a list that defines a single property.
    name = Name;
    read = ReadData;
    write = WriteData;
    hasData = HasData;
  }
  void DefineBinaryProperty(const AnsiString&, TStreamProc, TStreamProc, bool) override {}
  AnsiString name;
  TReaderProc read;
  TWriterProc write;
  bool hasData = false;
};

// Reads the list values Write puts into a stream into Target.
void ReadInto(TLoomMemoStrings* Target, const std::function<void(TWriter*)>& Write) {
  TMemoryStream* s = Create<TMemoryStream>();
  TWriter* w = Create<TWriter>(s);
  Write(w);
  // The writer has to be finished with the stream before the position goes back to 0, where the
  // reader starts.
  w->Free();
  s->SetPosition(0);
  DefinedCapture* f = Create<DefinedCapture>();
  // The definition hands over the callback that fills Target, so it has to come before the read
  // below.
  Target->DefineProperties(f);
  TReader* r = Create<TReader>(s);
  f->read(r);
  r->Free();
  f->Free();
  s->Free();
}

}  // namespace memo_strings_test

using namespace memo_strings_test;

TEST_F(MemoTest, ViewCountsLeaveOutAFinalEmptyParagraph) {
  memo->SetText("a\r\n");
  EXPECT_EQ(2, memo->ParagraphCount());
  EXPECT_EQ(1, memo->ParaStrings()->Count());
  EXPECT_EQ(1, memo->Lines()->Count());
  EXPECT_EQ("a", std::string(memo->ParaStrings()->Get(0)));
  // Index 2 lies past even the uncounted empty paragraph at index 1, and the paragraph view
  // throws. The line view answers an index far out of range with an empty string instead.
  EXPECT_THROW(memo->ParaStrings()->Get(2), EStringListError);
  EXPECT_EQ("", std::string(memo->Lines()->Get(100)));
}

TEST_F(MemoTest, ViewEdits) {
  struct Case {
    const char* name;
    const char* text;
    std::function<void(TLoomMemoStrings*)> run;
    std::string want;
  };
  const Case cases[] = {
      {"add to an empty memo", "", [](TLoomMemoStrings* v) { v->Add("w"); }, "w\r\n"},
      {"add twice", "",
       [](TLoomMemoStrings* v) {
         // The first Add leaves "w" and a break, so an empty last paragraph follows. The second
         // Add fills that one and again leaves an empty paragraph behind it, not a blank line
         // between the two items.
         v->Add("w");
         v->Add("v");
       },
       "w\r\nv\r\n"},
      {"add after a last paragraph that is not empty", "old",
       [](TLoomMemoStrings* v) { EXPECT_EQ(1, v->Add("w")); }, "old\r\nw"},
      {"insert before an existing item", "a\r\nb", [](TLoomMemoStrings* v) { v->Insert(1, "x"); },
       "a\r\nx\r\nb"},
      {"insert at the end", "a\r\nb", [](TLoomMemoStrings* v) { v->Insert(2, "x"); },
       "a\r\nb\r\nx"},
      {"put replaces an item", "a\r\nb\r\nc", [](TLoomMemoStrings* v) { v->Put(1, "xyz"); },
       "a\r\nxyz\r\nc"},
      {"delete the first item", "a\r\nb", [](TLoomMemoStrings* v) { v->Delete(0); }, "b"},
      {"delete the last item", "a\r\nb", [](TLoomMemoStrings* v) { v->Delete(1); }, "a\r\n"},
  };
  for (const Case& c : cases) {
    for (bool lines : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (lines ? " (lines)" : " (paragraphs)"));
      SetText(c.text);
      // Without wrapping each paragraph is one line, so an index means the same in both views and
      // one expected text serves for both.
      memo->SetWordWrap(false);
      TLoomMemoStrings* view = lines ? static_cast<TLoomMemoStrings*>(memo->Lines())
                                     : static_cast<TLoomMemoStrings*>(memo->ParaStrings());
      c.run(view);
      EXPECT_EQ(c.want, std::string(memo->GetText()));
      memo->CheckIntegrity();
    }
  }
}

TEST_F(MemoTest, DeletingTheLastParagraphLeavesItEmpty) {
  SetText("a\r\nb");
  memo->ParaStrings()->Delete(1);
  // The break after "a" survives the deletion, so the memo still has two paragraphs although the
  // view now counts one.
  EXPECT_EQ((std::vector<std::string>{"a", ""}), Texts(Pars()));
  EXPECT_EQ(1, memo->ParaStrings()->Count());
}

TEST_F(MemoTest, AssignFromAnotherMemoKeepsFormatCodes) {
  TLoomMemo* other = Create<TLoomMemo>(nullptr);
  other->SetStaticFormat(true);
  memo->SetStaticFormat(true);
  // The literal is split after each code because a hex escape takes in every hex digit that
  // follows: unsplit, \x02 and b would become the single character 0x2B.
  other->SetText(
      "a\x02"
      "b\x02"
      "c\r\nd");
  memo->Lines()->Assign(other->Lines());
  EXPECT_EQ((std::vector<std::string>{"a\x02"
                                      "b\x02"
                                      "c",
                                      "d"}),
            Texts(Pars()));
  // From an ordinary list: its lines.
  TStringList* list = Create<TStringList>();
  list->Add("x");
  list->Add("y");
  memo->ParaStrings()->Assign(list);
  // Two items give two breaks, and with them an empty third paragraph that the view does not
  // count.
  EXPECT_EQ("x\r\ny\r\n", std::string(memo->GetText()));
  list->Free();
  other->Free();
}

TEST_F(MemoTest, StreamedStrings) {
  // An empty memo writes nothing.
  DefinedCapture* f = Create<DefinedCapture>();
  memo->Lines()->DefineProperties(f);
  EXPECT_EQ("Strings", std::string(f->name));
  EXPECT_FALSE(f->hasData);
  f->Free();

  // A piece ending in character 5 goes on in the next one.
  ReadInto(memo->Lines(), [](TWriter* w) {
    w->WriteListBegin();
    // The 5 itself is dropped: "ab" and "cd" join to "abcd". "cd" carries no such mark, so "ef"
    // begins a new paragraph.
    w->WriteString("ab\x05");
    w->WriteString("cd");
    w->WriteString("ef");
    w->WriteListEnd();
  });
  EXPECT_EQ((std::vector<std::string>{"abcd", "ef"}), Texts(Pars()));

  // A wide value is converted to the ANSI code page.
  ReadInto(memo->Lines(), [](TWriter* w) {
    w->WriteListBegin();
    w->WriteWideString(L"caf\u00e9");
    w->WriteListEnd();
  });
  // The accented letter becomes the single byte E9. Nothing of "abcd" and "ef" remains, so reading
  // replaces the old text instead of adding to it.
  EXPECT_EQ((std::vector<std::string>{"caf\xe9"}), Texts(Pars()));
}

TEST_F(MemoTest, StreamedStringsRoundTrip) {
  // The texts put empty paragraphs first, last and side by side, where a reader that merges or
  // drops empty items would show.
  for (const char* text : {"\r\nsecond", "a\r\n", "\r\n\r\nx\r\n", "one"}) {
    SCOPED_TRACE(text);
    SetText(text);
    // The comparison uses the paragraphs, not the view, because the view's count would hide the
    // loss of a final empty paragraph.
    const std::vector<std::string> before = Texts(Pars());
    DefinedCapture* f = Create<DefinedCapture>();
    memo->Lines()->DefineProperties(f);
    EXPECT_TRUE(f->hasData);
    TLoomMemo* other = Create<TLoomMemo>(nullptr);
    // The write callback belongs to the first memo's list and the read callback to the other's, so
    // the text passes through the stream only. The capture f is therefore freed after this call.
    ReadInto(other->Lines(), [&](TWriter* w) { f->write(w); });
    EXPECT_EQ(before, Texts(other->Paragraphs()));
    other->CheckIntegrity();
    other->Free();
    f->Free();
  }
}
