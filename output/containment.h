// Whether an output path stays below the working directory, decided on the
// archive's bytes with every "/" and backslash byte counting as a separator
// (also inside Shift-JIS characters: a refusal too many is harmless, an
// escape is not).
#pragma once

#include <string_view>

namespace quarvel {

enum class Containment {
  inside,            // relative, no ".." component
  reduced_absolute,  // leading separators or drive prefixes removed
  parent_reference,  // a component is exactly ".."
};

struct ContainedPath {
  Containment verdict = Containment::inside;
  std::string_view path;  // the path to extract to (a suffix of the input)
};

// Strips leading separators and drive prefixes ("C:") again and again until
// the path begins with neither, then refuses any ".." component.
ContainedPath contain_output_path(std::string_view path);

// Whether a component of `path`, split at every separator byte, is "..".
bool has_parent_component(std::string_view path);

}  // namespace quarvel
