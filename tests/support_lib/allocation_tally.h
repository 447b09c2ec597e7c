// What code run on this thread asks of the heap while a tally is alive: the
// bytes of every request and the largest one. Tests use it to check that an
// input which describes a huge image costs no more than the bytes it holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::testing_support {

class AllocationTally {
 public:
  AllocationTally();
  ~AllocationTally();
  AllocationTally(const AllocationTally&) = delete;
  AllocationTally& operator=(const AllocationTally&) = delete;

  // Whether this build sees the heap's requests (not on Windows, whose
  // run-time allocator is in a DLL); tests that need it skip without.
  static constexpr bool available() {
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
  }

  std::uint64_t bytes() const {
    return bytes_;
  }
  std::uint64_t largest() const {
    return largest_;
  }

  // Called by the allocator hooks; not for tests.
  void record(std::size_t size);

 private:
  AllocationTally* outer_;
  std::uint64_t bytes_ = 0;
  std::uint64_t largest_ = 0;
};

}  // namespace quarvel::testing_support
