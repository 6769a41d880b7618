// The terminal's input bytes turned into key events (keys.h): characters
// (UTF-8 or one byte each), the keys that send escape sequences, mouse
// reports and bracketed pastes. Pure: it is fed bytes and tells how long the
// reader may wait for the rest of a sequence; the reader (curses_input.cpp,
// and the in-memory screen of the tests) does the reading and the waiting.
//
// What it guarantees:
// - A lone ESC is the ESC key once no byte followed it for sequence_wait_ms.
// - An escape sequence (CSI, SS3, ESC + one character for Alt) is consumed
//   whole and gives one event or none: the known keys act, every other
//   sequence (Alt+x, Alt+Enter, \e[99~, the mouse reports of a protocol not
//   in use, a paste end marker outside a paste) is dropped. None of its
//   bytes reaches the dialogs as a character.
// - What comes between \e[200~ and \e[201~ is pasted text: characters
//   marked `pasted`, never keys. A paste whose end marker does not come
//   within paste_wait_ms of silence ends there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/boxkit/keys.h"

namespace boxkit {

// Which mouse reports the terminal was asked to send.
enum class mouse_protocol {
    none,
    x10, // \e[M and three bytes
    sgr, // \e[<button;column;row M (press) or m (release)
};

struct decoder_setup {
    bool utf8 = true; // characters are UTF-8; otherwise one byte each
    mouse_protocol mouse = mouse_protocol::none;
    // The key sequences of the terminal description, tried before the
    // common xterm, vt220, rxvt and Linux console ones.
    std::vector<std::pair<std::string, function_key>> terminal_keys{};
};

// How long the reader waits for the rest of an escape sequence.
inline constexpr int sequence_wait_ms = 100;
// How long a paste may pause before it is taken as ended.
inline constexpr int paste_wait_ms = 1000;

class input_decoder {
  public:
    explicit input_decoder(decoder_setup setup = {});

    // Decodes `bytes`; the events are queued for next().
    void feed(std::string_view bytes);
    // No byte came within wait_ms(): a pending lone ESC becomes the ESC key,
    // a cut sequence is dropped, an unfinished paste ends.
    void time_out();
    // Milliseconds the reader waits for more before calling time_out(); -1
    // when nothing is pending and it may wait for ever.
    int wait_ms() const;
    // Takes the next event; false when none is queued.
    bool next(key_event &out);

  private:
    enum class state {
        ground,     // between keys
        escape,     // after ESC
        csi,        // after ESC [
        ss3,        // after ESC O
        x10_mouse,  // after ESC [ M: three bytes follow
        console_fn, // after ESC [ [ (Linux console F1 to F5): one byte follows
        alt_utf8,   // skipping the rest of an Alt + UTF-8 character
        paste_end,  // inside a paste, after ESC: maybe the end marker
    };

    void step(unsigned char b);
    void text_byte(unsigned char b);
    void emit_character(char32_t cp);
    void finish_csi();
    void finish_key_sequence();
    void finish_x10_mouse();
    void finish_sgr_mouse(bool press);
    void reset_sequence();

    decoder_setup setup_;
    state state_ = state::ground;
    bool pasting_ = false;
    std::string seq_; // the escape sequence so far (at most max_sequence bytes kept)
    bool seq_overlong_ = false;
    char32_t utf8_cp_ = 0;  // the UTF-8 character so far
    int utf8_need_ = 0;     // continuation bytes it still needs
    char32_t utf8_min_ = 0; // smallest code point its length may encode
    int skip_ = 0;          // bytes left of an Alt + character
    std::deque<key_event> events_;
};

} // namespace boxkit
