// The look of each role: the colour table on a terminal with colours,
// attributes alone on a monochrome one.
#include <array>
#include <cstddef>
#include <iterator>

#include "platform/boxkit/curses_look.h"

namespace boxkit {

namespace {

// The look of each role on a terminal with colours, one row per role in the
// order of the roles; each row gets a colour pair of its own.
struct colour_look {
    role r;
    short fg, bg;
    attr_t attrs;
};
constexpr colour_look colour_looks[] = {
    {role::backdrop, COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    {role::box, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::border, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::title, COLOR_BLUE, COLOR_WHITE, A_BOLD},
    {role::button, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::button_active, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::button_key, COLOR_RED, COLOR_WHITE, A_BOLD},
    {role::button_key_active, COLOR_YELLOW, COLOR_BLUE, A_BOLD},
    {role::item, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::item_active, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::field, COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    {role::indicator, COLOR_BLUE, COLOR_WHITE, A_NORMAL},
    {role::bottom_text, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::field_selected, COLOR_BLUE, COLOR_CYAN, A_NORMAL},
    {role::note, COLOR_RED, COLOR_WHITE, A_BOLD},
};
constexpr bool in_role_order() {
    for (size_t i = 0; i < std::size(colour_looks); ++i)
        if (static_cast<size_t>(colour_looks[i].r) != i)
            return false;
    return true;
}
static_assert(in_role_order(), "colour_looks has one row per role, in the order of the roles");
static_assert(static_cast<size_t>(role::note) + 1 == std::size(colour_looks),
              "every role has a colour look");

std::array<look, std::size(colour_looks)> looks;

void set_look(role r, attr_t attrs, short pair) {
    looks[static_cast<size_t>(r)] = {attrs, pair};
}

} // namespace

void choose_looks() {
    // Pair 0 is the terminal's own colours; the table's pairs start at 1.
    if (has_colors() && start_color() == OK &&
        static_cast<size_t>(COLOR_PAIRS) > std::size(colour_looks)) {
        short pair = 1;
        for (const colour_look &row : colour_looks) {
            init_pair(pair, row.fg, row.bg);
            set_look(row.r, row.attrs, pair);
            ++pair;
        }
        return;
    }
    // Monochrome: reverse video marks what has the focus.
    for (auto &l : looks)
        l = {A_NORMAL, 0};
    set_look(role::title, A_BOLD, 0);
    set_look(role::button_active, A_REVERSE, 0);
    set_look(role::button_key, A_UNDERLINE, 0);
    set_look(role::button_key_active, A_REVERSE | A_UNDERLINE, 0);
    set_look(role::item_active, A_REVERSE, 0);
    set_look(role::field, A_UNDERLINE, 0);
    set_look(role::bottom_text, A_BOLD, 0);
    set_look(role::field_selected, A_REVERSE, 0);
    set_look(role::note, A_BOLD, 0);
}

look look_of(role r) {
    return looks[static_cast<size_t>(r)];
}

} // namespace boxkit
