/*
 * Composes printf-style texts into std::string and hands them out as malloc'd C texts, turning an
 * allocation failure into -1 with errno ENOMEM.
 */
#include "values/c_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace mibscope {

std::string formatted(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // A null buffer only measures the length; `again` is needed because this pass consumes `args`.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

int deliver(const std::string &text, char **out) {
    // The texts are C texts: none holds a NUL of its own.
    char *copy = strdup(text.c_str());
    if (copy == nullptr)
        return allocation_failed();
    *out = copy;
    return 0;
}

int allocation_failed() {
    errno = ENOMEM;
    return -1;
}

} // namespace mibscope
