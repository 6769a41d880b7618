/*
 * Implements boxkit's screen functions, with boxkit_init and boxkit_end, over one global terminal
 * state: a grid of cells, a queue of script entries, the cursor, counters and an input decoder.
 * The script functions only append entries. read_key takes them in order: it feeds raw bytes to
 * the decoder, runs checks so that what they queue comes next, resizes the grid, and returns
 * events. Drawing goes through write_cell, which counts any write that misses the screen.
 * boxkit_init sizes the grid from what reset last set (24 by 80 by default), so until then the
 * grid is 0 by 0 and every write is stray.
 */
#include "tests/support/memory_screen.h"

#include <algorithm>
#include <cwchar>
#include <deque>
#include <iterator>
#include <vector>

#include "platform/boxkit.h"
#include "platform/boxkit/error.h"
#include "platform/boxkit/field_editor.h"
#include "platform/boxkit/input_decoder.h"

namespace memory_screen {

namespace {

using boxkit::key_event;
using boxkit::role;

// Cells are stored row after row; at() does no bounds check, so callers test on_screen first.
struct grid {
    int lines = 0;
    int cols = 0;
    std::vector<cell> cells; // row by row

    cell &at(int y, int x) { return cells[static_cast<size_t>(y * cols + x)]; }
};

cell blank() {
    return {U" ", role::backdrop, 0};
}

// Negative sizes become 0, which gives an empty grid.
grid sized(int lines, int cols) {
    grid g;
    g.lines = std::max(lines, 0);
    g.cols = std::max(cols, 0);
    g.cells.assign(static_cast<size_t>(g.lines * g.cols), blank());
    return g;
}

// One entry of the script: an event to read, a resize, bytes to decode, or
// a check to run.
struct entry {
    // Only one part of an entry counts: raw bytes for input(), a check for then(), a size for
    // resize(); raw and check entries carry an error event that is never returned.
    key_event event;
    int lines = 0, cols = 0; // a resize
    std::function<void()> check{};
    std::string bytes{};
    bool raw = false; // `bytes` are the entry
};

// A single instance, term, is shared by both namespaces; reset replaces all of it at once.
struct terminal {
    bool active = false;
    bool utf8 = true;
    int start_lines = 24, start_cols = 80;
    grid screen;
    std::deque<entry> script;
    bool cursor_shown = false;
    position cursor{0, 0};
    int stray_writes = 0;
    int shows = 0;
    std::vector<std::string> controls; // control sequences sent, in order
    boxkit::input_decoder decoder{};
};

terminal term;

void queue(key_event event) {
    term.script.push_back({event});
}

void queue_mouse(int y, int x, boxkit::mouse_event::action_t action) {
    key_event event{key_event::mouse};
    event.pointer = {y, x, action};
    queue(event);
}

bool on_screen(int y, int x) {
    return y >= 0 && y < term.screen.lines && x >= 0 && x < term.screen.cols;
}

// Writes `c` at (y, x) as a terminal does: a character written over half of
// a wide one blanks its other half.
void write_cell(int y, int x, cell c, bool wide) {
    // A wide character needs its own column and the next one; if either is off the screen, nothing
    // changes and only the counter rises.
    if (!on_screen(y, x) || (wide && !on_screen(y, x + 1))) {
        ++term.stray_writes;
        return;
    }
    grid &g = term.screen;
    // Empty text marks the right half of a wide character, so its left half at x-1 is blanked;
    // with a wide character at columns 3 and 4, a write at 4 blanks column 3.
    if (g.at(y, x).text.empty() && x > 0)
        g.at(y, x - 1) = blank();
    const int last = wide ? x + 1 : x;
    // Likewise, when the column after the last one written holds a right half, that half is
    // blanked as well.
    if (last + 1 < g.cols && g.at(y, last + 1).text.empty())
        g.at(y, last + 1) = blank();
    g.at(y, x) = c;
    if (wide)
        g.at(y, x + 1) = {U"", c.look, c.attrs};
}

char32_t line_char(boxkit::line_piece piece) {
    switch (piece) {
    case boxkit::line_piece::horizontal:
        return U'─';
    case boxkit::line_piece::vertical:
        return U'│';
    case boxkit::line_piece::top_left:
        return U'┌';
    case boxkit::line_piece::top_right:
        return U'┐';
    case boxkit::line_piece::bottom_left:
        return U'└';
    case boxkit::line_piece::bottom_right:
        return U'┘';
    case boxkit::line_piece::left_tee:
        return U'├';
    case boxkit::line_piece::right_tee:
        return U'┤';
    }
    return U'?';
}

// The code points of a UTF-8 text; a byte that starts no valid sequence is dropped.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte sets the count of continuation bytes: 0xC0 to 0xDF take one, 0xE0 to 0xEF
        // two, 0xF0 to 0xF7 three.
        const size_t extra = b < 0x80    ? 0
                             : b >= 0xF8 ? 9
                             : b >= 0xF0 ? 3
                             : b >= 0xE0 ? 2
                             : b >= 0xC0 ? 1
                                         : 9;
        // A sequence cut short by the end of the text is not valid.
        bool valid = i + extra < text.size();
        // The mask keeps the lead byte's payload bits; for "é" (C3 A9), 0xC3 & 0x1F is 3, and (3
        // << 6) | 0x29 gives U+00E9.
        char32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
        for (size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Only the lead byte is skipped, so the bytes after it are tried again as starts of new
        // sequences.
        if (!valid) {
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

} // namespace

// The decoder is rebuilt to match `utf8` and reads mouse reports in the X10 protocol.
void reset(int lines, int cols, bool utf8) {
    term = terminal{};
    term.start_lines = lines;
    term.start_cols = cols;
    term.utf8 = utf8;
    term.decoder = boxkit::input_decoder({utf8, boxkit::mouse_protocol::x10, {}});
}

// Each code point is queued as a character key, control characters such as '\r' included.
void type(std::string_view utf8_text) {
    for (char32_t cp : decode_utf8(utf8_text))
        queue(boxkit::character_key(cp));
}

void press(boxkit::function_key key, int times) {
    for (int i = 0; i < times; ++i)
        queue(boxkit::function_key_event(key));
}

void click(int y, int x) {
    queue_mouse(y, x, boxkit::mouse_event::click);
}

void wheel_up(int y, int x) {
    queue_mouse(y, x, boxkit::mouse_event::wheel_up);
}

void wheel_down(int y, int x) {
    queue_mouse(y, x, boxkit::mouse_event::wheel_down);
}

void input(std::string_view bytes) {
    entry e{{key_event::error}};
    e.bytes = bytes;
    e.raw = true;
    term.script.push_back(std::move(e));
}

void resize(int lines, int cols) {
    entry e{boxkit::function_key_event(boxkit::function_key::resize)};
    e.lines = lines;
    e.cols = cols;
    term.script.push_back(e);
}

void then(std::function<void()> check) {
    entry e{{key_event::error}};
    e.check = std::move(check);
    term.script.push_back(std::move(e));
}

size_t unread() {
    return term.script.size();
}

int lines() {
    return term.screen.lines;
}

int cols() {
    return term.screen.cols;
}

// Off the screen, a static cell with empty text is returned, so the grid is never indexed out of
// range.
const cell &at(int y, int x) {
    static const cell outside = {U"", role::backdrop, 0};
    return on_screen(y, x) ? term.screen.at(y, x) : outside;
}

std::vector<cell> cells() {
    return term.screen.cells;
}

// An out-of-range row gives "". Right halves add nothing, and an all-blank row gives npos + 1 ==
// 0, which erases everything.
std::string row(int y) {
    std::string out;
    for (int x = 0; x < term.screen.cols && y >= 0 && y < term.screen.lines; ++x)
        for (char32_t cp : term.screen.at(y, x).text)
            out += boxkit::encode_utf8(cp);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string text() {
    std::string out;
    for (int y = 0; y < term.screen.lines; ++y)
        out += row(y) + "\n";
    return out;
}

// Code points are matched, not columns, and then mapped back. For the row "字a" the line is {字, a}
// with columns {0, 2}, so find("a") gives x 2.
position find(std::string_view part) {
    const std::u32string wanted = decode_utf8(part);
    if (wanted.empty())
        return nowhere;
    for (int y = 0; y < term.screen.lines; ++y) {
        // The row's code points, and the column each one stands in.
        std::u32string line;
        std::vector<int> column;
        for (int x = 0; x < term.screen.cols; ++x)
            for (char32_t cp : term.screen.at(y, x).text) {
                line += cp;
                column.push_back(x);
            }
        const size_t at_index = line.find(wanted);
        if (at_index != std::u32string::npos)
            return {y, column[at_index]};
    }
    return nowhere;
}

// A count of zero or less columns gives false; an `attrs` of -1 skips the attribute test.
bool looks(position where, int columns, role look, int attrs) {
    for (int x = where.x; x < where.x + columns; ++x) {
        if (!on_screen(where.y, x))
            return false;
        const cell &c = term.screen.at(where.y, x);
        if (c.look != look || (attrs >= 0 && c.attrs != attrs))
            return false;
    }
    return columns > 0;
}

bool cursor_shown() {
    return term.cursor_shown;
}

position cursor() {
    return term.cursor;
}

bool active() {
    return term.active;
}

int stray_writes() {
    return term.stray_writes;
}

const std::vector<std::string> &controls_sent() {
    return term.controls;
}

int shows() {
    return term.shows;
}

} // namespace memory_screen

// screen.h on the grid.
namespace boxkit {

using memory_screen::term;

struct saved_screen {
    memory_screen::grid copy;
};

bool screen_active() {
    return term.active;
}

bool utf8_locale() {
    return term.utf8;
}

int screen_lines() {
    return term.screen.lines;
}

int screen_cols() {
    return term.screen.cols;
}

// A count of zero, or one above max_cell_chars, counts as stray. The width comes from wcwidth of
// the first code point alone, with the marks following it.
void put_cell(int y, int x, const char32_t *chars, size_t count, uint8_t attrs, role look) {
    if (count == 0 || count > max_cell_chars) {
        ++term.stray_writes;
        return;
    }
    const bool wide = wcwidth(static_cast<wchar_t>(chars[0])) == 2;
    memory_screen::write_cell(y, x, {std::u32string(chars, count), look, attrs}, wide);
}

// Line pieces always take one column and carry no attributes.
void put_line(int y, int x, line_piece piece, role look) {
    memory_screen::write_cell(y, x, {std::u32string(1, memory_screen::line_char(piece)), look, 0},
                              false);
}

void show() {
    ++term.shows;
}

void send_control(std::string_view sequence) {
    term.controls.emplace_back(sequence);
}

void place_cursor(int y, int x) {
    term.cursor_shown = true;
    term.cursor = {y, x};
}

void hide_cursor() {
    term.cursor_shown = false;
}

void saved_screen_deleter::operator()(saved_screen *saved) const {
    delete saved;
}

// The copy holds the whole grid, its size included, so a restore after a resize brings the old
// size back.
saved_screen_ptr save_screen() {
    return saved_screen_ptr(new saved_screen{term.screen});
}

void restore_screen(const saved_screen &saved) {
    term.screen = saved.copy;
}

key_event read_key() {
    // The decoder is asked first, so the events from one raw burst come out one per call before
    // the next entry is taken.
    for (;;) {
        key_event decoded;
        if (term.decoder.next(decoded))
            return decoded;
        if (term.script.empty()) {
            // The input ends here: what the decoder still holds (an
            // unfinished paste) is delivered first.
            term.decoder.end_input();
            if (term.decoder.next(decoded))
                return decoded;
            break;
        }
        memory_screen::entry e = std::move(term.script.front());
        term.script.pop_front();
        if (e.raw) {
            term.decoder.feed(e.bytes);
            // Timing out right after the feed treats the burst as followed by a pause, so a lone
            // ESC at its end is delivered as the ESC key.
            term.decoder.time_out();
            continue;
        }
        if (e.check) {
            // What the check queues comes next, before the rest of the script.
            std::deque<memory_screen::entry> rest;
            // Swapping empties the script, so whatever the check queues sits alone at the front
            // before the rest is appended after it.
            rest.swap(term.script);
            e.check();
            term.script.insert(term.script.end(), std::make_move_iterator(rest.begin()),
                               std::make_move_iterator(rest.end()));
            continue;
        }
        if (e.event.is(function_key::resize)) {
            // Like a terminal's resize: what fits stays, the rest is blank.
            memory_screen::grid resized = memory_screen::sized(e.lines, e.cols);
            // Only the overlap of the old and new sizes is copied.
            for (int y = 0; y < std::min(resized.lines, term.screen.lines); ++y)
                for (int x = 0; x < std::min(resized.cols, term.screen.cols); ++x)
                    resized.at(y, x) = term.screen.at(y, x);
            term.screen = std::move(resized);
        }
        return e.event;
    }
    // With both the script and the decoder empty, the error text is set and an error event is
    // returned, which ends the open dialog.
    set_error("cannot read from the terminal");
    return {key_event::error};
}

} // namespace boxkit

using memory_screen::term;

int boxkit_init(void) {
    // A second call while active keeps the grid as it is.
    if (term.active)
        return BOXKIT_OK;
    term.screen = memory_screen::sized(term.start_lines, term.start_cols);
    term.active = true;
    boxkit::show();
    return BOXKIT_OK;
}

int boxkit_end(void) {
    // The grid is left in place so that a test can still read it after the dialog ends; the cursor
    // shows again as on a real terminal.
    term.active = false;
    term.cursor_shown = true;
    return BOXKIT_OK;
}
