// The main of every benchmark program: register its benchmarks, then let
// Google Benchmark read the command line and run them.
#pragma once

#include <benchmark/benchmark.h>

namespace quarvel {

inline int run_benchmarks(int argc, char** argv, void (*register_benchmarks)()) {
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quarvel
