/*
 * Tests the crash reporter in three ways: by looking up the names of codes, by calling the crash
 * filter with a made-up code and address, and by running a separate probe program that really
 * crashes. The filter is expected to end its process, so it is called in a death test's child. A
 * probe run passes a trigger name, then checks the exit status and the line on standard error;
 * where the fault's place is known, the reported address is held against the one the probe printed
 * beforehand.
 */
#include "report/crash_reporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;

// Eight upper-case digits and the terminator fill the nine bytes exactly, and a 32-bit value never
// needs more: 6 gives "00000006". The case matters, since the result is compared with digits cut
// from the crash line.
std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof(text), "%08X", value);
  return text;
}

// GoogleTest allows only letters, digits and underscores in a generated test name, so "null-write"
// becomes "null_write". The argument is a copy and can be changed in place.
std::string test_name(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '_';
  }
  return text;
}

struct NameCase {
  std::uint32_t code;
  const char* name;
};

// GoogleTest finds this by argument type when it prints a parameter; without it the struct would
// be shown as raw bytes, pointer included.
void PrintTo(const NameCase& row, std::ostream* out) {
  *out << hex8(row.code);
}

class ExceptionNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ExceptionNameTest, NamesTheCode) {
  // Compares the characters, not the pointers, so it doesn't matter which copy of the literal
  // comes back.
  EXPECT_STREQ(exception_name(GetParam().code), GetParam().name) << hex8(GetParam().code);
}

