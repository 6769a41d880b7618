/*
 * Writes kernel texts so a dialog shows them literally: backslashes are escaped for markup, and a
 * name's control bytes are written in caret notation.
 */
#include "values/kernel_text.h"

namespace mibscope {

std::string markup_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            out += "\\Z\\";
        else
            out += c;
    }
    return out;
}

std::string visible_name(std::string_view name, bool markup) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += '^';
            // XOR with 0x40 maps a control byte to its caret letter: 0x0A gives 'J', 0x7F gives
            // '?'.
            out += static_cast<char>(b ^ 0x40);
        } else {
            out += c;
        }
    }
    return markup ? markup_literal(out) : out;
}

} // namespace mibscope
