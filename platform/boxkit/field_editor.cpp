/*
 * Edits a field as a vector of per-character byte strings. make_editor splits the text into UTF-8
 * characters or single bytes, the movement and erasing functions move the cursor or erase ranges
 * of that vector, and editor_text joins it back. Insertions go through editor_insert_all, which
 * checks both limits before changing anything, so a refusal leaves the field as it was.
 * editor_scroll uses display widths from char_width to keep the cursor's cell inside the field,
 * and encode_utf8 turns typed code points into bytes.
 */
#include "platform/boxkit/field_editor.h"

#include <algorithm>
#include <iterator>

namespace boxkit {

namespace {

// Length of the character that starts at s[i]: a whole valid UTF-8 sequence,
// or one byte.
size_t char_length(std::string_view s, size_t i) {
    // Lead bytes C2–DF start two-byte sequences, E0–EF three-byte and F0–F4 four-byte ones; every
    // other byte counts alone.
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4;
    // A sequence cut off at the end of the text splits into single bytes.
    if (len == 1 || s.size() - i < len)
        return 1;
    // Each following byte must have the continuation form 10xxxxxx.
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    // Overlong forms and surrogates are single bytes too, as the decoder sees them.
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xF0 && b1 < 0x90) ||
        (b0 == 0xF4 && b1 >= 0x90))
        return 1;
    return len;
}

} // namespace

field_editor make_editor(std::string_view text, bool cursor_at_end, uint64_t limit) {
    field_editor e;
    // Each step advances by at least one byte and every byte lands in exactly one element, so
    // editor_text returns the input unchanged.
    for (size_t i = 0; i < text.size();) {
        const size_t len = char_length(text, i);
        e.chars.emplace_back(text.substr(i, len));
        i += len;
    }
    e.cursor = cursor_at_end ? e.chars.size() : 0;
    e.limit = limit;
    return e;
}

std::string editor_text(const field_editor &e) {
    std::string out;
    for (const std::string &c : e.chars)
        out += c;
    return out;
}

bool editor_insert(field_editor &e, std::string_view character) {
    // An empty character is refused with false.
    if (character.empty())
        return false;
    return editor_insert_all(e, {std::string(character)});
}

bool editor_insert_all(field_editor &e, std::vector<std::string> characters) {
    // An empty list succeeds and leaves a selection in place.
    if (characters.empty())
        return true;
    // A selected text is replaced whole, so its characters do not count. Example: limit 5, 4
    // characters and a 3-character paste give 7 > 5, refused; with the text selected, 3 fits.
    const uint64_t kept_chars = e.selected ? 0 : e.chars.size();
    if (e.limit > 0 && kept_chars + characters.size() > e.limit)
        return false;
    if (e.byte_limit > 0) {
        uint64_t bytes = 0;
        for (const std::string &c : characters)
            bytes += c.size();
        if (!e.selected)
            for (const std::string &c : e.chars)
                bytes += c.size();
        if (bytes > e.byte_limit)
            return false;
    }
    // The selection is dropped only after both checks passed.
    if (e.selected) {
        e.chars.clear();
        e.cursor = 0;
        e.scroll = 0;
        e.selected = false;
    }
    // The cursor never exceeds the size, so this iterator is valid.
    const auto at = e.chars.begin() + static_cast<std::ptrdiff_t>(e.cursor);
    e.chars.insert(at, std::make_move_iterator(characters.begin()),
                   std::make_move_iterator(characters.end()));
    e.cursor += characters.size();
    return true;
}

void editor_left(field_editor &e) {
    e.selected = false;
    if (e.cursor > 0)
        --e.cursor;
}

void editor_right(field_editor &e) {
    e.selected = false;
    if (e.cursor < e.chars.size())
        ++e.cursor;
}

void editor_home(field_editor &e) {
    e.selected = false;
    e.cursor = 0;
}

void editor_end(field_editor &e) {
    e.selected = false;
    e.cursor = e.chars.size();
}

