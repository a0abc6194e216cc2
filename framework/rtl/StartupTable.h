// The program's ordered start-up and shut-down table: each unit's start-up
// work (class registries, painters, value types...) runs from here, in the
// table's order, at program start, and its shut-down work in reverse at the
// end. Nothing of the kind runs from constructors of namespace-scope objects,
// whose order across units is not defined.
#pragma once

#include <vector>

// One unit's start-up and shut-down work; either may be null.
struct TUnitEntry {
  const char* Name;
  void (*Initialize)();
  void (*Finalize)();
};

class TStartupTable {
 public:
  explicit TStartupTable(std::vector<TUnitEntry> units) : units_(std::move(units)) {}
  TStartupTable(const TStartupTable&) = delete;
  TStartupTable& operator=(const TStartupTable&) = delete;
  // Shuts down what is still started; failures are not reported from here.
  ~TStartupTable();

  // Starts the units in table order. When one fails, the units started
  // before it are shut down in reverse and the exception is passed on.
  void Initialize();
  // Shuts the started units down in reverse order. A failing unit does not
  // keep the others from shutting down; the first failure is passed on at
  // the end. A second call does nothing.
  void Finalize();
  // Units started so far.
  int Started() const { return started_; }

 private:
  std::vector<TUnitEntry> units_;
  int started_ = 0;
};
