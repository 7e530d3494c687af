#pragma once
// TQ_ADDRESS_SANITIZED: 1 in a build with AddressSanitizer, whichever compiler made it (GCC names it
// with __SANITIZE_ADDRESS__, clang through __has_feature), else 0.

#if defined(__SANITIZE_ADDRESS__)
#define TQ_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef TQ_ADDRESS_SANITIZED
#define TQ_ADDRESS_SANITIZED 0
#endif
