// The engine's records and edit buffers hold the accounts' values: a text
// that another replaces through the engine (a field typed over, a record
// grown piece by piece) must not stay readable in the memory it freed.
#include "MemoryCopies.h"
#include "StoreFileFixture.h"
#include "engine/Bde.h"

namespace {

class EngineMemoryTest : public StoreFileTest {
 protected:
  // A text of Length made here, so that no constant of the program holds it:
  // a run of one letter (where the heap writes its links into a freed block)
  // and then the part searched for.
  static std::string Secret(char Mark, size_t Length) {
    std::string text;
    text.reserve(Length);  // one block: no grown copy freed on the way
    text.assign(64, 'p');
    text += "engine-secret-";
    text += Mark;
    for (size_t i = 0; text.size() < Length; ++i) text += char('a' + (i * 7 + Mark) % 26);
    return text;
  }
  // The part searched for, which the search's own copy of it holds too.
  static std::string Searched(const std::string& Secret) { return Secret.substr(64); }
  void SetText(hOdaCur Cursor, uint16_t Field, const std::string& Text) {
    ASSERT_EQ(0, Bde::OdaSetField(Cursor, Field, ODA_VAL_TEXT, Text.data(), uint32_t(Text.size())));
  }
  void SetInt(hOdaCur Cursor, uint16_t Field, int64_t Value) {
    ASSERT_EQ(0, Bde::OdaSetField(Cursor, Field, ODA_VAL_INT, &Value, sizeof Value));
  }
};

// Each text is replaced through the engine's own entries; then the copies of
// it in the process are as many as before the engine had it (the test's own).
TEST_F(EngineMemoryTest, ATextReplacedThroughTheEngineLeavesNoCopyInFreedMemory) {
  Open();
  ASSERT_TRUE(Connected());
  const int group = AddGroup("Engine");
  hOdaCur cursor = nullptr;
  ASSERT_EQ(0, Bde::OdaOpenTable(dm_->DB->EngineHandle(), "Passwords", &cursor));
  uint16_t notes = 0, groupId = 0, description = 0;
  ASSERT_EQ(0, Bde::OdaGetFieldIndex(cursor, "Notes", &notes));
  ASSERT_EQ(0, Bde::OdaGetFieldIndex(cursor, "GroupID", &groupId));
  ASSERT_EQ(0, Bde::OdaGetFieldIndex(cursor, "Description", &description));
  // Each replaced by a shorter text, whose blocks do not take the place of
  // the freed ones.
  const std::string stored = Secret('s', 5000), typedOver = Secret('t', 6000),
                    cancelled = Secret('c', 100);
  const std::string firstPiece = Secret('f', 3000);
  const std::string typedOverPart = Searched(typedOver), firstPiecePart = Searched(firstPiece);
  const int typedOverHeld = CopiesInMemory(typedOverPart),
            firstPieceHeld = CopiesInMemory(firstPiecePart);

  ASSERT_EQ(0, Bde::OdaBeginInsert(cursor, 0));
  SetInt(cursor, groupId, group);
  SetText(cursor, description, "Engine");
  SetText(cursor, notes, stored);
  ASSERT_EQ(0, Bde::OdaPost(cursor));
  // A field typed over in the edit buffer, the edit cancelled.
  ASSERT_EQ(0, Bde::OdaBeginEdit(cursor));
  SetText(cursor, notes, typedOver);
  SetText(cursor, notes, cancelled);
  ASSERT_EQ(0, Bde::OdaCancel(cursor));
  EXPECT_EQ(typedOverHeld, CopiesInMemory(typedOverPart)) << "a text typed over, in freed memory";
  // A field written in pieces, each beyond the last: the text grows.
  ASSERT_EQ(0, Bde::OdaBeginEdit(cursor));
  ASSERT_EQ(0, Bde::OdaPutBlob(cursor, notes, 0, uint32_t(firstPiece.size()), firstPiece.data()));
  ASSERT_EQ(0, Bde::OdaPutBlob(cursor, notes, uint32_t(firstPiece.size()), uint32_t(stored.size()),
                               stored.data()));
  ASSERT_EQ(0, Bde::OdaCancel(cursor));
  EXPECT_EQ(firstPieceHeld, CopiesInMemory(firstPiecePart)) << "a text grown, in freed memory";
  ASSERT_EQ(0, Bde::OdaCloseCursor(cursor));
}

}  // namespace
