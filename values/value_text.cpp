#include "values/value_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/kernel.h"
#include "values/value_types.h"

namespace mibscope {
namespace {

// A preview longer than this does not fit the main window's description column.
constexpr size_t preview_max_length = 20;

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

// Delivers a new copy of a constant text: 0, or -1 when it cannot be allocated.
int deliver(const char *constant, char **text) {
    char *copy = strdup(constant);
    if (copy == nullptr)
        return -1;
    *text = copy;
    return 0;
}

// Delivers `format` with the C library's text for `err` in its one %s.
int deliver_error(const char *format, int err, char **text) {
    char *composed = nullptr;
    if (asprintf(&composed, format, std::strerror(err)) < 0)
        return -1;
    *text = composed;
    return 0;
}

enum class fetch_result { ok, probe_failed, no_memory, read_failed };

// The two-step read: probe the size, then read into a zero-filled buffer of
// twice that size, so that a value that grew in between still fits. One more
// zero byte past the capacity ends a string that fills all of it. On ok the
// buffer is the caller's; on probe_failed and read_failed *read_error is the
// failed call's errno.
fetch_result fetch(const oidtree_object *node, char **buffer, size_t *length, int *read_error) {
    const unsigned level = static_cast<unsigned>(node->level);
    size_t probed = 0;
    if (mibscope::sysctl(node->oid, level, nullptr, &probed, nullptr, 0) != 0) {
        *read_error = errno;
        return fetch_result::probe_failed;
    }
    if (probed > (SIZE_MAX - 1) / 2) {
        errno = ENOMEM;
        return fetch_result::no_memory;
    }
    const size_t capacity = probed * 2;
    auto *data = static_cast<char *>(std::calloc(capacity + 1, 1));
    if (data == nullptr)
        return fetch_result::no_memory;
    size_t got = capacity;
    if (mibscope::sysctl(node->oid, level, data, &got, nullptr, 0) != 0) {
        *read_error = errno;
        std::free(data);
        return fetch_result::read_failed;
    }
    *buffer = data;
    *length = got < capacity ? got : capacity;
    return fetch_result::ok;
}

bool has_no_value(const oidtree_object *node) {
    return node->type == CTLTYPE_NODE || node->type == CTLTYPE_OPAQUE ||
           (node->flags & CTLFLAG_RD) == 0;
}

} // namespace

int format_value(char *buffer, uint64_t length, unsigned type, char **text) {
    if (type == CTLTYPE_STRING) {
        // The buffer is the text. When none of its valid bytes is NUL, it grows
        // by one byte to hold one, so that the text never runs past the value.
        if (length == 0 || std::memchr(buffer, 0, length) == nullptr) {
            if (length >= SIZE_MAX) {
                errno = ENOMEM;
                return -1;
            }
            auto *ended = static_cast<char *>(std::realloc(buffer, length + 1));
            if (ended == nullptr)
                return -1;
            ended[length] = '\0';
            buffer = ended;
        }
        *text = buffer;
        return 0;
    }

    const value_type *row = value_type_of(type);
    if (row == nullptr || row->element_size == 0)
        return deliver("Unknown type", text);

    const uint64_t size = row->element_size;
    const bool is_signed = row->is_signed;
    std::string out;
    try {
        for (uint64_t i = 0; i < length / size; ++i) {
            if (i > 0)
                out += ',';
            append_element(out, buffer + i * size, size, is_signed);
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
    auto *composed = static_cast<char *>(std::malloc(out.size() + 1));
    if (composed == nullptr)
        return -1;
    std::memcpy(composed, out.c_str(), out.size() + 1);
    *text = composed;
    return 0;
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
    if (node->type == CTLTYPE_OPAQUE)
        return deliver("Value is OPAQUE", text);
    if (node->type == CTLTYPE_NODE)
        return deliver("No value, parameter is a NODE", text);
    if ((node->flags & CTLFLAG_RD) == 0)
        return deliver("No RD flag", text);

    char *buffer = nullptr;
    size_t length = 0;
    int read_error = 0;
    switch (fetch(node, &buffer, &length, &read_error)) {
    case fetch_result::probe_failed:
        // The kernel's reason for a value it will not give reaches the user
        // through the read that follows a probe ("Cannot get value: %s"); a
        // failed probe means the parameter is gone.
        return deliver("Cannot get value size via sysctl()", text);
    case fetch_result::no_memory:
        return deliver("Cannot allocate memory for value", text);
    case fetch_result::read_failed:
        return deliver_error("Cannot get value: %s", read_error, text);
    case fetch_result::ok:
        break;
    }

    char *value = nullptr;
    if (format_value(buffer, length, node->type, &value) != 0) {
        const int err = errno;
        std::free(buffer);
        return deliver_error("Cannot alloc parse string: %s", err, text);
    }
    if (node->type != CTLTYPE_STRING)
        std::free(buffer);
    *text = value;
    // format_value's "Unknown type" for a type it cannot render is a reason.
    const value_type *row = value_type_of(node->type);
    *is_value = node->type == CTLTYPE_STRING || (row != nullptr && row->element_size != 0);
    return 0;
}

int value_preview(const oidtree_object *node, char **text) {
    if (node == nullptr || text == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (has_no_value(node))
        return deliver("", text);

    char *buffer = nullptr;
    size_t length = 0;
    int read_error = 0;
    switch (fetch(node, &buffer, &length, &read_error)) {
    case fetch_result::probe_failed:
    case fetch_result::read_failed:
    case fetch_result::no_memory: // a value too large to hold twice is no reason to end
        return deliver("", text);
    case fetch_result::ok:
        break;
    }

    char *value = nullptr;
    if (format_value(buffer, length, node->type, &value) != 0) {
        std::free(buffer);
        return deliver("", text);
    }
    if (node->type != CTLTYPE_STRING)
        std::free(buffer); // for a string, value is the buffer
    if (std::strchr(value, '\n') != nullptr || std::strlen(value) > preview_max_length) {
        std::free(value);
        return deliver(too_long_text, text);
    }
    *text = value;
    return 0;
}

} // namespace mibscope
