/*
 * Checks which notifications data links receive from a dataset, in what order, and what they are
 * told about moves. Each test connects two links, a and then b, to one data source, and drives the
 * dataset through a list of actions. The link connected last hears first, so b's entries come
 * before a's. The first test compares a shared log of nested events; the second records the
 * dataset's MoveNotice flag at each DataSetChanged. Actions build on the state left by earlier
 * ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "MemDataSet.h"

using namespace dbtest;

namespace {

// Gives the log readable names; an event without a name here appears as "other" and so fails any
// comparison with the expected lists.
const char* EventName(TDataEvent Event) {
  switch (Event) {
    case deFieldChange:
      return "FieldChange";
    case deRecordChange:
      return "RecordChange";
    case deDataSetChange:
      return "DataSetChange";
    case deDataSetScroll:
      return "DataSetScroll";
    case deLayoutChange:
      return "LayoutChange";
    case deUpdateRecord:
      return "UpdateRecord";
    case deUpdateState:
      return "UpdateState";
    case deCheckBrowseMode:
      return "CheckBrowseMode";
    case deFocusControl:
      return "FocusControl";
    default:
      return "other";
  }
}

// Writes ">Event" before and "<Event" after the base's handling of each event.
class TAroundLink : public TRecordingLink {
  KL_CLASS(TAroundLink, TRecordingLink)
 public:
  // The base gets the same log and prefix, so its own entries land between the two written here.
  // The base is initialised first, so Prefix may be moved from only in the member that follows.
  TAroundLink(TLog* Log, std::string Prefix)
      : TRecordingLink(Log, Prefix), log_(Log), prefix_(std::move(Prefix)) {}
  TAroundLink() = default;

 protected:
  // The base call does the actual notifying. Whatever it sets off, including events sent by a
  // nested change, is logged between the two marks.
  void DataEvent(TDataEvent Event, intptr_t Info) override {
    log_->push_back(prefix_ + ">" + EventName(Event));
    TRecordingLink::DataEvent(Event, Info);
    log_->push_back(prefix_ + "<" + EventName(Event));
  }

 private:
  // Not owned. The log must outlive the link, and DataEvent writes to it unconditionally, so a
  // link that receives events has to be made with the constructor that takes a log.
  TLog* log_ = nullptr;
  std::string prefix_;
};

TEST(DataLinkEvents, AnOverrideSeesEachEventOnceAroundTheBaseNotifications) {
  TComponent* owner = Create<TComponent>(nullptr);
  TMemDataSet* ds = MakePeople(owner);
  auto* src = Create<TDataSource>(owner);
  src->SetDataSet(ds);
  TLog log;
  auto* a = Create<TAroundLink>(&log, "a.");
  a->SetDataSource(src);
  auto* b = Create<TAroundLink>(&log, "b.");
  b->SetDataSource(src);
  ds->Open();
  // Drops what connecting and opening logged, so the first case starts from an empty log.
  log.clear();

  // The cases form one session: Next goes to the second record, Edit opens it, Post stores it, and
  // Close comes last.
  struct Case {
    const char* name;
    std::function<void()> act;
    TLog expected;
  } cases[] = {
      {"Next",
       [&] { ds->Next(); },
       {"b.>CheckBrowseMode", "b.CheckBrowseMode", "b.<CheckBrowseMode", "a.>CheckBrowseMode",
        "a.CheckBrowseMode", "a.<CheckBrowseMode", "b.>DataSetScroll", "b.DataSetScrolled(1)",
        "b.<DataSetScroll", "a.>DataSetScroll", "a.DataSetScrolled(1)", "a.<DataSetScroll"}},
      {"Edit",
       [&] { ds->Edit(); },
       {"b.>CheckBrowseMode", "b.CheckBrowseMode", "b.<CheckBrowseMode", "a.>CheckBrowseMode",
        "a.CheckBrowseMode", "a.<CheckBrowseMode", "b.>UpdateState", "b.EditingChanged(1)",
        "b.<UpdateState", "a.>UpdateState", "a.EditingChanged(1)", "a.<UpdateState",
        "b.>RecordChange", "b.RecordChanged(nil)", "b.<RecordChange", "a.>RecordChange",
        "a.RecordChanged(nil)", "a.<RecordChange"}},
      // a writes its pending edit while b's notification has ended: b hears
      // the change inside a's handling, a does not hear its own.
      {"Post with a pending edit of a",
       [&] {
         // The link writes this text when it is asked for its pending data during Post. That is
         // why b's FieldChange stands between "a.>UpdateRecord" and "a.<UpdateRecord" in the list.
         a->pendingField = ds->FieldByName("Name");
         a->pendingText = "typed";
         ds->Post();
       },
       {"b.>UpdateRecord",    "b.UpdateData",        "b.<UpdateRecord",       "a.>UpdateRecord",
        "a.UpdateData",       "b.>FieldChange",      "b.RecordChanged(Name)", "b.<FieldChange",
        "a.>FieldChange",     "a.<FieldChange",      "a.<UpdateRecord",       "b.>CheckBrowseMode",
        "b.CheckBrowseMode",  "b.<CheckBrowseMode",  "a.>CheckBrowseMode",    "a.CheckBrowseMode",
        "a.<CheckBrowseMode", "b.>UpdateState",      "b.EditingChanged(0)",   "b.<UpdateState",
        "a.>UpdateState",     "a.EditingChanged(0)", "a.<UpdateState",        "b.>DataSetChange",
        "b.DataSetChanged",   "b.<DataSetChange",    "a.>DataSetChange",      "a.DataSetChanged",
        "a.<DataSetChange"}},
      {"Locate",
       [&] { ds->Locate("Name", Variant("Dora"), {}); },
       {"b.>CheckBrowseMode", "b.CheckBrowseMode", "b.<CheckBrowseMode", "a.>CheckBrowseMode",
        "a.CheckBrowseMode", "a.<CheckBrowseMode", "b.>DataSetChange", "b.DataSetChanged",
        "b.<DataSetChange", "a.>DataSetChange", "a.DataSetChanged", "a.<DataSetChange"}},
      {"FocusControl taken by b",
       [&] {
         // Once b has taken the focus request, the link after it receives nil in place of the
         // field, so only one link can act on it.
         b->focusField = ds->FieldByName("Id");
         ds->FieldByName("Id")->FocusControl();
       },
       {"b.>FocusControl", "b.FocusControl(Id)", "b.<FocusControl", "a.>FocusControl",
        "a.FocusControl(nil)", "a.<FocusControl"}},
      {"Close",
       [&] { ds->Close(); },
       {"b.>UpdateState", "b.ActiveChanged(0)", "b.<UpdateState", "a.>UpdateState",
        "a.ActiveChanged(0)", "a.<UpdateState"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // Whole lists are compared, so an extra, missing or reordered event fails the case.
    EXPECT_EQ(log, c.expected);
    log.clear();
  }
  EXPECT_EQ(VarToStr(ds->Stored(2, 1)), "typed");  // bob's record

  // The links have no owner and must be freed by hand, here while the data source they are
  // connected to still exists.
  a->Free();
  b->Free();
  owner->Free();
}

// What a link sees of MoveNotice in each DataSetChanged; Inside runs once,
// from the next one, before the links after it hear of it.
class TMoveNoticeLink : public TDataLink {
  KL_CLASS(TMoveNoticeLink, TDataLink)
 public:
  std::vector<bool> seen;
  std::function<void()> inside;

 protected:
  void DataSetChanged() override {
    // The flag is read before inside runs, because a change made there would alter it.
    seen.push_back(DataSet()->MoveNotice());
    // inside is emptied before it is called. It may cause another DataSetChanged on this same
    // link, which would otherwise run it again without end.
    if (inside) std::exchange(inside, nullptr)();
  }
};

// A move's own DataSetChanged says that no record changed; every other one
// says nothing of the kind, nor does a move's once a change was told from
// inside it, for the links that hear it after that.
TEST(DataLinkEvents, OnlyAMovesOwnNoticeIsAMoveNotice) {
  TComponent* owner = Create<TComponent>(nullptr);
  TMemDataSet* ds = MakePeople(owner);
  auto* src = Create<TDataSource>(owner);
  src->SetDataSet(ds);
  auto* a = Create<TMoveNoticeLink>();
  a->SetDataSource(src);
  auto* b = Create<TMoveNoticeLink>();  // connected last, hears first
  b->SetDataSource(src);
  ds->Open();
  struct Case {
    const char* name;
    std::function<void()> act;
    bool move;
  } cases[] = {
      {"Locate", [&] { ds->Locate("Name", Variant("Dora"), {}); }, true},
      {"First", [&] { ds->First(); }, true},
      {"Last", [&] { ds->Last(); }, true},
      {"RecNo", [&] { ds->SetRecNo(2); }, true},
      {"GotoBookmark",
       [&] {
         // First and Last send move notices of their own, so the records are cleared just before
         // the jump to leave only the bookmark's notice.
         ds->First();
         const AnsiString first = ds->Bookmark();
         ds->Last();
         a->seen.clear();
         b->seen.clear();
         ds->GotoBookmark(first);
       },
       true},
      {"Refresh", [&] { ds->Refresh(); }, false},
      {"Post",
       [&] {
         ds->Edit();
         // The new name is needed by the next case, which locates "Eve".
         ds->FieldByName("Name")->SetAsString("Eve");
         ds->Post();
       },
       false},
      {"EnableControls",
       [&] {
         // While controls are disabled the links hear nothing of the Locate. EnableControls then
         // sends one notice, which is no move notice even though only a move took place.
         ds->DisableControls();
         ds->Locate("Name", Variant("Eve"), {});
         ds->EnableControls();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->seen.clear();
    b->seen.clear();
    c.act();
    // The one-element list checks two things at once: exactly one notice arrived, and it carried
    // the expected flag.
    EXPECT_EQ(a->seen, std::vector<bool>{c.move});
    EXPECT_EQ(b->seen, std::vector<bool>{c.move});
    // The flag holds only while the notice is being sent and is off again once the call returns.
    EXPECT_FALSE(ds->MoveNotice());
  }
  // b refreshes from inside a Locate's notice: the refresh's notice is none,
  // and a, hearing the Locate's after it, is told no move either.
  a->seen.clear();
  b->seen.clear();
  // Set after the loop, so it fires at the next notice, which is the Locate's.
  b->inside = [&] { ds->Refresh(); };
  ds->Locate("Name", Variant("Dora"), {});
  // b hears the Locate (true) and refreshes; that notice reaches b (false) and a (false). Then the
  // Locate's notice goes on to a, which now reads false as well.
  EXPECT_EQ(b->seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(a->seen, (std::vector<bool>{false, false}));
  EXPECT_FALSE(ds->MoveNotice());

  a->Free();
  b->Free();
  owner->Free();
}

}  // namespace
