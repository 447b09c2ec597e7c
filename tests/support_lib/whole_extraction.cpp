/*
 * Extracts an archive of many files once, from start to finish, and keeps the resulting tree as
 * the measure for what interrupted runs leave. extract_whole fills the WholeExtraction, and
 * first_damaged then holds another tree against it in path order.
 */
#include "tests/support_lib/whole_extraction.h"

#include <stdexcept>

#include "tests/support_lib/run_program.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/sample_archive.h"

namespace quarvel::testing_support {

WholeExtraction extract_whole(const TempDir& input, int directories) {
  WholeExtraction whole;
  whole.archive = (input.path() / "many.qvx").string();
  input.write("many.qvx", testkit::build_archive(testkit::many_files_archive(directories)));
  TempDir reference;
  const auto started = std::chrono::steady_clock::now();
  const ProgramResult result = run_quarvel({whole.archive}, reference.str());
  whole.span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  if (result.status != 0) throw std::runtime_error("the whole run failed: " + result.errors);
  // Read into memory here because `reference` deletes its directory when this function returns.
  whole.tree = reference.tree();
  return whole;
}

std::string first_damaged(const std::map<std::string, ByteVector>& left,
                          const WholeExtraction& whole) {
  // Only the entries of `left` are walked: what the whole run wrote and `left` lacks is not
  // reported, since an interrupted run may stop before reaching it.
  for (const auto& [path, bytes] : left) {
    const auto found = whole.tree.find(path);
    if (found == whole.tree.end()) return path + " (never written by a whole run)";
    if (bytes.size() != found->second.size()) {
      return path + " (" + std::to_string(bytes.size()) + " bytes of " +
             std::to_string(found->second.size()) + ")";
    }
    if (bytes != found->second) return path + " (other bytes)";
  }
  return {};
}

}  // namespace quarvel::testing_support
