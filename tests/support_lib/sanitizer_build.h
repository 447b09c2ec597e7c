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

namespace quarvel::testing_support {

#if defined(QUARVEL_ADDRESS_SANITIZER)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#if defined(QUARVEL_THREAD_SANITIZER)
inline constexpr bool kThreadSanitizerBuild = true;
#else
inline constexpr bool kThreadSanitizerBuild = false;
#endif

}  // namespace quarvel::testing_support