namespace {

// Deletes the characters [from, to) and leaves the cursor at `from`.
void erase_range(field_editor &e, size_t from, size_t to) {
    // Needs from <= to <= chars.size().
    e.chars.erase(e.chars.begin() + static_cast<std::ptrdiff_t>(from),
                  e.chars.begin() + static_cast<std::ptrdiff_t>(to));
    e.cursor = from;
}

// An erasing key on a selection deletes the whole text.
bool erase_selection(field_editor &e) {
    if (!e.selected)
        return false;
    e.selected = false;
    erase_range(e, 0, e.chars.size());
    return true;
}

bool is_blank(const std::string &c) {
    return c == " " || c == "\t";
}

} // namespace

void editor_backspace(field_editor &e) {
    // At the start of the text, backspace does nothing.
    if (erase_selection(e) || e.cursor == 0)
        return;
    erase_range(e, e.cursor - 1, e.cursor);
}

void editor_delete(field_editor &e) {
    if (erase_selection(e) || e.cursor >= e.chars.size())
        return;
    erase_range(e, e.cursor, e.cursor + 1);
}

void editor_delete_to_start(field_editor &e) {
    e.selected = false;
    erase_range(e, 0, e.cursor);
}

void editor_delete_to_end(field_editor &e) {
    e.selected = false;
    erase_range(e, e.cursor, e.chars.size());
}

void editor_delete_word(field_editor &e) {
    e.selected = false;
    // Example: "ab cd  " with the cursor at 7: the blanks take `from` to 5 and "cd" takes it to 3,
    // leaving "ab ".
    size_t from = e.cursor;
    while (from > 0 && is_blank(e.chars[from - 1]))
        --from;
    while (from > 0 && !is_blank(e.chars[from - 1]))
        --from;
    erase_range(e, from, e.cursor);
}

unsigned char_width(std::string_view character, bool utf8) {
    // A tab counts as one column because the form draws it as a single blank.
    if (character == "\t")
        return 1;
    return static_cast<unsigned>(text_width(character, {utf8, false, false}));
}

void editor_scroll(field_editor &e, unsigned width, bool utf8) {
    // A width of 0 is treated as 1, so the cursor's cell always has a column.
    width = std::max(width, 1u);
    e.scroll = std::min(e.scroll, e.cursor);
    // The cursor's own cell takes a column too (one past the end of the text).
    auto span = [&] {
        // The count stops once past `width`; only whether it overflows matters.
        uint64_t cols = e.cursor < e.chars.size() ? char_width(e.chars[e.cursor], utf8) : 1;
        for (size_t i = e.scroll; i < e.cursor; ++i) {
            cols += char_width(e.chars[i], utf8);
            if (cols > width)
                break;
        }
        return cols;
    };
    if (span() > width) {
        // Walk back from the cursor: the first character shown is the
        // leftmost one that still lets the cursor fit.
        uint64_t cols = e.cursor < e.chars.size() ? char_width(e.chars[e.cursor], utf8) : 1;
        // Example: width 4, one-column characters and the cursor at the end of 10: the cursor cell
        // plus characters 7, 8 and 9 fill it, so scroll becomes 7.
        size_t first = e.cursor;
        while (first > 0) {
            const uint64_t w = char_width(e.chars[first - 1], utf8);
            if (cols + w > width)
                break;
            cols += w;
            --first;
        }
        e.scroll = first;
    }
    // When the text from the first character shown to its end leaves room in
    // the field (the field has grown, or text at the end was deleted), the
    // characters before it come back into view.
    uint64_t tail = e.cursor == e.chars.size() ? 1 : 0;
    for (size_t i = e.scroll; i < e.chars.size() && tail <= width; ++i)
        tail += char_width(e.chars[i], utf8);
    // Example: width 10, six one-column characters, scroll 5 and the cursor at the end: tail
    // starts at 2 and the loop brings scroll back to 0, with tail 7.
    while (e.scroll > 0 && tail + char_width(e.chars[e.scroll - 1], utf8) <= width) {
        tail += char_width(e.chars[e.scroll - 1], utf8);
        --e.scroll;
    }
}

std::string encode_utf8(char32_t cp) {
    std::string out;
    // One to four bytes by range; surrogates and values above 0x10FFFF give an empty string.
    // Example: U+00E9 gives C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return {};
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace boxkit
