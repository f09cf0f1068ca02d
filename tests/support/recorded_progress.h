// A progress sink that keeps every value it was given, for tests of the cleaners' milestones.
#pragma once

#include <vector>

#include "engine/cleaning.h"

namespace carvemontrix::test {

class RecordedProgress final : public ProgressIndicator {
 public:
  void SetProgress(int value) override { values.push_back(value); }
  std::vector<int> values;
};

}  // namespace carvemontrix::test
