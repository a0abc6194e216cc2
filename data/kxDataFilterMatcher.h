// One filtering pass of a data controller over its records.
//
// The filter's own evaluation reads every value of every record as a variant
// through the controller and the store, prepares both sides and compares them
// through the variant comparison: several string and variant copies per
// condition and record, which dominate the time on large record counts. For a
// pass, the conditions whose values the controller keeps in its data storage
// and whose operator and operand compare as the variant comparison would on
// plain numbers and texts are tested on the stored values in place, with the
// operand prepared once; every other condition is evaluated by the criteria
// as before. Either way the answer is the criteria's own.
//
// The matcher holds pointers into the criteria's tree and the controller's
// value definitions: it lives for one pass, during which neither changes.
#pragma once

#include <memory>
#include <vector>

class TkxDataFilterCriteria;
class TkxFilterCriteriaItem;

class TkxDataFilterMatcher {
 public:
  explicit TkxDataFilterMatcher(TkxDataFilterCriteria* ACriteria);
  ~TkxDataFilterMatcher();
  TkxDataFilterMatcher(const TkxDataFilterMatcher&) = delete;
  TkxDataFilterMatcher& operator=(const TkxDataFilterMatcher&) = delete;

  // Tests a condition on the record's stored value; false when the condition
  // has no such test (the criteria evaluates it).
  bool Match(TkxFilterCriteriaItem* AItem, int ARecordIndex, bool& AResult);
  // The conditions tested on stored values.
  int StoredConditionCount() const { return static_cast<int>(conditions_.size()); }

  class TCondition;

 private:
  void AddConditions(TkxDataFilterCriteria* ACriteria, class TkxFilterCriteriaItemList* AList);

  // Few per filter: a scan finds a condition faster than a lookup structure.
  std::vector<std::pair<TkxFilterCriteriaItem*, std::unique_ptr<TCondition>>> conditions_;
};
