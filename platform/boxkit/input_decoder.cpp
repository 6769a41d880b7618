#include "platform/boxkit/input_decoder.h"

#include <algorithm>
#include <array>

namespace boxkit {

namespace {

constexpr unsigned char esc = 0x1B;
// Longer sequences are still consumed whole, but only their start is kept
// (and they match no key).
constexpr size_t max_sequence = 32;

constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

struct key_sequence {
    std::string_view bytes;
    function_key key;
};

// The common forms of the keys the dialogs use: xterm (normal and
// application cursor mode), vt220, rxvt and the Linux console.
constexpr std::array common_keys = {
    key_sequence{"\x1b[A", function_key::up},
    key_sequence{"\x1b[B", function_key::down},
    key_sequence{"\x1b[C", function_key::right},
    key_sequence{"\x1b[D", function_key::left},
    key_sequence{"\x1bOA", function_key::up},
    key_sequence{"\x1bOB", function_key::down},
    key_sequence{"\x1bOC", function_key::right},
    key_sequence{"\x1bOD", function_key::left},
    key_sequence{"\x1b[H", function_key::home},
    key_sequence{"\x1b[F", function_key::end},
    key_sequence{"\x1bOH", function_key::home},
    key_sequence{"\x1bOF", function_key::end},
    key_sequence{"\x1b[1~", function_key::home},
    key_sequence{"\x1b[4~", function_key::end},
    key_sequence{"\x1b[7~", function_key::home},
    key_sequence{"\x1b[8~", function_key::end},
    key_sequence{"\x1b[5~", function_key::page_up},
    key_sequence{"\x1b[6~", function_key::page_down},
    key_sequence{"\x1b[3~", function_key::delete_char},
    key_sequence{"\x1b[Z", function_key::back_tab},
    key_sequence{"\x1bOP", function_key::f1},
    key_sequence{"\x1b[11~", function_key::f1},
    key_sequence{"\x1b[[A", function_key::f1},
    key_sequence{"\x1bOQ", function_key::f2},
    key_sequence{"\x1bOR", function_key::f3},
    key_sequence{"\x1bOS", function_key::f4},
    key_sequence{"\x1b[12~", function_key::f2},
    key_sequence{"\x1b[13~", function_key::f3},
    key_sequence{"\x1b[14~", function_key::f4},
    key_sequence{"\x1b[15~", function_key::f5},
    key_sequence{"\x1b[17~", function_key::f6},
    key_sequence{"\x1b[18~", function_key::f7},
    key_sequence{"\x1b[19~", function_key::f8},
    key_sequence{"\x1b[20~", function_key::f9},
    key_sequence{"\x1b[21~", function_key::f10},
    key_sequence{"\x1b[[B", function_key::f2},
    key_sequence{"\x1b[[C", function_key::f3},
    key_sequence{"\x1b[[D", function_key::f4},
    key_sequence{"\x1b[[E", function_key::f5},
    key_sequence{"\x1bOM", function_key::enter},
};

bool is_final_byte(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

bool is_parameter_or_intermediate(unsigned char b) {
    return b >= 0x20 && b <= 0x3F;
}

// The mouse event of an xterm button code (the same in both protocols);
// none for a release, a motion or a button the dialogs do not use.
mouse_event::action_t mouse_action(unsigned code) {
    if (code & 32) // motion
        return mouse_event::none;
    const unsigned button = code & ~28u; // without Shift, Meta, Control
    if (button == 0)
        return mouse_event::click;
    if (button == 64)
        return mouse_event::wheel_up;
    if (button == 65)
        return mouse_event::wheel_down;
    return mouse_event::none;
}

} // namespace

input_decoder::input_decoder(decoder_setup setup) : setup_(std::move(setup)) {}

void input_decoder::feed(std::string_view bytes) {
    if (!bytes.empty())
        paste_silent_ = false;
    for (char c : bytes)
        step(static_cast<unsigned char>(c));
}

void input_decoder::time_out() {
    if (pasting_) {
        if (!paste_silent_)
            events_.push_back({key_event::paste_waiting});
        paste_silent_ = true;
        paste_reported_ = true;
        return;
    }
    if (state_ == state::escape)
        events_.push_back(character_key(esc));
    state_ = state::ground;
    utf8_need_ = 0;
    reset_sequence();
}

void input_decoder::end_input() {
    if (pasting_) {
        finish_paste();
        state_ = state::ground;
        utf8_need_ = 0;
        reset_sequence();
    }
    time_out();
}

int input_decoder::wait_ms() const {
    if (pasting_)
        return paste_silent_ ? -1 : paste_wait_ms;
    if (state_ != state::ground || utf8_need_ > 0)
        return sequence_wait_ms;
    return -1;
}

bool input_decoder::next(key_event &out) {
    if (events_.empty())
        return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

void input_decoder::reset_sequence() {
    seq_.clear();
    seq_overlong_ = false;
    alt_ = false;
}

void input_decoder::step(unsigned char b) {
    auto keep = [&] {
        if (seq_.size() < max_sequence)
            seq_ += static_cast<char>(b);
        else
            seq_overlong_ = true;
    };
    switch (state_) {
    case state::ground:
        if (b == esc) {
            utf8_need_ = 0; // a cut character is dropped
            reset_sequence();
            seq_ += static_cast<char>(b);
            state_ = pasting_ ? state::paste_end : state::escape;
            return;
        }
        text_byte(b);
        return;

    case state::escape:
        if (b == '[' || b == 'O') {
            seq_ += static_cast<char>(b);
            state_ = b == '[' ? state::csi : state::ss3;
            return;
        }
        if (b == esc) { // Alt+ESC, or Alt and a sequence
            state_ = state::alt_escape;
            return;
        }
        // Alt + a character: no key of the dialogs. A UTF-8 character's
        // continuation bytes go with it.
        reset_sequence();
        skip_ = !setup_.utf8 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        state_ = skip_ > 0 ? state::alt_utf8 : state::ground;
        return;

    case state::alt_escape:
        if (b == '[' || b == 'O') {
            seq_ += static_cast<char>(b);
            state_ = b == '[' ? state::csi : state::ss3;
            alt_ = true;
            return;
        }
        // Alt+ESC: no key of the dialogs. The byte is read afresh.
        state_ = state::ground;
        reset_sequence();
        step(b);
        return;

    case state::alt_utf8:
        if ((b & 0xC0) == 0x80 && --skip_ > 0)
            return;
        state_ = state::ground;
        if ((b & 0xC0) != 0x80)
            step(b);
        return;

    case state::csi:
        if (seq_ == "\x1b[" && b == '[') {
            keep();
            state_ = state::console_fn;
            return;
        }
        if (seq_ == "\x1b[" && b == 'M') {
            keep();
            state_ = state::x10_mouse;
            return;
        }
        if (is_final_byte(b)) {
            keep();
            finish_csi();
            return;
        }
        if (is_parameter_or_intermediate(b)) {
            keep();
            return;
        }
        // A byte no sequence holds: the sequence is dropped and the byte
        // read as what it is.
        state_ = state::ground;
        reset_sequence();
        step(b);
        return;

    case state::ss3:
        if (b >= '0' && b <= '9') { // a modifier: \eO5A
            keep();
            return;
        }
        if (b < 0x20 || b >= 0x7F) {
            state_ = state::ground;
            reset_sequence();
            step(b);
            return;
        }
        keep();
        finish_key_sequence();
        return;

    case state::console_fn:
    case state::x10_mouse:
        // An ESC holds no place in either: the sequence was cut, and the ESC
        // starts the next one.
        if (b == esc) {
            state_ = state::ground;
            reset_sequence();
            step(b);
            return;
        }
        keep();
        if (state_ == state::console_fn) {
            finish_key_sequence();
            return;
        }
        // Three raw bytes: button, column and row.
        if (seq_.size() == 6)
            finish_x10_mouse();
        return;

    case state::paste_end:
        seq_ += static_cast<char>(b);
        if (paste_end.starts_with(seq_)) {
            if (seq_.size() == paste_end.size()) {
                finish_paste();
                state_ = state::ground;
                reset_sequence();
            }
            return;
        }
        // Not the end marker: pasted text. Its ESC is a control character
        // and dropped; the other bytes are text, the last read afresh (it
        // may be the ESC of the end marker).
        {
            const std::string text = seq_.substr(1, seq_.size() - 2);
            state_ = state::ground;
            reset_sequence();
            for (char c : text)
                text_byte(static_cast<unsigned char>(c));
            step(b);
        }
        return;
    }
}

void input_decoder::text_byte(unsigned char b) {
    if (pasting_ && ++paste_bytes_ > paste_max_bytes) {
        paste_cut_ = true;
        return;
    }
    if (!setup_.utf8) {
        emit_character(b);
        return;
    }
    if (utf8_need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3F);
            if (--utf8_need_ == 0 && utf8_cp_ >= utf8_min_ && utf8_cp_ <= 0x10FFFF &&
                !(utf8_cp_ >= 0xD800 && utf8_cp_ <= 0xDFFF))
                emit_character(utf8_cp_);
            return;
        }
        utf8_need_ = 0; // cut short: dropped, and this byte read afresh
    }
    if (b < 0x80) {
        emit_character(b);
    } else if (b >= 0xC2 && b <= 0xF4) {
        utf8_need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        utf8_min_ = utf8_need_ == 3 ? 0x10000 : utf8_need_ == 2 ? 0x800 : 0x80;
        utf8_cp_ = b & (0x3F >> utf8_need_);
    }
    // Any other byte starts no character: dropped.
}

void input_decoder::emit_character(char32_t cp) {
    if (pasting_)
        paste_character(cp);
    else
        events_.push_back(character_key(cp));
}

// A character of the open paste. A line break (CR, LF, or CR LF as one) and
// a TAB are one blank each; line breaks wait until a character follows them,
// so that those at the end of the paste are dropped. Other control
// characters are dropped.
void input_decoder::paste_character(char32_t cp) {
    const bool after_cr = paste_cr_;
    paste_cr_ = cp == '\r';
    if (cp == '\r' || cp == '\n') {
        if (!(cp == '\n' && after_cr))
            ++paste_line_breaks_;
        return;
    }
    if (cp == '\t')
        cp = ' ';
    else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        return;
    paste_text_.append(paste_line_breaks_, U' ');
    paste_line_breaks_ = 0;
    paste_text_ += cp;
}

void input_decoder::finish_paste() {
    if (!paste_text_.empty() || paste_cut_ || paste_reported_)
        events_.push_back(paste_event(std::move(paste_text_), paste_cut_));
    pasting_ = false;
    paste_reported_ = false;
    paste_text_.clear();
    paste_bytes_ = 0;
    paste_cut_ = false;
    paste_cr_ = false;
    paste_line_breaks_ = 0;
}

void input_decoder::finish_csi() {
    state_ = state::ground;
    const std::string_view seq = seq_;
    // A paste starts even after an extra ESC: its text must never be read as keys.
    if (!seq_overlong_ && seq == paste_start) {
        pasting_ = true;
    } else if (!seq_overlong_ && seq.starts_with("\x1b[<") &&
               (seq.back() == 'M' || seq.back() == 'm')) {
        if (setup_.mouse == mouse_protocol::sgr)
            finish_sgr_mouse(seq.back() == 'M');
    } else {
        finish_key_sequence();
        return;
    }
    reset_sequence();
}

void input_decoder::finish_key_sequence() {
    state_ = state::ground;
    if (!seq_overlong_ && !alt_) {
        auto found = [&](function_key key) {
            events_.push_back(function_key_event(key));
            reset_sequence();
        };
        for (const auto &[bytes, key] : setup_.terminal_keys)
            if (bytes == seq_)
                return found(key);
        for (const key_sequence &k : common_keys)
            if (k.bytes == seq_)
                return found(k.key);
    }
    reset_sequence(); // unknown: dropped
}

void input_decoder::finish_x10_mouse() {
    state_ = state::ground;
    if (setup_.mouse == mouse_protocol::x10) {
        const auto at = [&](size_t i) { return static_cast<unsigned char>(seq_[i]); };
        const mouse_event::action_t action =
            at(3) >= 32 ? mouse_action(at(3) - 32u) : mouse_event::none;
        if (action != mouse_event::none && at(4) >= 33 && at(5) >= 33) {
            key_event event{key_event::mouse};
            event.pointer = {at(5) - 33, at(4) - 33, action};
            events_.push_back(event);
        }
    }
    reset_sequence();
}

// \e[<button;column;row, counted from 1.
void input_decoder::finish_sgr_mouse(bool press) {
    unsigned numbers[3] = {0, 0, 0};
    size_t n = 0;
    for (size_t i = 3; i + 1 < seq_.size(); ++i) {
        const char c = seq_[i];
        if (c == ';') {
            if (++n == 3)
                return;
        } else if (c >= '0' && c <= '9') {
            numbers[n] = std::min(numbers[n] * 10 + static_cast<unsigned>(c - '0'), 100000u);
        } else {
            return;
        }
    }
    if (!press || n != 2 || numbers[1] == 0 || numbers[2] == 0)
        return;
    const mouse_event::action_t action = mouse_action(numbers[0]);
    if (action == mouse_event::none)
        return;
    key_event event{key_event::mouse};
    event.pointer = {static_cast<int>(numbers[2]) - 1, static_cast<int>(numbers[1]) - 1, action};
    events_.push_back(event);
}

} // namespace boxkit
