#pragma once

// Whether this test was built with AddressSanitizer: it reserves terabytes of address space and
// runs several times slower, so a limit on the address space or a time bound says nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Com_AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Com_AddressSanitizer = true;
#else
inline constexpr bool Com_AddressSanitizer = false;
#endif
#else
inline constexpr bool Com_AddressSanitizer = false;
#endif
