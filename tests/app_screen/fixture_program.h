// The program on the in-memory kernel with the flows' fixture MIB
// (tests/support/fixture.mib), in the test's own process: the screen read as
// the terminal tests read tmux's, the focus moved as a user moves it, and the
// kernel's writes as the terminal tests' write log shows them.
#pragma once

#include <string>

#include "platform/boxkit/keys.h"
#include "tests/support/memory_screen.h"
#include "tests/support/program_screen.h"
#include "tests/support/screen_text.h"

namespace app_screen {

namespace term = memory_screen;

// Loads the fixture MIB and makes the screen `cols` wide and `lines` high.
void prepare_fixture(int cols = 100, int lines = 30);

inline std::string screen() {
    return term::text();
}
inline bool shows(const std::string &part) {
    return term::find(part) != term::nowhere;
}
// The row holding `text`, or "" when none does.
inline std::string line_with(const std::string &text) {
    return screen_text::line_with(term::text(), text);
}
// The focused row's bottom text: the screen's last row without its leading blanks.
inline std::string bottom() {
    return screen_text::bottom_of(term::text());
}
// The screen column where `text` first starts, row by row; -1 when nowhere.
inline int column_of(const std::string &text) {
    return term::find(text).x;
}
inline screen_text::box_view box_with(const std::string &anchor) {
    return screen_text::box_with(term::text(), anchor);
}

// Queues Down presses, looking at the screen after each, until the focused
// row's bottom text is `name`; a failure when the focus stops moving first or
// after `limit` presses.
void move_down_to(const std::string &name, int limit = 100);
// Home, then move_down_to(name).
void focus_row(const std::string &name);

// Clears a form's field (60 backspaces) and types `text` into it.
void retype(const std::string &text);

// Every write that reached the kernel, accepted or refused, one line each:
// "<OID components joined by '.'> <bytes as hex>".
std::string write_log();

// After the first size probe of `name`, its value becomes three times as long
// (a string repeated, still ending in one NUL): the read that follows finds
// more than twice the probed size.
void grow_after_probe(const std::string &name);

} // namespace app_screen
