#include "values/value_types.h"

#include <cstring>

namespace mibscope {

// Indexed by the CTLTYPE code; element sizes match the layout in which the
// kernel hands out and takes numeric values.
const value_type value_types[value_type_count] = {
    {"ZEROUNUSED", 0, false},       // 0
    {"node", 0, false},             // CTLTYPE_NODE
    {"integer", 4, true},           // CTLTYPE_INT
    {"string", 0, false},           // CTLTYPE_STRING
    {"int64_t", 8, true},           // CTLTYPE_S64
    {"opaque", 0, false},           // CTLTYPE_OPAQUE
    {"unsigned integer", 4, false}, // CTLTYPE_UINT
    {"long integer", 8, true},      // CTLTYPE_LONG
    {"unsigned long", 8, false},    // CTLTYPE_ULONG
    {"uint64_t", 8, false},         // CTLTYPE_U64
    {"uint8_t", 1, false},          // CTLTYPE_U8
    {"uint16_t", 2, false},         // CTLTYPE_U16
    {"int8_t", 1, true},            // CTLTYPE_S8
    {"int16_t", 2, true},           // CTLTYPE_S16
    {"int32_t", 4, true},           // CTLTYPE_S32
    {"uint32_t", 4, false},         // CTLTYPE_U32
};

// The bytes are copied through a variable of the element's own width, so that
// the byte order is the machine's and the address need not be aligned.
uint64_t load_element(const void *p, uint64_t size, bool is_signed) {
    switch (size) {
    case 1: {
        uint8_t v;
        std::memcpy(&v, p, 1);
        return is_signed ? static_cast<uint64_t>(static_cast<int8_t>(v)) : v;
    }
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return is_signed ? static_cast<uint64_t>(static_cast<int16_t>(v)) : v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return is_signed ? static_cast<uint64_t>(static_cast<int32_t>(v)) : v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

void store_element(void *p, uint64_t value, uint64_t size) {
    switch (size) {
    case 1: {
        const auto v = static_cast<uint8_t>(value);
        std::memcpy(p, &v, 1);
        break;
    }
    case 2: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    case 4: {
        const auto v = static_cast<uint32_t>(value);
        std::memcpy(p, &v, 4);
        break;
    }
    default:
        std::memcpy(p, &value, 8);
        break;
    }
}

} // namespace mibscope
