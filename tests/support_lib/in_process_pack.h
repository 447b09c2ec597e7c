// quarvel-pack run whole inside the test's process, on whatever file system
// the test hands it (the one held in memory, say), its messages captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "programs/quarvel-pack/pack_command_line.h"

namespace quarvel::testing_support {

struct InProcessRun {
  int status = 0;
  std::string errors;
};

inline InProcessRun pack_in_process(FileSystem& files, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "quarvel-pack");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  testing::internal::CaptureStderr();
  InProcessRun run;
  run.status = run_pack_command_line(files, static_cast<int>(argv.size()), argv.data());
  run.errors = testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace quarvel::testing_support
