#include "values/write_value.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel.h"
#include "values/c_text.h"
#include "values/value_types.h"

namespace mibscope {
namespace {

// `prefix` followed by the C library's text for `err`, as the reason.
int refuse(const char *prefix, int err, std::string *reason) {
    *reason = std::string(prefix) + std::strerror(err);
    return write_refused;
}

// Converts one piece to an element of `size` bytes (1, 2, 4 or 8), in base 0
// after leading white space. Returns 0 with the element's bits in *element, or
// the error: EINVAL for a piece without digits or with anything but blanks
// after its number, ERANGE for a number that fits the element's w bits neither
// as a signed nor as an unsigned number. Any number from -2^(w-1) to 2^w-1 is
// taken as the bit pattern typed, whatever the type's signedness: -1 sets
// every bit, and 0x80000000 or 0xffffffff fit a 32-bit signed element.
int convert_piece(const char *piece, uint64_t size, uint64_t *element) {
    const unsigned bits = static_cast<unsigned>(size * 8);
    const char *first = piece;
    while (std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    char *end = nullptr;
    uint64_t value = 0;
    // Cleared first: only this conversion's own error may fail the piece.
    errno = 0;
    if (*first == '-') {
        // The signed conversion reaches down to -2^63, the widest element's end.
        const int64_t v = std::strtoll(piece, &end, 0);
        if (errno == 0 && bits < 64 && v < -(int64_t{1} << (bits - 1)))
            errno = ERANGE;
        value = static_cast<uint64_t>(v);
    } else {
        value = std::strtoull(piece, &end, 0);
        if (errno == 0 && bits < 64 && value > (uint64_t{1} << bits) - 1)
            errno = ERANGE;
    }
    const int err = errno;
    if (err == EINVAL || err == ERANGE)
        return err;
    // The C library does not report a piece without digits here; the end
    // pointer tells.
    if (end == piece)
        return EINVAL;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return EINVAL;
    *element = value;
    return 0;
}

int write_bytes(const oidtree_object *node, const void *bytes, size_t length, std::string *reason) {
    if (mibscope::sysctl(node->oid, static_cast<unsigned>(node->level), nullptr, nullptr, bytes,
                         length) == 0)
        return write_done;
    if (errno == SYSCTL_EPARTIAL) {
        *reason = "the kernel took only part of the text";
        return write_partial;
    }
    return refuse("error sysctl() ", errno, reason);
}

} // namespace

int write_text(const oidtree_object *node, const std::string &text, std::string *reason) {
    if (node->type == CTLTYPE_STRING)
        return write_bytes(node, text.c_str(), text.size() + 1, reason); // with its NUL

    // Every type with fixed-size elements but the string is numeric.
    const value_type *type = value_type_of(node->type);
    if (type == nullptr || type->element_size == 0) {
        *reason = "Unknown type";
        return write_refused;
    }
    const uint64_t size = type->element_size;

    // One element per comma-separated piece; an empty piece fails as having no digits.
    std::string elements;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma - start);
        uint64_t element = 0;
        if (int err = convert_piece(piece.c_str(), size, &element))
            return refuse("setting array value ", err, reason);
        char bytes[8];
        store_element(bytes, element, size);
        elements.append(bytes, size);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return write_bytes(node, elements.data(), elements.size(), reason);
}

int write_value(const oidtree_object *node, const char *text, char **reason) {
    if (node == nullptr || text == nullptr || reason == nullptr) {
        errno = EINVAL;
        return write_failed;
    }
    try {
        std::string why;
        const int result = write_text(node, text, &why);
        if (result != write_done && deliver(why, reason) != 0)
            return write_failed;
        return result;
    } catch (const std::bad_alloc &) {
        return allocation_failed();
    }
}

} // namespace mibscope
