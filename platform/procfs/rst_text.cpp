// reStructuredText to plain text, line by line and block by block. Only what
// the kernel's parameter documentation uses is recognised; anything else is
// kept as the text it is.
#include "platform/procfs/rst_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace mibscope::procfs {
namespace {

struct line {
    std::size_t indent;    // columns of leading white space, tabs to multiples of 8
    std::string_view text; // without the leading and trailing white space
    std::string_view raw;  // the whole line
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool is_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::vector<line> split_lines(std::string_view rst) {
    std::vector<line> out;
    std::size_t start = 0;
    while (start < rst.size()) {
        std::size_t end = rst.find('\n', start);
        if (end == std::string_view::npos)
            end = rst.size();
        std::string_view text = rst.substr(start, end - start);
        const std::string_view raw = text;
        std::size_t indent = 0, i = 0;
        for (; i < text.size() && is_space(text[i]); ++i)
            indent = text[i] == '\t' ? (indent / 8 + 1) * 8 : indent + 1;
        text.remove_prefix(i);
        while (!text.empty() && is_space(text.back()))
            text.remove_suffix(1);
        out.push_back({text.empty() ? 0 : indent, text, raw});
        start = end + 1;
    }
    return out;
}

// A simple table's border or column rule, or a transition: only '=' or only
// '-' (with blanks between columns), three or more of them.
bool is_rule(std::string_view t) {
    if (t.size() < 3 || (t[0] != '=' && t[0] != '-'))
        return false;
    return std::all_of(t.begin(), t.end(),
                       [c = t[0]](char x) { return x == c || x == ' ' || x == '\t'; });
}

bool is_list_item(std::string_view t) {
    if (t.size() >= 2 && (t[0] == '-' || t[0] == '*' || t[0] == '+') && t[1] == ' ')
        return true;
    if (t == "-" || t == "*")
        return true;
    if (t.starts_with("\xe2\x80\xa2 ")) // a bullet
        return true;
    std::size_t i = 0;
    if (t.starts_with("#"))
        i = 1;
    else
        while (i < t.size() && i < 3 && t[i] >= '0' && t[i] <= '9')
            ++i;
    if (i == 0 && t.size() >= 3 && t[0] == '(' && is_alnum(t[1]) && t[2] == ')')
        return t.size() == 3 || t[3] == ' ';
    if (i == 0 || i >= t.size() || (t[i] != '.' && t[i] != ')'))
        return false;
    return i + 1 == t.size() || t[i + 1] == ' ';
}

// The kind of a list item's marker: its bullet, '1' for a number, '(' for
// "(a)", '#' for an auto-numbered item.
char item_kind(std::string_view t) {
    if (t[0] >= '0' && t[0] <= '9')
        return '1';
    return t[0];
}

bool is_directive(std::string_view t) {
    return t == ".." || t.starts_with(".. ");
}

// A directive (".. name::") rather than a comment or a label.
bool is_directive_with_content(std::string_view t) {
    const std::size_t colons = t.find("::");
    if (colons == std::string_view::npos)
        return false;
    const std::string_view name = t.substr(3, colons - 3);
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return is_alnum(c) || c == '-' || c == '_' || c == ':';
    });
}

// Where an inline markup start may stand: at the start or after white space
// or opening punctuation.
bool may_open(std::string_view s, std::size_t i) {
    if (i == 0)
        return true;
    const char p = s[i - 1];
    return is_space(p) || p == '(' || p == '[' || p == '{' || p == '<' || p == '"' || p == '\'' ||
           p == '/' || p == '-' || p == ':';
}

// Where an inline markup end may stand: at the end or before white space or
// punctuation.
bool may_close(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return true;
    return !is_alnum(s[i]) && s[i] != '_' && (static_cast<unsigned char>(s[i]) < 0x80);
}

// The text of an interpreted text or reference body: "title <target>" gives
// "title", "<target>" alone gives "target".
std::string_view reference_text(std::string_view body) {
    if (body.size() > 2 && body.back() == '>') {
        const std::size_t open = body.rfind('<');
        if (open != std::string_view::npos) {
            std::string_view title = body.substr(0, open);
            while (!title.empty() && is_space(title.back()))
                title.remove_suffix(1);
            if (!title.empty())
                return title;
            return body.substr(open + 1, body.size() - open - 2);
        }
    }
    return body;
}

// Appends `text` to `out` with its backslash escapes resolved: "\ " stands for
// nothing, "\x" for x.
void append_unescaped(std::string &out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            if (text[i] != ' ')
                out += text[i];
        } else if (text[i] != '\\') {
            out += text[i];
        }
    }
}