// Test names are built from the code alone, so a code listed twice would give two tests one name,
// which GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(
    Table, ExceptionNameTest,
    testing::Values(
        NameCase{0x80000001, "EXCEPTION_GUARD_PAGE"},
        NameCase{0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        NameCase{0x80000003, "EXCEPTION_BREAKPOINT"}, NameCase{0x80000004, "EXCEPTION_SINGLE_STEP"},
        NameCase{0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        NameCase{0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        NameCase{0xC0000008, "EXCEPTION_INVALID_HANDLE"},
        NameCase{0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        NameCase{0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        NameCase{0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
        NameCase{0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        NameCase{0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        NameCase{0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        NameCase{0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
        NameCase{0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        NameCase{0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
        NameCase{0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
        NameCase{0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
        NameCase{0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        NameCase{0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        NameCase{0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        NameCase{0xC00000FD, "EXCEPTION_STACK_OVERFLOW"}, NameCase{0xE06D7363, "C++ exception"},
        // Neighbours of real codes, the signal numbers that stand
        // in for codes, and the extremes.
        NameCase{0x00000000, "Unknown exception"}, NameCase{0x00000006, "Unknown exception"},
        NameCase{0x80000000, "Unknown exception"}, NameCase{0x80000005, "Unknown exception"},
        NameCase{0xC0000007, "Unknown exception"}, NameCase{0xC00000FE, "Unknown exception"},
        NameCase{0xE06D7362, "Unknown exception"}, NameCase{0xE06D7364, "Unknown exception"},
        NameCase{0xFFFFFFFF, "Unknown exception"}),
    [](const testing::TestParamInfo<NameCase>& row) { return "Code" + hex8(row.param.code); });

// The address is held in 64 bits in either build. A 32-bit build keeps the low half, so
// 0xFEDCBA9876543210 is expected as 76543210 in line32.
struct LineCase {
  std::uint32_t code;
  std::uint64_t address;
  const char* line;
  // A 32-bit build's line: the address as its pointer holds it, eight digits.
  const char* line32;
};

void PrintTo(const LineCase& row, std::ostream* out) {
  *out << row.line;
}

// Turns literal text into a regular expression for that text alone: "(C++ exception)" becomes
// "\(C\+\+ exception\)". A death test accepts a match anywhere in the child's standard error, so
// without the anchors extra output around the line would go unnoticed.
std::string exact_pattern(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

class CrashFilterTest : public testing::TestWithParam<LineCase> {};

TEST_P(CrashFilterTest, PrintsTheLineAndEndsWithTheCrashStatus) {
  const LineCase& c = GetParam();
  const char* line = sizeof(std::uintptr_t) == 8 ? c.line : c.line32;
  // The cast drops the upper half of the address on a 32-bit build, in step with the choice of
  // line above. Should the filter return instead of exiting, the death test fails.
  EXPECT_EXIT(crash_filter(c.code, static_cast<std::uintptr_t>(c.address)),
              testing::ExitedWithCode(testing_support::kExitCrash), exact_pattern(line));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CrashFilterTest,
    testing::Values(
        LineCase{0x00000006, 0x1,
                 "Unhandled exception 0x00000006 at 0x0000000000000001 (Unknown exception)\n",
                 "Unhandled exception 0x00000006 at 0x00000001 (Unknown exception)\n"},
        LineCase{0xC0000005, 0xFEDCBA9876543210,
                 "Unhandled exception 0xC0000005 at 0xFEDCBA9876543210 "
                 "(EXCEPTION_ACCESS_VIOLATION)\n",
                 "Unhandled exception 0xC0000005 at 0x76543210 (EXCEPTION_ACCESS_VIOLATION)\n"},
        LineCase{0xE06D7363, 0x0,
                 "Unhandled exception 0xE06D7363 at 0x0000000000000000 (C++ exception)\n",
                 "Unhandled exception 0xE06D7363 at 0x00000000 (C++ exception)\n"},
        LineCase{0xC0000025, 0xFFFFFFFFFFFFFFFF,
                 "Unhandled exception 0xC0000025 at 0xFFFFFFFFFFFFFFFF "
                 "(EXCEPTION_NONCONTINUABLE_EXCEPTION)\n",
                 "Unhandled exception 0xC0000025 at 0xFFFFFFFF "
                 "(EXCEPTION_NONCONTINUABLE_EXCEPTION)\n"}),
    [](const testing::TestParamInfo<LineCase>& row) { return "Code" + hex8(row.param.code); });

// The probe starts like the shipped programs and crashes on request.
ProgramResult run_probe(const std::string& trigger) {
  // Kept in a variable so that the directory object lives until the program has finished in it.
  TempDir dir;
  return run_program(QUARVEL_CRASH_PROBE, {trigger}, dir.str());
}

// Must equal the probe's kUnsupported, or faults the host cannot produce would count as failures
// instead of skips.
constexpr int kProbeUnsupported = 77;

// The trigger must be spelled as in the probe's own table; for an unknown name the probe returns 2
// without crashing.
struct ProbeCase {
  const char* trigger;
  std::uint32_t code;
  const char* name;
  // Whether the host names the faulting instruction, which then lies in the
  // function that went wrong; a sent signal lands wherever the program was.
  bool points_into_trigger;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.trigger;
}

class CrashProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(CrashProbeTest, ReportsTheCrashAndEndsAtOnce) {
  const ProbeCase& c = GetParam();
  if (sizeof(void*) == 8 && testing_support::running_under_wine() &&
      std::string_view(c.trigger) == "stack-overflow") {
    GTEST_SKIP() << "64-bit Wine ends a process whose stack overflowed without calling its filter";
  }
  const ProgramResult result = run_probe(c.trigger);
  // Has to come before the status check, which this status would fail. The output shown holds the
  // probe's reason where it printed one.
  if (result.status == kProbeUnsupported) GTEST_SKIP() << result.output;
  EXPECT_EQ(result.status, testing_support::kExitCrash) << result.errors;

  // The whole of standard error is the one complete line: exit handlers and
  // static destructors, which would announce themselves there, did not run.
  static const std::regex kLine("Unhandled exception 0x([0-9A-F]{8}) at 0x([0-9A-F]{" +
                                std::to_string(sizeof(std::uintptr_t) * 2) + "}) \\((.*)\\)\n");
  std::smatch parts;
  // Stops the test on a mismatch, because the groups read below would be empty. The match must
  // cover the whole text, and the dot does not match a line break, so a second line fails it. The
  // groups point into result.errors, which has to stay unchanged while they are used.
  ASSERT_TRUE(std::regex_match(result.errors, parts, kLine)) << result.errors;
  EXPECT_EQ(parts[1].str(), hex8(c.code));
  EXPECT_EQ(parts[3].str(), c.name);

  if (c.points_into_trigger) {
    // The probe prints bare hexadecimal digits and a newline, where the conversion stops.
    const auto trigger_start = std::stoull(result.output, nullptr, 16);
    const auto address = std::stoull(parts[2].str(), nullptr, 16);
    EXPECT_GE(address, trigger_start) << result.output << result.errors;
    // The test knows where the function starts but not its length, so it allows 4096 bytes: with a
    // start of 0x401000, addresses up to 0x401FFF pass.
    EXPECT_LT(address, trigger_start + 4096) << result.output << result.errors;
  }
}

// Tests are named after the trigger here, since several rows share a code: the three throwing
// triggers all expect 0xE06D7363, and a sent signal expects the same code as the real fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashProbeTest,
    testing::Values(
        ProbeCase{"null-write", 0xC0000005, "EXCEPTION_ACCESS_VIOLATION", true},
        ProbeCase{"stack-overflow", 0xC00000FD, "EXCEPTION_STACK_OVERFLOW", true},
        ProbeCase{"integer-divide-by-zero", 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO", true},
        ProbeCase{"float-divide-by-zero", 0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO", true},
        ProbeCase{"bus-error", 0xC0000006, "EXCEPTION_IN_PAGE_ERROR", true},
        ProbeCase{"illegal-instruction", 0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION", true},
        ProbeCase{"breakpoint", 0x80000003, "EXCEPTION_BREAKPOINT", true},
        ProbeCase{"throw-runtime-error", 0xE06D7363, "C++ exception", true},
        ProbeCase{"throw-bad-alloc", 0xE06D7363, "C++ exception", true},
        ProbeCase{"rethrow", 0xE06D7363, "C++ exception", true},
        ProbeCase{"sent-segmentation-fault", 0xC0000005, "EXCEPTION_ACCESS_VIOLATION", false},
        ProbeCase{"sent-arithmetic-fault", 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO", false},
        // An abort has no code of its own: its signal number stands in.
        ProbeCase{"abort", SIGABRT, "Unknown exception", false}),
    [](const testing::TestParamInfo<ProbeCase>& row) { return test_name(row.param.trigger); });

// Without this the absence of the markers above would prove nothing.
TEST(CrashProbe, RunsExitHandlersAndDestructorsOnANormalExit) {
  const ProgramResult result = run_probe("exit");
  // The status tells this run from one with an unknown trigger, which would also run the markers
  // but return 2.
  EXPECT_EQ(result.status, 0);
  // Each marker is searched for separately, so the order in which they are printed does not
  // matter.
  EXPECT_NE(result.errors.find("exit handler ran\n"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("static destructor ran\n"), std::string::npos) << result.errors;
  // The reporter is installed in this run too and must stay silent when nothing crashes.
  EXPECT_EQ(result.errors.find("Unhandled exception"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace quarvel
