// Readers of a screen's text, one row per line (tmux's capture of a pane, or
// the in-memory screen's memory_screen::text()): a row that holds a text, the
// bottom row, a bordered box's title and rows.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace screen_text {

// The screen's lines.
inline std::vector<std::string> lines(const std::string &screen) {
    std::vector<std::string> r;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);)
        r.push_back(line);
    return r;
}

// The line holding `text`, or "" when none does.
inline std::string line_with(const std::string &screen, const std::string &text) {
    for (const std::string &line : lines(screen))
        if (line.find(text) != std::string::npos)
            return line;
    return "";
}

// Column (in bytes from the line's start) of `text` on the first line that holds
// it; -1 when none does. Lines of one box start with the same border bytes, so
// differences of columns on them are differences of screen columns.
inline long column_of(const std::string &screen, const std::string &text) {
    for (const std::string &line : lines(screen)) {
        const size_t at = line.find(text);
        if (at != std::string::npos)
            return static_cast<long>(at);
    }
    return -1;
}

// The screen's last line (the focused row's bottom text), without its
// leading blanks.
inline std::string bottom_of(const std::string &screen) {
    const std::vector<std::string> l = lines(screen);
    const std::string last = l.empty() ? "" : l.back();
    const size_t start = last.find_first_not_of(' ');
    return start == std::string::npos ? "" : last.substr(start);
}

// A line as its screen cells, one UTF-8 character each (the screens of these
// tests hold no wide characters).
inline std::vector<std::string> cells(const std::string &line) {
    std::vector<std::string> r;
    for (unsigned char c : line) {
        if ((c & 0xC0) == 0x80 && !r.empty())
            r.back() += static_cast<char>(c);
        else
            r.emplace_back(1, static_cast<char>(c));
    }
    return r;
}

// What one bordered box shows: the title in its top border, and its text rows
// down to the line above its buttons, each without the border, the one blank
// of padding and trailing blanks; trailing empty rows left out.
struct box_view {
    std::string title;
    std::vector<std::string> text;
};

// The box whose text holds `anchor`: the nearest left border "│" left of the
// anchor's first occurrence gives the box's column. Empty when no line holds
// `anchor`.
inline box_view box_with(const std::string &screen, const std::string &anchor) {
    const std::vector<std::string> rows = lines(screen);
    std::vector<std::vector<std::string>> grid;
    for (const std::string &line : rows)
        grid.push_back(cells(line));
    auto cell = [&](size_t row, size_t col) -> std::string {
        return row < grid.size() && col < grid[row].size() ? grid[row][col] : "";
    };
    box_view box;
    size_t row = 0;
    long left = -1;
    for (; row < grid.size() && left < 0; ++row) {
        const size_t at = rows[row].find(anchor);
        if (at == std::string::npos)
            continue;
        const long col = static_cast<long>(cells(rows[row].substr(0, at)).size());
        for (left = col - 1; left >= 0 && cell(row, static_cast<size_t>(left)) != "│"; --left) {
        }
    }
    if (left < 0)
        return box;
    const size_t col = static_cast<size_t>(left);
    size_t first = row - 1;
    while (first > 0 && cell(first - 1, col) == "│")
        --first;
    if (first > 0) {
        for (size_t c = col + 1; c < grid[first - 1].size() && cell(first - 1, c) != "┐"; ++c)
            if (cell(first - 1, c) != "─")
                box.title += cell(first - 1, c);
    }
    for (size_t r = first; r < grid.size() && cell(r, col) == "│"; ++r) {
        std::string text;
        for (size_t c = col + 1; c < grid[r].size() && cell(r, c) != "│"; ++c)
            text += cell(r, c);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        text.erase(text.find_last_not_of(' ') + 1);
        box.text.push_back(text);
    }
    while (!box.text.empty() && box.text.back().empty())
        box.text.pop_back();
    return box;
}
} // namespace screen_text