// Where emphasis (marker "*") or strong emphasis ("**") that starts before
// a position ends: the first marker at or after it that may close (not after
// white space, before punctuation or the end). Whether a marker may close
// does not depend on where the markup started, so the answer found for one
// start holds for every later start up to it: a line with many openers and
// no closer is searched once, not once per opener.
struct emphasis_closer {
    std::string_view marker;
    std::size_t searched = std::string_view::npos; // the start last asked for
    std::size_t found = std::string_view::npos;    // its answer

    std::size_t from(std::string_view s, std::size_t start) {
        if (searched != std::string_view::npos && start >= searched && start <= found)
            return found;
        std::size_t end = s.find(marker, start);
        while (end != std::string_view::npos &&
               (is_space(s[end - 1]) || !may_close(s, end + marker.size())))
            end = s.find(marker, end + 1);
        searched = start;
        found = end;
        return end;
    }
};

// Whether `s` holds a character that may start inline markup (one pass; a
// search for each of them would look at every character several times).
bool may_hold_markup(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '`' || c == '*' || c == '\\' || c == ':' ||
            (c == ']' && i + 1 < s.size() && s[i + 1] == '_'))
            return true;
    }
    return false;
}

} // namespace

std::string rst_inline_text(std::string_view s) {
    std::string out;
    append_inline_text(out, s);
    return out;
}

void append_inline_text(std::string &out, std::string_view s) {
    if (!may_hold_markup(s)) {
        out += s;
        return;
    }
    std::size_t i = 0;
    std::size_t plain = 0; // start of the text not yet copied
    emphasis_closer closers[2] = {{"*"}, {"**"}};
    auto flush = [&](std::size_t upto) { append_unescaped(out, s.substr(plain, upto - plain)); };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        // ``literal``: its content verbatim.
        if (c == '`' && s.substr(i).starts_with("``") && may_open(s, i)) {
            const std::size_t end = s.find("``", i + 2);
            if (end != std::string_view::npos && end > i + 2 && may_close(s, end + 2)) {
                flush(i);
                out.append(s.substr(i + 2, end - i - 2));
                i = plain = end + 2;
                continue;
            }
        }
        // `text`, `text`_, `text`__, `text <target>`_ and :role:`text`.
        if (c == '`' || (c == ':' && may_open(s, i))) {
            std::size_t tick = i;
            if (c == ':') {
                std::size_t j = i + 1;
                while (j < s.size() &&
                       (is_alnum(s[j]) || s[j] == '-' || s[j] == '_' || s[j] == '+' ||
                        (s[j] == ':' && j + 1 < s.size() && s[j + 1] != '`')))
                    ++j;
                if (j == i + 1 || j + 1 >= s.size() || s[j] != ':' || s[j + 1] != '`') {
                    // A role starting anywhere up to j ends at j as well, and
                    // fails the same way: go on from there (a run of colons is
                    // read once, not once per colon).
                    i = j;
                    continue;
                }
                tick = j + 1;
            } else if (!may_open(s, i)) {
                ++i;
                continue;
            }
            const std::size_t end = s.find('`', tick + 1);
            if (end != std::string_view::npos && end > tick + 1) {
                std::size_t after = end + 1;
                while (after < s.size() && s[after] == '_' && after < end + 3)
                    ++after;
                if (may_close(s, after)) {
                    flush(i);
                    append_unescaped(out, reference_text(s.substr(tick + 1, end - tick - 1)));
                    i = plain = after;
                    continue;
                }
            }
            i = tick + 1;
            continue;
        }
        // A footnote reference, [1]_ or [#]_, keeps its marker: [1].
        if (c == '[' && may_open(s, i)) {
            const std::size_t close = s.find(']', i + 1);
            if (close != std::string_view::npos && close > i + 1 && close < i + 10 &&
                close + 1 < s.size() && s[close + 1] == '_' && may_close(s, close + 2) &&
                std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i + 1),
                            s.begin() + static_cast<std::ptrdiff_t>(close),
                            [](char x) { return is_alnum(x) || x == '#' || x == '*'; })) {
                flush(close + 1);
                i = plain = close + 2;
                continue;
            }
        }
        // *emphasis* and **strong**.
        if (c == '*' && may_open(s, i)) {
            const std::size_t width = s.substr(i).starts_with("**") ? 2 : 1;
            const std::size_t body = i + width;
            if (body < s.size() && !is_space(s[body]) && s[body] != '*') {
                const std::size_t end = closers[width - 1].from(s, body);
                if (end != std::string_view::npos) {
                    flush(i);
                    append_unescaped(out, s.substr(body, end - body));
                    i = plain = end + width;
                    continue;
                }
            }
        }
        ++i;
    }
    flush(std::min(i, s.size()));
}

