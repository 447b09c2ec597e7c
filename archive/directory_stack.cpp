/*
 * Keeps one joined prefix and, for each open level, the length to cut it back to, so push appends
 * and pop truncates.
 */
#include "archive/directory_stack.h"

namespace quarvel {

DirectoryStack::DirectoryStack(std::size_t path_limit) : path_limit_(path_limit) {}

void DirectoryStack::push(std::string_view level) {
  // With a limit of 4095 and 4000 bytes joined, a 94-byte level and its slash just fit, while 95
  // bytes are overlong. Levels inside an overlong one are counted too, leaving the prefix
  // untouched.
  if (overlong_levels_ > 0 || level.size() >= path_limit_ - joined_.size()) {
    levels_.push_back(kOverlong);
    ++overlong_levels_;
    return;
  }
  levels_.push_back(joined_.size());
  joined_.append(level);
  joined_.push_back('/');
}

void DirectoryStack::pop() {
  if (levels_.empty()) return;
  std::size_t previous = levels_.back();
  levels_.pop_back();
  if (previous == kOverlong) {
    --overlong_levels_;
  } else {
    joined_.resize(previous);
  }
}

bool DirectoryStack::join_fits(std::string_view name) const {
  return overlong_levels_ == 0 && joined_.size() <= path_limit_ &&
         name.size() <= path_limit_ - joined_.size();
}

std::string DirectoryStack::join_path(std::string_view name) const {
  std::string path;
  path.reserve(joined_.size() + name.size());
  path.append(joined_).append(name);
  return path;
}

}  // namespace quarvel
