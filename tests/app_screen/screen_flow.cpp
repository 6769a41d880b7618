/*
 * Helpers that drive the program through a queued script of keys and checks on the in-memory
 * screen, then run it. Checks queued with term::then see the screen after every key queued before
 * them, so move_down_to decides inside a check whether to queue another Down press and another
 * check. shows_box, back_on_row and field_shows read bordered boxes back from the screen text,
 * while properties_text and form_text build the rows those boxes should hold. Keys and checks must
 * all be queued before quit or run_to_end, because the run reads the script.
 */
#include "tests/app_screen/screen_flow.h"

namespace app_screen {
namespace {

// Brackets each row so blanks at its ends and empty rows stay visible in a failure message.
std::string joined(const text_rows &rows) {
    std::string r;
    for (const std::string &row : rows)
        r += "[" + row + "]\n";
    return r;
}

} // namespace

// Recursion through queued checks: a check that finds the row elsewhere queues one Down and a
// follow-up check. If the bottom text is unchanged, the focus hit the list's end. Otherwise the
// follow-up recurses with limit-1, so at most limit presses are queued.
void move_down_to(const std::string &name, int limit) {
    term::then([name, limit] {
        const std::string before = bottom();
        if (before == name)
            return;
        // The allowed presses are used up: fail without pressing again.
        if (limit == 0) {
            ADD_FAILURE() << "no row " << name << " within the presses allowed\n" << screen();
            return;
        }
        term::press(boxkit::function_key::down);
        term::then([name, limit, before] {
            if (bottom() == before)
                ADD_FAILURE() << "the focus stopped on " << before << " before " << name << "\n"
                              << screen();
            else
                move_down_to(name, limit - 1);
        });
    });
}

void focus_row(const std::string &name) {
    // Home first so the search always starts from the top row.
    term::press(boxkit::function_key::home);
    move_down_to(name);
}

void retype(const std::string &text) {
    // 60 presses clear a field of up to 60 characters.
    term::press(boxkit::function_key::backspace, 60);
    term::type(text);
}

::testing::AssertionResult shows_box(const std::string &anchor, const std::string &title,
                                     const text_rows &text) {
    const screen_text::box_view seen = box_with(anchor);
    // Title and every row must match exactly.
    if (seen.title == title && seen.text == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "title [" << seen.title << "], text:\n"
                                         << joined(seen.text) << "screen:\n"
                                         << screen();
}

::testing::AssertionResult back_on_row(const std::string &gone, const std::string &row) {
    // Back in the main window means "<Navigate>" is shown and the focused row's bottom text is
    // `row`.
    if (shows(gone))
        return ::testing::AssertionFailure() << "still shown: " << gone << "\n" << screen();
    if (!shows("<Navigate>") || bottom() != row)
        return ::testing::AssertionFailure() << "not back on " << row << "\n" << screen();
    return ::testing::AssertionSuccess();
}

text_rows properties_text(const std::string &oid, const std::string &name,
                          const text_rows &description, const std::string &flags,
                          const std::string &type, const std::string &format,
                          const std::string &handler, const text_rows &value) {
    // For a description {"A", "B"} the rows are "Description: A" then "B"; an empty description
    // gives "Description:" alone, and an empty format gives "Format:" with no trailing blank.
    text_rows r = {"OID: " + oid, "", "Name: " + name, ""};
    for (size_t i = 0; i < description.size(); ++i)
        r.push_back(i == 0 ? "Description: " + description[i] : description[i]);
    if (description.empty())
        r.push_back("Description:");
    for (const std::string &row :
         {std::string(""), "Flags:" + flags, std::string(""), "Type: " + type, std::string(""),
          format.empty() ? "Format:" : "Format: " + format, std::string(""), "Handler: " + handler,
          std::string(""), std::string("Value:")})
        r.push_back(row);
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

text_rows form_text(const std::string &name, const std::string &type, const std::string &format,
                    const std::string &current) {
    // The last row is the field, which starts out holding the current value.
    return {
        name + ",", "Type: " + type + ", Format: " + format + ", Current value: " + current + ".",
        "",         form_last_line,
        "",         current};
}

bool field_shows(const std::string &anchor, const std::string &text) {
    const text_rows rows = box_with(anchor).text;
    // An empty box or a missing anchor never counts as showing the text.
    return !rows.empty() && rows.back() == text;
}

void set_text(const std::string &text, const std::string &shown) {
    term::type("s");
    term::then([] { EXPECT_TRUE(shows(form_last_line)) << screen(); });
    retype(text);
    term::type("\r");
    term::then([shown] { EXPECT_TRUE(shows(shown)) << screen(); });
}

void close_box(const std::string &gone) {
    term::type("\r");
    term::then([gone] {
        EXPECT_FALSE(shows(gone)) << screen();
        EXPECT_TRUE(shows("<Quit>")) << screen();
    });
}

// The run must end with `status` and leave the screen no longer active.
void run_to_end(const std::vector<std::string> &args, int status) {
    EXPECT_EQ(program_screen::run(args), status);
    EXPECT_FALSE(term::active());
}

void quit(const std::vector<std::string> &args) {
    // 'q' is queued after everything queued earlier, so it is read only once those keys are used
    // up.
    term::type("q");
    run_to_end(args);
}

// Every queued key must have been read and nothing drawn off the screen.
void flow_test::TearDown() {
    EXPECT_EQ(term::unread(), 0u);
    EXPECT_EQ(term::stray_writes(), 0);
}

} // namespace app_screen
