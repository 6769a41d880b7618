// Texts inside values/ are std::string, and an allocation failure is
// std::bad_alloc. These helpers compose such texts printf-style and hand them
// across the entry points whose C shape is fixed: an int status and a text
// allocated with malloc() that the caller releases with free().
#pragma once

#include <new>
#include <string>

namespace mibscope {

// `format` with its arguments, as printf would write it.
std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Delivers a malloc'd copy of `text` through `out`: 0, or -1 (errno ENOMEM)
// when it cannot be allocated, *out then untouched.
int deliver(const std::string &text, char **out);

// Sets errno to ENOMEM and returns -1, the C shape of an allocation failure.
int allocation_failed();

// Delivers what `make` returns: 0, or -1 (errno ENOMEM) when it or the copy
// runs out of memory.
template <class Make> int deliver_made(Make make, char **out) {
    try {
        return deliver(make(), out);
    } catch (const std::bad_alloc &) {
        return allocation_failed();
    }
}

} // namespace mibscope
