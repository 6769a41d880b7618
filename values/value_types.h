// The value types, indexed by a node's CTLTYPE code, and the layout of one
// numeric element in a value's bytes.
#pragma once

#include <cstdint>

namespace mibscope {

struct value_type {
    const char *type_name;
    uint64_t element_size; // bytes of one element; 0 without fixed-size elements
    bool is_signed;        // elements are two's complement numbers
};

inline constexpr unsigned value_type_count = 16;
extern const value_type value_types[value_type_count];

// The row of a type code, or null for a code beyond the table.
inline const value_type *value_type_of(unsigned type) {
    return type < value_type_count ? &value_types[type] : nullptr;
}

// The element of `size` bytes (1, 2, 4 or 8) at `p`, in the machine's byte
// order, widened to 64 bits: sign-extended when `is_signed`, else zero-extended.
// `p` need not be aligned.
uint64_t load_element(const void *p, uint64_t size, bool is_signed);

// Stores the low `size` bytes (1, 2, 4 or 8) of `value` at `p` in the
// machine's byte order. `p` need not be aligned.
void store_element(void *p, uint64_t value, uint64_t size);

} // namespace mibscope
