#include "names/path_pattern.h"

#include <algorithm>

namespace quarvel {
namespace {

// The code points of `text`; a byte that starts no valid UTF-8 sequence is
// taken alone, as the value 0x110000 + byte, so that it equals only itself.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    }
    // Length 0 means the byte cannot lead a sequence; the size test comes first so that a cut-off
    // sequence is never read past the end.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      value = (value << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back(0x110000 + lead);
      // Only one byte is given up: 0xE3 followed by "A" yields 0x1100E3 and then "A".
      ++i;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

}  // namespace

PathPattern::PathPattern(std::string_view text, bool backslash_separates) : text_(text) {
  const std::vector<char32_t> points = code_points(text);
  const auto separator = [&](char32_t c) { return c == '/' || (backslash_separates && c == '\\'); };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    Token token;
    if (c == '*') {
      const bool double_star = i + 1 < points.size() && points[i + 1] == '*';
      if (!double_star) {
        token.kind = Kind::star;
      } else {
        token.kind = Kind::globstar;
        while (i + 1 < points.size() && points[i + 1] == '*') ++i;
        if (i + 1 < points.size() && separator(points[i + 1])) token.skip = 2;
      }
    } else if (c == '?') {
      token.kind = Kind::any_character;
    } else if (c == '[') {
      // A set runs to the first "]" after its first member; without one the
      // "[" is an ordinary character.
      std::size_t j = i + 1;
      Token set;
      set.kind = Kind::set;
      if (j < points.size() && (points[j] == '!' || points[j] == '^')) {
        set.negated = true;
        ++j;
      }
      // A "]" in first place is a member, so "[]a]" holds "]" and "a".
      const std::size_t first = j;
      for (; j < points.size() && (points[j] != ']' || j == first); ++j) {
        char32_t low = points[j];
        if (low == '\\' && !backslash_separates && j + 1 < points.size()) low = points[++j];
        char32_t high = low;
        // A "-" just before the closing bracket is a plain member: "[a-]" holds "a" and "-".
        if (j + 2 < points.size() && points[j + 1] == '-' && points[j + 2] != ']') {
          high = points[j + 2];
          j += 2;
        }
        set.ranges.emplace_back(low, high);
      }
      if (j < points.size()) {
        token = std::move(set);
        i = j;
      } else {
        // i stays on the bracket, so what follows is parsed again as ordinary pattern text.
        token.character = '[';
      }
    } else if (c == '\\' && !backslash_separates && i + 1 < points.size()) {
      token.character = points[++i];
    } else {
      token.character = separator(c) ? U'/' : c;
    }
    tokens_.push_back(std::move(token));
  }
}

bool PathPattern::matches(std::string_view path) const {
  Progress progress = start();
  read(progress, path);
  return matched(progress);
}

void PathPattern::close(std::vector<char>& set) const {
  // Stars and globstars may match nothing.
  const std::size_t end = tokens_.size();
  for (std::size_t t = 0; t < end; ++t) {
    if (!set[t]) continue;
    if (tokens_[t].kind == Kind::star) set[t + 1] = 1;
    if (tokens_[t].kind == Kind::globstar) set[std::min(end, t + tokens_[t].skip)] = 1;
  }
}

PathPattern::Progress PathPattern::start() const {
  // The tokens as a nondeterministic automaton over the path's characters.
  Progress progress;
  if (tokens_.empty()) {
    progress.verdict = Progress::Verdict::failed;
    return progress;
  }
  progress.states.assign(tokens_.size() + 1, 0);
  progress.states[0] = 1;
  close(progress.states);
  return progress;
}

void PathPattern::read(Progress& progress, std::string_view text) const {
  if (progress.verdict != Progress::Verdict::open) return;
  const std::vector<char32_t> points = code_points(text);
  const std::size_t end = tokens_.size();
  std::vector<char>& states = progress.states;
  std::vector<char> next(end + 1, 0);
  for (const char32_t c : points) {
    // What has been read is a whole directory that the pattern names.
    if (c == '/' && states[end]) {
      progress.verdict = Progress::Verdict::matched;
      return;
    }
    std::fill(next.begin(), next.end(), 0);
    bool alive = false;
    for (std::size_t t = 0; t < end; ++t) {
      if (!states[t]) continue;
      const Token& token = tokens_[t];
      bool advance = false;
      switch (token.kind) {
        case Kind::literal:
          advance = token.character == c;
          break;
        case Kind::any_character:
          advance = c != '/';
          break;
        case Kind::set: {
          const bool in = std::any_of(token.ranges.begin(), token.ranges.end(),
                                      [&](const auto& r) { return r.first <= c && c <= r.second; });
          advance = c != '/' && in != token.negated;
          break;
        }
        case Kind::star:
          if (c != '/') next[t] = alive = true;
          break;
        case Kind::globstar:
          next[t] = alive = true;
          break;
      }
      if (advance) next[t + 1] = alive = true;
    }
    if (!alive) {
      progress.verdict = Progress::Verdict::failed;
      return;
    }
    close(next);
    states.swap(next);
    if (c == '/' && states[end]) {
      progress.verdict = Progress::Verdict::matched;
      return;
    }
  }
}

bool PathPattern::may_match_with(const Progress& progress, std::string_view characters) const {
  if (progress.verdict != Progress::Verdict::open) {
    return progress.verdict == Progress::Verdict::matched;
  }
  // The tokens reachable from those alive, each passed when some character
  // could pass it: a literal only by itself, anything else by any.
  const std::size_t end = tokens_.size();
  std::vector<char> reachable = progress.states;
  for (std::size_t t = 0; t < end; ++t) {
    if (!reachable[t]) continue;
    const Token& token = tokens_[t];
    const bool passed = token.kind != Kind::literal ||
                        (token.character < 0x80 &&
                         characters.find(static_cast<char>(token.character)) != std::string::npos);
    if (passed) reachable[t + 1] = 1;
    if (token.kind == Kind::globstar) reachable[std::min(end, t + token.skip)] = 1;
  }
  return reachable[end] != 0;
}

bool PathPattern::matched(const Progress& progress) const {
  if (progress.verdict != Progress::Verdict::open) {
    return progress.verdict == Progress::Verdict::matched;
  }
  return progress.states[tokens_.size()] != 0;
}

}  // namespace quarvel
