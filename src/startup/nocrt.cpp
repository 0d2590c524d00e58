// The few memory routines that the compiler may call on its own (structure copies, zeroing)
// for the Windows builds, which link no C runtime. Loops are kept as loops: the optimiser must
// not turn them back into calls to the very routines they define.
#include <stddef.h>

#define NO_PATTERN_CALLS __attribute__((optimize("no-tree-loop-distribute-patterns"), used))

extern "C" {

NO_PATTERN_CALLS void* memcpy(void* destination, const void* source, size_t n) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    while (n--)
        *d++ = *s++;
    return destination;
}

NO_PATTERN_CALLS void* memmove(void* destination, const void* source, size_t n) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        while (n--)
            *d++ = *s++;
    } else {
        while (n--)
            d[n] = s[n];
    }
    return destination;
}

NO_PATTERN_CALLS void* memset(void* destination, int value, size_t n) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    while (n--)
        *d++ = static_cast<unsigned char>(value);
    return destination;
}

NO_PATTERN_CALLS int memcmp(const void* a, const void* b, size_t n) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}
}
