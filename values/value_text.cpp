#include "values/value_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/kernel.h"
#include "values/c_text.h"
#include "values/value_types.h"

namespace mibscope {
namespace {

// A preview longer than this does not fit the main window's description column.
constexpr size_t preview_max_length = 20;

struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};
using malloced = std::unique_ptr<char, free_deleter>;

// Appends one element of `size` bytes at `p` in decimal.
void append_element(std::string &out, const char *p, uint64_t size, bool is_signed) {
    const uint64_t bits = load_element(p, size, is_signed);
    char digits[24];
    if (is_signed)
        std::snprintf(digits, sizeof digits, "%" PRId64, static_cast<int64_t>(bits));
    else
        std::snprintf(digits, sizeof digits, "%" PRIu64, bits);
    out += digits;
}

// `prefix` followed by the C library's text for `err`.
std::string with_error(const char *prefix, int err) {
    return std::string(prefix) + std::strerror(err);
}

// The two-step read: probe the size, then read into a zero-filled buffer of
// twice that size, so that a value that grew in between still fits. One more
// zero byte past the capacity ends a string that fills all of it. Returns the
// buffer with *length valid bytes, or null with the reason in *reason. A
// buffer that cannot be had is a reason too: a value too large for memory
// never ends the program.
malloced fetch(const oidtree_object *node, size_t *length, std::string *reason) {
    const unsigned level = static_cast<unsigned>(node->level);
    size_t probed = 0;
    if (mibscope::sysctl(node->oid, level, nullptr, &probed, nullptr, 0) != 0) {
        // The kernel's reason for a value it will not give reaches the user
        // through the read that follows a probe ("Cannot get value: %s"); a
        // failed probe means the parameter is gone.
        *reason = "Cannot get value size via sysctl()";
        return nullptr;
    }
    const bool fits = probed <= (SIZE_MAX - 1) / 2;
    const size_t capacity = fits ? probed * 2 : 0;
    malloced data;
    if (fits)
        data.reset(static_cast<char *>(std::calloc(capacity + 1, 1)));
    if (data == nullptr) {
        *reason = "Cannot allocate memory for value";
        return nullptr;
    }
    size_t got = capacity;
    if (mibscope::sysctl(node->oid, level, data.get(), &got, nullptr, 0) != 0) {
        *reason = with_error("Cannot get value: ", errno);
        return nullptr;
    }
    *length = got < capacity ? got : capacity;
    return data;
}

bool has_no_value(const oidtree_object *node) {
    return node->type == CTLTYPE_NODE || node->type == CTLTYPE_OPAQUE ||
           (node->flags & CTLFLAG_RD) == 0;
}

// Whether format_text renders the type as a value ("Unknown type" is a reason).
bool renders_values(unsigned type) {
    const value_type *row = value_type_of(type);
    return type == CTLTYPE_STRING || (row != nullptr && row->element_size != 0);
}

} // namespace

std::string format_text(const char *buffer, uint64_t length, unsigned type) {
    if (type == CTLTYPE_STRING) {
        const void *nul = length == 0 ? nullptr : std::memchr(buffer, 0, length);
        return std::string(buffer, nul != nullptr ? static_cast<const char *>(nul) - buffer
                                                  : static_cast<size_t>(length));
    }
    const value_type *row = value_type_of(type);
    if (row == nullptr || row->element_size == 0)
        return "Unknown type";
    const uint64_t size = row->element_size;
    std::string out;
    for (uint64_t i = 0; i < length / size; ++i) {
        if (i > 0)
            out += ',';
        append_element(out, buffer + i * size, size, row->is_signed);
    }
    return out;
}

value_text value_or_reason(const oidtree_object *node) {
    if (node->type == CTLTYPE_OPAQUE)
        return {"Value is OPAQUE", false};
    if (node->type == CTLTYPE_NODE)
        return {"No value, parameter is a NODE", false};
    if ((node->flags & CTLFLAG_RD) == 0)
        return {"No RD flag", false};

    size_t length = 0;
    std::string reason;
    const malloced buffer = fetch(node, &length, &reason);
    if (buffer == nullptr)
        return {reason, false};
    try {
        return {format_text(buffer.get(), length, node->type), renders_values(node->type)};
    } catch (const std::bad_alloc &) {
        return {with_error("Cannot alloc parse string: ", ENOMEM), false};
    }
}

std::string preview_text(const oidtree_object *node) {
    if (has_no_value(node))
        return "";
    size_t length = 0;
    std::string reason;
    const malloced buffer = fetch(node, &length, &reason);
    if (buffer == nullptr)
        return "";
    std::string value;
    try {
        value = format_text(buffer.get(), length, node->type);
    } catch (const std::bad_alloc &) {
        return "";
    }
    if (value.find('\n') != std::string::npos || value.size() > preview_max_length)
        return too_long_text;
    return value;
}

int format_value(char *buffer, uint64_t length, unsigned type, char **text) {
    if (type == CTLTYPE_STRING) {
        // The buffer is the text. When none of its valid bytes is NUL, it grows
        // by one byte to hold one, so that the text never runs past the value.
        if (length == 0 || std::memchr(buffer, 0, length) == nullptr) {
            if (length >= SIZE_MAX)
                return allocation_failed();
            auto *ended = static_cast<char *>(std::realloc(buffer, length + 1));
            if (ended == nullptr)
                return -1;
            ended[length] = '\0';
            buffer = ended;
        }
        *text = buffer;
        return 0;
    }
    return deliver_made([&] { return format_text(buffer, length, type); }, text);
}

int read_value(const oidtree_object *node, char **text) {
    bool is_value = false;
    return read_value_or_reason(node, text, &is_value);
}

int read_value_or_reason(const oidtree_object *node, char **text, bool *is_value) {
    if (node == nullptr || text == nullptr || is_value == nullptr) {
        errno = EINVAL;
        return -1;
    }
    *is_value = false;
    try {
        const value_text value = value_or_reason(node);
        if (deliver(value.text, text) != 0)
            return -1;
        *is_value = value.is_value;
        return 0;
    } catch (const std::bad_alloc &) {
        return allocation_failed();
    }
}

int value_preview(const oidtree_object *node, char **text) {
    if (node == nullptr || text == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return deliver_made([&] { return preview_text(node); }, text);
}

} // namespace mibscope
