#include "values/write_value.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/kernel.h"
#include "values/value_types.h"

namespace mibscope {
namespace {

struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};
using malloced = std::unique_ptr<char, free_deleter>;

// Delivers `format` with the C library's text for `err` as the reason: 1, or
// -1 when the reason cannot be allocated.
int refuse(const char *format, int err, char **reason) {
    char *text = nullptr;
    if (asprintf(&text, format, std::strerror(err)) < 0)
        return -1;
    *reason = text;
    return 1;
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

int write_bytes(const oidtree_object *node, const void *bytes, size_t length, char **reason) {
    if (mibscope::sysctl(node->oid, static_cast<unsigned>(node->level), nullptr, nullptr, bytes,
                         length) == 0)
        return 0;
    if (errno == SYSCTL_EPARTIAL) {
        char *text = strdup("the kernel took only part of the text");
        if (text == nullptr)
            return -1;
        *reason = text;
        return write_partial;
    }
    return refuse("error sysctl() %s", errno, reason);
}

} // namespace

int write_value(const oidtree_object *node, const char *text, char **reason) {
    if (node == nullptr || text == nullptr || reason == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Work on a copy: the caller quotes its text afterwards.
    malloced copy(strdup(text));
    if (!copy)
        return -1;

    if (node->type == CTLTYPE_STRING)
        return write_bytes(node, copy.get(), std::strlen(copy.get()) + 1, reason);

    // Every type with fixed-size elements but the string is numeric.
    const value_type *type = value_type_of(node->type);
    if (type == nullptr || type->element_size == 0) {
        char *unknown = strdup("Unknown type");
        if (unknown == nullptr)
            return -1;
        *reason = unknown;
        return 1;
    }
    const uint64_t size = type->element_size;

    // One element per comma-separated piece; an empty piece fails as having no digits.
    malloced buffer;
    size_t count = 0;
    char *piece = copy.get();
    for (;;) {
        char *comma = std::strchr(piece, ',');
        if (comma != nullptr)
            *comma = '\0';
        void *grown = std::realloc(buffer.get(), (count + 1) * size);
        if (grown == nullptr)
            return -1;
        (void)buffer.release();
        buffer.reset(static_cast<char *>(grown));
        uint64_t element = 0;
        if (int err = convert_piece(piece, size, &element))
            return refuse("setting array value %s", err, reason);
        store_element(buffer.get() + count * size, element, size);
        ++count;
        if (comma == nullptr)
            break;
        piece = comma + 1;
    }
    return write_bytes(node, buffer.get(), count * size, reason);
}

} // namespace mibscope
