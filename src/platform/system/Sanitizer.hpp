#pragma once

// QK_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer: GCC says so by a macro, clang by a
// feature test.
#if defined(__SANITIZE_ADDRESS__)
#define QK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QK_ADDRESS_SANITIZER 1
#endif
#endif
