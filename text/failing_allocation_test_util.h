// Makes one chosen allocation fail, for the tests of what running out of
// memory leaves behind. The text test binary replaces the global operator
// new and delete (failing_allocation_test_util.cpp) to do this; outside a
// FailingAllocation they allocate as usual.
#pragma once

namespace text_testing {

class FailingAllocation {
 public:
  // While the object lives, allocation number `nth` (1 = the next one)
  // throws std::bad_alloc; the others succeed.
  explicit FailingAllocation(int nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation has been reached (and failed).
  bool failed() const;
};

}  // namespace text_testing
