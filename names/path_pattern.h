// Shell-style patterns over output paths ("/" between components): "*" is
// any run of characters within one component, "?" one character, "[...]"
// one of a set ("[!...]" or "[^...]" one not in it, "a-z" a range), "**" any
// run of characters across components ("**/" also none at all), and "\"
// takes the next character as it stands. Characters are UTF-8 code points; a
// byte that is no UTF-8 stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

class PathPattern {
 public:
  // `backslash_separates`: on hosts where "\" separates directories, it is
  // taken as "/" and escapes nothing.
  explicit PathPattern(std::string_view text, bool backslash_separates = false);

  // Whether `path` matches the whole pattern, or lies below a directory
  // that does (a pattern naming a directory selects what it holds).
  bool matches(std::string_view path) const;

  // Matching a path in pieces, so that paths sharing their directories
  // need not read them again: where the pattern stands after the text read
  // so far. Cut only after a "/", where no character is split.
  class Progress {
   private:
    friend class PathPattern;
    std::vector<char> states;  // states[t]: the first t tokens match
    enum class Verdict : char { open, matched, failed } verdict = Verdict::open;
  };
  Progress start() const;
  void read(Progress& progress, std::string_view text) const;
  bool matched(const Progress& progress) const;
  // Whether reading more text made of `characters` alone (no "/") could
  // make it match; true may be said of text that cannot, never false of
  // text that can.
  bool may_match_with(const Progress& progress, std::string_view characters) const;

  const std::string& text() const { return text_; }

 private:
  enum class Kind { literal, any_character, set, star, globstar };
  struct Token {
    Kind kind = Kind::literal;
    char32_t character = 0;                             // literal
    bool negated = false;                               // set
    std::vector<std::pair<char32_t, char32_t>> ranges;  // set
    // globstar: tokens passed over when it matches nothing ("**/" passes its
    // "/" too, so that "a/**/b" matches "a/b").
    std::size_t skip = 1;
  };

  void close(std::vector<char>& states) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace quarvel
