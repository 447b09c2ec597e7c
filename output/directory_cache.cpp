#include "output/directory_cache.h"

namespace quarvel {

std::string DirectoryCache::key(Node parent, std::string_view name) {
  std::string text(sizeof parent, '\0');
  for (std::size_t i = 0; i < sizeof parent; ++i) {
    text[i] = static_cast<char>((parent >> (8 * i)) & 0xFF);
  }
  text.append(name);
  return text;
}

bool DirectoryCache::find(Node parent, std::string_view name, Node& child) const {
  auto found = children_.find(key(parent, name));
  if (found == children_.end()) return false;
  child = found->second;
  return true;
}

DirectoryCache::Node DirectoryCache::add(Node parent, std::string_view name) {
  // Roughly what one entry holds: the key, its node and the table's links.
  constexpr std::size_t kTableLinkBytes = 64;
  const std::size_t cost = sizeof(Node) + name.size() + kTableLinkBytes;
  if (bytes_ + cost > byte_budget_) {
    // Nodes are never reused, so a node handed out before the restart finds
    // nothing below it rather than another directory's children.
    children_.clear();
    bytes_ = 0;
  }
  bytes_ += cost;
  const Node child = next_++;
  children_.insert_or_assign(key(parent, name), child);
  return child;
}

}  // namespace quarvel
