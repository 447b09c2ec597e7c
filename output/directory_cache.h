// The directories that a run has made (or found standing), kept as a tree of
// host path components: an entry's directory is looked up in one walk over
// its path, and the memory held grows with the number of directories, not
// with their depth times their length. Past a memory budget the cache starts
// over; that costs only requests for directories that exist already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/limits.h"

namespace quarvel {

class DirectoryCache {
 public:
  using Node = std::uint64_t;
  static constexpr Node kRoot = 0;

  explicit DirectoryCache(std::size_t byte_budget = kDirectoryCacheBudgetBytes)
      : byte_budget_(byte_budget) {}

  // The directory `name` inside `parent`, when known.
  bool find(Node parent, std::string_view name, Node& child) const;
  // Records `name` inside `parent` as existing. The result is only good until
  // the next call of `add`, which may start the cache over (a node known
  // before that is then unknown, and looking inside it finds nothing).
  Node add(Node parent, std::string_view name);

  std::size_t size() const { return children_.size(); }

 private:
  static std::string key(Node parent, std::string_view name);

  std::size_t byte_budget_;
  std::size_t bytes_ = 0;
  Node next_ = 1;
  std::unordered_map<std::string, Node> children_;
};

}  // namespace quarvel
