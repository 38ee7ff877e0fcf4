// Whether the build runs under AddressSanitizer: KUV_ADDRESS_SANITIZER is 1 then.
#pragma once

// (GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.)
#if defined(__SANITIZE_ADDRESS__)
#define KUV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_ADDRESS_SANITIZER 1
#endif
#endif
