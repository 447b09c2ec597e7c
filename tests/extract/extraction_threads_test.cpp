// How many threads a run gets from QUARVEL_THREADS and the core count.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "extract/extraction_driver.h"

namespace quarvel {
namespace {

struct ThreadsCase {
  const char* label;
  const char* setting;  // null: unset
  unsigned cores;
  std::size_t threads;
  bool refused = false;  // a setting that is there and no number from 1 to 64
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `ThreadsCase`. A null setting is replaced because streaming a null `const char*` is undefined.
void PrintTo(const ThreadsCase& row, std::ostream* out) {
  *out << (row.setting ? row.setting : "(unset)") << " on " << row.cores << " cores";
}

class ExtractionThreads : public testing::TestWithParam<ThreadsCase> {};

TEST_P(ExtractionThreads, ComeFromTheSettingOrTheCores) {
  const ThreadsCase& c = GetParam();
  const ThreadsChoice chosen = extraction_threads(c.setting, c.cores);
  EXPECT_EQ(chosen.threads, c.threads);
  EXPECT_EQ(chosen.refused, c.refused);
}

// Anything but a number from 1 to 64 leaves the choice to the core count,
// and only an empty setting does so without a word.
INSTANTIATE_TEST_SUITE_P(
    Settings, ExtractionThreads,
    testing::Values(ThreadsCase{"UnsetTakesTheCores", nullptr, 4, 4},
                    ThreadsCase{"UnsetOnOneCoreIsOneThread", nullptr, 1, 1},
                    ThreadsCase{"UnknownCoreCountIsOneThread", nullptr, 0, 1},
                    ThreadsCase{"UnsetIsAtMostEight", nullptr, 32, kDefaultMaxExtractionThreads},
                    ThreadsCase{"EmptyTakesTheCores", "", 4, 4},
                    ThreadsCase{"OneIsTheSequentialRun", "1", 16, 1},
                    ThreadsCase{"NumberAboveTheCores", "12", 2, 12},
                    ThreadsCase{"LeadingZeros", "007", 2, 7},
                    ThreadsCase{"ZeroTakesTheCores", "0", 4, 4, true},
                    ThreadsCase{"NegativeTakesTheCores", "-3", 4, 4, true},
                    ThreadsCase{"SignedTakesTheCores", "+3", 4, 4, true},
                    ThreadsCase{"SpaceTakesTheCores", " 3", 4, 4, true},
                    ThreadsCase{"JunkTakesTheCores", "many", 4, 4, true},
                    ThreadsCase{"TrailingJunkTakesTheCores", "3x", 4, 4, true},
                    ThreadsCase{"TheCapItself", "64", 4, kMaxExtractionThreads},
                    ThreadsCase{"OverTheCapTakesTheCores", "65", 4, 4, true},
                    ThreadsCase{"BeyondAnyNumberTakesTheCores", "99999999999999999999999", 4, 4,
                                true}),
    [](const testing::TestParamInfo<ThreadsCase>& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quarvel
