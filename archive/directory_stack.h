// The open directory levels of the archive walk. The joined form "L1/L2/.../"
// is kept as levels come and go, so building an entry's path costs only its
// own length. Levels that would make every path below them longer than any
// output path may be are counted, not stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

class DirectoryStack {
 public:
  explicit DirectoryStack(std::size_t path_limit);

  // Levels open, stored or counted.
  std::size_t depth() const { return levels_.size(); }

  void push(std::string_view level);
  // Closes the innermost level; with none open it does nothing.
  void pop();

  // Each open level followed by "/", then the entry name; nothing when the
  // result would be longer than the path limit.
  bool join_fits(std::string_view name) const;
  std::string join_path(std::string_view name) const;

 private:
  static constexpr std::size_t kOverlong = static_cast<std::size_t>(-1);

  std::size_t path_limit_;
  std::string joined_;
  std::vector<std::size_t> levels_;  // joined_ length before each push, or kOverlong
  std::size_t overlong_levels_ = 0;
};

}  // namespace quarvel
