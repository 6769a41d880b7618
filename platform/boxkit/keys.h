// Keys and mouse events as the dialogs see them, whatever terminal they came
// from. The screen implementation turns what the terminal sends into these
// (platform/boxkit/screen.h, read_key); nothing above it sees a terminal's
// own key codes.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace boxkit {

// The keys that are no character.
enum class function_key {
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    backspace,
    delete_char,
    enter,    // the keypad's Enter; Return arrives as the character '\r'
    back_tab, // Shift-TAB
    f1,
    // F2 to F10 follow F1 in order: f1 + (n - 1) is Fn.
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    resize, // the terminal changed its size
    other,  // any other function key: every dialog ignores it
};

// A mouse event: screen position and what happened.
struct mouse_event {
    int y;
    int x;
    enum action_t { none, click, wheel_up, wheel_down } action;
};

// The most bytes of one paste that are kept.
inline constexpr size_t paste_max_bytes = 64 * 1024;

// One event from the terminal.
struct key_event {
    // paste_waiting: a paste is open and the terminal has been silent for
    // paste_wait_ms; its text so far waits for the end marker. A paste
    // event always follows, when the end marker comes or the input ends.
    enum kind_t { character, function, mouse, paste, paste_waiting, error } kind;
    char32_t ch = 0;                              // character: its code point
    function_key key = function_key::other;       // function
    mouse_event pointer{0, 0, mouse_event::none}; // mouse
    // paste: the whole text of a bracketed paste, for a form field, never
    // keys (no Enter, no shortcut, no ESC). It holds no control character:
    // each TAB and each line break inside it is one blank. Empty only when
    // it ends a paste that was reported waiting.
    std::u32string text{};
    bool cut = false; // paste: the paste was longer than paste_max_bytes; the rest was dropped

    bool is(function_key k) const { return kind == function && key == k; }
};

inline key_event character_key(char32_t ch) {
    return {key_event::character, ch};
}
inline key_event paste_event(std::u32string text, bool cut) {
    key_event event{key_event::paste};
    event.text = std::move(text);
    event.cut = cut;
    return event;
}
inline key_event function_key_event(function_key k) {
    return {key_event::function, 0, k};
}

} // namespace boxkit
