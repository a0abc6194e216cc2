// Item-tree tests: items made under one owner, and a recorder of the notices
// an item's listeners receive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BarClickQueue.h"
#include "BarFixture.h"
#include "BarItemKinds.h"
#include "BarItems.h"

// One notice as a listener received it.
struct TNotice {
  TBarCustomItem* Ancestor;
  bool Relayed;
  TItemNotice Kind;
  int Index;
  TBarCustomItem* Item;
  bool operator==(const TNotice&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TNotice& n) {
  auto name = [](TBarCustomItem* i) { return i ? (i->Name().empty() ? "?" : i->Name()) : "nil"; };
  return os << "{" << name(n.Ancestor) << (n.Relayed ? " relayed" : "") << " kind " << n.Kind
            << " index " << n.Index << " item " << name(n.Item) << "}";
}

// Listens to items and keeps what they report, in order.
class TNoticeRecorder : public TObject {
  KL_CLASS(TNoticeRecorder, TObject)
 public:
  void Record(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind, int Index,
              TBarCustomItem* Item) {
    notices.push_back({Ancestor, Relayed, Kind, Index, Item});
    if (onNotice) onNotice(notices.back());
  }
  TBarItemNotifyEvent Handler() { return TBarItemNotifyEvent(this, &TNoticeRecorder::Record); }
  void Listen(TBarCustomItem* Item) { Item->AttachObserver(Handler()); }

  std::vector<TNotice> notices;
  std::function<void(const TNotice&)> onNotice;
};

// An item whose children show inline in its parent's view (the family's
// group items are made later; the trait is what counts).
class TInlineGroupItem : public TBarCustomItem {
  KL_CLASS(TInlineGroupItem, TBarCustomItem)
 public:
  explicit TInlineGroupItem(TComponent* AOwner) : TBarCustomItem(AOwner) {
    SetItemTraits(ItemTraits() + itInlineGroup);
  }
};

class BarItemTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    owner = Create<TComponent>(nullptr);
  }
  void TearDown() override {
    // The handlers of a test refer to its locals, gone by now; the items
    // still tell the recorders of their removal.
    for (TNoticeRecorder* r : recorders) r->onNotice = nullptr;
    FreeAndNil(owner);
    for (TNoticeRecorder*& r : recorders) FreeAndNil(r);
    // Every item is gone, and with the last one the click queue.
    EXPECT_EQ(LiveBarObjectCount(), 0);
    BarTest::TearDown();
  }

  template <class T = TBarItem>
  T* Make(const AnsiString& Name, TBarCustomItem* Parent = nullptr) {
    T* item = Create<T>(owner);
    item->SetName(Name);
    if (Parent) Parent->Add(item);
    return item;
  }
  // A recorder listening to the item (freed after the owner).
  TNoticeRecorder* Listen(TBarCustomItem* Item) {
    auto* r = Create<TNoticeRecorder>();
    recorders.push_back(r);
    r->Listen(Item);
    return r;
  }
  // The names of the children, in order.
  static std::vector<std::string> Names(const TBarCustomItem* Item) {
    std::vector<std::string> names;
    for (int i = 0; i < Item->Count(); ++i) names.push_back(Item->Items(i)->Name());
    return names;
  }

  TComponent* owner = nullptr;
  std::vector<TNoticeRecorder*> recorders;
};
