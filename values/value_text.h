// A node's current value as text.
//
// Inside values/ a text is a std::string and an allocation failure is
// std::bad_alloc (value_or_reason, preview_text, format_text). The C-shaped
// operations below return 0 when they deliver a text through `text` (a value
// or a reason), -1 when an allocation failed and no text is delivered.
// Delivered texts are allocated with malloc() and released by the caller
// with free().
#pragma once

#include <cstdint>
#include <string>

#include "platform/oidtree.h"

namespace mibscope {

// Shown in the main window's description column in place of a value or a
// description that is too long for it or spans lines.
inline constexpr const char *too_long_text = "Open [Properties]";

// The node's current value text, or the reason why there is none.
struct value_text {
    std::string text;
    bool is_value; // false for a reason
};
value_text value_or_reason(const oidtree_object *node);

// The value for the main window's description column: the value text, the
// empty text, or too_long_text when it is too long or spans lines.
std::string preview_text(const oidtree_object *node);

// `length` bytes of `buffer` rendered according to type code `type`; a
// string ends at its first NUL, or with the bytes.
std::string format_text(const char *buffer, uint64_t length, unsigned type);

// Renders `length` bytes of `buffer` according to type code `type`. For a
// string the buffer itself becomes the text. On -1 the buffer stays the caller's.
int format_value(char *buffer, uint64_t length, unsigned type, char **text);

// The node's current value text, or the reason why there is none.
int read_value(const oidtree_object *node, char **text);

// As read_value; *is_value tells the two apart: true for a value, false for
// a reason.
int read_value_or_reason(const oidtree_object *node, char **text, bool *is_value);

// The value for the main window's description column: the value text, the
// empty text, or too_long_text when it is too long or spans lines.
int value_preview(const oidtree_object *node, char **text);

} // namespace mibscope
