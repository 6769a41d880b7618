// The terminal's clipboard: the OSC 52 sequence with a base64 payload.
#include "platform/boxkit.h"
#include "platform/boxkit/error.h"
#include "platform/boxkit/screen.h"

#include <string>

namespace boxkit {
namespace {

// RFC 4648 base64 with padding, as OSC 52 takes it.
std::string base64(const unsigned char *bytes, size_t length) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = unsigned{bytes[i]} << 16 | unsigned{bytes[i + 1]} << 8 | bytes[i + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    if (i < length) {
        const unsigned v = unsigned{bytes[i]} << 16 | (i + 1 < length ? bytes[i + 1] << 8 : 0u);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < length ? digits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace
} // namespace boxkit

int boxkit_clipboard(const char *text, size_t length) {
    if (!boxkit::screen_active()) {
        boxkit::set_error("the terminal is not taken over");
        return BOXKIT_ERROR;
    }
    if (text == nullptr && length > 0) {
        boxkit::set_error("no text to copy");
        return BOXKIT_ERROR;
    }
    // "c": the clipboard selection; BEL ends the sequence (xterm, tmux and
    // the others take it as well as ST).
    const std::string sequence =
        "\x1b]52;c;" + boxkit::base64(reinterpret_cast<const unsigned char *>(text), length) + "\a";
    boxkit::send_control(sequence);
    return BOXKIT_OK;
}