namespace {

std::string to_text(std::string_view rst, int depth);

// `text`, which starts at column `column` of its line, with each tab
// expanded to the next multiple of 8 columns.
std::string expand_tabs(std::string_view text, std::size_t column) {
    std::string out;
    for (char c : text) {
        if (c == '\t') {
            out.append(8 - (column + out.size()) % 8, ' ');
        } else {
            out += c;
        }
    }
    return out;
}

// A footnote: ".. [1] text", ".. [#] text", ".. [*] text".
bool is_footnote(std::string_view t) {
    if (!t.starts_with(".. ["))
        return false;
    const std::size_t close = t.find(']', 4);
    return close != std::string_view::npos && close > 4 && close < 12 &&
           (close + 1 == t.size() || t[close + 1] == ' ');
}

// The label an admonition shows ("Note"), or empty for any other directive.
std::string_view admonition_label(std::string_view t) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> labels = {{
        {"note", "Note"},
        {"warning", "Warning"},
        {"attention", "Attention"},
        {"caution", "Caution"},
        {"danger", "Danger"},
        {"error", "Error"},
        {"hint", "Hint"},
        {"important", "Important"},
        {"tip", "Tip"},
        {"seealso", "See also"},
    }};
    if (t.size() < 4)
        return {};
    for (const auto &[name, label] : labels)
        if (t.substr(3).starts_with(name) && t.substr(3 + name.size()).starts_with("::"))
            return label;
    return {};
}

// A grid table's border ("+---+---+", "+===+") or row ("| a | b |").
bool is_grid_line(std::string_view t) {
    if (t.size() >= 3 && t.front() == '+' && t.back() == '+')
        return t.find_first_not_of("+-=: ") == std::string_view::npos;
    return t.size() >= 2 && t.front() == '|' && t.back() == '|';
}

// The piece of `rst` from the start of line `from` to the end of line `to - 1`.
std::string_view lines_between(const std::vector<line> &lines, std::size_t from, std::size_t to,
                               std::string_view rst) {
    const char *start = lines[from].raw.data();
    const char *end = lines[to - 1].raw.data() + lines[to - 1].raw.size();
    (void)rst;
    return {start, static_cast<std::size_t>(end - start)};
}

