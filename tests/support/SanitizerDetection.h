#pragma once

// Which sanitizer this file is compiled under. GCC says so with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang 14 defines neither
// and answers __has_feature instead.

#if defined(__has_feature)
#define ORVANTA_CLANG_HAS_FEATURE(x) __has_feature (x)
#else
#define ORVANTA_CLANG_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || ORVANTA_CLANG_HAS_FEATURE(address_sanitizer)
#define ORVANTA_ADDRESS_SANITIZER 1
#else
#define ORVANTA_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__) || ORVANTA_CLANG_HAS_FEATURE(thread_sanitizer)
#define ORVANTA_THREAD_SANITIZER 1
#else
#define ORVANTA_THREAD_SANITIZER 0
#endif
