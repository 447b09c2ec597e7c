// An image set's members converted from a record given as bytes, and written
// as BMP files. After every input: a
// record that is no image set wrote nothing and was declined; every file
// written is a BMP file named after a member of the set; a set whose members
// all converted wrote one file per member; the run stopped only for a full
// disk.
#include <charconv>
#include <string>

#include "base/run_status.h"
#include "convert/composition_converter.h"
#include "convert/image_format_registry.h"
#include "fuzz/targets/bmp_shape.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/image_output.h"
#include "fuzz/targets/invariant.h"

namespace quarvel::fuzzing {
namespace {

// The member index in "set+NNN.bmp" or "set+NNN+xXyY.bmp", or nothing.
std::optional<std::uint64_t> member_index(const std::string& name) {
  if (!name.starts_with("set+") || !name.ends_with(".bmp")) return std::nullopt;
  const char* digits = name.data() + 4;
  const char* end = name.data() + name.size() - 4;
  std::uint64_t index = 0;
  auto [after, error] = std::from_chars(digits, end, index);
  if (error != std::errc() || after - digits < 3) return std::nullopt;
  if (after != end &&
      !std::string_view(after, static_cast<std::size_t>(end - after)).starts_with("+x"))
    return std::nullopt;
  return index;
}

}  // namespace

void fuzz_composition(Bytes record) {
  ImageOutput out;
  bool all_converted = false;
  try {
    std::optional<CompositionMembers> members = CompositionMembers::of(record, "set");
    all_converted = members.has_value();
    while (std::optional<CompositionMembers::Member> member =
               members ? members->next() : std::nullopt) {
      ImageConversion& conversion = member->conversion;
      // A 32-bit process has no room for the largest images.
      require(conversion.result != ImageConversion::Result::skipped || sizeof(void*) < 8,
              "a member was given up for memory");
      if (conversion.result == ImageConversion::Result::converted) {
        write_image(out.output, *conversion.image, conversion.name);
      } else {
        all_converted = false;
      }
    }
  } catch (const RunStopped&) {
    // A 32-bit process has no room for the largest images: their conversion
    // may end for want of memory.
    require(out.disk_was_full() || sizeof(void*) < 8,
            "the conversion stopped the run without a full disk");
    return;
  }
  const auto tree = out.files.tree();
  const bool is_set = record.size() >= 32 && starts_with_text(record, "BSS-Composition");
  if (!is_set) {
    require(!all_converted && tree.empty(), "a record that is no image set was taken");
    return;
  }
  const std::uint32_t member_count = *load_u32(record, 17);
  for (const auto& [name, bytes] : tree) {
    const std::optional<std::uint64_t> index = member_index(name);
    require(index && *index < member_count, name + " names no member of the set");
    require(bmp_shape(bytes).has_value(), name + " is not a BMP file");
  }
  if (all_converted) {
    require(tree.size() == member_count, "a set said all its members converted, but wrote " +
                                             std::to_string(tree.size()) + " of " +
                                             std::to_string(member_count));
  }
}

}  // namespace quarvel::fuzzing