std::string to_text(std::string_view rst, int depth) {
    const std::vector<line> lines = split_lines(rst);
    std::size_t base = std::string_view::npos;
    for (const line &l : lines)
        if (!l.text.empty())
            base = std::min(base, l.indent);

    std::string out;
    std::vector<std::string> footnotes;
    // The block being built: its lines, and the paragraph that the next
    // ordinary line continues (its source text, cleaned when it ends, so that
    // markup may run over a line break).
    std::string block;
    std::string paragraph;
    bool in_paragraph = false;
    bool literal_next = false; // the last paragraph ended in "::"
    bool in_table = false;     // a table border has been seen in this block
    char last_item_kind = 0;   // the kind of the last list item of this block
    auto end_paragraph = [&] {
        if (!in_paragraph)
            return;
        if (!block.empty())
            block += '\n';
        append_inline_text(block, paragraph);
        paragraph.clear();
        in_paragraph = false;
    };
    auto end_block = [&] {
        const bool was_paragraph = in_paragraph;
        end_paragraph();
        if (was_paragraph && block.ends_with("::")) {
            literal_next = true;
            block.resize(block.size() - 2);
            while (!block.empty() && block.back() == ' ')
                block.pop_back();
            if (!block.empty() && block.back() != '\n')
                block += ':';
        }
        while (!block.empty() && block.back() == '\n')
            block.pop_back();
        if (!block.empty()) {
            if (!out.empty())
                out += "\n\n";
            out += block;
        }
        block.clear();
        in_table = false;
        last_item_kind = 0;
    };
    auto keep_line = [&](std::size_t indent, const line &l) {
        end_paragraph();
        if (!block.empty())
            block += '\n';
        block.append(indent, ' ');
        if (l.text.find('\t') == std::string_view::npos)
            append_inline_text(block, l.text);
        else
            append_inline_text(block, expand_tabs(l.text, l.indent));
    };

    std::size_t i = 0;
    while (i < lines.size()) {
        const line &l = lines[i];
        if (l.text.empty()) {
            end_block();
            ++i;
            continue;
        }
        const std::size_t indent = l.indent - base;
        const bool literal = literal_next && indent > 0;
        literal_next = false;
        if (is_footnote(l.text)) {
            // Kept for the end, with its marker: "[1] text".
            end_block();
            std::string note(l.text.substr(3));
            for (++i; i < lines.size() && !lines[i].text.empty() && lines[i].indent > l.indent; ++i)
                note += ' ', note += lines[i].text;
            std::string cleaned;
            append_inline_text(cleaned, note);
            footnotes.push_back(std::move(cleaned));
            continue;
        }
        if (is_directive(l.text)) {
            // A comment or a label hides the lines indented below it; a
            // directive's own options go too, its content stays; an
            // admonition's content follows its label ("Note: ...").
            end_block();
            const bool content = is_directive_with_content(l.text);
            const std::string_view label = admonition_label(l.text);
            ++i;
            while (i < lines.size() && (lines[i].text.empty() || lines[i].indent > l.indent)) {
                if (content && !lines[i].text.empty() && !lines[i].text.starts_with(':'))
                    break;
                ++i;
            }
            if (label.empty() || depth > 3)
                continue;
            std::size_t stop = i;
            while (stop < lines.size() &&
                   (lines[stop].text.empty() || lines[stop].indent > l.indent))
                ++stop;
            while (stop > i && lines[stop - 1].text.empty())
                --stop;
            std::string inner;
            const std::string_view after = l.text.substr(l.text.find("::") + 2);
            if (after.find_first_not_of(' ') != std::string_view::npos)
                inner = to_text(after, depth + 1);
            if (stop > i) {
                if (!inner.empty())
                    inner += "\n\n";
                inner += to_text(lines_between(lines, i, stop, rst), depth + 1);
            }
            block = std::string(label) + ':';
            if (!inner.empty())
                block += inner.find('\n') == std::string::npos ? " " + inner : "\n" + inner;
            end_block();
            i = stop;
            continue;
        }
        if (is_rule(l.text) || (is_grid_line(l.text) && l.text.front() == '+')) {
            // A table: its rows keep their lines, aligned as written, down
            // to the next blank line.
            end_paragraph();
            in_table = true;
            ++i;
            continue;
        }
        // A literal block keeps every line, blank ones included, down to the
        // first line indented no deeper than the paragraph that opened it.
        if (literal || (in_paragraph && paragraph.ends_with("::") && indent > 0)) {
            end_block();
            literal_next = false;
            std::size_t stop = i;
            std::size_t inner = std::string_view::npos;
            while (stop < lines.size() &&
                   (lines[stop].text.empty() || lines[stop].indent - base > 0)) {
                if (!lines[stop].text.empty())
                    inner = std::min(inner, lines[stop].indent);
                ++stop;
            }
            while (stop > i && lines[stop - 1].text.empty())
                --stop;
            for (std::size_t k = i; k < stop; ++k) {
                if (lines[k].text.empty() && lines[k - 1].text.empty())
                    continue; // one blank line stands for several
                if (k > i)
                    block += '\n';
                if (!lines[k].text.empty()) {
                    block.append(lines[k].indent - inner, ' ');
                    if (lines[k].text.find('\t') == std::string_view::npos)
                        block += lines[k].text;
                    else
                        block += expand_tabs(lines[k].text, lines[k].indent);
                }
            }
            end_block();
            i = stop;
            continue;
        }
        // A line that looks like a list item starts a list only where a list
        // can stand: at a block's start, below a line ending in ":", after an
        // item of the same kind in this block, or where another item of its
        // kind follows before the next blank line ("(a) ... (b) ...").
        bool item = is_list_item(l.text);
        if (item && in_paragraph && !paragraph.ends_with(':') &&
            item_kind(l.text) != last_item_kind) {
            item = false;
            for (std::size_t k = i + 1; k < lines.size() && !lines[k].text.empty() && !item; ++k)
                item = lines[k].indent == l.indent && is_list_item(lines[k].text) &&
                       item_kind(lines[k].text) == item_kind(l.text);
        }
        if (item)
            last_item_kind = item_kind(l.text);
        if (indent == 0 && !in_table && !item && !is_grid_line(l.text)) {
            if (!in_paragraph) {
                in_paragraph = true;
            } else if (paragraph.size() >= 2 && paragraph.back() == '-' &&
                       is_alnum(paragraph[paragraph.size() - 2]) && l.text[0] >= 'a' &&
                       l.text[0] <= 'z') {
                // A word hyphenated at the line's end: "file-" "handles".
            } else {
                paragraph += ' ';
            }
            const std::size_t from = paragraph.size();
            paragraph += l.text;
            std::replace(paragraph.begin() + static_cast<std::ptrdiff_t>(from), paragraph.end(),
                         '\t', ' ');
        } else {
            keep_line(indent, l);
        }
        ++i;
    }
    end_block();
    for (const std::string &note : footnotes) {
        if (!out.empty())
            out += "\n\n";
        out += note;
    }
    return out;
}

} // namespace

std::string rst_to_text(std::string_view rst) {
    return to_text(rst, 0);
}

} // namespace mibscope::procfs
