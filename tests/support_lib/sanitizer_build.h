#pragma once

// Whether this build runs under AddressSanitizer, for the few tests whose
// cost it multiplies beyond reason (it poisons the shadow of every freed
// byte, so freeing a 4 GiB buffer writes 512 MiB).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_ADDRESS_SANITIZER 1
#endif

// ThreadSanitizer likewise maps shadow memory many times the program's size,
// so no address-space limit can be set under it.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVEL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUARVEL_THREAD_SANITIZER 1
#endif

// LeakSanitizer comes with AddressSanitizer (as on Linux) or alone; it checks
// at exit from a thread of its own.
#if defined(QUARVEL_ADDRESS_SANITIZER)
#define QUARVEL_LEAK_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(leak_sanitizer)
#define QUARVEL_LEAK_SANITIZER 1
#endif
#endif

// UndefinedBehaviorSanitizer (clang says so; GCC does not).
#if defined(__has_feature)
#if __has_feature(undefined_behavior_sanitizer)
#define QUARVEL_UNDEFINED_BEHAVIOR_SANITIZER 1
#endif
#endif

namespace quarvel::testing_support {

#if defined(QUARVEL_ADDRESS_SANITIZER)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#if defined(QUARVEL_LEAK_SANITIZER)
inline constexpr bool kLeakSanitizerBuild = true;
#else
inline constexpr bool kLeakSanitizerBuild = false;
#endif
#if defined(QUARVEL_UNDEFINED_BEHAVIOR_SANITIZER)
inline constexpr bool kUndefinedBehaviorSanitizerBuild = true;
#else
inline constexpr bool kUndefinedBehaviorSanitizerBuild = false;
#endif
#if defined(QUARVEL_THREAD_SANITIZER)
inline constexpr bool kThreadSanitizerBuild = true;
#else
inline constexpr bool kThreadSanitizerBuild = false;
#endif

// Why a test cannot run the program under an address-space limit here, or
// null where it can: the sanitizers reserve terabytes of address space for
// their shadow, and Windows has no shell's ulimit (a job object's memory
// limit would stand in for it, but Wine does not enforce one, so it could
// not be seen to work).
inline const char* address_limit_unavailable() {
#if defined(_WIN32)
  return "the memory limit is a POSIX shell's ulimit";
#else
  if (kAddressSanitizerBuild || kThreadSanitizerBuild) {
    return "no address limit under a sanitizer's shadow memory";
  }
  return nullptr;
#endif
}

}  // namespace quarvel::testing_support
