// The terminal's input bytes turned into key events (keys.h): characters
// (UTF-8 or one byte each), the keys that send escape sequences, mouse
// reports and bracketed pastes. Pure: it is fed bytes and tells how long the
// reader may wait for the rest of a sequence; the reader (curses_input.cpp,
// and the in-memory screen of the tests) does the reading and the waiting.
//
// What it guarantees:
// - A lone ESC is the ESC key once no byte followed it for sequence_wait_ms;
//   no other input ever gives ESC.
// - An escape sequence (CSI, SS3, ESC + one character for Alt) is consumed
//   whole and gives one event or none: the known keys act, every other
//   sequence (Alt+x, Alt+Enter, \e[99~, the mouse reports of a protocol not
//   in use, a paste end marker outside a paste) is dropped. None of its
//   bytes reaches the dialogs as a character. A key with Alt, in any of the
//   forms terminals send it (\e[1;3A, and an ESC before a whole sequence:
//   \e\e[A, \e\eOA; \e\e alone is Alt+ESC), is dropped too.
// - What comes between \e[200~ and \e[201~ is pasted text, delivered as one
//   paste event when the end marker comes, never as keys, however long the
//   paste pauses. Its TABs and line breaks (CR, LF, CR LF) become one blank
//   each, line breaks at its end are dropped, other control characters too.
//   Beyond paste_max_bytes its bytes are dropped and the paste says so. A
//   paste whose end marker never comes ends as text when the input ends.
// - A paste that has been silent for paste_wait_ms is reported once per
//   silence (a paste_waiting event), so that the dialog can say it waits.
//   It stays a paste: no byte can end it but its end marker, since every
//   byte, a key the user presses included, may be part of the paste.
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
// How long an open paste may be silent before the decoder reports it.
inline constexpr int paste_wait_ms = 1000;

class input_decoder {
  public:
    explicit input_decoder(decoder_setup setup = {});

    // Decodes `bytes`; the events are queued for next().
    void feed(std::string_view bytes);
    // No byte came within wait_ms(): a pending lone ESC becomes the ESC key,
    // a cut sequence is dropped. A paste goes on; the first silence after
    // its start or after its latest bytes gives a paste_waiting event.
    void time_out();
    // The input has ended: as time_out(), and an unfinished paste ends as
    // the text it has so far.
    void end_input();
    // Milliseconds the reader waits for more before calling time_out(); -1
    // when it may wait for ever (nothing is pending, or an open paste has
    // been reported waiting since its latest bytes).
    int wait_ms() const;
    // Takes the next event; false when none is queued.
    bool next(key_event &out);

  private:
    enum class state {
        ground,     // between keys
        escape,     // after ESC
        alt_escape, // after ESC ESC: Alt+ESC, or Alt and a sequence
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
    void paste_character(char32_t cp);
    void finish_paste();
    void finish_csi();
    void finish_key_sequence();
    void finish_x10_mouse();
    void finish_sgr_mouse(bool press);
    void reset_sequence();

    decoder_setup setup_;
    state state_ = state::ground;
    bool pasting_ = false;
    bool paste_silent_ = false;    // the open paste was reported waiting since its latest bytes
    bool paste_reported_ = false;  // the open paste was reported waiting at all
    bool alt_ = false;             // the sequence came after an extra ESC (Alt)
    std::u32string paste_text_;    // the open paste's text so far
    size_t paste_bytes_ = 0;       // its bytes so far
    bool paste_cut_ = false;       // bytes beyond paste_max_bytes were dropped
    bool paste_cr_ = false;        // its last character was a CR
    size_t paste_line_breaks_ = 0; // line breaks not yet added as blanks
    std::string seq_;              // the escape sequence so far (at most max_sequence bytes kept)
    bool seq_overlong_ = false;
    char32_t utf8_cp_ = 0;  // the UTF-8 character so far
    int utf8_need_ = 0;     // continuation bytes it still needs
    char32_t utf8_min_ = 0; // smallest code point its length may encode
    int skip_ = 0;          // bytes left of an Alt + character
    std::deque<key_event> events_;
};

} // namespace boxkit
