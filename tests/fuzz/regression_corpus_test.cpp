// Every committed fuzz input, the seeds and the inputs that once broke a
// target, replayed through its target without libFuzzer: each build checks
// them (under the sanitizers too, in the sanitize preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel::fuzzing {

// GoogleTest finds this by argument-dependent lookup and names the target in its failure output.
void PrintTo(const FuzzTarget& target, std::ostream* out) {
  *out << target.name;
}

namespace {

const std::filesystem::path kFuzzDir = std::filesystem::path(QUARVEL_SOURCE_DIR) / "fuzz";

std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> inputs;
  // A missing directory counts as an empty one: a target without regressions just adds nothing,
  // while a target without seeds fails the emptiness check in the test.
  if (!std::filesystem::is_directory(directory)) return inputs;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    if (item.is_regular_file()) inputs.push_back(item.path());
  }
  // The iterator's order is unspecified, so sorting keeps the order of failures the same from run
  // to run.
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class RegressionCorpus : public testing::TestWithParam<FuzzTarget> {};

TEST_P(RegressionCorpus, EveryInputKeepsTheTargetsInvariants) {
  const FuzzTarget& target = GetParam();
  const auto seeds = inputs_in(kFuzzDir / "corpus" / target.name);
  // EXPECT rather than ASSERT, so the regressions are still replayed when the seeds are missing.
  EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
  auto inputs = seeds;
  for (auto& input : inputs_in(kFuzzDir / "regressions" / target.name)) inputs.push_back(input);
  for (const auto& input : inputs) {
    const auto bytes = testing_support::read_file(input);
    // Caught per input, so one broken invariant does not keep the remaining inputs from running.
    // Other exception types are not caught here and end the test for this target.
    try {
      target.run(bytes);
    } catch (const InvariantBroken& broken) {
      ADD_FAILURE() << input.string() << ": " << broken.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionCorpus,
                         testing::ValuesIn(fuzz_targets().begin(), fuzz_targets().end()),
                         [](const testing::TestParamInfo<FuzzTarget>& target) {
                           // Becomes the last part of the test's name, so it has to be unique and
                           // made of letters, digits and underscores.
                           return std::string(target.param.name);
                         });

}  // namespace
}  // namespace quarvel::fuzzing
