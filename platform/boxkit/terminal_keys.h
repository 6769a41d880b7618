// What the terminal description says about input: the bytes each key sends,
// the mouse reports, and the bytes that switch the keypad, mouse and paste
// modes on and off. Read once the description is loaded (after newterm).
#pragma once

#include <string>

#include "platform/boxkit/input_decoder.h"

namespace boxkit {

// The decoder's setup for the loaded description; `utf8` as the locale says.
decoder_setup input_of_terminal(bool utf8);

// The byte strings of the terminal's modes for the mouse protocol `mouse`.
struct terminal_modes {
    std::string leave; // give the terminal back: modes off, normal look, normal screen
    std::string enter; // take it again: the alternate screen, modes on, no cursor
    std::string on;    // the keypad, mouse and paste modes alone (ncurses sends the rest)
    std::string off;
};
terminal_modes modes_of_terminal(mouse_protocol mouse);

} // namespace boxkit
