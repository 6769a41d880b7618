// The program in one process on the in-memory screen, read as the terminal
// tests read tmux's screen: rows, the focused row's bottom text, bordered
// boxes, and the properties box and Set Value form as their rows; the focus
// moved and a form's field typed as a user does.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/boxkit/keys.h"
#include "tests/support/memory_screen.h"
#include "tests/support/program_screen.h"
#include "tests/support/screen_text.h"

namespace app_screen {

namespace term = memory_screen;
using text_rows = std::vector<std::string>;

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

// The Set Value form's last line of text.
inline constexpr const char *form_last_line =
    "Write the new value in form. TAB to switch to buttons.";

// The box holding `anchor` shows `title` and `text`.
::testing::AssertionResult shows_box(const std::string &anchor, const std::string &title,
                                     const text_rows &text);
// The main window is back with the focus on `row` and `gone` no longer shown.
::testing::AssertionResult back_on_row(const std::string &gone, const std::string &row);
// The properties box's text rows for a node.
text_rows properties_text(const std::string &oid, const std::string &name,
                          const text_rows &description, const std::string &flags,
                          const std::string &type, const std::string &format,
                          const std::string &handler, const text_rows &value);
// The set-value form's text rows and its field.
text_rows form_text(const std::string &name, const std::string &type, const std::string &format,
                    const std::string &current);
// The form whose text starts with `anchor` shows `text` in its field (the
// box's last row).
bool field_shows(const std::string &anchor, const std::string &text);

// Runs the program with `args` to its end: its exit status is `status` and it
// gave the terminal back.
void run_to_end(const std::vector<std::string> &args = {}, int status = 0);
// Queues Q, which presses Quit in the main window, and runs the program with
// `args` to its end with status 0.
void quit(const std::vector<std::string> &args = {});

// A test of a flow: it ends with its script read whole and nothing drawn
// outside the screen.
class flow_test : public ::testing::Test {
  protected:
    void TearDown() override;
};

// Queues: the form opened on the focused row, its field cleared, `text` (none:
// an empty field) typed and accepted; then the result box holds `shown`.
void set_text(const std::string &text, const std::string &shown);
// Queues: the box on screen closed; then the main window is back without `gone`.
void close_box(const std::string &gone);

} // namespace app_screen
